// The sound module as the program loads it: found in the program's folders, refused with a
// message that tells the user why when it is missing, broken or from another build.
#include <gtest/gtest.h>

#include "platform/MediaModule.h"
#include "platform/ProgramModules.h"
#include "platform/Translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace
{
// Path of the module the build placed in DAXO_MODULE_DIR; the installed-layout case copies this
// file so that the same library is loaded from another folder.
const QString kBuiltModule =
    QStringLiteral(DAXO_MODULE_DIR "/") + QLatin1String(MediaModuleFileName);

// Checks that a loaded module hands out both objects. When the recorder reports itself
// unavailable, Start must fail and must not enter the recording state. When it is available
// nothing more is checked, so the helper holds either way.
void ExpectPlayerAndRecorder(TMediaModule &module)
{
    std::unique_ptr<TSoundPlayer> player = module.CreateSoundPlayer();
    ASSERT_TRUE(player);
    std::unique_ptr<TVoiceRecorder> recorder = module.CreateVoiceRecorder();
    ASSERT_TRUE(recorder);
    if (!recorder->Available()) {
        QTemporaryDir dir;
        // The clip path lies in a temporary folder that is removed when dir leaves scope, so the
        // attempted recording leaves nothing behind.
        EXPECT_FALSE(recorder->Start(dir.filePath(QStringLiteral("clip.WAV"))));
        EXPECT_FALSE(recorder->Recording());
    }
}
} // namespace

TEST(MediaModule, LoadsFromBesideTheExecutableOrFromTheInstalledLibraryFolder)
{
    // Beside the executable: the build's bin folder, where scripts/run starts the program.
    TMediaModule beside(ProgramModuleFolders(QStringLiteral(DAXO_MODULE_DIR)));
    // Load's error text is streamed into the failure message, so a failed run shows why the module
    // was not found or not loaded.
    ASSERT_TRUE(beside.Load()) << beside.ErrorText().toStdString();
    EXPECT_TRUE(beside.ErrorText().isEmpty());
    ExpectPlayerAndRecorder(beside);

    // An installed program: bin/ for the executable, lib/daxo-tools/ for its module.
    QTemporaryDir root;
    // Builds a bin folder beside lib/daxo-tools. ProgramModuleFolders is given only the bin
    // folder, so it has to find the module in the sibling library folder rather than beside the
    // executable.
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("bin")));
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("lib/daxo-tools")));
    ASSERT_TRUE(QFile::copy(kBuiltModule, root.filePath(QStringLiteral("lib/daxo-tools/")) +
                                              QLatin1String(MediaModuleFileName)));
    TMediaModule installed(ProgramModuleFolders(root.filePath(QStringLiteral("bin"))));
    ASSERT_TRUE(installed.Load()) << installed.ErrorText().toStdString();
    ExpectPlayerAndRecorder(installed);
}

TEST(MediaModule, AModuleThatCannotBeLoadedGivesNoPlayerAndTellsTheUserWhy)
{
    struct TCase {
        const char *name;
        QByteArray fileContent; // empty: no file at all
        int language;
        const char *message;
        const char *reason;
    };
    const TCase cases[] = {
        {"missing",
         {},
         LanguageEnglish,
         "The program's sound module, which plays sound notes and records voice tags, could "
         "not be loaded: ",
         "libdaxo_media.so is in none of the folders"},
        {"not a library", "not an ELF file", LanguageEnglish,
         "The program's sound module, which plays sound notes and records voice tags, could "
         "not be loaded: ",
         "libdaxo_media.so"},
        {"missing, in French",
         {},
         LanguageFrench,
         "Le module audio du programme, qui lit les notes sonores et enregistre les "
         "annotations vocales, n'a pas pu être chargé : ",
         "libdaxo_media.so is in none of the folders"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        // An empty fileContent means no file, so the folder is searched empty. "not a library"
        // writes plain text under the module's name, so a file is found but cannot be loaded.
        if (!c.fileContent.isEmpty()) {
            QFile file(dir.filePath(QLatin1String(MediaModuleFileName)));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.fileContent);
        }
        // The language is set before the module is built and its error is read. It goes back to
        // English before the checks, so later tests do not run in French.
        SetLanguage(c.language);
        TMediaModule module(ProgramModuleFolders(dir.path()));
        // Constructing the module loads nothing; the error text stays empty until the module is
        // first used.
        EXPECT_TRUE(module.ErrorText().isEmpty()) << "nothing failed before the first use";
        // Both factories return null when the module cannot load, and the explicit Load that
        // follows still reports false.
        EXPECT_FALSE(module.CreateSoundPlayer());
        EXPECT_FALSE(module.CreateVoiceRecorder());
        EXPECT_FALSE(module.Load());
        const QString text = module.ErrorText();
        SetLanguage(LanguageEnglish);
        // The translated message is the prefix, the untranslated reason and the searched folder
        // follow, so each is checked separately.
        EXPECT_TRUE(text.startsWith(QString::fromUtf8(c.message))) << text.toStdString();
        EXPECT_TRUE(text.contains(QLatin1String(c.reason))) << text.toStdString();
        EXPECT_TRUE(text.contains(dir.path())) << "the user is told where it was looked for";
    }
}

// ProgramMediaModule is one shared module. Each call to UseProgramModuleFolders changes the
// folders it searches for the next use: first an empty folder, then the build folder.
TEST(MediaModule, TheProgramsModuleFollowsTheFoldersItIsGiven)
{
    QTemporaryDir empty;
    UseProgramModuleFolders({empty.path()});
    EXPECT_FALSE(ProgramMediaModule().CreateSoundPlayer());
    EXPECT_TRUE(ProgramMediaModule().ErrorText().contains(empty.path()));

    UseProgramModuleFolders(ProgramModuleFolders(QStringLiteral(DAXO_MODULE_DIR)));
    EXPECT_TRUE(ProgramMediaModule().CreateSoundPlayer());

    // Back to the program's own: beside this executable, where the build puts no module.
    UseProgramModuleFolders({});
    // With an empty list the module falls back to the test executable's own folder. Whether a
    // module happens to be there is checked rather than assumed, so the expected Load result
    // follows it.
    const QString beside = QCoreApplication::applicationDirPath();
    const bool there = QFileInfo::exists(beside + QLatin1Char('/') + MediaModuleFileName);
    EXPECT_EQ(ProgramMediaModule().Load(), there);
    // When nothing is there, the error names the folder that was searched.
    if (!there)
        EXPECT_TRUE(ProgramMediaModule().ErrorText().contains(beside));
}
