/*
 * Finds and loads the program's optional shared libraries at run time. The folders searched are
 * either a test's choice, kept in one static list, or the executable's folder and a library folder
 * derived from it. They are searched in order for the file, and QLibrary then resolves the named
 * entry. LoadModuleTable calls that entry as a function returning a pointer to an int-led table
 * and refuses the table unless its first int equals the expected version; each failure is logged
 * and its reason returned.
 */
#include "platform/ProgramModules.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcModules, "platform.modules")

namespace
{
QStringList &ChosenFolders()
{
    static QStringList folders;
    return folders;
}
} // namespace

QStringList ProgramModuleFolders(const QString &executableFolder)
{
    // cleanPath folds the "..", so the second entry is a plain path.
    return {executableFolder,
            QDir::cleanPath(executableFolder + QStringLiteral("/../lib/daxo-tools"))};
}

QStringList ProgramModuleFolders()
{
    const QStringList &chosen = ChosenFolders();
    return chosen.isEmpty() ? ProgramModuleFolders(QCoreApplication::applicationDirPath()) : chosen;
}

void UseProgramModuleFolders(const QStringList &folders)
{
    ChosenFolders() = folders;
}

QFunctionPointer ResolveModuleEntry(const QStringList &folders, const char *fileName,
                                    const char *entry, QString &reason)
{
    QString path;
    for (const QString &folder : folders) {
        const QFileInfo candidate(QDir(folder).filePath(QLatin1String(fileName)));
        // isFile skips folders and missing paths; the first folder holding the file wins.
        if (candidate.isFile()) {
            path = candidate.absoluteFilePath();
            break;
        }
    }
    if (path.isEmpty()) {
        reason = QStringLiteral("%1 is in none of the folders %2")
                     .arg(QLatin1String(fileName), folders.join(QStringLiteral(", ")));
        qCWarning(lcModules) << reason;
        return nullptr;
    }
    // Destroying the QLibrary leaves the module loaded; only unload() would unmap it.
    QLibrary library(path);
    const QFunctionPointer function = library.resolve(entry);
    if (!function) {
        reason = library.errorString();
        qCWarning(lcModules) << reason;
    }
    return function;
}

const void *LoadModuleTable(const QStringList &folders, const char *fileName, const char *entry,
                            int version, QString &reason)
{
    using TEntryFunction = const int *(*)();
    const auto function =
        reinterpret_cast<TEntryFunction>(ResolveModuleEntry(folders, fileName, entry, reason));
    if (!function)
        return nullptr;
    const int *table = function();
    // A null table is refused like a wrong version and reported as version 0.
    if (!table || *table != version) {
        reason = QStringLiteral("%1 belongs to another build of the program (version %2, this "
                                "program needs %3)")
                     .arg(QLatin1String(fileName))
                     .arg(table ? *table : 0)
                     .arg(version);
        qCWarning(lcModules) << reason;
        return nullptr;
    }
    return table;
}
