#include <gtest/gtest.h>

#include "MainUnderTest.h"
#include "NullGraphMenu.h"
#include "core/model/GlobalVariables.h"
#include "core/settings/RegistryRoutines.h"
#include "core/settings/SettingsSections.h"
#include "core/shell/OperationBusy.h"
#include "core/ui/FileRoutinesWindow.h"
#include "core/ui/MainTexts.h"
#include "core/ui/SplashScreen.h"
#include "link/LiveValues.h"
#include "platform/MessageHub.h"
#include "platform/Notifier.h"
#include "platform/SettingsStore.h"
#include "platform/Translations.h"
#include "platform/widgets/CommandRegistry.h"
#include "platform/widgets/ElidedLabel.h"
#include "test_support.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QStandardPaths>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QWidgetAction>

#include <climits>
#include <map>
#include <memory>

namespace
{
// TMainUnderTest holds its parts through a unique_ptr, so returning it by value moves the same
// window out.
TMainUnderTest MakeMain(const QString &title, QStringList arguments = {})
{
    return TMainUnderTest(title, arguments);
}

// Finds a child action by object name. It returns nullptr when none matches.
QAction *ActionNamed(TMain &main, const char *name)
{
    return main.findChild<QAction *>(QLatin1String(name));
}

// Sends only the key press, delivered synchronously through sendEvent, with no release.
void Press(QWidget &target, int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, mods);
    QApplication::sendEvent(&target, &press);
}

// A device link, with no port chosen unless a test chooses one, counting the mode changes it is
// asked for; like the real one it offers its port to the source switch and adds its live-only
// cold-start command.
struct FakeLink {
    int LiveEntries = 0;
    int FileEntries = 0;
    int ColdStarts = 0;
    // An empty Port means no port is chosen. PortOpens false means opening the chosen port fails.
    QString Port;
    bool PortOpens = false;
    // Hands the source switch six callbacks: the port, a constant false, whether the port opens,
    // the file-mode and live-mode entries, and clearing the port. The callbacks hold this object's
    // pointer.
    void Attach(const TMainUnderTest &main)
    {
        main.Services().Source->SetLink({[this] { return Port; }, [] { return false; },
                                         [this] { return PortOpens; }, [this] { ++FileEntries; },
                                         [this] { ++LiveEntries; }, [this] { Port.clear(); }});
        // Registers a live-only command in the Tools menu. The F11 test shows it is enabled only
        // while the source is live.
        TCommandSpec coldStart;
        coldStart.ObjectName = QStringLiteral("rtColdStart_Item");
        coldStart.Menu = QStringLiteral("Tools_Item");
        coldStart.Source = TCommandSource::LiveOnly;
        coldStart.Handler = [this] { ++ColdStarts; };
        main->Commands().Add(coldStart);
    }
};

// The live values for the length of a test, as the device link makes them at start-up.
struct LiveValues {
    TComms Values;
    // Sets the global Comms for the object's lifetime and resets it to null afterwards, so no
    // later test sees a freed pointer.
    LiveValues() { Comms = &Values; }
    ~LiveValues() { Comms = nullptr; }
};
} // namespace

TEST(MainWindow, EditionLayoutsTrimTheMainWindow)
{
    // The edition number follows from the title. The flags give what each edition shows, and the
    // last column gives the caption of the Kalman item.
    const struct {
        const char *title;
        int edition;
        bool repGenVisible, sourceVisible, panelVisible, tarvikPicture;
        const char *kalmanCaption;
    } cases[] = {
        {"DAXO Tools", 0, true, true, false, false, "Kalman Filter"},
        {"Tarvik Tools", 1, false, false, true, true, "File Repair"},
        {"Veloran Tools", 2, false, false, true, false, "File Repair"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title);
        // Each case builds, shows and closes its own window.
        auto main = MakeMain(QString::fromLatin1(c.title));
        main->show();
        QCoreApplication::processEvents();
        EXPECT_EQ(main->Layout().Edition, c.edition);
        EXPECT_EQ(ActionNamed(*main, "ppRepGen_Item")->isVisible(), c.repGenVisible);
        EXPECT_EQ(Named<QAction>(main, "Source_Item")->isVisible(), c.sourceVisible);
        EXPECT_EQ(ActionNamed(*main, "DAXOSetup_Item")->isVisible(), c.edition == 0);
        EXPECT_TRUE(Named<QAction>(main, "Load_Item")->isVisible());
        EXPECT_TRUE(Named<QAction>(main, "Save_Item")->isVisible());
        EXPECT_EQ(ActionNamed(*main, "ppKalman_Item")->text(), QLatin1String(c.kalmanCaption));
        EXPECT_EQ(Named<QFrame>(main, "Tarvik_Panel")->isVisible(), c.panelVisible);
        if (c.panelVisible) {
            // Which picture is shown depends on the edition.
            QLabel *picture = c.tarvikPicture ? Named<QLabel>(main, "Image1")
                                              : Named<QLabel>(main, "Veloran_Image");
            EXPECT_TRUE(picture->isVisible());
            // The edition picture is our JPEG, decoded.
            EXPECT_FALSE(picture->pixmap().isNull());
            EXPECT_TRUE(
                Named<QAction>(main, "Load_Item")->toolTip().contains(QLatin1String("tkn")));
        }
        EXPECT_EQ(main->windowTitle(), QStringLiteral("Halvern - ") + QLatin1String(c.title));
        // Only the non-zero editions are checked for these sector colours.
        if (c.edition != 0) {
            // Sector markers in the graph's blue-green-red form: maroon/red ... teal/aqua.
            const auto &sectors = GlobalVariables->SectorTable;
            EXPECT_EQ(sectors[0].StartColour, 0x000080u);
            EXPECT_EQ(sectors[0].EndColour, 0x0000FFu);
            EXPECT_EQ(sectors[5].StartColour, 0x808000u);
            EXPECT_EQ(sectors[5].EndColour, 0xFFFF00u);
        }
        main->close();
    }
}

// The default height is fixed at 165 with a minimum width of 455. With WideScreen stored, both
// grow by a factor of 1.2: 165 × 1.2 = 198 and 455 × 1.2 = 546.
TEST(MainWindow, HeightIsFixedAndWiderOnAWideScreen)
{
    {
        // The first window is destroyed before the setting is written, so the second window reads
        // WideScreen when it is built.
        auto main = MakeMain(QStringLiteral("DAXO Tools"));
        EXPECT_EQ(main->minimumHeight(), 165);
        EXPECT_EQ(main->maximumHeight(), 165);
        EXPECT_EQ(main->minimumWidth(), 455);
    }
    TRegistryRoutines::ReadWriteBool(Sections::Options, u"WideScreen", true, RegWrite, true);
    auto main = MakeMain(QStringLiteral("DAXO Tools"));
    EXPECT_EQ(main->minimumHeight(), 198);
    EXPECT_EQ(main->maximumHeight(), 198);
    EXPECT_EQ(main->minimumWidth(), 546);
    EXPECT_TRUE(Named<QAction>(main, "WideScreen_Item")->isChecked());
}

TEST(MainWindow, FeaturesNotInTheProgramYetStayDisabled)
{
    auto main = MakeMain(QStringLiteral("DAXO Tools"));
    // Each of these is disabled in this assembly, where no other subsystem is installed.
    for (const char *name :
         {"Summary_Item", "NewWindow_Item", "Graph_Item", "ppRepGen_Item", "DAXOSetup_Item",
          "Terminal_Item", "About_Item", "LoadConfig_Item", "ppKalman_Item", "MemStore_Item"})
        EXPECT_FALSE(ActionNamed(*main, name)->isEnabled()) << name;
    // Without the device link there is no live source to switch to.
    EXPECT_FALSE(Named<QAction>(main, "Source_Item")->isEnabled());
    // No manual ships with the program.
    EXPECT_FALSE(Named<QAction>(main, "Manual_Item")->isEnabled());
    // A unit item serves as the control case and is enabled.
    EXPECT_TRUE(Named<QAction>(main, "ppKMH_Item")->isEnabled());
}

TEST(MainWindow, NotepadOpensANewEmptyTextFileOrSaysNothingOpensTextFiles)
{
    auto main = MakeMain(QStringLiteral("DAXO Tools"));
    TRecordingNotifier notices;
    TNotifierScope scope(notices);
    QStringList opened;
    bool desktopHasEditor = true;
    // Stands in for the desktop's editor. The returned value tells whether an editor was found.
    main->OpenInTextEditor = [&](const QString &path) {
        opened << path;
        return desktopHasEditor;
    };
    QAction *notepad = ActionNamed(*main, "Notepad_Item");
    ASSERT_TRUE(notepad->isEnabled());

    // The notes folder is removed first, so the trigger has to create it.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
                           QStringLiteral("/Notes");
    QDir(folder).removeRecursively();
    notepad->trigger();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(QFileInfo(opened[0]).absolutePath(), folder);
    EXPECT_TRUE(opened[0].endsWith(QStringLiteral(".txt")));
    // The new note is created empty, with size 0.
    EXPECT_EQ(QFileInfo(opened[0]).size(), 0);
    EXPECT_TRUE(notices.Notices.isEmpty());

    // A note the user wrote in is never handed over as the new empty one.
    {
        QFile written(opened[0]);
        ASSERT_TRUE(written.open(QIODevice::WriteOnly));
        written.write("tyre pressures");
    }
    // With something written in the first note and no editor available, the trigger creates
    // another empty file. The warning names that new file.
    desktopHasEditor = false;
    notepad->trigger();
    ASSERT_EQ(opened.size(), 2);
    EXPECT_NE(opened[1], opened[0]);
    EXPECT_EQ(QFileInfo(opened[1]).size(), 0);
    EXPECT_EQ(
        notices.Texts(TRecordingNotifier::TKind::Warning),
        QStringList({QStringLiteral("No program is set up to open this file:\n") + opened[1]}));
    // Removes the notes folder so the next run starts without it.
    QDir(folder).removeRecursively();
}

TEST(MainWindow, FunctionKeysReachTheirCommandsOnlyWithoutModifiers)
{
    FakeLink link;
    TRecordingNotifier notices;
    const TNotifierScope scope(notices);
    auto main = MakeMain(QStringLiteral("DAXO Tools"));
    link.Attach(main);
    main->show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(Named<QAction>(main, "Source_Item")->isEnabled());
    // A local TComms serves as the live values for the F7 distance reset.
    TComms comms;
    Comms = &comms;
    QLineEdit elsewhere; // the keys are program-wide, whichever widget has them
    ASSERT_EQ(GlobalVariables->RealTimeMode, 0);

    // With a modifier held, neither key acts: Ctrl+F11 leaves the mode at 0 and Shift+F7 requests
    // no reset.
    Press(elsewhere, Qt::Key_F11, Qt::ControlModifier);
    EXPECT_EQ(GlobalVariables->RealTimeMode, 0) << "Ctrl+F11";
    Press(elsewhere, Qt::Key_F7, Qt::ShiftModifier);
    EXPECT_EQ(comms.DistanceResetRequest, 0) << "Shift+F7";

    // A plain F11 switches the source to live mode and calls the link's live entry once.
    Press(elsewhere, Qt::Key_F11);
    EXPECT_EQ(GlobalVariables->RealTimeMode, 1);
    EXPECT_EQ(link.LiveEntries, 1);
    // No port chosen: the user is told, and the status says so in red.
    EXPECT_EQ(notices.Texts(TRecordingNotifier::TKind::Info),
              QStringList{QStringLiteral("Please select a COM Port")});
    EXPECT_EQ(Named<QLabel>(main, "Source_Label2")->text(),
              QStringLiteral("Please select a COM Port"));
    EXPECT_TRUE(
        Named<QLabel>(main, "Source_Label2")->styleSheet().contains(QLatin1String("#ff0000")));

    // F7 raises DistanceResetRequest in the live values by one.
    Press(elsewhere, Qt::Key_F7);
    EXPECT_EQ(comms.DistanceResetRequest, 1);

    // Live-only and file-only commands follow the source.
    QAction *coldStart = ActionNamed(*main, "rtColdStart_Item");
    EXPECT_TRUE(coldStart->isEnabled());
    EXPECT_FALSE(ActionNamed(*main, "CorvaneExport")->isEnabled());
    coldStart->trigger();
    EXPECT_EQ(link.ColdStarts, 1);

    // While an operation is busy only F11 gets through, and the Source command refuses.
    comms.DistanceResetRequest = 0;
    {
        // Inside the busy scope, F7 requests no reset. F11 reaches its command, but the command
        // refuses, so the mode stays live.
        const TOperationBusyScope busy;
        Press(elsewhere, Qt::Key_F7);
        Press(elsewhere, Qt::Key_F11);
    }
    EXPECT_EQ(comms.DistanceResetRequest, 0);
    EXPECT_EQ(GlobalVariables->RealTimeMode, 1);

    // After the busy scope, F11 returns to file mode, and the live-only command is disabled again.
    Press(*main, Qt::Key_F11);
    EXPECT_EQ(GlobalVariables->RealTimeMode, 0);
    EXPECT_EQ(link.FileEntries, 2); // the first show set up file mode too
    EXPECT_EQ(Named<QLabel>(main, "Source_Label")->text(), QStringLiteral("Current File:"));
    EXPECT_FALSE(coldStart->isEnabled());
    EXPECT_TRUE(ActionNamed(*main, "CorvaneExport")->isEnabled());
    // Reset before the local comms goes out of scope.
    Comms = nullptr;
}

TEST(MainWindow, TrimmedEditionsIgnoreTheSourceKey)
{
    FakeLink link;
    auto main = MakeMain(QStringLiteral("Tarvik Tools"));
    link.Attach(main);
    main->show();
    QCoreApplication::processEvents();
    // In a trimmed edition, F11 neither changes the mode nor reaches the link.
    Press(*main, Qt::Key_F11);
    EXPECT_EQ(GlobalVariables->RealTimeMode, 0);
    EXPECT_EQ(link.LiveEntries, 0);
}

TEST(MainWindow, StartsLiveOnlyWhenStoredSoAndNoFileWasGiven)
{
    SettingsStore::SetApplicationTitle(QStringLiteral("DAXO Tools"));
    // With live mode stored and no file argument, the first show goes live.
    TRegistryRoutines::ReadWriteBool(Sections::Options, u"Real Time Mode", true, RegWrite, true);
    FakeLink link;
    TRecordingNotifier notices;
    const TNotifierScope scope(notices);
    {
        auto main = MakeMain(QStringLiteral("DAXO Tools"));
        link.Attach(main);
        main->show();
        QCoreApplication::processEvents();
        EXPECT_EQ(GlobalVariables->RealTimeMode, 1);
        EXPECT_EQ(link.LiveEntries, 1);
    }
    // A file on the command line starts with files whatever was stored.
    auto main = MakeMain(QStringLiteral("DAXO Tools"), {QStringLiteral("/a/run.kvo")});
    link.Attach(main);
    main->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(GlobalVariables->RealTimeMode, 0);
    EXPECT_EQ(link.LiveEntries, 1);
}

TEST(MainWindow, UnitCommandsActOnlyOnAChange)
{
    TRecordingNotifier notices;
    const TNotifierScope scope(notices);
    auto main = MakeMain(QStringLiteral("DAXO Tools"));
    int unitMessages = 0;
    // Counts each UnitsChanged message the hub sends.
    QObject::connect(&TMessageHub::Instance(), &TMessageHub::UnitsChanged, [&] { ++unitMessages; });

    ASSERT_TRUE(Named<QAction>(main, "ppKMH_Item")->isChecked());
    // km/h is already checked, so triggering it again sends no message and the stored Kmh stays 1.
    Named<QAction>(main, "ppKMH_Item")->trigger();
    EXPECT_EQ(unitMessages, 0);
    EXPECT_EQ(SettingsStore::Read(Sections::VelocityUnit, u"Kmh").Integer, 1);

    // Switching to mph changes the unit, stores Kmh as 0 and sends one message. No notice appears,
    // because no file is loaded.
    Named<QAction>(main, "ppMPH_Item")->trigger();
    EXPECT_EQ(GlobalVariables->UnitsOfMeasurement.SpeedUnit, SpeedMph);
    EXPECT_EQ(SettingsStore::Read(Sections::VelocityUnit, u"Kmh").Integer, 0);
    EXPECT_EQ(unitMessages, 1);
    EXPECT_TRUE(notices.Notices.isEmpty()) << "no file loaded, nothing to reload";

    // With a file name in slot 0, a unit change asks for a reload instead of reloading itself.
    GlobalVariables->FileData.SetFileName(0, QStringLiteral("/runs/a.kvo"));
    Named<QAction>(main, "ppFeet_Item")->trigger();
    EXPECT_EQ(GlobalVariables->UnitsOfMeasurement.DistanceUnit, DistanceFeet);
    EXPECT_FALSE(SettingsStore::Read(Sections::DistanceUnit, u"Metres").Integer);
    EXPECT_EQ(
        notices.Texts(TRecordingNotifier::TKind::Info),
        QStringList{QStringLiteral("Please reload file in order for changes to take effect")});
}

TEST(MainWindow, ProgressToolbarStartsCleanEachTimeItIsShown)
{
    auto main = MakeMain(QStringLiteral("DAXO Tools"));
    main->show();
    Named<QWidget>(main, "Progress_Toolbar")->show();
    // The toolbar is filled while shown and then hidden. Hiding resets the bar to a value of 0 and
    // a maximum of 100, and empties both labels.
    Named<QProgressBar>(main, "ProgressBar")->setRange(0, 500);
    Named<QProgressBar>(main, "ProgressBar")->setValue(300);
    Named<QLabel>(main, "Progress_Label")->setText(QStringLiteral("Loading"));
    Named<QLabel>(main, "Progress_Label2")->setText(QStringLiteral("Lines Loaded : 300 / 500"));
    Named<QWidget>(main, "Progress_Toolbar")->hide();
    EXPECT_EQ(Named<QProgressBar>(main, "ProgressBar")->value(), 0);
    EXPECT_EQ(Named<QProgressBar>(main, "ProgressBar")->maximum(), 100);
    EXPECT_TRUE(Named<QLabel>(main, "Progress_Label")->text().isEmpty());
    EXPECT_TRUE(Named<QLabel>(main, "Progress_Label2")->text().isEmpty());
}

TEST(MainWindow, NavigatorFallsBackWhenAToolWindowGoes)
{
    auto main = MakeMain(QStringLiteral("DAXO Tools"));
    auto *menu = new QMenu;
    menu->addAction(QStringLiteral("Tool title"));
    menu->addAction(QStringLiteral("Apply"));
    // Linking puts the menu's two actions on TBToolbar3. Deleting the menu empties the toolbar and
    // falls back to Invisible_Menu.
    main->LinkNavigatorMenu(menu);
    EXPECT_EQ(Named<QToolBar>(main, "TBToolbar3")->actions().size(), 2);
    delete menu;
    EXPECT_EQ(main->LinkedNavigatorMenu(), Named<QMenu>(main, "Invisible_Menu"));
    EXPECT_TRUE(Named<QToolBar>(main, "TBToolbar3")->actions().isEmpty());
}

TEST(MainWindow, ClosingIsRefusedWhileBusyAndSavesThePlacement)
{
    TRecordingNotifier notices;
    const TNotifierScope scope(notices);
    auto main = MakeMain(QStringLiteral("DAXO Tools"));
    main->show();
    QCoreApplication::processEvents();
    {
        // While an operation is busy, the close is refused, no end is requested, and the user is
        // given the reason.
        const TOperationBusyScope busy;
        EXPECT_FALSE(main->close());
        EXPECT_EQ(main.EndRequests(), 0);
        // Refused, and the user is told why.
        EXPECT_EQ(notices.Texts(TRecordingNotifier::TKind::Info),
                  QStringList{QStringLiteral("Please wait until the current operation has "
                                             "finished, or cancel it, before closing.")});
    }
    // Once nothing is busy, the close succeeds and sets Closing. The window width is stored as an
    // Integer, and the first memory store is named M1.
    EXPECT_TRUE(main->close());
    EXPECT_TRUE(main->Closing);
    // The window asks once for the program to end; what that does is the application's.
    EXPECT_EQ(main.EndRequests(), 1);
    EXPECT_EQ(SettingsStore::Read(Sections::MainWindowPosition, u"Width").Kind,
              TSettingKind::Integer);
    EXPECT_EQ(SettingsStore::Read(u"\\Memory Stores\\1", u"Name").Text, QStringLiteral("M1"));
}

TEST(MainWindow, LongSourceTextsShortenInTheMiddleAndTheSourceButtonStays)
{
    // Each case gives the language to store, the Panel2 width expected in that language, and a
    // text too long for the label.
    const struct {
        int language;
        int panelWidth;
        const char *text;
    } cases[] = {
        {1, 361, "Current File: a_rather_long_file_name_2026-12-12.kvo"},
        {1, 361, "/run/user/1000/daxo-ports/logger-sim"},
        {2, 376, "Fichier actuel : essai_freinage_mouillé_numéro_12.kvo"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        TRegistryRoutines::ReadWriteInteger(Sections::Options, u"Language", true, RegWrite,
                                            c.language);
        FakeLink link;
        auto main = MakeMain(QStringLiteral("DAXO Tools"));
        main->show();
        QCoreApplication::processEvents();
        const QString text = QString::fromUtf8(c.text);
        // Events are processed after setting the text so the label can lay out and elide it.
        Named<QLabel>(main, "Source_Label")->setText(text);
        QCoreApplication::processEvents();

        EXPECT_EQ(Named<QWidget>(main, "Panel2")->width(), c.panelWidth);
        // The button is on the toolbar, not in its overflow menu.
        EXPECT_TRUE(Named<QToolBar>(main, "TBToolbar1")
                        ->widgetForAction(Named<QAction>(main, "Source_Item"))
                        ->isVisible());
        // The toolbar's overflow button is found by the object name Qt gives it. It being absent
        // or hidden means no button went into overflow.
        auto *overflow = Named<QToolBar>(main, "TBToolbar1")
                             ->findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button"));
        EXPECT_TRUE(overflow == nullptr || !overflow->isVisible());

        // Both ends stay readable; the whole text is the tooltip.
        auto *label = qobject_cast<TElidedLabel *>(Named<QLabel>(main, "Source_Label"));
        ASSERT_NE(label, nullptr);
        // ShownText is the elided form. It holds the U+2026 ellipsis, and its first and last four
        // characters match the full text.
        const QString shown = label->ShownText();
        EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
        EXPECT_EQ(shown.left(4), text.left(4));
        EXPECT_EQ(shown.right(4), text.right(4));
        // The label's right edge stays inside the contents of the group box.
        EXPECT_LE(label->geometry().right(),
                  Named<QGroupBox>(main, "GroupBox1")->contentsRect().right());
        // A tooltip event sent to the label shows the full text.
        QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), label->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(label, &help);
        EXPECT_EQ(QToolTip::text(), text);
        QToolTip::hideText();

        // A text that fits is shown whole and needs no tooltip.
        Named<QLabel>(main, "Source_Label")->setText(QStringLiteral("ttyACM0"));
        QCoreApplication::processEvents();
        EXPECT_EQ(label->ShownText(), QStringLiteral("ttyACM0"));
        main->close();
    }
}

TEST(MainWindow, ToolbarImagesShareOneSizeAndFadeWhenDisabled)
{
    auto main = MakeMain(QStringLiteral("DAXO Tools"));
    main->show();
    QCoreApplication::processEvents();
    const struct {
        QToolBar *bar;
        int size;
    } bars[] = {{Named<QToolBar>(main, "TBToolbar1"), 34},
                {Named<QToolBar>(main, "TBToolbar2"), 24}};
    int disabledSeen = 0;
    for (const auto &b : bars) {
        for (QAction *a : b.bar->actions()) {
            if (a->icon().isNull())
                continue;
            SCOPED_TRACE(a->objectName().toStdString());
            // Images of one size put every caption on the same line.
            const QSize square(b.size, b.size);
            // The pixmap is requested at a device pixel ratio of 1, so its size equals the square
            // exactly.
            const QImage normal = a->icon().pixmap(square, 1.0).toImage();
            EXPECT_EQ(normal.size(), square);
            if (a->isEnabled())
                continue;
            ++disabledSeen;
            const QImage faded = a->icon().pixmap(square, 1.0, QIcon::Disabled).toImage();
            ASSERT_EQ(faded.size(), square);
            // A disabled image must be grey, with red, green and blue equal in every pixel, and
            // have at most half the total alpha of its normal image.
            long long normalAlpha = 0, fadedAlpha = 0;
            bool grey = true;
            for (int y = 0; y < b.size; ++y) {
                for (int x = 0; x < b.size; ++x) {
                    const QRgb n = normal.pixel(x, y), f = faded.pixel(x, y);
                    normalAlpha += qAlpha(n);
                    fadedAlpha += qAlpha(f);
                    grey = grey && qRed(f) == qGreen(f) && qGreen(f) == qBlue(f);
                }
            }
            EXPECT_TRUE(grey);
            EXPECT_GT(normalAlpha, 0);
            EXPECT_LE(fadedAlpha * 2, normalAlpha);
        }
    }
    // Without the device link and the later subsystems: the source, New Window, Graph,
    // Report Generator, set-up and Terminal.
    EXPECT_GE(disabledSeen, 5);
}

TEST(MainWindow, EveryToolbarButtonAndMenuItemHasItsOwnAccessKeyInEveryLanguage)
{
    auto main = MakeMain(QStringLiteral("DAXO Tools"));
    main->show();
    QCoreApplication::processEvents();
    // Gives the lower-cased character after the first '&', or a null QChar when there is no '&' or
    // it comes last. For example, "&File" gives 'f'.
    auto keyOf = [](const QString &caption) {
        const qsizetype at = caption.indexOf(QLatin1Char('&'));
        return at >= 0 && at + 1 < caption.size() ? caption[at + 1].toLower() : QChar();
    };
    for (const int language : {LanguageEnglish, LanguageFrench, LanguageGerman}) {
        SCOPED_TRACE(language);
        SetLanguage(language);
        // The language-changed message makes the window translate its texts again. Processing
        // events delivers it.
        TMessageHub::Instance().Send(WM_LANGUAGECHANGED, language);
        QCoreApplication::processEvents();
        // Alt+key on the toolbars: one key per button over the whole window.
        QSet<QChar> keys;
        // A single set across all three toolbars, so each access key is unique over the whole
        // window.
        for (QToolBar *bar :
             {Named<QToolBar>(main, "TBToolbar1"), Named<QToolBar>(main, "TBToolbar4"),
              Named<QToolBar>(main, "TBToolbar2")}) {
            for (QAction *a : bar->actions()) {
                // Separators, hidden items and items without a caption take no access key.
                if (a->isSeparator() || !a->isVisible() || a->text().trimmed().isEmpty())
                    continue;
                // The key is read from the button's text. The action's own text must not contain a
                // lone '&', although an escaped '&&' is allowed.
                const auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(a));
                ASSERT_NE(button, nullptr);
                const QChar key = keyOf(button->text());
                EXPECT_FALSE(key.isNull()) << a->objectName().toStdString();
                EXPECT_FALSE(keys.contains(key)) << a->objectName().toStdString();
                keys.insert(key);
                // The caption itself stays as the tables give it.
                EXPECT_FALSE(a->text().contains(QLatin1Char('&')) &&
                             !a->text().contains(QStringLiteral("&&")));
            }
        }
        // In an open menu: one key per item, gone again when it closes.
        for (QMenu *menu : main->findChildren<QMenu *>()) {
            if (menu == Named<QMenu>(main, "Invisible_Menu"))
                continue;
            SCOPED_TRACE(menu->objectName().toStdString());
            QStringList before;
            for (QAction *a : menu->actions())
                before << a->text();
            emit menu->aboutToShow();
            QSet<QChar> menuKeys;
            for (QAction *a : menu->actions()) {
                if (a->isSeparator() || !a->isVisible() || a->text().trimmed().isEmpty())
                    continue;
                const QChar key = keyOf(a->text());
                ASSERT_FALSE(key.isNull()) << a->text().toStdString();
                EXPECT_FALSE(menuKeys.contains(key)) << a->text().toStdString();
                menuKeys.insert(key);
            }
            emit menu->aboutToHide();
            QStringList after;
            for (QAction *a : menu->actions())
                after << a->text();
            EXPECT_EQ(after, before);
        }
    }
    SetLanguage(LanguageEnglish);
    // The usual shortcuts, none of them a function key of the program.
    EXPECT_EQ(ActionNamed(*main, "TBItem1")->shortcut(), QKeySequence(QKeySequence::Open));
    EXPECT_EQ(ActionNamed(*main, "ppSave_Item2")->shortcut(), QKeySequence(QKeySequence::Save));
    EXPECT_EQ(Named<QAction>(main, "Manual_Item")->shortcut(),
              QKeySequence(QKeySequence::HelpContents));
    // Loading from the shortcut never starts a load inside one under way.
    {
        // In the busy scope, triggering the load item creates no file routines window.
        const TOperationBusyScope busy;
        ActionNamed(*main, "TBItem1")->trigger();
        EXPECT_EQ(KVO_File_Routines, nullptr);
    }
}

TEST(MainWindow, EveryItemHasACaptionInTheTextTables)
{
    auto main = MakeMain(QStringLiteral("DAXO Tools"));
    // Maps each command spec by object name, so registered commands are checked through their own
    // caption ids.
    std::map<QString, const TCommandSpec *> commands;
    for (const TCommandSpec &spec : main->Commands().Specs())
        commands[spec.ObjectName] = &spec;
    // Captions that follow a state, the edition or a value rather than the language.
    const QSet<QString> ownCaptions{
        QStringLiteral("Source_Item"),      QStringLiteral("LargeButtons_Item"),
        QStringLiteral("BetaRelease_Item"), QStringLiteral("BaudRate_Item"),
        QStringLiteral("TBItem_Spacer"),    QStringLiteral("DAXOSetup_Item"),
    };
    int checked = 0;
    // Checks every named action except separators, widget actions and those with captions of their
    // own. Registered commands need a translation. All others need a table caption, and their text
    // must equal it exactly unless they carry a captionNumber property.
    for (QAction *a : main->findChildren<QAction *>()) {
        const QString name = a->objectName();
        if (name.isEmpty() || a->isSeparator() || qobject_cast<QWidgetAction *>(a) ||
            ownCaptions.contains(name))
            continue;
        SCOPED_TRACE(name.toStdString());
        if (const auto command = commands.find(name); command != commands.end()) {
            EXPECT_NE(FindTranslation(command->second->CaptionForm, command->second->CaptionId),
                      nullptr);
            continue;
        }
        const auto caption = MainItemCaption(name);
        ASSERT_TRUE(caption.has_value());
        // The caption shown is the table's, not a text of its own beside it.
        if (!a->property("captionNumber").isValid()) {
            EXPECT_EQ(a->text(), *caption);
        }
        ++checked;
    }
    // "Real Time Plot" and "Lap Timing" come with lap timing's install, not with the window.
    EXPECT_GE(checked, 58);
}

TEST(MainWindow, ItemsSpeakTheInterfaceLanguageAndFollowItsChanges)
{
    // The title and language 2 are stored before the window is built. The captions below show that
    // this gives French.
    SettingsStore::SetApplicationTitle(QStringLiteral("Tarvik Tools"));
    TRegistryRoutines::ReadWriteInteger(Sections::Options, u"Language", true, RegWrite, 2);
    auto main = MakeMain(QStringLiteral("Tarvik Tools"));
    EXPECT_EQ(ActionNamed(*main, "Graph_Item")->text(), QStringLiteral("Graphique"));
    EXPECT_EQ(Named<QGroupBox>(main, "GroupBox1")->title(), QStringLiteral("Détail de la source"));
    auto numbered = [&main](const char *name) {
        QStringList captions;
        for (QAction *a : main->findChildren<QAction *>(QLatin1String(name)))
            captions << a->text();
        return captions;
    };
    // Menus, submenus, numbered items and hints alike.
    EXPECT_EQ(Named<QMenu>(main, "Units_Menu")->title(), QStringLiteral("Unités de mesure"));
    // The '&&' in the title is an escaped ampersand.
    EXPECT_EQ(Named<QMenu>(main, "TBSubmenuItem1")->title(),
              QStringLiteral("Départ / Arrivée && intermédiaires"));
    EXPECT_EQ(ActionNamed(*main, "ppKMH_Item")->text(), QStringLiteral("km/h"));
    EXPECT_EQ(ActionNamed(*main, "Save_Item")->toolTip(), QStringLiteral("Enregistrer le fichier"));
    EXPECT_EQ(numbered("SaveCompare_Item"),
              QStringList({QStringLiteral("Enregistrer le passage de comparaison 1"),
                           QStringLiteral("Enregistrer le passage de comparaison 2"),
                           QStringLiteral("Enregistrer le passage de comparaison 3")}));
    // Qt's own dialogs and buttons speak it too, where the system has Qt's translations.
    if (QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) +
                      QStringLiteral("/qtbase_fr.qm"))) {
        // Checked only when Qt's French translation file is installed.
        const QDialogButtonBox buttons(QDialogButtonBox::Cancel);
        EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Annuler"));
    }
    // The edition's own captions stand, whatever the language; those it takes from the
    // text table speak the language.
    EXPECT_EQ(ActionNamed(*main, "ppKalman_Item")->text(), QStringLiteral("File Repair"));
    EXPECT_EQ(ActionNamed(*main, "Tools_Item")->text(), QStringLiteral("Tools"));
    EXPECT_EQ(Named<QAction>(main, "Load_Item")->toolTip(),
              QStringLiteral("Charger un fichier 'tkn' dans tous les modules"));

    // The formatter's item comes with a module's install, after the window.
    auto *format = new QAction(main.get());
    format->setObjectName(QStringLiteral("Format_Item"));
    SetLanguage(LanguageGerman);
    TMessageHub::Instance().Send(WM_LANGUAGECHANGED, LanguageGerman);
    EXPECT_EQ(ActionNamed(*main, "Graph_Item")->text(), QStringLiteral("Grafik"));
    EXPECT_EQ(ActionNamed(*main, "ppKalman_Item")->text(), QStringLiteral("File Repair"));
    // value(1) takes the second numbered item.
    EXPECT_EQ(numbered("LoadCompare_Item").value(1), QStringLiteral("Vergleichsdatei 2 laden"));
    EXPECT_EQ(ActionNamed(*main, "Graph_Item")->toolTip(), QStringLiteral("Grafikmodul"));
    EXPECT_EQ(format->text(), QStringLiteral("MMC formatieren"));
    EXPECT_EQ(ActionNamed(*main, "TBItem1")->toolTip(),
              QStringLiteral("'tkn'-Datei in alle Module laden"));
    // English is restored for later tests.
    SetLanguage(LanguageEnglish);
}

TEST(MainWindow, SplitsTakeTheStartLanguageAndTheirChangesRedrawTheGraph)
{
    SettingsStore::SetApplicationTitle(QStringLiteral("DAXO Tools"));
    // Language 3 is stored. The splash screen is built and destroyed first so it can apply the
    // language, and the split names come out in German.
    TRegistryRoutines::ReadWriteInteger(Sections::Options, u"Language", true, RegWrite, 3);
    // As at start-up: the splash comes first and takes the interface language.
    {
        const TSplashScreen splash(QStringLiteral("DAXO Tools"));
    }
    auto main = MakeMain(QStringLiteral("DAXO Tools"));
    ASSERT_GE(GlobalVariables->SplitInfo.Splits.size(), 2u);
    EXPECT_EQ(GlobalVariables->SplitInfo.Splits[1].Name, QStringLiteral("Zwischenzeit 1"));

    struct GateCounter : TNullGraphMenu {
        int Redraws = 0;
        void RedrawGates() override { ++Redraws; }
    } graph;
    // The counting graph is installed only around the change to the number of splits. The change
    // must redraw the gates at least once.
    main.Services().Graph.Menu = &graph;
    GlobalVariables->SetNumberOfSplits(QStringLiteral("2"));
    main.Services().Graph.Menu = nullptr;
    SetLanguage(LanguageEnglish);
    EXPECT_GE(graph.Redraws, 1);
}

TEST(MainWindow, GoingLiveEmptiesTheLoadedRunsAndSparesTheDeviationSetupsDesktop)
{
    FakeLink link;
    TRecordingNotifier notices;
    const TNotifierScope scope(notices);
    // Counts desktop loads and ignores everything else.
    struct CountingConfig : TConfigService {
        int Loads = 0;
        void Run(int) override {}
        void LoadDefaultDesktop() override { ++Loads; }
        void SaveDefaultDesktop() override {}
        bool SaveReportGeneratorAs(QString &) override { return false; }
        void SaveDefaultReportGenerator() override {}
        void LoadDefaultReportGenerator(int) override {}
    } config;
    // The empty subclass keeps every TDeviationSetupService default. Only its presence in the
    // services matters here.
    struct OpenDeviationSetup : TDeviationSetupService {
    } deviation;
    auto main = MakeMain(QStringLiteral("DAXO Tools"));
    link.Attach(main);
    main->show();
    QCoreApplication::processEvents();
    ASSERT_EQ(GlobalVariables->RealTimeMode, 0);

    TFileData &files = GlobalVariables->FileData;
    // Slots 0, 1 and 3 get a name and 50 samples each. Going live must clear all three and delete
    // the file routines window, which is why DeferredDelete is run.
    for (int slot : {0, 1, 3}) {
        files.SetFileName(slot, QStringLiteral("/runs/%1.kvo").arg(slot));
        files.SetSampleCount(slot, 50);
    }
    main.Services().Config.Files = &config;
    main.Services().Graph.DeviationSetup = &deviation;
    Press(*main, Qt::Key_F11);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(GlobalVariables->RealTimeMode, 1);
    for (int slot : {0, 1, 3}) {
        QString name;
        files.GetFileName(slot, name);
        EXPECT_TRUE(name.isEmpty()) << slot;
        EXPECT_EQ(files.GetSampleCount(slot), 0) << slot;
    }
    EXPECT_EQ(KVO_File_Routines, nullptr);
    EXPECT_EQ(Named<QLabel>(main, "Source_Label2")->text(),
              QStringLiteral("Please select a COM Port"));
    // With the deviation set-up present, switching back to files loads no desktop.
    Press(*main, Qt::Key_F11);
    EXPECT_EQ(GlobalVariables->RealTimeMode, 0);
    EXPECT_EQ(config.Loads, 0) << "the deviation set-up keeps its windows in both modes";

    main.Services().Graph.DeviationSetup = nullptr;
    // Without the set-up, two more switches bring the count of desktop loads to 2.
    Press(*main, Qt::Key_F11);
    Press(*main, Qt::Key_F11);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(config.Loads, 2);
    main.Services().Config.Files = nullptr;
}

TEST(MainWindow, StoredPlacementOffEveryScreenComesBackCutToTheScreen)
{
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    const struct {
        int left, top, width;
    } cases[] = {{10, 10, 0x7fffffff}, {INT_MAX, INT_MAX, 800}, {-100000, -100000, 800}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.left);
        SettingsStore::SetApplicationTitle(QStringLiteral("DAXO Tools"));
        TRegistryRoutines::ReadWriteInteger(Sections::MainWindowPosition, u"Left", true, RegWrite,
                                            c.left);
        TRegistryRoutines::ReadWriteInteger(Sections::MainWindowPosition, u"Top", true, RegWrite,
                                            c.top);
        TRegistryRoutines::ReadWriteInteger(Sections::MainWindowPosition, u"Width", true, RegWrite,
                                            c.width);
        auto main = MakeMain(QStringLiteral("DAXO Tools"));
        main->show();
        QCoreApplication::processEvents();
        // The frame's corner is placed, the client area sized.
        EXPECT_LE(main->width(), work.width());
        EXPECT_TRUE(work.contains(main->frameGeometry().topLeft()))
            << main->frameGeometry().x() << "," << main->frameGeometry().y();
        main->close();
    }
}

TEST(MainWindow, ACommandSessionLocksTheToolbarsTheOptionsAndTheMinimiseBox)
{
    LiveValues live;
    auto main = MakeMain(QStringLiteral("DAXO Tools"));
    FakeLink link; // the link comes up after the main window, as at start-up
    link.Attach(main);
    main->show();
    QCoreApplication::processEvents();
    // The minimise button is present before any session.
    ASSERT_TRUE(main->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));

    // A command session disables both toolbars and the Options menu, and removes the minimise
    // hint. Changing window flags hides a Qt window, so isVisible checks that it is shown again.
    live.Values.SetCommandSession(1);
    EXPECT_FALSE(Named<QToolBar>(main, "TBToolbar1")->isEnabled());
    EXPECT_FALSE(Named<QToolBar>(main, "TBToolbar2")->isEnabled());
    EXPECT_FALSE(Named<QMenu>(main, "Options_Menu")->menuAction()->isEnabled());
    EXPECT_FALSE(main->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_TRUE(main->isVisible());
    // F11 does not reach the link while a session runs.
    Press(*main, Qt::Key_F11);
    EXPECT_EQ(link.LiveEntries, 0) << "the source cannot switch under a command session";

    live.Values.SetCommandSession(0);
    EXPECT_TRUE(Named<QToolBar>(main, "TBToolbar1")->isEnabled());
    EXPECT_TRUE(Named<QToolBar>(main, "TBToolbar2")->isEnabled());
    EXPECT_TRUE(Named<QMenu>(main, "Options_Menu")->menuAction()->isEnabled());
    EXPECT_TRUE(main->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_TRUE(main->isVisible());
}

TEST(MainWindow, AFileHandedOverDuringACommandSessionWaitsForItToEnd)
{
    LiveValues live;
    FakeLink link;
    auto main = MakeMain(QStringLiteral("DAXO Tools"));
    link.Attach(main);
    main->show();
    QCoreApplication::processEvents();
    // The source goes live first, so the handed-over file has to switch it back to files.
    Press(*main, Qt::Key_F11);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(GlobalVariables->RealTimeMode, 1);

    // The source cannot switch to files while the logger exchange runs: the file waits,
    // and nothing is left for a later load to pick up without its open dialog.
    live.Values.SetCommandSession(1);
    main->OpenHandedOverFile(daxoTestData(QStringLiteral("kvo/plain_10hz.kvo")));
    QDeadlineTimer during(600);
    while (!during.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(GlobalVariables->RealTimeMode, 1);
    EXPECT_EQ(GlobalVariables->FileData.GetSampleCount(1), 0);
    EXPECT_TRUE(!KVO_File_Routines || !KVO_File_Routines->Routines().FileInfo.NamePreset);

    live.Values.SetCommandSession(0);
    // After the session ends, events are processed in 20 ms steps until slot 1 has samples or 30 s
    // have passed. The file then loads under its base name, with more than 10 samples.
    QDeadlineTimer after(30000); // a retry timer and a threaded read a loaded machine may hold up
    while (GlobalVariables->FileData.GetSampleCount(1) == 0 && !after.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(GlobalVariables->RealTimeMode, 0);
    EXPECT_GT(GlobalVariables->FileData.GetSampleCount(1), 10);
    QString name;
    GlobalVariables->FileData.GetFileName(1, name);
    EXPECT_EQ(name, QStringLiteral("plain_10hz.kvo"));
}

TEST(MainWindow, GoingLiveSmoothsTheHeadingAfresh)
{
    LiveValues live;
    FakeLink link;
    auto main = MakeMain(QStringLiteral("DAXO Tools"));
    link.Attach(main);
    main->show();
    QCoreApplication::processEvents();
    ASSERT_EQ(GlobalVariables->RealTimeMode, 0);
    // Going live resets the heading smoothing sum to 0.
    live.Values.HeadingSmoothingSum = 1234.5; // left by an earlier stream
    Press(*main, Qt::Key_F11);
    ASSERT_EQ(GlobalVariables->RealTimeMode, 1);
    EXPECT_EQ(live.Values.HeadingSmoothingSum, 0.0);
}

TEST(MainWindow, APortThatWillNotOpenIsNoLongerChosen)
{
    FakeLink link;
    // A port is chosen, but PortOpens is false, so opening it fails. The user is warned, the port
    // is cleared through the link, and the labels ask for a port.
    link.Port = QStringLiteral("ttyS9");
    TRecordingNotifier notices;
    const TNotifierScope scope(notices);
    auto main = MakeMain(QStringLiteral("DAXO Tools"));
    link.Attach(main);
    main->show();
    QCoreApplication::processEvents();

    Press(*main, Qt::Key_F11);
    ASSERT_EQ(GlobalVariables->RealTimeMode, 1);
    EXPECT_EQ(notices.Texts(TRecordingNotifier::TKind::Warning),
              QStringList{QStringLiteral("ttyS9 not available")});
    EXPECT_TRUE(link.Port.isEmpty());
    EXPECT_EQ(Named<QLabel>(main, "Source_Label")->text(), QString());
    EXPECT_EQ(Named<QLabel>(main, "Source_Label2")->text(),
              QStringLiteral("Please select a COM Port"));

    // The next switch to the logger asks for a port instead of failing on the same one.
    notices.Notices.clear();
    Press(*main, Qt::Key_F11);
    Press(*main, Qt::Key_F11);
    ASSERT_EQ(GlobalVariables->RealTimeMode, 1);
    EXPECT_TRUE(notices.Texts(TRecordingNotifier::TKind::Warning).isEmpty());
    EXPECT_EQ(notices.Texts(TRecordingNotifier::TKind::Info),
              QStringList{QStringLiteral("Please select a COM Port")});
}

TEST(MainWindow, WithAutoSaveUntickedTheDesktopIsNotSavedAtExit)
{
    struct CountingConfig : TConfigService {
        int Saves = 0;
        void Run(int) override {}
        void LoadDefaultDesktop() override {}
        void SaveDefaultDesktop() override { ++Saves; }
        bool SaveReportGeneratorAs(QString &) override { return false; }
        void SaveDefaultReportGenerator() override {}
        void LoadDefaultReportGenerator(int) override {}
    } config;
    auto main = MakeMain(QStringLiteral("DAXO Tools"));
    main.Services().Config.Files = &config;
    main->show();
    QCoreApplication::processEvents();
    // With the auto-save option unticked, closing saves no desktop.
    Named<QAction>(main, "AutoSaveLayout_Option")->setChecked(false);
    EXPECT_TRUE(main->close());
    EXPECT_EQ(config.Saves, 0);
    main.Services().Config.Files = nullptr;
}
