// The configuration dialog over registered sections: what each mode offers, the replace
// question, and which sections a load applies.
#include <gtest/gtest.h>

#include "config/ConfigFormat.h"
#include "config/ui/ConfigDialog.h"
#include "platform/Notifier.h"
#include "platform/Translations.h"
#include "test_support.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QFontMetrics>

namespace
{

// Registers four sections whose availability, save output and load record are all driven by the
// fixture's own flags, so each test can steer what the dialog offers and see what it applied.
class ConfigDialogTest : public ::testing::Test
{
protected:
    ConfigDialogTest()
    {
        for (const char *name :
             {"Desktop Layout", "Graph Runs", "Report Generator Settings", "DAXO Settings"}) {
            TSavedSection s;
            s.ListName = QString::fromLatin1(name);
            s.HeadLine = QLatin1Char('[') + s.ListName + QLatin1Char(']');
            // Only DAXO Settings is marked set-up-mode-only, so outside a set-up its box stays
            // disabled.
            s.SetupModeOnly = s.ListName == QLatin1String("DAXO Settings");
            // The name is captured by copy so each lambda keeps its own section's name; only Graph
            // Runs depends on GraphOpen, and the others always report available.
            s.Available = [this, n = s.ListName] {
                return n != QLatin1String("Graph Runs") || GraphOpen;
            };
            // One line naming the section is enough for the tests to see whether that section
            // reached the file.
            s.Save = [n = s.ListName](QStringList &lines) {
                lines << QStringLiteral("Of - {%1}").arg(n);
            };
            // Each load appends its name to Loaded and returns an empty string, so Loaded shows
            // which sections were applied and in what order.
            s.Load = [this, n = s.ListName](const QStringList &, const TConfigVersions &,
                                            const QString &) {
                Loaded << n;
                return QString();
            };
            Sections.Add(s);
        }
    }

    QString Path(const char *name) const { return daxoTestHome() + QLatin1Char('/') + name; }

    TSavedSections Sections;
    bool SetupMode = false;
    bool GraphOpen = false;
    QStringList Loaded;
    // The set-up-mode lambda reads SetupMode on each call, so a test can flip SetupMode after
    // construction and TConfigFiles sees the change.
    TConfigFiles Files{Sections, [this] { return SetupMode; }};
    TRecordingNotifier Notes;
    // Notes is declared before Scope, so it is already constructed when Scope takes it.
    TNotifierScope Scope{Notes};
};

TEST_F(ConfigDialogTest, SavingOffersWhatCanBeSavedAndAsksBeforeReplacing)
{
    TConfigDialog dialog(Files, 1);
    EXPECT_TRUE(dialog.Box(QStringLiteral("Desktop Layout"))->isEnabled());
    EXPECT_FALSE(dialog.Box(QStringLiteral("Graph Runs"))->isEnabled()); // graph not open
    // No section is registered under this name, so its box stays disabled.
    EXPECT_FALSE(dialog.Box(QStringLiteral("Graph Channels / Axis"))->isEnabled()); // none
    EXPECT_FALSE(dialog.Box(QStringLiteral("DAXO Settings"))->isEnabled());
    // Save stays disabled until at least one box is ticked.
    EXPECT_FALSE(dialog.SaveItem()->isEnabled());
    dialog.Box(QStringLiteral("Desktop Layout"))->click();
    EXPECT_TRUE(dialog.SaveItem()->isEnabled());

    const QString path = Path("saved.hcf");
    // The chooser returns a name without an extension, and the file is expected to appear with
    // ".hcf" added.
    dialog.ChooseSaveFile = [this] { return Path("saved"); };
    dialog.SaveClicked();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // Skipping the first line leaves the section list, which should hold only the ticked section.
    EXPECT_EQ(ReadConfigLines(path)->mid(1, 2),
              (QStringList{"[Sections Saved]", "Desktop Layout"}));

    // Over an existing file: No keeps the file and the dialog.
    TConfigDialog again(Files, 1);
    again.Box(QStringLiteral("Report Generator Settings"))->click();
    again.ChooseSaveFile = [path] { return path; };
    // Answering No to the replace question leaves the result at 0 and the old file in place.
    Notes.Answers = {TAnswer::No};
    again.SaveClicked();
    EXPECT_EQ(Notes.Texts(TRecordingNotifier::TKind::Question),
              QStringList{path + " already exists\r\nDo you want to replace it?"});
    EXPECT_EQ(again.result(), 0);
    EXPECT_TRUE(ReadConfigLines(path)->contains(QStringLiteral("Desktop Layout")));
    Notes.Answers = {TAnswer::Yes};
    // Answering Yes rewrites the file, so it now lists only Report Generator Settings.
    again.SaveClicked();
    EXPECT_EQ(again.result(), QDialog::Accepted);
    EXPECT_FALSE(ReadConfigLines(path)->contains(QStringLiteral("Desktop Layout")));
}

TEST_F(ConfigDialogTest, LoadingTicksWhatTheFileHoldsAndAppliesTheTickedSections)
{
    QString message;
    // GraphOpen makes Graph Runs available, so all three requested sections can be saved.
    GraphOpen = true;
    ASSERT_TRUE(Files.Save(Path("three.hcf"),
                           {"Desktop Layout", "Graph Runs", "Report Generator Settings"}, message));
    TConfigDialog dialog(Files, 0);
    // Before any file is chosen, every box is disabled in this mode.
    for (const QString &name : ConfigListNames())
        EXPECT_FALSE(dialog.Box(name)->isEnabled()) << name.toStdString();
    dialog.ChooseOpenFile = [this] { return Path("three.hcf"); };
    dialog.LoadClicked();
    EXPECT_TRUE(dialog.Box(QStringLiteral("Graph Runs"))->isChecked());
    // DAXO Settings was not saved to the file, so its box stays disabled.
    EXPECT_FALSE(dialog.Box(QStringLiteral("DAXO Settings"))->isEnabled());
    EXPECT_TRUE(dialog.ApplyItem()->isEnabled());
    // Unticking Graph Runs leaves the other two, which are applied in file order.
    dialog.Box(QStringLiteral("Graph Runs"))->click(); // untick
    dialog.ApplyClicked();
    EXPECT_EQ(Loaded, (QStringList{"Desktop Layout", "Report Generator Settings"}));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);

    // A file that is no configuration: the message, and nothing to apply.
    QFile bad(Path("bad.hcf"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // The file lists a section but is not a configuration, so loading it must fail with "Invalid
    // file type".
    bad.write("hcf 1.2.3.4\r\n[Sections Saved]\r\nGraph Runs\r\n");
    bad.close();
    TConfigDialog refused(Files, 0);
    refused.ChooseOpenFile = [this] { return Path("bad.hcf"); };
    refused.LoadClicked();
    EXPECT_EQ(Notes.Texts(TRecordingNotifier::TKind::Error), QStringList{"Invalid file type"});
    EXPECT_FALSE(refused.ApplyItem()->isEnabled());
}

TEST_F(ConfigDialogTest, DuringASetUpTheLoggerSettingsAreOfferedUnticked)
{
    // Set-up mode lets DAXO Settings be saved and later offered for loading.
    SetupMode = true;
    QString message;
    ASSERT_TRUE(Files.Save(Path("logger.hcf"), {"DAXO Settings"}, message));
    TConfigDialog dialog(Files, 0);
    dialog.ChooseOpenFile = [this] { return Path("logger.hcf"); };
    dialog.LoadClicked();
    QCheckBox *daxo = dialog.Box(QStringLiteral("DAXO Settings"));
    EXPECT_TRUE(daxo->isEnabled());
    // The logger settings are offered unticked, so Apply stays disabled until the user ticks them.
    EXPECT_FALSE(daxo->isChecked());
    EXPECT_FALSE(dialog.ApplyItem()->isEnabled());
    daxo->click();
    dialog.ApplyClicked();
    EXPECT_EQ(Loaded, QStringList{"DAXO Settings"});
}

TEST_F(ConfigDialogTest, EditionThreeNamesTheLoggerSettingsItsOwnWay)
{
    // The box is still looked up by its list name, while edition 3 changes only the label shown.
    EXPECT_EQ(TConfigDialog(Files, 1, nullptr, 3).Box(QStringLiteral("DAXO Settings"))->text(),
              QStringLiteral("QOR Box Settings"));
    EXPECT_EQ(TConfigDialog(Files, 1).Box(QStringLiteral("DAXO Settings"))->text(),
              QStringLiteral("DAXO Settings"));
}

TEST_F(ConfigDialogTest, ATestFileLoadsOnlyItsReportGeneratorSection)
{
    QString message;
    ASSERT_TRUE(
        Files.Save(Path("test.hcf"), {"Desktop Layout", "Report Generator Settings"}, message));
    // In mode 2 only Report Generator Settings is loaded, even though the file also holds Desktop
    // Layout.
    TConfigDialog dialog(Files, 2);
    dialog.ChooseOpenFile = [this] { return Path("test.hcf"); };
    dialog.LoadClicked();
    EXPECT_EQ(Loaded, QStringList{"Report Generator Settings"});
}

// The dialog's contents are narrower than its title: framed to them alone, the window manager
// showed "Save C…ration". In every language and both modes the title bar has room for the
// title in bold beside the window manager's icon and three buttons.
TEST_F(ConfigDialogTest, TheTitleBarHasRoomForTheWholeTitleInEveryLanguage)
{
    // Four languages times two modes gives eight dialogs to check.
    for (int language : {LanguageEnglish, LanguageFrench, LanguageGerman, LanguageItalian})
        for (int mode : {0, 1}) {
            SetLanguage(language);
            TConfigDialog dialog(Files, mode);
            dialog.show();
            // Processing events after show lets the layout settle before the width is read.
            QCoreApplication::processEvents();
            QFont bold = dialog.font();
            bold.setBold(true);
            const QFontMetrics metrics(bold);
            // Four line heights of margin leave room for the icon and the three buttons beside the
            // bold title.
            EXPECT_GE(dialog.width(),
                      metrics.horizontalAdvance(dialog.windowTitle()) + 4 * metrics.height())
                << dialog.windowTitle().toStdString();
        }
    // English is restored so that later tests do not run under the last language set here.
    SetLanguage(LanguageEnglish);
}
} // namespace
