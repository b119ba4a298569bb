// Test files through the report window as the program assembles it: a preset test's built-in
// template loaded and scanned, the current test bound to a preset and loaded back, the set-up
// dialog saving and loading a test, and files the window must refuse.
#include "../ReportUiFixture.h"

#include "config/ConfigFormat.h"
#include "config/desktop/ui/DesktopInstall.h"
#include "config/ui/ConfigDialog.h"
#include "config/ui/ConfigInstall.h"
#include "core/settings/RegistryRoutines.h"
#include "report/ResultFiles.h"
#include "report/testfile/ReportTestFile.h"
#include "report/ui/PresetTests.h"
#include "report/ui/RepGenSetup.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>

namespace
{
class TestFilesFixture : public ReportWindowFixture
{
protected:
    void SetUp() override
    {
        ReportWindowFixture::SetUp();
        InstallConfigFiles(Services(), *Main);
        ConfigDialogHook = [this](TConfigDialog &d) {
            d.ChooseSaveFile = [this] { return TestFile; };
            d.ChooseOpenFile = [this] { return TestFile; };
        };
        TestFile = Dir.filePath(QStringLiteral("to 100.hcf"));
    }
    void TearDown() override
    {
        ConfigDialogHook = nullptr;
        ReportWindowFixture::TearDown();
    }

    QStringList Scan()
    {
        QLineEdit elsewhere;
        Press(elsewhere, Qt::Key_F2);
        EXPECT_TRUE(WaitFor([&] { return Rows().size() >= 2 && !Window()->FileScanRunning(); }));
        return Rows();
    }

    QString TestFile;
};
} // namespace

TEST_F(TestFilesFixture, APresetTestLoadsItsTemplateAndScans)
{
    LoadIntoReport();
    TRepGen *window = OpenReport();
    ASSERT_NE(window, nullptr);
    QAction *accel = window->findChild<QAction *>(QStringLiteral("Accel_Test"));
    ASSERT_TRUE(accel && accel->isEnabled());
    accel->trigger();
    EXPECT_TRUE(QFile::exists(SavedTestsFolder() + QStringLiteral("/Accel Test.hcf")));
    const TResultTable &t = window->Engine().Table;
    EXPECT_EQ(t.Text(0, 0), QStringLiteral("Run num"));
    EXPECT_EQ(t.Columns[1].ColType, 4);
    EXPECT_TRUE(State->Conditions.LineSpeedOn);
    EXPECT_EQ(State->Conditions.LineSpeedStep, 10.0);
    EXPECT_TRUE(window->windowTitle().endsWith(QStringLiteral(" - Accel Test")));

    // Both standing starts give their lines every 10 km/h up to the end of the acceleration.
    const QStringList rows = Scan();
    const QStringList runs = [&] {
        QStringList r;
        for (const QString &row : rows)
            r << row.section('|', 0, 0);
        r.removeDuplicates();
        return r;
    }();
    EXPECT_EQ(runs, (QStringList{"1", "2"})) << rows.join('\n').toStdString();
    EXPECT_GE(rows.size(), 20) << rows.join('\n').toStdString();
}

TEST_F(TestFilesFixture, TheCurrentTestBoundToAPresetComesBackFromItsFile)
{
    LoadIntoReport();
    TRepGen *window = OpenReport();
    AccelerationTest();
    const QStringList expected = Scan();
    ASSERT_EQ(expected.size(), 2);

    // "Assign current test settings" of preset 2 saves the test and binds it.
    QAction *preset = window->findChild<QAction *>(QLatin1String(TPresetTests::ItemName(2)));
    ASSERT_TRUE(preset && preset->menu());
    QAction *assign = nullptr;
    for (QAction *a : preset->menu()->actions())
        if (a->objectName() == QLatin1String("AssignTestSettings_Item"))
            assign = a;
    ASSERT_TRUE(assign && assign->isEnabled());
    assign->trigger();
    ASSERT_TRUE(QFile::exists(TestFile));
    EXPECT_EQ(preset->text(), QStringLiteral("to 100"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Report Generator - to 100"));

    // Another test, then the preset: the saved one is back, grid and all.
    State->Conditions = TTestConditions{};
    window->Engine().Table.Columns = std::vector<TColumnData>(ResultColumnCount);
    window->Reset();
    preset->trigger();
    EXPECT_EQ(State->Conditions.EndSpeed, 100.0);
    EXPECT_EQ(window->Engine().Table.Text(2, 0), QStringLiteral("Time"));
    EXPECT_EQ(Scan(), expected);
}

TEST_F(TestFilesFixture, TheSetUpDialogSavesAndLoadsATest)
{
    TRepGen *window = OpenReport();
    State->Conditions.EndSpeedOn = true;
    bool ran = false;
    window->SetupDialogHook = [&](TRepGenSetup &setup) {
        setup.SetControlText(QStringLiteral("EndSpeedEdit"), QStringLiteral("80"));
        setup.Save_ItemClick();
        ASSERT_TRUE(QFile::exists(TestFile));
        EXPECT_EQ(State->Conditions.EndSpeed, 80.0) << "saving applies the form first";
        State->Conditions.EndSpeed = 0;
        setup.SetControlText(QStringLiteral("EndSpeedEdit"), QStringLiteral("30"));
        setup.Load_ItemClick();
        EXPECT_EQ(setup.ControlText(QStringLiteral("EndSpeedEdit")), QStringLiteral("80"));
        ran = true;
    };
    window->TestSetup_ItemClick();
    EXPECT_TRUE(ran);
    EXPECT_EQ(State->Conditions.EndSpeed, 80.0);
}

// A test loaded from a file the user picked is that file's test, whichever way it was loaded:
// the caption, the test-name column and the test remembered at close name it, not the test
// loaded before it.
TEST_F(TestFilesFixture, ATestLoadedFromAPickedFileTakesThatFilesName)
{
    LoadIntoReport();
    TRepGen *window = OpenReport();
    ASSERT_NE(window, nullptr);
    struct TCase {
        const char *Path;
        std::function<void()> Load;
    };
    const TCase cases[] = {
        {"Load Set-Up",
         [&] {
             window->SetupDialogHook = [](TRepGenSetup &setup) { setup.Load_ItemClick(); };
             window->TestSetup_ItemClick();
             window->SetupDialogHook = nullptr;
         }},
        {"configuration load",
         [&] {
             const auto kept = ConfigDialogHook;
             ConfigDialogHook = [this](TConfigDialog &d) {
                 d.ChooseOpenFile = [this] { return TestFile; };
                 QTimer::singleShot(0, &d, [&d] {
                     d.LoadClicked();
                     d.ApplyClicked();
                     if (d.isVisible())
                         d.reject();
                 });
             };
             Services().Config.Files->Run(ConfigLoad);
             ConfigDialogHook = kept;
         }},
    };
    TestFile = Dir.filePath(QStringLiteral("Accel 0-100.hcf"));
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Path);
        AccelerationTest();
        TColumnData &name = window->Engine().Table.Columns[5];
        name.ColType = 37;
        name.UserTextFlags = 2; // on each run's end line
        QFile::remove(TestFile);
        QString saved;
        ASSERT_TRUE(Services().Config.Files->SaveReportGeneratorAs(saved));

        // Another test is the current one when the file is loaded.
        QAction *brake = window->findChild<QAction *>(QStringLiteral("Brake_Test"));
        ASSERT_TRUE(brake && brake->isEnabled());
        brake->trigger();
        ASSERT_TRUE(window->windowTitle().endsWith(QStringLiteral(" - Brake Test")));
        ASSERT_NE(window->Engine().Table.Columns[5].ColType, 37);

        c.Load();
        ASSERT_EQ(window->Engine().Table.Columns[5].ColType, 37) << "the picked test did not load";
        EXPECT_EQ(window->Engine().Env.TestFileName.toStdString(), TestFile.toStdString());
        EXPECT_EQ(window->windowTitle().toStdString(), "Report Generator - Accel 0-100");
        const QStringList rows = Scan();
        ASSERT_EQ(rows.size(), 2);
        for (const QString &row : rows)
            EXPECT_EQ(row.section('|', 5, 5).toStdString(), "Accel 0-100") << row.toStdString();
        window->Reset();
    }
}

// Saving applies the form before the dialog closes, however it closes then: the report must
// still move its results below comment rows the save changed, or they land inside the comments
// and drop out of the result files and averages.
TEST_F(TestFilesFixture, CommentRowsSavedFromTheSetUpMoveTheResultsBelowThem)
{
    LoadIntoReport();
    TRepGen *window = OpenReport();
    ASSERT_NE(window, nullptr);
    AccelerationTest();
    const TResultTable &t = window->Engine().Table;
    struct TCase {
        const char *Name;
        std::function<void(TRepGenSetup &)> Close;
    };
    const TCase cases[] = {
        {"applied", [](TRepGenSetup &s) { s.Apply_ItemClick(); }},
        {"closed", [](TRepGenSetup &s) { s.reject(); }},
    };
    for (const TCase &k : cases) {
        TestFile = Dir.filePath(QLatin1String(k.Name) + QStringLiteral(".hcf"));
        State->Conditions.CommentRows = 0;
        window->Reset();
        window->SetupDialogHook = [&](TRepGenSetup &setup) {
            setup.SetControlText(QStringLiteral("commentsSize"), QStringLiteral("3"));
            setup.Save_ItemClick();
            k.Close(setup);
        };
        window->TestSetup_ItemClick();
        ASSERT_EQ(State->Conditions.CommentRows, 3) << k.Name;
        EXPECT_EQ(t.Row, 4) << k.Name;
        EXPECT_EQ(Scan().size(), 2) << k.Name;
        EXPECT_FALSE(t.Text(2, 4).isEmpty()) << k.Name;
        for (int row = 1; row <= 3; ++row)
            EXPECT_TRUE(t.Text(2, row).isEmpty()) << k.Name << " row " << row;
    }
}

// "Save Set-Up" changes the record as "Apply" does: the report follows it however the dialog
// closes, or its values are written in one acceleration unit under headers naming another.
TEST_F(TestFilesFixture, ASetUpSavedThenClosedReachesTheReport)
{
    TRepGen *window = OpenReport();
    ASSERT_NE(window, nullptr);
    TResultTable &t = window->Engine().Table;
    const QString caption = window->windowTitle();
    struct TCase {
        const char *Name;
        bool Save;
        bool SaveCancelled;
        int AccelUnits;
        const char *Header;
        bool Modified;
    };
    const TCase cases[] = {
        {"saved", true, false, 1, "Longacc(m/s²)", false},
        {"save cancelled", true, true, 1, "Longacc(m/s²)", true},
        {"not saved", false, false, 0, "Longacc(g)", false},
    };
    for (const TCase &k : cases) {
        State->Conditions.AccelUnits = 0;
        t.Columns[3].ColType = 12;
        t.SetText(3, 0, QStringLiteral("Longacc(g)"));
        window->setWindowTitle(caption);
        TestFile = k.SaveCancelled ? QString()
                                   : Dir.filePath(QLatin1String(k.Name) + QStringLiteral(".hcf"));
        window->SetupDialogHook = [&](TRepGenSetup &setup) {
            setup.SetControlText(QStringLiteral("Accelunitgroup"), QStringLiteral("1"));
            if (k.Save)
                setup.Save_ItemClick();
            setup.reject();
        };
        window->TestSetup_ItemClick();
        EXPECT_EQ(State->Conditions.AccelUnits, k.AccelUnits) << k.Name;
        EXPECT_EQ(t.Text(3, 0).toStdString(), k.Header) << k.Name;
        // A test closed as it was saved is not modified; one whose save did not happen is.
        EXPECT_EQ(window->windowTitle().contains(QLatin1String("(modified)")), k.Modified)
            << k.Name;
    }
}

// A test saved under a new name is that test from then on, as if loaded from its file: its
// results and the window's caption name it.
TEST_F(TestFilesFixture, ATestSavedFromTheSetUpTakesTheSavedName)
{
    LoadIntoReport();
    TRepGen *window = OpenReport();
    ASSERT_NE(window, nullptr);
    AccelerationTest();
    TColumnData &name = window->Engine().Table.Columns[5];
    name.ColType = 37;
    name.UserTextFlags = 2; // on each run's end line
    TestFile = Dir.filePath(QStringLiteral("Brake 80.hcf"));
    window->SetupDialogHook = [](TRepGenSetup &setup) {
        setup.SetControlText(QStringLiteral("EndSpeedEdit"), QStringLiteral("80"));
        setup.Save_ItemClick();
        setup.reject();
    };
    window->TestSetup_ItemClick();
    EXPECT_EQ(window->windowTitle().toStdString(), "Report Generator - Brake 80");
    const QStringList rows = Scan();
    ASSERT_EQ(rows.size(), 2);
    for (const QString &row : rows)
        EXPECT_EQ(row.section('|', 5, 5), QStringLiteral("Brake 80")) << row.toStdString();
}

// As from the set-up, so from the other saves of the test: the caption, the test-name column
// and the test remembered at close name the file it was saved to, not the test loaded before.
TEST_F(TestFilesFixture, ATestSavedElsewhereTakesTheSavedNameToo)
{
    LoadIntoReport();
    TRepGen *window = OpenReport();
    ASSERT_NE(window, nullptr);
    const TTestConditions start = State->Conditions;
    struct TCase {
        const char *Path;
        std::function<void()> Save;
    };
    const TCase cases[] = {
        {"configuration save with only the report generator",
         [&] {
             const auto kept = ConfigDialogHook;
             bool saved = false;
             ConfigDialogHook = [this, &saved](TConfigDialog &d) {
                 d.ChooseSaveFile = [this] { return TestFile; };
                 QTimer::singleShot(0, &d, [&d, &saved] {
                     for (const QString &name : ConfigListNames())
                         if (QCheckBox *box = d.Box(name))
                             box->setChecked(name == QLatin1String("Report Generator Settings"));
                     d.SaveClicked();
                     saved = d.result() == QDialog::Accepted;
                     if (d.isVisible())
                         d.reject();
                 });
             };
             Services().Config.Files->Run(ConfigSave);
             ConfigDialogHook = kept;
             ASSERT_TRUE(saved);
         }},
        {"Assign current test settings",
         [&] {
             QAction *preset =
                 window->findChild<QAction *>(QLatin1String(TPresetTests::ItemName(2)));
             ASSERT_TRUE(preset && preset->menu());
             for (QAction *a : preset->menu()->actions())
                 if (a->objectName() == QLatin1String("AssignTestSettings_Item"))
                     a->trigger();
         }},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Path);
        TestFile = Dir.filePath(QStringLiteral("Brake 100-0 ") + QLatin1String(c.Path) +
                                QStringLiteral(".hcf"));
        const std::string base = "Brake 100-0 " + std::string(c.Path);
        // A preset is the current test, then changed into another before it is saved.
        QAction *accel = window->findChild<QAction *>(QStringLiteral("Accel_Test"));
        ASSERT_TRUE(accel && accel->isEnabled());
        accel->trigger();
        ASSERT_TRUE(window->windowTitle().endsWith(QStringLiteral(" - Accel Test")));
        State->Conditions = start;
        AccelerationTest();
        TColumnData &name = window->Engine().Table.Columns[5];
        name.ColType = 37;
        name.UserTextFlags = 2; // on each run's end line

        c.Save();
        ASSERT_TRUE(QFile::exists(TestFile));
        EXPECT_EQ(window->Engine().Env.TestFileName.toStdString(), TestFile.toStdString());
        EXPECT_EQ(window->windowTitle().toStdString(), "Report Generator - " + base);
        const QStringList rows = Scan();
        ASSERT_EQ(rows.size(), 2);
        for (const QString &row : rows)
            EXPECT_EQ(row.section('|', 5, 5).toStdString(), base) << row.toStdString();
        window->Reset();
    }
}

// The grid takes a typed row count only when the dialog closes; the file saved before that
// must already hold it, or the test comes back with the old grid.
TEST_F(TestFilesFixture, SaveSetUpWritesTheRowCountTheDialogShows)
{
    TRepGen *window = OpenReport();
    ASSERT_NE(window, nullptr);
    struct TCase {
        const char *Name;
        std::function<void(TRepGenSetup &)> Close;
    };
    const TCase cases[] = {
        {"applied", [](TRepGenSetup &s) { s.Apply_ItemClick(); }},
        {"closed", [](TRepGenSetup &s) { s.reject(); }},
    };
    for (const TCase &k : cases) {
        TestFile = Dir.filePath(QLatin1String(k.Name) + QStringLiteral(".hcf"));
        const int typed = window->Engine().Table.RowCount() + 500;
        window->SetupDialogHook = [&](TRepGenSetup &setup) {
            setup.findChild<QLineEdit *>(QStringLiteral("RowCount_Edit"))
                ->setText(QString::number(typed));
            setup.Save_ItemClick();
            k.Close(setup);
        };
        window->TestSetup_ItemClick();
        TReportTestDefinition saved;
        QString message;
        ASSERT_EQ(ReadReportGeneratorRecords(*ReadConfigLines(TestFile), WrittenConfigVersions,
                                             false, saved, message),
                  TReportReadResult::Read)
            << k.Name;
        EXPECT_TRUE(saved.HasRowCount) << k.Name;
        EXPECT_EQ(saved.RowCount, typed) << k.Name;
        EXPECT_EQ(window->Engine().Table.RowCount(), typed) << k.Name;
    }
}

TEST_F(TestFilesFixture, FilesTheWindowRefuseChangeNothing)
{
    TRepGen *window = OpenReport();
    TReportTestDefinition d;
    d.Conditions.EndSpeed = 55;
    QStringList good{ConfigHeaderLine(), QStringLiteral("[Sections Saved]"),
                     QStringLiteral("Report Generator Settings"), QString(),
                     QStringLiteral("[Report Generator]")};
    WriteReportGeneratorRecords(d, good, true);
    struct TCase {
        const char *Name;
        std::function<void(QStringList &)> Spoil;
        const char *Says;
    };
    const TCase cases[] = {
        {"newer.hcf", [](QStringList &l) { l[0] = QStringLiteral("hcf 4.2.3.15.3.1"); },
         "Cannot load report generator settings"},
        {"damaged.hcf", [](QStringList &l) { l[6] = QStringLiteral("Speed Columns - {(a) 7 x}"); },
         "Speed Columns"},
        {"no section.hcf", [](QStringList &l) { l = l.mid(0, 3); },
         "File does not contain report generator settings"},
    };
    for (const TCase &k : cases) {
        QStringList lines = good;
        k.Spoil(lines);
        const QString path = Dir.filePath(QLatin1String(k.Name));
        ASSERT_TRUE(WriteConfigLines(path, lines));
        State->Conditions.EndSpeed = 12;
        const QString title = window->windowTitle();
        TRecordingNotifier notices;
        const TNotifierScope scope(notices);
        EXPECT_FALSE(Services().Report.LoadTestFile(path, false)) << k.Name;
        const QStringList errors = notices.Texts(TRecordingNotifier::TKind::Error);
        ASSERT_EQ(errors.size(), 1) << k.Name;
        EXPECT_TRUE(errors[0].contains(QLatin1String(k.Says))) << errors[0].toStdString();
        EXPECT_EQ(State->Conditions.EndSpeed, 12.0) << k.Name;
        EXPECT_EQ(window->windowTitle(), title) << k.Name;
    }
}

TEST_F(TestFilesFixture, TheStartUpTestIsTheOneTheWindowClosedWith)
{
    TRepGen *window = OpenReport();
    AccelerationTest();
    State->Conditions.EndSpeed = 80;
    GlobalVariables->SplitInfo.StartFinish = {1, 2, 3, 4, QString()};
    window->close();
    QCoreApplication::processEvents();
    ASSERT_EQ(Window(), nullptr);
    const QString file = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
                         QStringLiteral("/Default Settings/RepGen.hcf");
    ASSERT_TRUE(QFile::exists(file));
    EXPECT_FALSE(ReadConfigLines(file)->join('\n').contains(QLatin1String("Start Finish Lines")))
        << "the gates belong to the track, not to the start-up test";

    State->Conditions = TTestConditions{};
    window = OpenReport();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(State->Conditions.EndSpeed, 80.0);
    EXPECT_EQ(window->Engine().Table.Text(2, 0), QStringLiteral("Time"));
}

TEST_F(TestFilesFixture, APresetAsksToSaveAModifiedTestBeforeReplacingIt)
{
    TRepGen *window = OpenReport();
    State->Conditions.EndSpeed = 66;
    window->setWindowTitle(QStringLiteral("Report Generator (modified)"));
    TRecordingNotifier notices;
    notices.Answers = {TAnswer::Yes};
    const TNotifierScope scope(notices);
    window->findChild<QAction *>(QStringLiteral("Accel_Test"))->trigger();
    const QStringList asked = notices.Texts(TRecordingNotifier::TKind::Question);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].startsWith(QLatin1String("Current test set-up is not saved.")));
    ASSERT_TRUE(QFile::exists(TestFile)) << "the modified test was saved first";
    TReportTestDefinition saved;
    QString message;
    ASSERT_EQ(ReadReportGeneratorRecords(*ReadConfigLines(TestFile), WrittenConfigVersions, false,
                                         saved, message),
              TReportReadResult::Read);
    EXPECT_EQ(saved.Conditions.EndSpeed, 66.0);
    EXPECT_TRUE(State->Conditions.LineSpeedOn) << "then the preset's test was loaded";
    EXPECT_FALSE(window->windowTitle().contains(QLatin1String("modified")));
}

TEST_F(TestFilesFixture, TheStartUpTestWaitsForTheConfigurationFileBeingRead)
{
    TRepGen *window = OpenReport();
    State->Conditions.EndSpeed = 80;
    window->close();
    QCoreApplication::processEvents();
    State->Conditions = TTestConditions{};

    // Opened while a configuration file is read, the window leaves its start-up test for later.
    Services().Config.FileOpen = true;
    window = OpenReport();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(State->Conditions.EndSpeed, 0.0);
    EXPECT_TRUE(Services().Config.RepGenReloadPending);
    Services().Config.FileOpen = false;

    // The default desktop's read runs it once its file is done.
    InstallDesktop(Services(), *Main);
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
                           QStringLiteral("/Default Settings");
    ASSERT_TRUE(
        WriteConfigLines(folder + QStringLiteral("/File Source.hcf"),
                         {ConfigHeaderLine(), "[Sections Saved]", "Desktop Layout", "", "[Desktop]",
                          "File Source", "Report Generator - {100 50 300 600}"}));
    Services().Config.LoadDefaultDesktop();
    EXPECT_FALSE(Services().Config.RepGenReloadPending);
    EXPECT_EQ(State->Conditions.EndSpeed, 80.0);
    // A desktop record holds the window's client area.
    EXPECT_EQ(window->geometry().topLeft(), QPoint(50, 100));
    EXPECT_EQ(window->size(), QSize(600, 300));
}

TEST_F(TestFilesFixture, ATestIsNeitherReplacedWhileItRunsNorForgottenOnceSaved)
{
    LoadIntoReport();
    TRepGen *window = OpenReport();
    AccelerationTest();
    QString saved;
    ASSERT_TRUE(Services().Config.Files->SaveReportGeneratorAs(saved));
    // The pick-test list keeps the saved file by its name, with its folder.
    QString folder;
    TRegistryRoutines::ReadWriteString(QStringLiteral("\\Report Generator\\Pick Test"),
                                       QStringLiteral("to 100.hcf"), false, RegRead, folder);
    EXPECT_EQ(QDir::fromNativeSeparators(folder), Dir.path() + QLatin1Char('/'));

    TRecordingNotifier notes;
    TNotifierScope scope{notes};
    State->Conditions.EndSpeed = 60;
    window->StartTest(1); // replayed at the log rate: it runs for seconds
    ASSERT_TRUE(window->Running());
    Services().Config.Files->Run(ConfigLoadReportGenerator);
    EXPECT_EQ(State->Conditions.EndSpeed, 60.0);
    EXPECT_EQ(notes.Texts(TRecordingNotifier::TKind::Error),
              QStringList{"A test is running: stop it before loading report generator settings"});
    window->Feed().Pause();
    ASSERT_FALSE(window->Running());
    Services().Config.Files->Run(ConfigLoadReportGenerator);
    EXPECT_EQ(State->Conditions.EndSpeed, 100.0);
}

TEST_F(TestFilesFixture, ABatchOfTwoRealTestFilesRunsBothBelowEarlierResults)
{
    LoadIntoReport();
    TRepGen *window = OpenReport();
    QAction *accel = window->findChild<QAction *>(QStringLiteral("Accel_Test"));
    ASSERT_NE(accel, nullptr);
    accel->trigger();
    const QStringList earlier = Scan();
    const QString path = SavedTestsFolder() + QStringLiteral("/Accel Test.hcf");

    // Choosing the test again, by its preset or picked from its file, keeps what was written.
    accel->trigger();
    ASSERT_TRUE(Services().Report.LoadTestFile(path, false));
    EXPECT_EQ(Rows().join('\n').toStdString(), earlier.join('\n').toStdString());

    State->Conditions.BatchTest.Files = QStringList{path, path};
    QLineEdit elsewhere;
    Press(elsewhere, Qt::Key_F6);
    ASSERT_TRUE(
        WaitFor([&] { return !State->Conditions.BatchTest.Active && !window->FileScanRunning(); }));
    EXPECT_TRUE(window->windowTitle().endsWith(QStringLiteral(" - (2/2)")))
        << window->windowTitle().toStdString();
    // Each test of the batch: its name row, then the results the scan by hand gave.
    const QStringList rows = Rows();
    ASSERT_EQ(rows.size(), 3 * earlier.size() + 2) << rows.join('\n').toStdString();
    EXPECT_EQ(rows.mid(0, earlier.size()).join('\n').toStdString(),
              earlier.join('\n').toStdString());
    for (int test : {0, 1}) {
        const int nameRow = int(earlier.size()) * (test + 1) + test;
        EXPECT_TRUE(rows[nameRow].endsWith(QStringLiteral("|Accel Test")))
            << rows[nameRow].toStdString();
        EXPECT_EQ(rows.mid(nameRow + 1, earlier.size()).join('\n').toStdString(),
                  earlier.join('\n').toStdString())
            << "test " << test;
    }
}

TEST_F(TestFilesFixture, ATestOfAnotherGridSizeStartsAFreshGridWithoutEndingTheBatch)
{
    LoadIntoReport();
    TRepGen *window = OpenReport();
    window->findChild<QAction *>(QStringLiteral("Accel_Test"))->trigger();
    const QStringList earlier = Scan();
    // The same test, saved with a grid of another size.
    const int rowsBefore = window->Engine().Table.RowCount();
    QStringList lines = *ReadConfigLines(SavedTestsFolder() + QStringLiteral("/Accel Test.hcf"));
    lines << QStringLiteral("Extra Info - {%1}").arg(rowsBefore + 100);
    const QString bigger = Dir.filePath(QStringLiteral("bigger.hcf"));
    ASSERT_TRUE(WriteConfigLines(bigger, lines));

    State->Conditions.BatchTest.Files = QStringList{bigger, bigger};
    QLineEdit elsewhere;
    Press(elsewhere, Qt::Key_F6);
    ASSERT_TRUE(
        WaitFor([&] { return !State->Conditions.BatchTest.Active && !window->FileScanRunning(); }));
    EXPECT_EQ(window->Engine().Table.RowCount(), rowsBefore + 100);
    EXPECT_TRUE(window->windowTitle().endsWith(QStringLiteral(" - (2/2)")))
        << window->windowTitle().toStdString();
    const QStringList rows = Rows();
    ASSERT_EQ(rows.size(), 2 * earlier.size() + 2) << rows.join('\n').toStdString();
    EXPECT_TRUE(rows[0].endsWith(QStringLiteral("|bigger")));
    EXPECT_EQ(rows.mid(1, earlier.size()).join('\n').toStdString(),
              earlier.join('\n').toStdString());
}

// A batch list or "Add Test" hands over any path: the name shown is the file's, less a test
// file's extension when it has one.
TEST_F(TestFilesFixture, ATestFileOfAnyNameLoadsAndBindsUnderItsName)
{
    TRepGen *window = OpenReport();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Services().Report.LoadTestFile(QStringLiteral("Accel Test.hcf"), true));
    const QString accel = SavedTestsFolder() + QStringLiteral("/Accel Test.hcf");
    struct TCase {
        const char *File;
        const char *Shown;
    };
    const TCase cases[] = {
        {"ab", "ab"},
        {"Notes", "Notes"},
        {"wet.run.HCF", "wet.run"},
        {"to 100.hcf", "to 100"},
    };
    for (const TCase &k : cases) {
        const QString path = Dir.filePath(QLatin1String(k.File));
        ASSERT_TRUE(QFile::copy(accel, path)) << k.File;
        ASSERT_TRUE(Services().Report.LoadTestFile(path, false)) << k.File;
        EXPECT_EQ(window->windowTitle(), QStringLiteral("Report Generator - ") + k.Shown) << k.File;
    }

    // Saved under a name whose extension is not a test file's, a preset keeps the whole name.
    TestFile = Dir.filePath(QStringLiteral("a.b"));
    window->AssignTestSettings(2);
    ASSERT_TRUE(QFile::exists(TestFile));
    EXPECT_EQ(window->Presets().Preset(2).Caption, QStringLiteral("a.b"));
    EXPECT_EQ(window->findChild<QAction *>(QLatin1String(TPresetTests::ItemName(2)))->text(),
              QStringLiteral("a.b"));
}

namespace
{
struct TBatchFile {
    int RowCount;
    int CommentRows;
    double LineStep; // km/h between report lines
};

// The built-in Accel Test saved with a layout of its own, its time column averaged.
QString WriteAccelTest(const QString &path, const TBatchFile &f)
{
    const std::optional<QStringList> accel =
        ReadConfigLines(SavedTestsFolder() + QStringLiteral("/Accel Test.hcf"));
    TReportTestDefinition d;
    QString message;
    if (!accel || ReadReportGeneratorRecords(*accel, WrittenConfigVersions, false, d, message) !=
                      TReportReadResult::Read)
        return {};
    d.RowCount = f.RowCount;
    d.Conditions.CommentRows = f.CommentRows;
    d.Conditions.LineSpeedStep = f.LineStep;
    d.Columns[2].ColAvg = true;
    QStringList lines{ConfigHeaderLine(), QStringLiteral("[Sections Saved]"),
                      QStringLiteral("Report Generator Settings"), QString(),
                      QStringLiteral("[Report Generator]")};
    WriteReportGeneratorRecords(d, lines, false);
    return WriteConfigLines(path, lines) ? path : QString();
}
} // namespace

// The next test of a batch asks for another grid or other comment rows: the earlier tests'
// results stay where they are and the next one writes below them, as each test alone would.
TEST_F(TestFilesFixture, ABatchTestOfAnotherLayoutWritesBelowTheEarlierTestsResults)
{
    LoadIntoReport();
    TRepGen *window = OpenReport();
    ASSERT_TRUE(Services().Report.LoadTestFile(QStringLiteral("Accel Test.hcf"), true));
    const TResultTable &t = window->Engine().Table;
    struct TCase {
        const char *Name;
        TBatchFile First, Second;
        int RowCount; // after the batch; 0: the rows the first test wrote
    };
    const TCase cases[] = {
        {"larger grid", {1000, 0, 10}, {1200, 0, 10}, 1200},
        {"smaller grid", {1000, 0, 10}, {100, 0, 10}, 100},
        {"grid smaller than the rows written", {1000, 0, 1}, {100, 0, 10}, 0},
        {"more comment rows", {1000, 0, 10}, {1000, 2, 10}, 1000},
        {"fewer comment rows", {1000, 3, 10}, {1000, 0, 10}, 1000},
    };
    for (const TCase &k : cases) {
        const QString first = WriteAccelTest(Dir.filePath(QStringLiteral("first.hcf")), k.First);
        const QString second = WriteAccelTest(Dir.filePath(QStringLiteral("second.hcf")), k.Second);
        ASSERT_FALSE(first.isEmpty() || second.isEmpty());
        TRecordingNotifier notices;
        const TNotifierScope scope(notices);
        const auto run = [&](const QStringList &files) {
            window->Reset();
            State->Conditions.BatchTest.Files = files;
            window->RunBatchTest();
            // A full grid holds the batch where it is.
            EXPECT_TRUE(WaitFor([&] {
                return (!State->Conditions.BatchTest.Active ||
                        notices.Texts(TRecordingNotifier::TKind::Info)
                            .contains(QStringLiteral("Data Grid is full.  Please reset (F7)"))) &&
                       !window->FileScanRunning();
            })) << k.Name;
            return Rows();
        };
        const QStringList alone = run({first});
        const int written = t.LastRowInUse();
        const QStringList secondAlone = run({second});
        ASSERT_TRUE(notices.Notices.isEmpty()) << k.Name;

        const QStringList rows = run({first, second});
        EXPECT_EQ(State->Conditions.CommentRows, k.First.CommentRows) << k.Name;
        // The results start below the report's comment rows, with the first test's name row.
        const int nameRow = k.First.CommentRows + 1;
        EXPECT_EQ(t.Text(0, nameRow).toStdString(), "Run num") << k.Name;
        EXPECT_TRUE(rows.value(0).endsWith(QStringLiteral("|first"))) << k.Name;
        // A result file: the comment rows, the header, then the results down to the last average.
        const TResultSheet sheet = ResultSheetOf(window->Grid());
        ASSERT_EQ(sheet.Columns, 7) << k.Name;
        EXPECT_EQ(sheet.At(k.First.CommentRows, 0).Text.toStdString(), "Run num") << k.Name;
        EXPECT_EQ(sheet.At(k.First.CommentRows + 1, 6).Text.toStdString(), "first") << k.Name;
        EXPECT_EQ(sheet.At(sheet.Rows - 1, 2).Text, rows.last().section('|', 2, 2)) << k.Name;
        EXPECT_TRUE(rows.last().contains(QLatin1String("|Avg="))) << k.Name;
        if (k.RowCount == 0) {
            EXPECT_EQ(rows.join('\n').toStdString(), alone.join('\n').toStdString()) << k.Name;
            EXPECT_GE(t.RowCount(), written + 1) << k.Name;
            EXPECT_EQ(notices.Texts(TRecordingNotifier::TKind::Info).join('\n').toStdString(),
                      "Data Grid is full.  Please reset (F7)")
                << k.Name;
        } else {
            EXPECT_EQ(rows.join('\n').toStdString(), (alone + secondAlone).join('\n').toStdString())
                << k.Name;
            EXPECT_EQ(t.RowCount(), k.RowCount) << k.Name;
            EXPECT_TRUE(notices.Notices.isEmpty()) << k.Name;
        }

        // A test loaded by hand in another layout still starts a fresh report, once the user
        // lets the results go.
        notices.Answers = {TAnswer::No};
        ASSERT_TRUE(Services().Report.LoadTestFile(first, false));
        if (k.RowCount != k.First.RowCount) {
            EXPECT_TRUE(Rows().isEmpty()) << k.Name;
            EXPECT_EQ(notices.Texts(TRecordingNotifier::TKind::Question).size(), 1) << k.Name;
        }
    }
}

// A test loaded by hand (a preset, Pick Test, Load Set-Up) that sets out the report's rows
// otherwise would clear the results the report holds: the user is asked first. The results go
// on "No", or once "Yes" has saved them; "Cancel", or a save given up, keeps them with the
// report's rows as they were, under the loaded test. With nothing in the report, nothing is asked.
TEST_F(TestFilesFixture, ATestOfAnotherLayoutAsksBeforeItClearsTheResults)
{
    LoadIntoReport();
    TRepGen *window = OpenReport();
    ASSERT_TRUE(Services().Report.LoadTestFile(QStringLiteral("Accel Test.hcf"), true));
    const TResultTable &t = window->Engine().Table;
    const int rowCount = t.RowCount();
    const QString saved = Dir.filePath(QStringLiteral("kept.csv"));
    struct TCase {
        const char *Name;
        TBatchFile Loaded;
        QList<TAnswer> Answers;
        QString SaveTo; // the file "Yes" saves to; empty: the save given up
        bool Cleared;
    };
    const TCase cases[] = {
        {"other comment rows, No", {rowCount, 0, 5}, {TAnswer::No}, {}, true},
        {"other comment rows, Cancel", {rowCount, 0, 5}, {TAnswer::Cancel}, {}, false},
        {"other comment rows, nobody to answer", {rowCount, 0, 5}, {}, {}, false},
        {"other comment rows, Yes", {rowCount, 0, 5}, {TAnswer::Yes}, saved, true},
        {"other comment rows, Yes, save given up", {rowCount, 0, 5}, {TAnswer::Yes}, {}, false},
        {"other row count, No", {rowCount + 100, 2, 5}, {TAnswer::No}, {}, true},
        {"other row count, Cancel", {rowCount + 100, 2, 5}, {TAnswer::Cancel}, {}, false},
    };
    const QString first =
        WriteAccelTest(Dir.filePath(QStringLiteral("first.hcf")), {rowCount, 2, 10});
    const QString second = Dir.filePath(QStringLiteral("second.hcf"));
    ASSERT_FALSE(first.isEmpty());
    for (const TCase &k : cases) {
        QFile::remove(saved);
        ASSERT_EQ(WriteAccelTest(second, k.Loaded), second) << k.Name;
        {
            TRecordingNotifier quiet;
            const TNotifierScope scope(quiet);
            window->Reset();
            ASSERT_TRUE(Services().Report.LoadTestFile(first, false)) << k.Name;
            window->Reset();
        }
        const QStringList before = Scan();
        ASSERT_FALSE(before.isEmpty()) << k.Name;
        const int rowsBefore = t.RowCount();
        State->ChooseResultFormat = [] { return 2; }; // CSV
        State->ChooseResultFile = [&k](TResultFormat) { return k.SaveTo; };
        TRecordingNotifier notices;
        notices.Answers = k.Answers;
        const TNotifierScope scope(notices);
        ASSERT_TRUE(Services().Report.LoadTestFile(second, false)) << k.Name;
        const QStringList asked = notices.Texts(TRecordingNotifier::TKind::Question);
        ASSERT_EQ(asked.size(), 1) << k.Name;
        EXPECT_TRUE(asked[0].startsWith(
            QLatin1String("The test being loaded clears the results in the report.")))
            << asked[0].toStdString();
        EXPECT_EQ(State->Conditions.LineSpeedStep, 5.0) << k.Name << ": the test is loaded";
        if (k.Cleared) {
            EXPECT_TRUE(Rows().isEmpty()) << k.Name;
            EXPECT_EQ(State->Conditions.CommentRows, k.Loaded.CommentRows) << k.Name;
            EXPECT_EQ(t.RowCount(), k.Loaded.RowCount) << k.Name;
        } else {
            EXPECT_EQ(Rows(), before) << k.Name;
            EXPECT_EQ(State->Conditions.CommentRows, 2) << k.Name;
            EXPECT_GE(t.RowCount(), rowsBefore) << k.Name;
        }
        if (!k.SaveTo.isEmpty()) {
            QFile f(k.SaveTo);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << k.Name;
            const QString text = QString::fromUtf8(f.readAll());
            for (const QString &row : before)
                EXPECT_TRUE(text.contains(row.section('|', 2, 2))) << k.Name;
        }
    }
    State->ChooseResultFormat = nullptr;
    State->ChooseResultFile = nullptr;

    // An empty report: the new layout is taken without a word.
    window->Reset();
    ASSERT_EQ(WriteAccelTest(second, {rowCount, 0, 5}), second);
    TRecordingNotifier notices;
    const TNotifierScope scope(notices);
    ASSERT_TRUE(Services().Report.LoadTestFile(first, false));
    EXPECT_EQ(State->Conditions.CommentRows, 2);
    ASSERT_TRUE(Services().Report.LoadTestFile(second, false));
    EXPECT_EQ(State->Conditions.CommentRows, 0);
    EXPECT_TRUE(notices.Notices.isEmpty());
}
