#include <gtest/gtest.h>

#include "MainUnderTest.h"
#include "NullGraphMenu.h"
#include "core/model/GlobalVariables.h"
#include "core/shell/OperationBusy.h"
#include "core/ui/FileRoutinesWindow.h"
#include "platform/Notifier.h"
#include "platform/SettingsStore.h"
#include "platform/Translations.h"
#include "platform/widgets/CommandRegistry.h"
#include "platform/widgets/ElidedLabel.h"
#include "test_support.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextEdit>
#include <QThread>
#include <QTimer>
#include <QToolBar>

#include <functional>
#include <memory>

namespace
{
class FileRoutinesWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FMain = TMainUnderTest(QStringLiteral("DAXO Tools"));
        FMain->show();
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        if (KVO_File_Routines)
            KVO_File_Routines->close();
        Settle();
        FMain.reset();
    }
    // Lets a closed window go away.
    static void Settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    static QString Sample(const char *name)
    {
        return daxoTestData(QStringLiteral("kvo/") + QLatin1String(name));
    }
    void LoadPreset(const QString &path)
    {
        const QFileInfo info(path);
        TFileRoutinesWindow::Ensure(*FMain, FMain.Services().Graph)
            ->PresetFile(info.absolutePath() + QLatin1Char('/'), info.fileName());
        FMain->Load_ItemClick(1);
    }

    // Runs a subsystem's command as its menu item would, whether the item is enabled or not.
    void RunCommand(const char *name) const
    {
        for (const TCommandSpec &spec : FMain->Commands().Specs()) {
            if (spec.ObjectName == QLatin1String(name))
                spec.Handler();
        }
    }

    TMainUnderTest FMain;
    TRecordingNotifier FNotices;
    TNotifierScope FScope{FNotices};
};

// Acts on the next file dialog once it is showing. The command under test may run the event
// loop before it opens its dialog (creating a window, settling a load), so a single zero-time
// timer can fire too early, depending on what earlier tests left queued. Gives up after two
// seconds, so a dialog that never comes cannot be answered in a later test.
void OnNextFileDialog(std::function<void(QFileDialog &)> act)
{
    auto *timer = new QTimer(qApp);
    auto ticks = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, ticks, act = std::move(act)] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *dialog = qobject_cast<QFileDialog *>(w); dialog && dialog->isVisible()) {
                timer->deleteLater();
                timer->stop();
                act(*dialog);
                return;
            }
        }
        if (++*ticks > 200) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start(10);
}
} // namespace

TEST_F(FileRoutinesWindow, PresetFileLoadsIntoTheMainRunAndUpdatesTheSourceLabels)
{
    LoadPreset(Sample("plain_10hz.kvo"));
    ASSERT_NE(KVO_File_Routines, nullptr) << "closing frees it from the event loop";
    EXPECT_FALSE(KVO_File_Routines->Routines().Report.isEmpty());
    EXPECT_FALSE(KVO_File_Routines->RichEdit1->toPlainText().isEmpty());
    // The results window is captioned for what it shows (also the printed document's title).
    EXPECT_EQ(KVO_File_Routines->windowTitle(), QStringLiteral("Information"));
    // The report lines up its columns with spaces: every character is as wide as any other.
    const QFontMetrics metrics(KVO_File_Routines->RichEdit1->font());
    EXPECT_EQ(metrics.horizontalAdvance(QStringLiteral("iiiiiiii")),
              metrics.horizontalAdvance(QStringLiteral("MMMMMMMM")));
    EXPECT_EQ(metrics.horizontalAdvance(QStringLiteral("        ")),
              metrics.horizontalAdvance(QStringLiteral("00000000")));
    // Every line whole: nothing wrapped, nothing to scroll sideways for.
    TFileRoutinesWindow *window = KVO_File_Routines;
    window->Routines().FileInfo.NamePreset = false; // shown as after a load from the dialog
    window->ArrangeForMode(TFileRoutinesWindow::ModeResults);
    QCoreApplication::processEvents();
    EXPECT_EQ(window->RichEdit1->document()->lineCount(),
              window->RichEdit1->document()->blockCount());
    EXPECT_EQ(window->RichEdit1->horizontalScrollBar()->maximum(), 0);
    window->close();
    Settle();
    EXPECT_EQ(KVO_File_Routines, nullptr);
    EXPECT_FALSE(OperationBusy);
    EXPECT_FALSE(Named<QWidget>(FMain, "Progress_Toolbar")->isVisible());

    QString slot1, slot0;
    GlobalVariables->FileData.GetFileName(1, slot1);
    GlobalVariables->FileData.GetFileName(0, slot0);
    EXPECT_TRUE(slot1.endsWith(QLatin1String("plain_10hz.kvo"))) << slot1.toStdString();
    EXPECT_EQ(slot0, slot1);
    EXPECT_GT(GlobalVariables->FileData.GetSampleCount(1), 10);
    EXPECT_TRUE(
        Named<QLabel>(FMain, "Source_Label")->text().startsWith(QLatin1String("Current File: ")));
    EXPECT_TRUE(
        Named<QLabel>(FMain, "Source_Label")->text().endsWith(QLatin1String("plain_10hz.kvo")));
    EXPECT_TRUE(Named<QLabel>(FMain, "Source_Label2")
                    ->text()
                    .startsWith(QLatin1String("Run Time (secs): ")));
    EXPECT_GT(Named<QLabel>(FMain, "Source_Label2")->text().size(),
              QStringLiteral("Run Time (secs): ").size());
    EXPECT_TRUE(FNotices.Texts(TRecordingNotifier::TKind::Error).isEmpty());
}

TEST_F(FileRoutinesWindow, AFileThatCannotBeOpenedLeavesTheSourceLabelsAlone)
{
    Named<QLabel>(FMain, "Source_Label")->setText(QStringLiteral("before"));
    LoadPreset(QStringLiteral("/nonexistent/folder/run.kvo"));
    Settle();
    EXPECT_EQ(KVO_File_Routines, nullptr);
    EXPECT_FALSE(OperationBusy);
    EXPECT_EQ(FNotices.Texts(TRecordingNotifier::TKind::Error).size(), 1);
    EXPECT_EQ(Named<QLabel>(FMain, "Source_Label")->text(), QStringLiteral("before"));
}

TEST_F(FileRoutinesWindow, LoadingBorrowsTheMainWindowsProgressAndNavigator)
{
    QMenu *before = FMain->LinkedNavigatorMenu();
    TFileRoutinesWindow *window = TFileRoutinesWindow::Ensure(*FMain, FMain.Services().Graph);
    EXPECT_TRUE(OperationBusy);
    window->ArrangeForMode(TFileRoutinesWindow::ModeLoading);
    EXPECT_TRUE(Named<QWidget>(FMain, "Progress_Toolbar")->isVisible());
    EXPECT_EQ(FMain->LinkedNavigatorMenu(), window->ProgressSubMenu);
    EXPECT_FALSE(window->isVisible());

    TProgress &progress = window->Progress();
    progress.Begin(u"Loading :- plain_10hz.kvo but with a much longer name", 4096);
    EXPECT_EQ(Named<QLabel>(FMain, "Progress_Label")->text().size(), 35);
    progress.Step(2048);
    EXPECT_EQ(Named<QProgressBar>(FMain, "ProgressBar")->value(), 2048);
    EXPECT_EQ(Named<QLabel>(FMain, "Progress_Label2")->text(),
              QStringLiteral("Lines Loaded : 2048 / 4096"));
    // The loader's own second caption (its derived-channel steps) stands in the same place;
    // a display shows one step in a short while, so this one comes after that while.
    QThread::msleep(100);
    progress.Step(3000, u"Calculating Radius of Turn");
    EXPECT_EQ(Named<QLabel>(FMain, "Progress_Label2")->text(),
              QStringLiteral("Calculating Radius of Turn"));

    window->Cancel_Button->trigger();
    EXPECT_TRUE(progress.Cancelled());
    EXPECT_FALSE(window->Cancel_Button->isEnabled());

    window->close();
    Settle();
    EXPECT_EQ(FMain->LinkedNavigatorMenu(), before);
    EXPECT_FALSE(Named<QWidget>(FMain, "Progress_Toolbar")->isVisible());
    EXPECT_FALSE(OperationBusy);
}

TEST_F(FileRoutinesWindow, EachStepOfALoadShowsItsOwnCountBesideItsBar)
{
    // A screen of 1024 pixels, as on the test benches' laptops.
    FMain->resize(1024, FMain->height());
    TFileRoutinesWindow *window = TFileRoutinesWindow::Ensure(*FMain, FMain.Services().Graph);
    window->ArrangeForMode(TFileRoutinesWindow::ModeLoading);
    TProgress &progress = window->Progress();

    progress.Begin(u"Calculating Radius of Turn", 360000);
    progress.Step(358200, u"Lines Loaded : 358200 / 360000");
    QCoreApplication::processEvents();
    EXPECT_EQ(Named<QProgressBar>(FMain, "ProgressBar")->text(), QStringLiteral("99%"));
    EXPECT_EQ(Named<QLabel>(FMain, "Progress_Label2")->text(),
              QStringLiteral("Lines Loaded : 358200 / 360000"));

    // The next step starts from 0: the count of the step before is not left beside it.
    progress.Begin(u"Calculating Relative Height", 360000);
    QCoreApplication::processEvents();
    EXPECT_EQ(Named<QProgressBar>(FMain, "ProgressBar")->text(), QStringLiteral("0%"));
    EXPECT_TRUE(Named<QLabel>(FMain, "Progress_Label2")->text().isEmpty());
    EXPECT_TRUE(Named<QLabel>(FMain, "Progress_Label1")->text().isEmpty());
    progress.Step(180000, u"Lines Loaded : 180000 / 360000");
    Named<QLabel>(FMain, "Progress_Label1")
        ->setText(QStringLiteral("Time Remaining : 1234 seconds"));
    QCoreApplication::processEvents();
    EXPECT_EQ(Named<QProgressBar>(FMain, "ProgressBar")->text(), QStringLiteral("50%"));

    // The caption is whole, the count follows the bar, and everything stays on the window.
    auto *caption = qobject_cast<TElidedLabel *>(Named<QLabel>(FMain, "Progress_Label"));
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->ShownText(), QStringLiteral("Calculating Relative Height"));
    auto right = [this](QWidget *w) { return w->mapTo(FMain.get(), QPoint(w->width(), 0)).x(); };
    auto left = [this](QWidget *w) { return w->mapTo(FMain.get(), QPoint(0, 0)).x(); };
    EXPECT_LT(left(Named<QLabel>(FMain, "Progress_Label2")) -
                  right(Named<QProgressBar>(FMain, "ProgressBar")),
              20);
    EXPECT_GT(FMain->width() - right(Named<QLabel>(FMain, "Progress_Label1")), 20)
        << "packed to the left";
    window->close();
}

TEST_F(FileRoutinesWindow, TheReportsScrollHandleMovesWithTheText)
{
    TFileRoutinesWindow *window = TFileRoutinesWindow::Ensure(*FMain, FMain.Services().Graph);
    window->ArrangeForMode(TFileRoutinesWindow::ModeResults);
    QCoreApplication::processEvents();
    // A report only a few lines taller than the window: the handle fills most of the track.
    QScrollBar *bar = window->RichEdit1->verticalScrollBar();
    QStringList lines;
    while (bar->maximum() < bar->pageStep() / 8 && lines.size() < 500) {
        lines << QStringLiteral("Number of data lines loaded :        %1").arg(lines.size());
        window->RichEdit1->setPlainText(lines.join(QLatin1Char('\n')));
        QCoreApplication::processEvents();
    }
    ASSERT_GT(bar->maximum(), 0);
    ASSERT_GT(bar->pageStep(), 4 * bar->maximum());

    // The darker, solid part of the bar is where the text is: at the top when the top is shown.
    auto shade = [bar](int y) {
        const QImage image = bar->grab().toImage();
        int sum = 0;
        for (int x = 0; x < image.width(); ++x)
            sum += qGray(image.pixel(x, y));
        return sum / image.width();
    };
    const int top = 6, bottom = bar->height() - 7;
    bar->setValue(0);

    EXPECT_LT(shade(top), shade(bottom));
    bar->setValue(bar->maximum());
    EXPECT_GT(shade(top), shade(bottom));
}

TEST_F(FileRoutinesWindow, EscapeClosesTheReportAndTheSavePanel)
{
    LoadPreset(Sample("plain_10hz.kvo"));
    Settle();
    for (const auto mode : {TFileRoutinesWindow::ModeResults, TFileRoutinesWindow::ModeSavePanel}) {
        SCOPED_TRACE(int(mode));
        if (mode == TFileRoutinesWindow::ModeResults)
            TFileRoutinesWindow::Ensure(*FMain, FMain.Services().Graph)->ArrangeForMode(mode);
        else
            FMain->ppSave_Item2Click(1);
        TFileRoutinesWindow *window = KVO_File_Routines;
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(window->isVisible());
        // Pressed wherever the focus is inside the window.
        QWidget *focus = mode == TFileRoutinesWindow::ModeResults
                             ? static_cast<QWidget *>(window->RichEdit1)
                             : static_cast<QWidget *>(window->SaveBoxes[kvo::BoxVel]);
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(focus, &escape);
        Settle();
        EXPECT_EQ(KVO_File_Routines, nullptr);
    }
}

TEST_F(FileRoutinesWindow, AFileHandedOverDuringALoadWaitsForTheLoadToEnd)
{
    {
        const TOperationBusyScope busy;
        FMain->OpenHandedOverFile(Sample("plain_10hz.kvo"));
        QCoreApplication::processEvents();
        EXPECT_EQ(KVO_File_Routines, nullptr);
        EXPECT_EQ(GlobalVariables->FileData.GetSampleCount(1), 0);
    }
    // Only bounds a failing run: the file waits on a retry timer and is read on worker
    // threads, either of which a loaded machine may hold up for seconds.
    QDeadlineTimer deadline(30000);
    while (GlobalVariables->FileData.GetSampleCount(1) == 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_GT(GlobalVariables->FileData.GetSampleCount(1), 10);
}

TEST_F(FileRoutinesWindow, CommandsArrivingDuringALoadAreRefusedAndTheLoadKeepsItsOwnFile)
{
    // Each file on its own first, for what its run looks like.
    const QString first = Sample("plain_10hz.kvo");
    const QString second = Sample("midnight.kvo");
    LoadPreset(second);
    Settle();
    const int secondSamples = GlobalVariables->FileData.GetSampleCount(1);
    LoadPreset(first);
    Settle();
    const int firstSamples = GlobalVariables->FileData.GetSampleCount(1);
    ASSERT_NE(firstSamples, secondSamples);
    GlobalVariables->FileData.SetSampleCount(1, 0);

    // A refused command must not get as far as asking for a file: any dialog that opens is
    // counted and closed, so that a command let through shows here and does not hang.
    int dialogs = 0;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&dialogs] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            ++dialogs;
            modal->close();
        }
    });
    closer.start(20);

    // The load lets events through its progress display; these arrive there.
    bool arrived = false;
    bool loadEnabled = true, saveEnabled = true, exportEnabled = true, unitsEnabled = true;
    const int speedUnit = GlobalVariables->UnitsOfMeasurement.SpeedUnit;
    QTimer::singleShot(0, FMain.get(), [&] {
        arrived = true;
        loadEnabled = Named<QAction>(FMain, "Load_Item")->isEnabled();
        saveEnabled = Named<QAction>(FMain, "Save_Item")->isEnabled();
        exportEnabled =
            FMain->findChild<QMenu *>(QStringLiteral("ExportData_Menu"))->menuAction()->isEnabled();
        ASSERT_NE(KVO_File_Routines, nullptr);
        const QFileInfo info(second);
        KVO_File_Routines->PresetFile(info.absolutePath() + QLatin1Char('/'), info.fileName());
        FMain->findChild<QAction *>(QStringLiteral("TBItem1"))->trigger(); // "Load All"
        FMain->Load_ItemClick(1); // as the function key would
        FMain->ppSave_Item2Click(1);
        RunCommand("CorvaneExport");
        unitsEnabled =
            FMain->findChild<QMenu *>(QStringLiteral("Velocity_Item"))->menuAction()->isEnabled();
        FMain->SetSpeedUnitFromMenu(speedUnit == 0 ? 1 : 0);
        EXPECT_EQ(KVO_File_Routines->Mode(), TFileRoutinesWindow::ModeLoading);
    });
    LoadPreset(first);
    Settle();

    closer.stop();
    EXPECT_TRUE(arrived);
    EXPECT_EQ(dialogs, 0);
    EXPECT_FALSE(loadEnabled);
    EXPECT_FALSE(saveEnabled);
    EXPECT_FALSE(exportEnabled);
    EXPECT_FALSE(unitsEnabled);
    EXPECT_EQ(GlobalVariables->UnitsOfMeasurement.SpeedUnit, speedUnit);
    for (int slot : {0, 1}) {
        QString name;
        GlobalVariables->FileData.GetFileName(slot, name);
        EXPECT_EQ(name, QStringLiteral("plain_10hz.kvo")) << slot;
        EXPECT_EQ(GlobalVariables->FileData.GetSampleCount(slot), firstSamples) << slot;
    }
    EXPECT_EQ(GlobalVariables->FileData.FilePath[1], first);
    // The items come back once the load has ended, and the refused preset is not left for
    // the next load.
    EXPECT_TRUE(Named<QAction>(FMain, "Load_Item")->isEnabled());
    EXPECT_TRUE(Named<QAction>(FMain, "Save_Item")->isEnabled());
    EXPECT_FALSE(TFileRoutinesWindow::OperationRunning());
    EXPECT_FALSE(TFileRoutinesWindow::Ensure(*FMain, FMain.Services().Graph)
                     ->Routines()
                     .FileInfo.NamePreset);
    EXPECT_TRUE(FNotices.Texts(TRecordingNotifier::TKind::Error).isEmpty());
}

TEST_F(FileRoutinesWindow, CommandsArrivingDuringADriftLoggerSaveAreRefusedAndTheRunStaysWhole)
{
    // A drift-logger run is written as soon as its file is chosen, with no save panel; the
    // run is out of the model while it is written, and the write lets events through.
    LoadPreset(Sample("drift.tkn"));
    Settle();
    const int samples = GlobalVariables->FileData.GetSampleCount(1);
    ASSERT_GT(samples, 0);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString saved = folder.filePath(QStringLiteral("again.tkn"));
    OnNextFileDialog([&saved](QFileDialog &dialog) {
        dialog.selectFile(saved);
        static_cast<QDialog &>(dialog).accept();
    });

    // A command let through would open a dialog of its own once the write runs: counted and
    // closed, so that it shows here and does not hang.
    bool arrived = false, running = false;
    int dialogs = 0;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&dialogs, &arrived] {
        if (QWidget *modal = QApplication::activeModalWidget(); modal && arrived) {
            ++dialogs;
            modal->close();
        }
    });
    closer.start(20);

    bool loadEnabled = true, saveEnabled = true, exportEnabled = true;
    QTimer during;
    QObject::connect(&during, &QTimer::timeout, [&] {
        if (!KVO_File_Routines || KVO_File_Routines->Mode() != TFileRoutinesWindow::ModeSaving)
            return;
        during.stop();
        arrived = true;
        running = TFileRoutinesWindow::OperationRunning();
        loadEnabled = Named<QAction>(FMain, "Load_Item")->isEnabled();
        saveEnabled = Named<QAction>(FMain, "Save_Item")->isEnabled();
        exportEnabled =
            FMain->findChild<QMenu *>(QStringLiteral("ExportData_Menu"))->menuAction()->isEnabled();
        const QFileInfo other(Sample("plain_10hz.kvo"));
        KVO_File_Routines->PresetFile(other.absolutePath() + QLatin1Char('/'), other.fileName());
        FMain->Load_ItemClick(1);
        FMain->ppSave_Item2Click(1);
        RunCommand("CorvaneExport");
    });
    during.start(0);
    FMain->ppSave_Item2Click(1);
    Settle();
    during.stop();
    closer.stop();

    EXPECT_TRUE(arrived);
    EXPECT_TRUE(running);
    EXPECT_FALSE(loadEnabled);
    EXPECT_FALSE(saveEnabled);
    EXPECT_FALSE(exportEnabled);
    EXPECT_EQ(dialogs, 0);
    for (int slot : {0, 1}) {
        EXPECT_EQ(GlobalVariables->FileData.FileName[size_t(slot)], QStringLiteral("again.tkn"))
            << slot;
        EXPECT_EQ(GlobalVariables->FileData.GetSampleCount(slot), samples) << slot;
        // The arrays hold the count and five more.
        EXPECT_EQ(GlobalVariables->StandardChannel.Speed.Values[size_t(slot)].size(),
                  size_t(samples) + 5)
            << slot;
    }
    EXPECT_FALSE(TFileRoutinesWindow::OperationRunning());
    EXPECT_TRUE(Named<QAction>(FMain, "Load_Item")->isEnabled());
    EXPECT_TRUE(QFileInfo::exists(saved));
    EXPECT_TRUE(FNotices.Texts(TRecordingNotifier::TKind::Error).isEmpty());
}

// While the loaded runs are only read (a report replay holds them so), a section of a run can
// still go to the save panel, whose Save waits only for what changes the runs; a drift-logger
// run, written at once and out of the model meanwhile, waits.
TEST_F(FileRoutinesWindow, WhileTheRunsAreOnlyReadASavePanelOpensButADriftLoggerSaveWaits)
{
    LoadPreset(Sample("plain_10hz.kvo"));
    Settle();
    {
        const TFileRoutinesWindow::TRunning reading(*FMain, false,
                                                    TFileRoutinesWindow::TRunsUse::Reads);
        TFileRoutinesWindow *window = TFileRoutinesWindow::Ensure(*FMain, FMain.Services().Graph);
        EXPECT_TRUE(window->SaveRange(1, 0, 10));
        EXPECT_EQ(window->Mode(), TFileRoutinesWindow::ModeSavePanel);
    }
    if (KVO_File_Routines)
        KVO_File_Routines->close();
    Settle();

    LoadPreset(Sample("drift.tkn"));
    Settle();
    // A save that went ahead would ask for its file: answered here, and only while this test
    // runs.
    bool asked = false;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&asked] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *dialog = qobject_cast<QFileDialog *>(w); dialog && dialog->isVisible()) {
                asked = true;
                dialog->reject();
            }
        }
    });
    answer.start(10);
    {
        const TFileRoutinesWindow::TRunning reading(*FMain, false,
                                                    TFileRoutinesWindow::TRunsUse::Reads);
        EXPECT_FALSE(
            TFileRoutinesWindow::Ensure(*FMain, FMain.Services().Graph)->SaveRange(1, -1, -1));
    }
    Settle();
    EXPECT_FALSE(asked) << "the drift-logger save went ahead under the reader";
}

TEST_F(FileRoutinesWindow, TimeLeftEstimate)
{
    EXPECT_EQ(TFileRoutinesWindow::SecondsLeft(10, 500, 1000), 10);
    EXPECT_EQ(TFileRoutinesWindow::SecondsLeft(6, 0, 1000), 594); // 0 % counts as 1 %
    EXPECT_EQ(TFileRoutinesWindow::SecondsLeft(6, 10, 0), 594);
    EXPECT_EQ(TFileRoutinesWindow::SecondsLeft(30, 1000, 1000), 0);
}

TEST_F(FileRoutinesWindow, ExtraChannelBoxesStandInFourColumnsOfEight)
{
    TFileRoutinesWindow *window = TFileRoutinesWindow::Ensure(*FMain, FMain.Services().Graph);
    EXPECT_EQ(window->ExtraBoxes[9]->geometry(), QRect(100, 8, 90, 17));
    EXPECT_EQ(window->ExtraBoxes[32]->geometry(), QRect(284, 190, 90, 17));
    EXPECT_EQ(window->ExtraBoxes[1]->geometry(), QRect(8, 8, 90, 17));
}

TEST_F(FileRoutinesWindow, SavePanelWritesTheTickedChannelsToTheChosenFile)
{
    LoadPreset(Sample("plain_10hz.kvo"));
    Settle();
    const int samples = GlobalVariables->FileData.GetSampleCount(1);

    FMain->ppSave_Item2Click(1);
    TFileRoutinesWindow *window = KVO_File_Routines;
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Mode(), TFileRoutinesWindow::ModeSavePanel);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->SavePanel->isVisible());
    EXPECT_TRUE(window->SaveBoxes[kvo::BoxVel]->isChecked());

    // A box the user clears is not written.
    window->SaveBoxes[kvo::BoxHeight]->setChecked(false);
    const QString target = daxoTestHome() + QStringLiteral("/saved.kvo");
    window->SaveTo(target);
    Settle();
    EXPECT_EQ(KVO_File_Routines, nullptr);
    ASSERT_TRUE(QFileInfo::exists(target));
    EXPECT_TRUE(FNotices.Texts(TRecordingNotifier::TKind::Error).isEmpty());

    // What was written loads back with the same run length.
    GlobalVariables->FileData.SetSampleCount(1, 0);
    LoadPreset(target);
    Settle();
    EXPECT_EQ(GlobalVariables->FileData.GetSampleCount(1), samples);
    QFile saved(target);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray text = saved.readAll().toLower();
    EXPECT_TRUE(text.contains("velocity"));
    EXPECT_FALSE(text.contains("\nheight"));
}

// The CAN boxes of a compare run's save panel carry that run's channel names, not the main
// run's.
TEST_F(FileRoutinesWindow, ACompareRunsSavePanelNamesItsOwnExtraChannels)
{
    LoadPreset(Sample("plain_10hz.kvo"));
    Settle();
    const QFileInfo info(Sample("slip_angle.kvo"));
    TFileRoutinesWindow::Ensure(*FMain, FMain.Services().Graph)
        ->PresetFile(info.absolutePath() + QLatin1Char('/'), info.fileName());
    ASSERT_TRUE(TFileRoutinesWindow::Ensure(*FMain, FMain.Services().Graph)->LoadRun(2, false));
    Settle();

    FMain->ppSave_Item2Click(2);
    TFileRoutinesWindow *window = KVO_File_Routines;
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->Mode(), TFileRoutinesWindow::ModeSavePanel);
    EXPECT_EQ(window->ExtraBoxes[1]->text(), QStringLiteral("Ch A"));
    EXPECT_EQ(window->ExtraBoxes[2]->text(), QStringLiteral("Ch B"));
    EXPECT_FALSE(window->ExtraBoxes[2]->isHidden());
    EXPECT_TRUE(window->ExtraBoxes[3]->isHidden());
    window->close();
    Settle();
}

TEST_F(FileRoutinesWindow, LoadCommandsReachTheSlotTheirItemNames)
{
    // The report generator's own load fills the working copy and leaves the main run alone.
    const QFileInfo info(Sample("plain_10hz.kvo"));
    TFileRoutinesWindow::Ensure(*FMain, FMain.Services().Graph)
        ->PresetFile(info.absolutePath() + QLatin1Char('/'), info.fileName());
    FMain->Load_ItemClick(TMain::LoadIntoRepGenTag);
    Settle();
    QString slot0, slot1;
    GlobalVariables->FileData.GetFileName(0, slot0);
    GlobalVariables->FileData.GetFileName(1, slot1);
    EXPECT_TRUE(slot0.endsWith(QLatin1String("plain_10hz.kvo"))) << slot0.toStdString();
    EXPECT_TRUE(slot1.isEmpty());

    // With the graph open the compare and circuit-map items load through it, the compare save
    // items save their own slot.
    struct SlotRecorder : TNullGraphMenu {
        QList<int> Loaded, Offsets;
        void LoadRunSlot(int slot, bool, bool) override { Loaded << slot; }
        void StoreTrackOffsets(int slot) override { Offsets << slot; }
    } graph;
    FMain.Services().Graph.Menu = &graph;
    // The graph module shows and enables them.
    for (const char *name : {"LoadCompare_Item", "LoadCircuitMap_Item", "SaveCompare_Item"}) {
        for (QAction *a : FMain->findChildren<QAction *>(QLatin1String(name))) {
            a->setEnabled(true);
            a->trigger();
            Settle();
        }
    }
    if (KVO_File_Routines)
        KVO_File_Routines->close();
    Settle();
    FMain.Services().Graph.Menu = nullptr;
    EXPECT_EQ(graph.Loaded, (QList<int>{2, 3, 4, 5}));
    EXPECT_EQ(graph.Offsets, (QList<int>{2, 3, 4}));
}

// The video export writes the main run: after the report generator's own load only the
// working copy holds samples, and an export then would be a file of headers reported as done.
TEST_F(FileRoutinesWindow, VideoExportWritesTheMainRunOrSaysThereIsNone)
{
    const struct {
        const char *Why;
        int Tag;
        bool Written;
    } cases[] = {
        {"the report's load: working copy only", TMain::LoadIntoRepGenTag, false},
        {"a load of the main run", 1, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Why);
        FNotices.Notices.clear();
        GlobalVariables->FileData.SetSampleCount(0, 0);
        GlobalVariables->FileData.SetSampleCount(1, 0);
        const QFileInfo info(Sample("plain_10hz.kvo"));
        TFileRoutinesWindow::Ensure(*FMain, FMain.Services().Graph)
            ->PresetFile(info.absolutePath() + QLatin1Char('/'), info.fileName());
        FMain->Load_ItemClick(c.Tag);
        Settle();
        ASSERT_GT(GlobalVariables->FileData.GetSampleCount(0), 0);

        const QString target = daxoTestHome() + QStringLiteral("/video-%1.csv").arg(c.Tag);
        QFile::remove(target);
        // Answers the save dialog if one comes; stopped with the case, so that a dialog the
        // command rightly never opens leaves nothing to answer a later test's.
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (auto *dialog = qobject_cast<QFileDialog *>(w); dialog && dialog->isVisible()) {
                    answer.stop();
                    dialog->selectFile(target);
                    static_cast<QDialog *>(dialog)->accept();
                }
            }
        });
        answer.start(10);
        RunCommand("CorvaneExport");
        answer.stop();
        Settle();
        if (c.Written) {
            QFile file(target);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QByteArray text = file.readAll();
            const qsizetype data = text.indexOf("[data]");
            ASSERT_GE(data, 0);
            EXPECT_EQ(text.mid(data).count('\n') - 1, GlobalVariables->FileData.GetSampleCount(1));
            EXPECT_TRUE(FNotices.Texts(TRecordingNotifier::TKind::Info).isEmpty());
        } else {
            EXPECT_FALSE(QFileInfo::exists(target));
            EXPECT_EQ(FNotices.Texts(TRecordingNotifier::TKind::Info),
                      QStringList{QStringLiteral("No file loaded")});
        }
    }
}

// The export goes through the window that may be showing a save panel (a report test's range,
// opened and not yet saved): the panel comes back as the user left it, and its Save still
// writes its own range with the user's ticks and comments.
TEST_F(FileRoutinesWindow, VideoExportLeavesAnOpenSavePanelAsTheUserLeftIt)
{
    LoadPreset(Sample("plain_10hz.kvo"));
    Settle();
    const int samples = GlobalVariables->FileData.GetSampleCount(1);
    ASSERT_GT(samples, 21);
    TFileRoutinesWindow *window = TFileRoutinesWindow::Ensure(*FMain, FMain.Services().Graph);
    ASSERT_TRUE(window->SaveRange(0, 10, 20));
    window->SaveBoxes[kvo::BoxHeight]->setChecked(false);
    window->CommentsBox->setPlainText(QStringLiteral("Test 4, wet track"));

    const QString video = daxoTestHome() + QStringLiteral("/video-beside-panel.csv");
    QFile::remove(video);
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *dialog = qobject_cast<QFileDialog *>(w); dialog && dialog->isVisible()) {
                answer.stop();
                dialog->selectFile(video);
                static_cast<QDialog *>(dialog)->accept();
            }
    });
    answer.start(10);
    RunCommand("CorvaneExport");
    answer.stop();
    Settle();
    {
        QFile file(video);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        const qsizetype data = text.indexOf("[data]");
        ASSERT_GE(data, 0);
        EXPECT_EQ(text.mid(data).count('\n') - 1, samples);
    }

    ASSERT_EQ(KVO_File_Routines, window) << "the panel was closed";
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->Mode(), TFileRoutinesWindow::ModeSavePanel);
    EXPECT_FALSE(window->SaveBoxes[kvo::BoxHeight]->isChecked());
    EXPECT_EQ(window->CommentsBox->toPlainText(), QStringLiteral("Test 4, wet track"));
    EXPECT_NE(FMain->LinkedNavigatorMenu(), window->ProgressSubMenu)
        << "the main window's navigator still shows the export's progress";

    const QString saved = daxoTestHome() + QStringLiteral("/range-after-export.kvo");
    window->SaveTo(saved);
    Settle();
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.contains("Test 4, wet track"));
    EXPECT_FALSE(text.toLower().contains("\nheight"));
    const qsizetype data = text.indexOf("[data]");
    ASSERT_GE(data, 0);
    EXPECT_EQ(text.mid(data).count('\n') - 1, 20 - 10 + 1);
}

TEST_F(FileRoutinesWindow, RunTimeRebuildsTheGraphsMainRunOnlyWhenAskedFor)
{
    struct MainRunRecorder : TNullGraphMenu {
        QList<int> Loaded;
        void LoadRunSlot(int slot, bool readFile, bool clear) override
        {
            if (!readFile && clear)
                Loaded << slot;
        }
    } graph;
    FMain.Services().Graph.Menu = &graph;
    // A load's end writes the run time but leaves the graph to whoever loaded.
    const QFileInfo info(Sample("plain_10hz.kvo"));
    TFileRoutinesWindow::Ensure(*FMain, FMain.Services().Graph)
        ->PresetFile(info.absolutePath() + QLatin1Char('/'), info.fileName());
    KVO_File_Routines->LoadRun(1, true);
    Settle();
    const QString label = Named<QLabel>(FMain, "Source_Label2")->text();
    EXPECT_TRUE(label.startsWith(QLatin1String("Run Time (secs): ")));
    EXPECT_GT(label.size(), QStringLiteral("Run Time (secs): ").size());
    EXPECT_TRUE(graph.Loaded.isEmpty());

    // The Kalman filter and the body-angle creator ask for the graph's main run again.
    Named<QLabel>(FMain, "Source_Label2")->clear();
    FMain->ShowRunTime();
    EXPECT_EQ(Named<QLabel>(FMain, "Source_Label2")->text(), label);
    EXPECT_EQ(graph.Loaded, QList<int>{1});
    FMain.Services().Graph.Menu = nullptr;
}

// The window's controls take their captions from its text table, in the interface language,
// and every control the table names is translated into all four languages.
TEST_F(FileRoutinesWindow, ControlsSpeakTheInterfaceLanguage)
{
    const int before = Language();
    SetLanguage(LanguageGerman);
    TFileRoutinesWindow *window = TFileRoutinesWindow::Ensure(*FMain, FMain.Services().Graph);
    SetLanguage(before);
    const auto *sats = window->findChild<QCheckBox *>(QStringLiteral("Sats_CheckBox"));
    ASSERT_NE(sats, nullptr);
    EXPECT_EQ(sats->text(), QStringLiteral("Satelliten"));
    const auto *save = window->findChild<QAction *>(QStringLiteral("Save_Item"));
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(save->text(), QStringLiteral("Speichern"));

    const QList<QCheckBox *> boxes = window->findChildren<QCheckBox *>();
    int named = 0;
    for (const QCheckBox *box : boxes) {
        const QByteArray name = box->objectName().toLatin1();
        if (!name.endsWith("_CheckBox"))
            continue; // the extra channels' boxes carry the channels' own names
        ++named;
        const TTranslationEntry *entry =
            FindTranslation("TKVO_File_Routines.Items", std::string_view(name.constData()));
        ASSERT_NE(entry, nullptr) << name.constData();
        for (const char *text : {entry->English, entry->French, entry->German, entry->Italian})
            EXPECT_TRUE(text && *text) << name.constData();
    }
    EXPECT_GT(named, 30);
}

TEST_F(FileRoutinesWindow, AFailedSaveKeepsThePanelAndItsChoices)
{
    LoadPreset(Sample("plain_10hz.kvo"));
    Settle();
    FMain->ppSave_Item2Click(1);
    TFileRoutinesWindow *window = KVO_File_Routines;
    ASSERT_NE(window, nullptr);
    window->SaveBoxes[kvo::BoxHeight]->setChecked(false);
    window->SaveBoxes[kvo::BoxDist]->setChecked(true);
    window->CommentsBox->setPlainText(QStringLiteral("my own note"));

    window->SaveTo(daxoTestHome() + QStringLiteral("/no/such/folder/run.kvo"));
    Settle();
    ASSERT_EQ(KVO_File_Routines, window) << "the panel stays open to try again";
    EXPECT_EQ(window->Mode(), TFileRoutinesWindow::ModeSavePanel);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->SaveBoxes[kvo::BoxHeight]->isChecked());
    EXPECT_TRUE(window->SaveBoxes[kvo::BoxDist]->isChecked());
    EXPECT_EQ(window->CommentsBox->toPlainText(), QStringLiteral("my own note"));
    EXPECT_EQ(FNotices.Texts(TRecordingNotifier::TKind::Error).size(), 1);

    const QString target = daxoTestHome() + QStringLiteral("/second_try.kvo");
    window->SaveTo(target);
    Settle();
    EXPECT_EQ(KVO_File_Routines, nullptr);
    QFile saved(target);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray text = saved.readAll();
    EXPECT_TRUE(text.contains("\r\ndistance m\r\n"));
    EXPECT_TRUE(text.contains("[comments]\r\nmy own note\r\n"));
}

TEST_F(FileRoutinesWindow, AnEmptiedCommentsPageWritesTheDefaultCommentLines)
{
    LoadPreset(Sample("plain_10hz.kvo"));
    Settle();
    FMain->ppSave_Item2Click(1);
    ASSERT_NE(KVO_File_Routines, nullptr);
    KVO_File_Routines->CommentsBox->clear();
    const QString target = daxoTestHome() + QStringLiteral("/no_comments.kvo");
    KVO_File_Routines->SaveTo(target);
    Settle();
    QFile saved(target);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray text = saved.readAll();
    const qsizetype from = text.indexOf("[comments]\r\n") + 12;
    const QList<QByteArray> lines =
        text.mid(from, text.indexOf("\r\n\r\n", from) - from).split('\n');
    ASSERT_EQ(lines.size(), 4) << text.mid(from, 300).toStdString();
    EXPECT_TRUE(lines[0].startsWith("Log Rate (Hz) : 10"));
    EXPECT_TRUE(lines[1].startsWith("Software Version : "));
    EXPECT_EQ(lines[2], "UnitType: DAXO Mini / Tarvik\r");
    EXPECT_TRUE(lines[3].startsWith("Track Offset ("));
}

TEST_F(FileRoutinesWindow, TheOffsetBoxNamesTheChosenDistanceUnit)
{
    LoadPreset(Sample("plain_10hz.kvo"));
    Settle();
    const struct {
        uint8_t Unit;
        const char *Caption;
    } cases[] = {{1, "(x, y) in feet"}, {0, "(x, y) in metres"}};
    for (const auto &c : cases) {
        GlobalVariables->UnitsOfMeasurement.DistanceUnit = c.Unit;
        FMain->ppSave_Item2Click(1);
        ASSERT_NE(KVO_File_Routines, nullptr);
        EXPECT_EQ(KVO_File_Routines->SaveBoxes[kvo::BoxXY]->text(), QLatin1String(c.Caption));
        KVO_File_Routines->close();
        Settle();
    }
}

TEST_F(FileRoutinesWindow, SaveDialogProposesTheRunsFileAndLeavesReplacingToTheProgram)
{
    LoadPreset(Sample("plain_10hz.kvo"));
    Settle();
    const QString loaded = QFileInfo(Sample("plain_10hz.kvo")).absoluteFilePath();
    EXPECT_EQ(TFileRoutinesWindow::LastFolder(), QFileInfo(loaded).absolutePath());
    bool confirmsItself = true;
    QString folder, proposed;
    OnNextFileDialog([&](QFileDialog &dialog) {
        confirmsItself = !dialog.testOption(QFileDialog::DontConfirmOverwrite);
        folder = dialog.directory().absolutePath();
        proposed = dialog.selectedFiles().value(0);
        dialog.reject();
    });
    TFileRoutinesWindow *window = TFileRoutinesWindow::Ensure(*FMain, FMain.Services().Graph);
    EXPECT_TRUE(window
                    ->ChooseSaveFile(QStringLiteral("DAXO Data Files (*.kvo)|*.kvo"),
                                     QStringLiteral("kvo"),
                                     CurrentFilePath(GlobalVariables->FileData, 1))
                    .isEmpty());
    EXPECT_FALSE(confirmsItself);
    EXPECT_EQ(folder, QFileInfo(loaded).absolutePath());
    EXPECT_EQ(proposed, loaded);
}

// The writer takes the format from the saved name's extension, so the name must carry the
// type chosen in the dialog: a dot in a typed name is no type of its own, and a type picked from
// the list is the one written.
TEST_F(FileRoutinesWindow, ASavedNameCarriesTheTypeChosenInTheDialog)
{
    struct TCase {
        const char *Sample;
        const char *ChosenType; // none: the dialog's first
        const char *Typed;
        const char *Written;
        const char *Holds;    // a line only that format has
        const char *RunNamed; // the run's name after the save
    };
    const TCase cases[] = {
        {"plain_10hz.kvo", nullptr, "Race 12.05", "Race 12.05.kvo", "[column names]",
         "Race 12.05.kvo"},
        {"plain_10hz.kvo", "Comma delimited (*.csv)", "export", "export.csv", nullptr,
         "plain_10hz.kvo"},
        {"plain_10hz.kvo", "Circuit files (*.cir)", "track", "track.cir", nullptr,
         "plain_10hz.kvo"},
        {"plain_10hz.kvo", "Comma delimited (*.csv)", "Run.KVO", "Run.KVO", "[column names]",
         "Run.KVO"},
        {"drift.tkn", nullptr, "Drift 12.05", "Drift 12.05.tkn", "[HEADER]", "Drift 12.05.tkn"},
        {"drift.tkn", "DAXO Data Files (*.kvo)", "as text", "as text.kvo", "[column names]",
         "as text.kvo"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(std::string(c.Sample) + " / " + c.Typed);
        GlobalVariables->FileData.SetSampleCount(0, 0);
        GlobalVariables->FileData.SetSampleCount(1, 0);
        LoadPreset(Sample(c.Sample));
        Settle();
        ASSERT_GT(GlobalVariables->FileData.GetSampleCount(1), 0);
        if (KVO_File_Routines)
            KVO_File_Routines->close();
        Settle();

        const QString folder = daxoTestHome() + QStringLiteral("/typed-names");
        QDir(folder).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder));
        OnNextFileDialog([&](QFileDialog &dialog) {
            if (c.ChosenType)
                dialog.selectNameFilter(QLatin1String(c.ChosenType));
            dialog.selectFile(folder + QLatin1Char('/') + QLatin1String(c.Typed));
            static_cast<QDialog &>(dialog).accept();
        });
        FMain->ppSave_Item2Click(1);
        Settle();
        // A text run opens the panel first; a drift-logger run goes straight to the dialog.
        if (KVO_File_Routines && KVO_File_Routines->Mode() == TFileRoutinesWindow::ModeSavePanel)
            KVO_File_Routines->SaveTo(QString());
        Settle();

        EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QLatin1String(c.Written)});
        QFile written(folder + QLatin1Char('/') + QLatin1String(c.Written));
        if (c.Holds) {
            ASSERT_TRUE(written.open(QIODevice::ReadOnly));
            EXPECT_TRUE(written.readAll().contains(c.Holds));
        }
        EXPECT_EQ(GlobalVariables->FileData.FileName[1], QLatin1String(c.RunNamed));
        EXPECT_TRUE(FNotices.Texts(TRecordingNotifier::TKind::Error).isEmpty());
        QDir(folder).removeRecursively();
    }
}

TEST_F(FileRoutinesWindow, OpenInNotepadProposesTheMainRunInItsOwnFolder)
{
    LoadPreset(Sample("plain_10hz.kvo"));
    Settle();
    const QString loaded = QFileInfo(Sample("plain_10hz.kvo")).absoluteFilePath();
    QString folder, proposed;
    OnNextFileDialog([&](QFileDialog &dialog) {
        folder = dialog.directory().absolutePath();
        proposed = dialog.selectedFiles().value(0);
        dialog.reject();
    });
    FMain->ppNotepad_ItemClick();
    EXPECT_EQ(folder, QFileInfo(loaded).absolutePath());
    EXPECT_EQ(proposed, loaded);
}
