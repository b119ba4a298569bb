#pragma once
// The program's own loadable modules: parts that pull in large system libraries only a few
// commands need (the sound stack, the spreadsheet container library). They are loaded with
// QLibrary at their first use instead of being linked, so a start never maps them in. A module
// shares nothing with the executable but plain interfaces: it needs no symbol of the program.
#include <QFunctionPointer>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <memory>
#include <type_traits>
#include <utility>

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

// One module's entry table, loaded at the first Load(); later calls give the first call's
// answer. `fileName` and `entry` must outlive it (string literals).
template <typename TEntry> class TModuleTable
{
public:
    TModuleTable(QStringList folders, const char *fileName, const char *entry, int version)
        : FFolders(std::move(folders)), FFileName(fileName), FEntryName(entry), FVersion(version)
    {
    }
    // nullptr when the module cannot be loaded; Reason() then says why.
    const TEntry *Load()
    {
        if (!FTried) {
            FTried = true;
            FEntry = LoadModuleTable<TEntry>(FFolders, FFileName, FEntryName, FVersion, FReason);
        }
        return FEntry;
    }
    // The system's reason once Load() failed; empty before and after a successful load.
    const QString &Reason() const { return FReason; }

private:
    QStringList FFolders;
    const char *FFileName;
    const char *FEntryName;
    int FVersion;
    bool FTried = false;
    const TEntry *FEntry = nullptr;
    QString FReason;
};

// The program's one TModule, made with ProgramModuleFolders(); made anew when a test changes
// those folders.
template <typename TModule> TModule &ProgramModule()
{
    static std::unique_ptr<TModule> module;
    static QStringList folders;
    const QStringList now = ProgramModuleFolders();
    if (!module || now != folders) {
        folders = now;
        module = std::make_unique<TModule>(now);
    }
    return *module;
}
