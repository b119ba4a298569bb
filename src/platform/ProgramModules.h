#pragma once
// The program's own loadable modules: parts that pull in large system libraries only a few
// commands need (the sound stack, the spreadsheet container library). They are loaded with
// QLibrary at their first use instead of being linked, so a start never maps them in. A module
// shares nothing with the executable but plain interfaces: it needs no symbol of the program.
#include <QFunctionPointer>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <type_traits>

// Where a module is looked for, in order: beside the executable (the build's bin/ folder,
// scripts/run) and the private library folder of an installed program.
QStringList ProgramModuleFolders(const QString &executableFolder);
// The folders this process looks in: those of its executable unless a test chose others.
QStringList ProgramModuleFolders();
// Makes the program look for its modules in `folders` from now on (tests: the build's modules,
// or an empty folder to see what the user sees without them); an empty list restores the
// executable's own.
void UseProgramModuleFolders(const QStringList &folders);

// Loads `fileName` from the first of `folders` holding it and resolves `entry`. nullptr, with
// the system's reason in `reason`, when it cannot. A module once loaded stays loaded: what it
// made may live until the program ends.
QFunctionPointer ResolveModuleEntry(const QStringList &folders, const char *fileName,
                                    const char *entry, QString &reason);

// A module's entry table: ResolveModuleEntry(), then the entry function called and the table's
// version checked against `version`, so that a module of another build is refused with the
// reason rather than called through the wrong layout. nullptr, with `reason`, when it cannot.
const void *LoadModuleTable(const QStringList &folders, const char *fileName, const char *entry,
                            int version, QString &reason);
template <typename TEntry>
const TEntry *LoadModuleTable(const QStringList &folders, const char *fileName, const char *entry,
                              int version, QString &reason)
{
    // The version is read before anything else of the table: it must come first.
    static_assert(std::is_standard_layout_v<TEntry> && offsetof(TEntry, Version) == 0);
    return static_cast<const TEntry *>(LoadModuleTable(folders, fileName, entry, version, reason));
}
