// The display editor window against the simulated module: read, edit, Apply, the settings
// file through the window, and the questions before changes are lost.
#include <gtest/gtest.h>

#include "MemoryModuleSim.h"
#include "config/ConfigFormat.h"
#include "modules/ui/DisplayEditorWindow.h"
#include "platform/Notifier.h"
#include "setup/SetupModel.h"
#include "test_support.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

namespace
{

class DisplayEditorWindowTest : public ::testing::Test
{
protected:
    DisplayEditorWindowTest()
    {
        // Every window built from Info reads the display in slot 2, and tests that make their own
        // TMFDInfo set the same slot.
        Info.Slot = 2;
        TSavedSection daxo;
        daxo.ListName = QStringLiteral("DAXO Settings");
        daxo.HeadLine = QStringLiteral("[DAXO Options]");
        // The section always saves this one fixed line, which the round-trip test then finds at
        // index 5 of the written file.
        daxo.Save = [](QStringList &lines) { lines << QStringLiteral("GPS - {1 1 1}"); };
        // Load only counts its calls and returns an empty string, so LoggerLoads shows how often a
        // read file's section reached it (once after a good load, zero after a failed open).
        daxo.Load = [this](const QStringList &, const TConfigVersions &, const QString &) {
            ++LoggerLoads;
            return QString();
        };
        Sections.Add(daxo);
    }

    // Module is declared before Messenger so that it is built first; the messenger wraps it, and
    // every write a window makes lands here, where Committed() and Writes() inspect it.
    TMemoryModuleSim Module = TMemoryModuleSim::Display(18);
    TSimModuleMessenger Messenger{Module};
    TMFDInfo Info;
    TSavedSections Sections;
    int LoggerLoads = 0;
    // Notes records each notice by kind and hands out the scripted Answers; Scope is declared
    // after it, so it is destroyed first and never outlives the recorder.
    TRecordingNotifier Notes;
    TNotifierScope Scope{Notes};
};

TEST_F(DisplayEditorWindowTest, ReadEditApplyReachesTheModule)
{
    TDisplayEditorWindow window(Info, Messenger, Sections, true);
    ASSERT_TRUE(window.ReadModule());
    // Texts are compared with their trailing spaces, exactly as the module pads them.
    EXPECT_EQ(window.Indicator(3)->text(), QStringLiteral("VELOCITY  "));
    EXPECT_EQ(window.Indicator(7)->text(), QStringLiteral("OIL TEMP   "));
    EXPECT_EQ(window.LapGrid()->item(0, 1)->text(), QStringLiteral("123.45"));
    EXPECT_EQ(window.TargetValue()->text(), QStringLiteral("-1.5"));
    // Right after a read nothing differs from the module, so Apply starts disabled.
    EXPECT_FALSE(window.ApplyItem()->isEnabled());

    // PickParameter stands in for the picker dialog; the value it returns is shown on the
    // indicator as WATER TEMP.
    window.PickParameter = [](int) { return std::optional<uint8_t>(0x81); };
    window.Indicator(1)->click();
    EXPECT_EQ(window.Indicator(1)->text(), QStringLiteral("WATER TEMP "));
    ASSERT_TRUE(window.ApplyItem()->isEnabled());
    // Clearing the log first makes Writes() count only what Apply sends.
    Module.ClearMessages();
    window.ApplyClicked();
    EXPECT_FALSE(window.ApplyItem()->isEnabled());
    // Two committed bytes at offset 200 are checked after Apply.
    EXPECT_EQ(Module.Committed(200, 2), QByteArray::fromHex("0101"));
    // Only the changed screen went out: screen 1 in two writes, then the commit.
    EXPECT_EQ(Module.Writes().size(), 2);
}

// The module holds five characters of a target: the editor shows the number they make, not
// the longer one typed, so what the user reads is what the display compares against.
TEST_F(DisplayEditorWindowTest, ATargetShowsTheNumberTheModuleHolds)
{
    // Each case gives the text typed, the five bytes expected in the module and the text shown
    // afterwards: "1234.56" is cut to "1234.", shown as "1234", and "0.5" is zero-padded to
    // "000.5" but shown as "0.5".
    const struct {
        const char *Typed;
        const char *Sent;
        const char *Shown;
    } cases[] = {
        {"-0.0456", "-0.04", "-0.04"}, {"12.345", "12.34", "12.34"}, {"1234.56", "1234.", "1234"},
        {"-1.5", "-01.5", "-1.5"},     {"0.5", "000.5", "0.5"},
    };
    // which 0 edits the target value, committed at 374, and 1 the target minimum, committed at
    // 369.
    for (int which : {0, 1}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(testing::Message() << which << " " << c.Typed);
            // A new window per case, but all share the fixture's Module, so each case reads what
            // the previous one applied; only the bytes this case commits are checked.
            TDisplayEditorWindow window(Info, Messenger, Sections, true);
            ASSERT_TRUE(window.ReadModule());
            QPushButton *shown = which == 0 ? window.TargetValue() : window.TargetMin();
            window.AskNumber = [&c](const QString &) {
                return std::optional<QString>(QString::fromLatin1(c.Typed));
            };
            shown->click();
            EXPECT_EQ(shown->text(), QLatin1String(c.Shown));
            window.ApplyClicked();
            EXPECT_EQ(Module.Committed(which == 0 ? 374 : 369, 5), QByteArray(c.Sent));
            // Checking again after Apply shows that Apply leaves the displayed number as it was.
            EXPECT_EQ(shown->text(), QLatin1String(c.Shown));
        }
    }
}

TEST_F(DisplayEditorWindowTest, AWrongTestEntryIsRefusedAndApplySaysSo)
{
    TDisplayEditorWindow window(Info, Messenger, Sections, true);
    ASSERT_TRUE(window.ReadModule());
    // setText alone does not emit textEdited, so the test emits it itself to run the window's
    // checks as typing would.
    window.AccelStart()->setText(QStringLiteral("100"));
    emit window.AccelStart()->textEdited(QStringLiteral("100"));
    window.AccelEnd()->setText(QStringLiteral("50"));
    emit window.AccelEnd()->textEdited(QStringLiteral("50"));
    // A non-empty style sheet is how the end edit is marked red; end 50 against start 100 is
    // refused.
    EXPECT_FALSE(window.AccelEnd()->styleSheet().isEmpty());
    // A second, valid change gives Apply something to send, so the test sees Apply proceed with an
    // error notice while the accel pair is left alone.
    window.PickParameter = [](int) { return std::optional<uint8_t>(2); };
    window.Indicator(2)->click();
    window.ApplyClicked();
    EXPECT_EQ(Notes.Texts(TRecordingNotifier::TKind::Error),
              QStringList{"There is an error in the Accel / Decel Set-up tab\r\n"
                          "Please correct this and then apply changes"});
    // The test keeps its previous values in the module.
    EXPECT_EQ(Module.Committed(381, 6), QByteArray("100000"));
}

// The error stands while any of the five test edits is red, whichever edit was typed in last;
// the red pair keeps its previous values in the module.
TEST_F(DisplayEditorWindowTest, ARedTestEditStaysAnErrorWhenAnotherTestEditFollows)
{
    using TEditOf = QLineEdit *(TDisplayEditorWindow::*)() const;
    // Each entry names an edit by pointer to its getter, together with the text typed into it.
    struct TEntry {
        TEditOf Edit;
        const char *Text;
    };
    // Errors is the number of error notices expected after Apply; Accel and Decel are the six
    // bytes expected at each offset. For example "060100" at 387 is the untouched decel pair, and
    // "100010" at 381 is end 100 with start 010.
    const struct {
        const char *Name;
        QList<TEntry> Entries;
        int Errors;
        QByteArray Accel; // end and start at 381
        QByteArray Decel; // end and start at 387
    } cases[] = {
        {"red accel, then a valid decel edit",
         {{&TDisplayEditorWindow::AccelStart, "100"},
          {&TDisplayEditorWindow::AccelEnd, "50"},
          {&TDisplayEditorWindow::DecelStart, "090"}},
         1,
         "100000",
         "060090"},
        {"red accel, then the distance",
         {{&TDisplayEditorWindow::AccelStart, "100"},
          {&TDisplayEditorWindow::AccelDistance, "500"}},
         1,
         "100000",
         "060100"},
        {"red decel, then a valid accel edit",
         {{&TDisplayEditorWindow::DecelEnd, "200"}, {&TDisplayEditorWindow::AccelEnd, "120"}},
         1,
         "120000",
         "060100"},
        {"red accel put right by its other edit",
         {{&TDisplayEditorWindow::AccelStart, "100"}, {&TDisplayEditorWindow::AccelStart, "010"}},
         0,
         "100010",
         "060100"},
    };
    const QString error = QStringLiteral("There is an error in the Accel / Decel Set-up tab\r\n"
                                         "Please correct this and then apply changes");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // A fresh module and info per case make every case start from the same stored values, and
        // clearing Notes lets Errors count only this case's notices.
        TMemoryModuleSim module = TMemoryModuleSim::Display(18);
        TSimModuleMessenger messenger{module};
        TMFDInfo info;
        info.Slot = 2;
        Notes.Notices.clear();
        TDisplayEditorWindow window(info, messenger, Sections, true);
        ASSERT_TRUE(window.ReadModule());
        for (const TEntry &e : c.Entries) {
            // Calls the getter through the member pointer on this window.
            QLineEdit *edit = (window.*e.Edit)();
            edit->setText(QString::fromLatin1(e.Text));
            emit edit->textEdited(edit->text());
        }
        window.ApplyClicked();
        // QStringList(count, text) holds Errors copies of the message, an empty list when Errors
        // is 0.
        EXPECT_EQ(Notes.Texts(TRecordingNotifier::TKind::Error), QStringList(c.Errors, error));
        EXPECT_EQ(module.Committed(381, 6), c.Accel);
        EXPECT_EQ(module.Committed(387, 6), c.Decel);
    }
}

TEST_F(DisplayEditorWindowTest, SettingsFileRoundTripThroughTheWindow)
{
    TDisplayEditorWindow window(Info, Messenger, Sections, true);
    ASSERT_TRUE(window.ReadModule());
    // setCurrentIndex does not emit activated, so the signal is emitted by hand to make the window
    // take the choice.
    window.PresetTest()->setCurrentIndex(3);
    emit window.PresetTest()->activated(3);
    window.PresetName()->setText(QStringLiteral("Drag"));
    emit window.PresetName()->textEdited(QStringLiteral("Drag"));
    const QString path = daxoTestHome() + QStringLiteral("/duv.hcf");
    window.ChooseSaveFile = [path] { return path; };
    // One Yes answers the question asked because changes are still unapplied.
    Notes.Answers = {TAnswer::Yes}; // save although Apply is pending
    window.SaveConfigClicked();
    const std::optional<QStringList> lines = ReadConfigLines(path);
    ASSERT_TRUE(lines.has_value());
    EXPECT_EQ(lines->value(5), QStringLiteral("GPS - {1 1 1}"));

    // Another editor on the same module takes the file's preset and marks it for Apply.
    TMFDInfo other;
    other.Slot = 2;
    TDisplayEditorWindow second(other, Messenger, Sections, true);
    ASSERT_TRUE(second.ReadModule());
    second.ChooseOpenFile = [path] { return path; };
    second.LoadConfigClicked();
    // The file's logger section reached Load exactly once.
    EXPECT_EQ(LoggerLoads, 1);
    EXPECT_TRUE(second.ApplyItem()->isEnabled());
    EXPECT_TRUE(other.PresetsChanged);
    second.ApplyClicked();
    // Preset records start at 1752 and are 23 bytes apart; preset 3's ten-byte name holds "Drag"
    // padded with spaces.
    EXPECT_EQ(Module.Committed(1752 + 3 * 23, 10), QByteArray("Drag      "));
}

// A firmware-16 display has no preset tests: the editor offers none, and its settings file
// leaves a newer display's tests and beep speed as they are.
TEST_F(DisplayEditorWindowTest, AFirmware16DisplayNeitherOffersNorSpreadsPresets)
{
    // The older display has its own module and messenger, so saving from it leaves the fixture's
    // Module untouched.
    TMemoryModuleSim older = TMemoryModuleSim::Display(16);
    TSimModuleMessenger olderMessenger{older};
    TMFDInfo olderInfo;
    olderInfo.Slot = 2;
    TDisplayEditorWindow first(olderInfo, olderMessenger, Sections, true);
    ASSERT_TRUE(first.ReadModule());
    EXPECT_FALSE(first.PresetName()->isEnabled());
    EXPECT_FALSE(first.BeepVelocity()->isEnabled());
    const QString path = daxoTestHome() + QStringLiteral("/duv16.hcf");
    first.ChooseSaveFile = [path] { return path; };
    first.SaveConfigClicked();
    ASSERT_TRUE(ReadConfigLines(path).has_value());

    // Snapshot of the newer display's whole preset block before the older file is loaded, compared
    // byte for byte after Apply.
    const QByteArray presets = Module.Committed(1752, TMFDInfo::PresetBlockBytes);
    TDisplayEditorWindow second(Info, Messenger, Sections, true);
    ASSERT_TRUE(second.ReadModule());
    EXPECT_TRUE(second.PresetName()->isEnabled());
    second.ChooseOpenFile = [path] { return path; };
    second.LoadConfigClicked();
    EXPECT_TRUE(second.ApplyItem()->isEnabled());
    // The name still shows what the newer module held, not anything from the file.
    EXPECT_EQ(second.PresetName()->text(), QStringLiteral("TEST 1"));
    second.ApplyClicked();
    EXPECT_TRUE(Notes.Texts(TRecordingNotifier::TKind::Error).isEmpty());
    EXPECT_EQ(Module.Committed(1752, TMFDInfo::PresetBlockBytes), presets);
}

TEST_F(DisplayEditorWindowTest, LoadingAFileThatCannotBeReadSaysWhy)
{
    TDisplayEditorWindow window(Info, Messenger, Sections, true);
    ASSERT_TRUE(window.ReadModule());
    // The path names a file the test never writes, so the open fails; only the start of the
    // message is fixed, and the reason after the colon is not checked.
    const QString path = daxoTestHome() + QStringLiteral("/gone.hcf");
    window.ChooseOpenFile = [path] { return path; };
    window.LoadConfigClicked();
    const QStringList errors = Notes.Texts(TRecordingNotifier::TKind::Error);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(path + QStringLiteral(" cannot be opened: ")))
        << errors[0].toStdString();
    EXPECT_EQ(LoggerLoads, 0);
    // Nothing was loaded, so Apply stays disabled and the logger section was never called.
    EXPECT_FALSE(window.ApplyItem()->isEnabled());
}

// Escape is a close like the close box: unapplied changes are not dropped without the question.
TEST_F(DisplayEditorWindowTest, ClosingWithPendingChangesAsksFirst)
{
    // Captureless lambdas convert to the plain function pointers stored here.
    const struct {
        const char *Name;
        void (*Close)(QDialog &);
    } ways[] = {
        {"close box", [](QDialog &w) { w.close(); }},
        {"Escape",
         [](QDialog &w) {
             // sendEvent delivers the key press at once, so the checks that follow see its result.
             QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QCoreApplication::sendEvent(&w, &escape);
         }},
    };
    const QStringList question{"Data has changed if you continue you will lose changes, proceed?"};
    for (const auto &way : ways) {
        SCOPED_TRACE(way.Name);
        Notes.Notices.clear();
        TDisplayEditorWindow window(Info, Messenger, Sections, true);
        ASSERT_TRUE(window.ReadModule());
        // The window is shown so that isVisible() reflects whether the close went through.
        window.show();
        window.PickParameter = [](int) { return std::optional<uint8_t>(1); };
        window.Indicator(13)->click();
        // Cancel keeps the window open; the question is asked again on the next attempt, so after
        // the Ok the question list holds it twice.
        Notes.Answers = {TAnswer::Cancel};
        way.Close(window);
        EXPECT_TRUE(window.isVisible()) << "Cancel keeps the window and its changes";
        EXPECT_EQ(Notes.Texts(TRecordingNotifier::TKind::Question), question);

        Notes.Answers = {TAnswer::Ok};
        way.Close(window);
        EXPECT_FALSE(window.isVisible());
        EXPECT_EQ(Notes.Texts(TRecordingNotifier::TKind::Question), question + question);
    }

    Notes.Notices.clear();
    TDisplayEditorWindow unchanged(Info, Messenger, Sections, true);
    ASSERT_TRUE(unchanged.ReadModule());
    unchanged.show();
    // close() returns true here because nothing changed and no question stood in the way.
    EXPECT_TRUE(unchanged.close());
    EXPECT_TRUE(Notes.Texts(TRecordingNotifier::TKind::Question).isEmpty())
        << "nothing to lose, nothing asked";
}

} // namespace

namespace
{
TEST(OpenDisplayEditor, NothingHappensWithoutADisplayModule)
{
    TDAXO_Info setup;
    // Module 3 is given type 30; OpenDisplayEditor returns false and the simulated module receives
    // no message at all.
    setup.Module(3)->FModuleType = 30; // a file manager is no display
    TMemoryModuleSim module = TMemoryModuleSim::Display(18);
    TSimModuleMessenger messenger(module);
    TSavedSections sections;
    EXPECT_FALSE(OpenDisplayEditor(setup, messenger, sections, true, nullptr));
    EXPECT_TRUE(module.Messages().isEmpty());
}
} // namespace

namespace
{
TEST(ParameterPicker, OffersTheIndicatorsListsAndAsksBeforeDroppingAChoice)
{
    TMFDInfo info;
    // These counts, names and list bounds shape the categories the picker offers for each screen.
    info.ParamCount = 12;
    info.ParamNames.assign(13, QByteArray("NAME"));
    info.ListBounds = {0, 3, 4, 7, 8, 9, 10, 11};
    info.CANCount = 1;
    info.CANNames[0] = "OIL TEMP   ";
    TDisplayEditor editor(info);
    TRecordingNotifier notes;
    TNotifierScope scope(notes);

    // For screen 11 the first combo holds one category and the second two entries; entry 1 yields
    // choice 11.
    TParameterPicker lap(editor, 11);
    QList<QComboBox *> categories = lap.findChildren<QComboBox *>();
    ASSERT_EQ(categories.size(), 2);
    EXPECT_EQ(categories[0]->count(), 1); // the lap screen offers its list only
    EXPECT_EQ(categories[1]->count(), 2);
    emit categories[1]->activated(1);
    EXPECT_EQ(lap.Chosen(), 11);

    // Screen 9 gets five categories; choosing the fourth-index one, CAN, then its first entry
    // yields 0x80.
    TParameterPicker target(editor, 9);
    categories = target.findChildren<QComboBox *>();
    EXPECT_EQ(categories[0]->count(), 5);
    emit categories[0]->activated(4); // CAN
    emit categories[1]->activated(0);
    EXPECT_EQ(target.Chosen(), 0x80);
    notes.Answers = {TAnswer::Cancel};
    // reject() asks first: on Cancel the dialog keeps its result of 0 and its choice, and on Ok
    // the choice is dropped.
    target.reject();
    EXPECT_EQ(target.result(), 0);
    EXPECT_EQ(target.Chosen(), 0x80); // kept: the user stayed
    notes.Answers = {TAnswer::Ok};
    target.reject();
    EXPECT_FALSE(target.Chosen().has_value());
}
} // namespace

TEST_F(DisplayEditorWindowTest, SplitFileItemsClickTheMainWindowsItems)
{
    // The main window's items are found by object name; load is enabled and save is disabled.
    QWidget main;
    auto *load = new QAction(&main);
    load->setObjectName(QStringLiteral("LoadSplits_Item"));
    auto *save = new QAction(&main);
    save->setObjectName(QStringLiteral("SaveSplits_Item"));
    save->setEnabled(false);
    int loads = 0, saves = 0;
    QObject::connect(load, &QAction::triggered, [&loads] { ++loads; });
    QObject::connect(save, &QAction::triggered, [&saves] { ++saves; });

    TDisplayEditorWindow window(Info, Messenger, Sections, true);
    QAction *loadItem = window.findChild<QAction *>(QStringLiteral("LoadSplitsFile_Item"));
    QAction *saveItem = window.findChild<QAction *>(QStringLiteral("SaveSplitsFile_Item"));
    ASSERT_TRUE(loadItem && saveItem);
    // Triggering the editor's items runs the main items they stand for, and QAction does not fire
    // a disabled action, so saves stays 0.
    loadItem->trigger();
    saveItem->trigger();
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(saves, 0) << "a disabled main item is not run";
}
