// The channel and axis set-up on a loaded run: the chart stands its custom axes where their
// positions say whatever order they were made in, the dialog keeps a channel on its axis when
// the axis is renamed, brings a row back as it was when it is ticked again, caps the speed
// smoothing where it is stored, and Apply stacks the axes and gives a channel it switches on
// a data-grid row while only selected channels are shown.
#include "GraphUnderTest.h"

#include "graph/ui/ChannelSetupWindow.h"
#include "graph/ui/GraphCommands.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableWidget>
#include <QTimer>

#include <qcustomplot.h>

namespace
{
class ChannelSetupWindow : public GraphUnderTest
{
protected:
    void SetUp() override
    {
        GraphUnderTest::SetUp();
        Load(WriteRun("main.kvo", 200, 10.0, 72.0, 30.0), 1);
        OpenGraph();
        ASSERT_TRUE(Graph().HasRun(1));
    }
    QCPAxis *AxisOf(int channel)
    {
        return Menu().Chart()->CustomAxis(Graph().ChannelInfos[size_t(channel)].AxisIndex);
    }
};
} // namespace

TEST_F(ChannelSetupWindow, ChartStandsAxesByTheirPositions)
{
    // Made in the order heading, height, latitude; placed latitude innermost.
    for (int c : {2, 3, 11})
        Menu().ShowChannel(c, true);
    auto &ci = Graph().ChannelInfos;
    ci[11].AxisPositionPercent = -8;
    ci[3].AxisPositionPercent = -22;
    ci[2].AxisPositionPercent = -36;
    Menu().Chart()->resize(1000, 500);
    Menu().Chart()->Plot()->replot();
    QCPAxis *speed = Menu().Chart()->Plot()->yAxis;
    EXPECT_EQ(speed->offset(), 0);
    EXPECT_GT(AxisOf(11)->offset(), 0);
    EXPECT_LT(AxisOf(11)->offset(), AxisOf(3)->offset());
    EXPECT_LT(AxisOf(3)->offset(), AxisOf(2)->offset());
    // The outermost axis stands inside the chart: in the stored margin or beside the plot.
    EXPECT_GE(Menu().Chart()->Plot()->axisRect()->margins().left() +
                  Menu().Chart()->Plot()->plotLayout()->margins().left(),
              AxisOf(2)->offset());
}

TEST_F(ChannelSetupWindow, ApplyStacksTheVisibleAxesInRowOrder)
{
    for (int c : {11, 3, 2})
        Menu().ShowChannel(c, true);
    TChannelSetupWindow dialog(Menu());
    for (int c : {2, 3, 11})
        dialog.AxisGrid()
            ->item(TChannelSetupWindow::RowOf(c), TChannelSetupWindow::AxVisible)
            ->setCheckState(Qt::Checked);
    dialog.Apply();
    const auto &ci = Graph().ChannelInfos;
    EXPECT_EQ(ci[2].AxisPositionPercent, -8);
    EXPECT_EQ(ci[3].AxisPositionPercent, -22);
    EXPECT_EQ(ci[11].AxisPositionPercent, -36);
    EXPECT_EQ(GlobalVariables->GraphModuleData.ChartMarginLeft, 27);
    Menu().Chart()->Plot()->replot();
    EXPECT_LT(AxisOf(2)->offset(), AxisOf(3)->offset());
    EXPECT_LT(AxisOf(3)->offset(), AxisOf(11)->offset());
    for (int c : {2, 3, 11})
        EXPECT_TRUE(AxisOf(c)->visible()) << c;
}

TEST_F(ChannelSetupWindow, RenamedAxisKeepsItsChannelsAndRowsComeBack)
{
    Menu().ShowChannel(3, true);
    TChannelSetupWindow dialog(Menu());
    dialog.ShowAxisView();
    dialog.AxisGrid()
        ->item(TChannelSetupWindow::RowOf(3), TChannelSetupWindow::AxTitle)
        ->setText(QStringLiteral("Altitude"));
    dialog.ShowChannelView();
    QComboBox *axis = dialog.AxisChoice(3);
    ASSERT_TRUE(axis);
    EXPECT_EQ(axis->currentData().toInt(), 3);
    EXPECT_EQ(axis->currentText(), QStringLiteral("Altitude"));

    // Height goes on heading's axis; unticked and ticked again it comes back as it was opened.
    QTableWidget *grid = dialog.ChannelGrid();
    const int row = TChannelSetupWindow::RowOf(3);
    const int colourColumn = TChannelSetupWindow::RunColumn;
    const QColor colour = grid->item(row, colourColumn)->background().color();
    grid->item(row, TChannelSetupWindow::ColVisible)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(grid->item(row, colourColumn)->background().style(), Qt::NoBrush);
    grid->item(row, TChannelSetupWindow::ColVisible)->setCheckState(Qt::Checked);
    EXPECT_EQ(grid->item(row, colourColumn)->background().color(), colour);
    EXPECT_EQ(axis->currentData().toInt(), 3);

    // The speed's smoothing shows the cap as soon as it is typed.
    grid->item(TChannelSetupWindow::SpeedRow(), TChannelSetupWindow::ColSmoothing)
        ->setText(QStringLiteral("400"));
    EXPECT_EQ(grid->item(0, TChannelSetupWindow::ColSmoothing)->text(), QStringLiteral("255"));
    dialog.Apply();
    EXPECT_EQ(Graph().SpeedSmoothing, 255);
    EXPECT_EQ(Graph().ChannelInfos[3].AxisIndex, 3);
    EXPECT_EQ(Graph().ChannelInfos[3].AxisTitle, QStringLiteral("Altitude"));
    EXPECT_EQ(AxisOf(3)->label(), QStringLiteral("Altitude"));
}

// The title is saved as text that the settings file must give back: braces, which the file
// cannot carry, and characters outside its code page are refused as they are typed, a paste
// holding one is refused whole, and parentheses and blanks are kept.
TEST_F(ChannelSetupWindow, AnAxisTitleTakesOnlyWhatTheSettingsFileGivesBack)
{
    const struct {
        const char *Typed; // UTF-8
        const char *Shown;
        bool Paste;
    } cases[] = {
        {"Brake {L}", "Brake L", false},
        {"\u0394p (bar", "p (bar", false},
        {"Oil  P", "Oil  P", false},
        {"a}b", "", true},
        {"a\tb", "", true},
    };
    Menu().ShowChannel(3, true);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Typed);
        TChannelSetupWindow dialog(Menu());
        dialog.ShowAxisView();
        QTableWidget *grid = dialog.AxisGrid();
        const QModelIndex title =
            grid->model()->index(TChannelSetupWindow::RowOf(3), TChannelSetupWindow::AxTitle);
        grid->openPersistentEditor(grid->itemFromIndex(title));
        auto *editor = qobject_cast<QLineEdit *>(grid->indexWidget(title));
        ASSERT_TRUE(editor);
        editor->clear();
        if (c.Paste) {
            editor->insert(QString::fromUtf8(c.Typed));
        } else {
            for (const QChar ch : QString::fromUtf8(c.Typed)) {
                QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
                QCoreApplication::sendEvent(editor, &key);
            }
        }
        EXPECT_EQ(editor->text().toStdString(), c.Shown);
        grid->itemDelegateForIndex(title)->setModelData(editor, grid->model(), title);
        grid->closePersistentEditor(grid->itemFromIndex(title));
        dialog.Apply();
        EXPECT_EQ(GlobalVariables->GraphModuleData.ExtraAxes[3].Title.toStdString(), c.Shown);
    }
}

TEST_F(ChannelSetupWindow, AChannelTickedWhileOnlySelectedAreShownGetsItsGridRow)
{
    QAction *selected =
        Menu().Commands()->findChild<QAction *>(QStringLiteral("ShowSelected_Item"));
    ASSERT_TRUE(selected);
    selected->trigger();
    ASSERT_TRUE(GlobalVariables->GraphModuleData.ShowSelectedOnly);
    ASSERT_EQ(Graph().ChannelInfos[2].GridRow, -1);

    TChannelSetupWindow dialog(Menu());
    dialog.ChannelGrid()
        ->item(TChannelSetupWindow::RowOf(2), TChannelSetupWindow::ColVisible)
        ->setCheckState(Qt::Checked);
    dialog.Apply();
    Settle();
    EXPECT_EQ(Graph().SpeedGridRow, 3);
    ASSERT_EQ(Graph().ChannelInfos[2].GridRow, 4);
    EXPECT_FALSE(Menu().Grid()->Grid()->isRowHidden(4));
    EXPECT_EQ(Menu().Grid()->Cell(1, 4), QStringLiteral("Heading (Degrees)"));
    bool number = false;
    Menu().Grid()->Cell(2, 4).toDouble(&number);
    EXPECT_TRUE(number) << Menu().Grid()->Cell(2, 4).toStdString();
}

// An extra channel can come without a name (a logger that did not give one); it has no row in
// the dialog, but it is plotted. Apply switched it off the graph and stored it switched off,
// whatever else was changed: a choice the dialog never showed was undone by it.
TEST_F(ChannelSetupWindow, AnUnnamedPlottedChannelStaysPlottedThroughApply)
{
    constexpr int user1 = FirstUserGraphChannel;
    TGlobalVariables &model = *GlobalVariables;
    const int n = model.FileData.GetSampleCount(1);
    TCANChannelData *extra = model.CANChannel(FirstCANChannelId);
    ASSERT_TRUE(extra);
    for (int slot : {0, 1}) {
        ASSERT_TRUE(extra->SetSampleCount(slot, n));
        extra->GetData(slot).Mutable().assign(size_t(n), 4.5f);
    }
    extra->SetName(QString());
    extra->SetUnits(QStringLiteral("bar"));
    model.FileData.SetExtraChannelCount(1);
    Menu().MathsChannelAdded();
    Menu().ShowChannel(user1, true);
    ASSERT_TRUE(Graph().ChannelInfos[user1].Visible);

    TChannelSetupWindow dialog(Menu());
    dialog.ChannelGrid()
        ->item(TChannelSetupWindow::RowOf(2), TChannelSetupWindow::ColVisible)
        ->setCheckState(Qt::Checked);
    dialog.Apply();
    Settle();
    EXPECT_TRUE(Graph().ChannelInfos[2].Visible);
    EXPECT_TRUE(Graph().ChannelInfos[user1].Visible);
    EXPECT_TRUE(Graph().Run(1)->Channels[size_t(user1)].Plotted);
    EXPECT_EQ(extra->Visible, 1) << "stored for the next run";
}

TEST_F(ChannelSetupWindow, InvertedRangeIsReportedAndTheDataRangeKept)
{
    Menu().ShowChannel(2, true);
    TChannelSetupWindow dialog(Menu());
    QTableWidget *axes = dialog.AxisGrid();
    const int row = TChannelSetupWindow::RowOf(2);
    axes->item(row, TChannelSetupWindow::AxVisible)->setCheckState(Qt::Checked);
    axes->item(row, TChannelSetupWindow::AxSymmetric)->setCheckState(Qt::Checked);
    EXPECT_EQ(axes->item(row, TChannelSetupWindow::AxAuto)->checkState(), Qt::Checked)
        << "symmetric scaling is automatic";
    EXPECT_FALSE(axes->item(row, TChannelSetupWindow::AxMin)->flags() & Qt::ItemIsEditable);
    axes->item(row, TChannelSetupWindow::AxAuto)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(axes->item(row, TChannelSetupWindow::AxSymmetric)->checkState(), Qt::Unchecked);
    axes->item(row, TChannelSetupWindow::AxMin)->setText(QStringLiteral("50"));
    axes->item(row, TChannelSetupWindow::AxMax)->setText(QStringLiteral("10"));
    dialog.Apply();
    ASSERT_EQ(FNotices.Notices.size(), 1);
    EXPECT_TRUE(FNotices.Notices[0].Text.startsWith(QStringLiteral("Axis range error - ")));
    EXPECT_TRUE(FNotices.Notices[0].Text.contains(QStringLiteral("Maximum MUST be greater")));
    EXPECT_NEAR(Graph().ChannelInfos[2].AxisMinimum, 30.0, 1.0) << "the run's steady heading";
}

TEST_F(ChannelSetupWindow, DoubleClickOnTheDataGridOpensIt)
{
    QTableWidget *grid = Menu().Grid()->findChild<QTableWidget *>();
    ASSERT_TRUE(grid);
    bool opened = false;
    QTimer::singleShot(0, [&opened] {
        if (auto *dialog = qobject_cast<TChannelSetupWindow *>(QApplication::activeModalWidget())) {
            opened = true;
            dialog->reject();
        }
    });
    emit grid->cellDoubleClicked(5, 1);
    EXPECT_TRUE(opened);
}

TEST_F(GraphUnderTest, TheWidestSpeedSmoothingOutlastsACompareRunsLoad)
{
    Load(WriteZigzagRun("main.kvo", 800, 50.0), 1);
    OpenGraph();
    {
        TChannelSetupWindow dialog(Menu());
        dialog.ChannelGrid()
            ->item(TChannelSetupWindow::SpeedRow(), TChannelSetupWindow::ColSmoothing)
            ->setText(QStringLiteral("255"));
        dialog.Apply();
    }
    Load(WriteZigzagRun("compare.kvo", 800, 80.0), 2);
    ASSERT_TRUE(Graph().HasRun(2));
    EXPECT_EQ(Graph().SpeedSmoothing, 255);
    // Sample 400 (a low one) amid 511 samples, 256 of them high.
    for (const auto &[run, base] : {std::pair{1, 50.0}, std::pair{2, 80.0}})
        EXPECT_NEAR(Graph().Run(run)->Speed(400), base + 2560.0 / 511, 1e-9) << "run " << run;
    TChannelSetupWindow again(Menu());
    EXPECT_EQ(again.ChannelGrid()
                  ->item(TChannelSetupWindow::SpeedRow(), TChannelSetupWindow::ColSmoothing)
                  ->text(),
              QStringLiteral("255"));
}

// A new speed smoothing refits the automatic speed axis to the trace smoothed anew, not to the
// trace as it was: a 130 km/h peak smoothed to about 103 kept an axis to 136.5, and unsmoothed
// again it was cut off at the top.
TEST_F(GraphUnderTest, ASpeedSmoothingChangeFitsTheSpeedAxisToTheNewTrace)
{
    std::vector<TLine> lines = SteadyLines(200, 10.0, 100.0, 30.0);
    lines[100].Kmh = 130.0;
    const QString path = FDir.filePath(QStringLiteral("spike.kvo"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(KvoText(lines, 10.0));
    }
    Load(path, 1);
    OpenGraph();
    const QCPAxis *left = Menu().Chart()->Plot()->yAxis;
    ASSERT_DOUBLE_EQ(left->range().upper, AutomaticAxisRange({0.0, 130.0}).Max);
    const auto smoothSpeed = [this](const char *width) {
        TChannelSetupWindow dialog(Menu());
        dialog.ChannelGrid()
            ->item(TChannelSetupWindow::SpeedRow(), TChannelSetupWindow::ColSmoothing)
            ->setText(QLatin1String(width));
        dialog.Apply();
    };

    smoothSpeed("10");
    const double smoothedTop = Graph().Run(1)->MaxTraceY();
    ASSERT_LT(smoothedTop, 110.0) << "the peak smoothed";
    EXPECT_DOUBLE_EQ(left->range().upper, AutomaticAxisRange({0.0, smoothedTop}).Max);
    smoothSpeed("0");
    EXPECT_DOUBLE_EQ(left->range().upper, AutomaticAxisRange({0.0, 130.0}).Max);
    EXPECT_TRUE(Graph().SpeedAxis.Automatic);
}
