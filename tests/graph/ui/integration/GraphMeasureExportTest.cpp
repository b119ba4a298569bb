// The graph module end to end on a generated file: a maths channel made through its window and
// shown on its own axis, a measure between two cursor positions set by keys, its results saved,
// and the chart exported as pictures.
#include "../GraphUnderTest.h"

#include "graph/ui/GraphCommands.h"
#include "graph/ui/MathsChannelWindow.h"
#include "graph/ui/MeasureResults.h"
#include "platform/chart/ChartExport.h"

#include <QImage>
#include <QLineEdit>
#include <QTableWidget>

#include <qcustomplot.h>

TEST_F(GraphUnderTest, MeasureBetweenCursorsThenExportTheChart)
{
    Load(WriteRun("main.kvo", 600, 10.0, 72.0, 30.0), 1);
    OpenGraph();
    ASSERT_TRUE(Graph().HasRun(1));
    TGraphCommands &commands = *Menu().Commands();
    TGraphChart *chart = Menu().Chart();
    QWidget *keys = chart->Plot();

    // A maths channel defined and generated through the window, shown on its own axis.
    const int before = GlobalVariables->FileData.ExtraChannelCount;
    Menu().Item("GenerateChannel_Item")->trigger();
    TMathsChannelWindow *window = TMathsChannelWindow::Instance();
    ASSERT_TRUE(window);
    QStringList answers{QStringLiteral("Drive"), QStringLiteral("kmh")};
    window->AskText = [&answers](const QString &, const QString &) -> std::optional<QString> {
        return answers.takeFirst();
    };
    window->Expression(1)->setText(QStringLiteral("c*2+1"));
    FNotices.Answers = {TAnswer::Ok}; // the first sample's values
    ASSERT_TRUE(window->GenerateChannel());
    Settle();
    const int drive = before + 1 + 23;
    Menu().ShowChannel(drive, true);
    Settle();
    const TGraphChannelInfo &info = Graph().ChannelInfos[size_t(drive)];
    ASSERT_GE(info.AxisIndex, 0);
    QCPAxis *axis = chart->CustomAxis(info.AxisIndex);
    EXPECT_NE(axis, chart->Plot()->yAxis);
    EXPECT_TRUE(axis->visible());
    EXPECT_TRUE(axis->range().contains(145.0)) << "72 km/h doubled, plus one";

    commands.ArmMeasure();
    Key(keys, Qt::Key_Home);
    for (int k = 0; k < 10; ++k)
        Key(keys, Qt::Key_Right, Qt::AltModifier); // sample 10
    Key(keys, Qt::Key_Space);
    for (int k = 0; k < 5; ++k)
        Key(keys, Qt::Key_Right, Qt::AltModifier | Qt::ShiftModifier); // sample 60
    Key(keys, Qt::Key_Space);
    TGraphMeasure *results = commands.Measure();
    ASSERT_NE(results, nullptr);
    QTableWidget *main = results->Table(1);
    EXPECT_EQ(main->item(2, 1)->text(), "1.000");
    EXPECT_EQ(main->item(2, 2)->text(), "6.000");
    EXPECT_EQ(main->item(3, 6)->text(), "72.000"); // steady speed
    // 72 km/h = 20 m/s for 5 s.
    EXPECT_NEAR(main->item(4, 3)->text().toDouble(), 100.0, 2.0);
    // The new channel has its row: the formula's value throughout.
    int driveRow = -1;
    for (int row = 5; row < main->rowCount(); ++row)
        if (main->item(row, 0) && main->item(row, 0)->text().startsWith(QLatin1String("Drive")))
            driveRow = row;
    ASSERT_GE(driveRow, 5);
    EXPECT_EQ(main->item(driveRow, 6)->text(), "145.000");
    EXPECT_EQ(main->item(driveRow, 3)->text(), "0.000");

    const QString csv = FDir.filePath("measure.csv");
    ASSERT_TRUE(results->SaveTo(csv));
    QFile saved(csv);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray text = saved.readAll();
    EXPECT_TRUE(text.contains("main.kvo"));
    EXPECT_TRUE(text.contains("Time (secs),1.000,6.000,5.000"));

    const QString png = FDir.filePath("chart.png");
    const QString pdf = FDir.filePath("chart.pdf");
    ASSERT_TRUE(ExportChart(*chart->Plot(), png, TChartImageFormat::Png, 800, 500));
    ASSERT_TRUE(ExportChart(*chart->Plot(), pdf, TChartImageFormat::Pdf, 800, 500));
    const QImage image(png);
    EXPECT_EQ(image.size(), QSize(800, 500));
    // Not a blank page: the traces left colour on it.
    bool coloured = false;
    for (int y = 0; y < image.height() && !coloured; y += 2)
        for (int x = 0; x < image.width() && !coloured; x += 2)
            coloured = image.pixelColor(x, y) != QColor(Qt::white);
    EXPECT_TRUE(coloured);
    QFile pdfFile(pdf);
    ASSERT_TRUE(pdfFile.open(QIODevice::ReadOnly));
    const QByteArray bytes = pdfFile.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    EXPECT_GT(bytes.size(), 1000);
    EXPECT_TRUE(bytes.contains("/MediaBox [0 0 800.000000 500.000000]"));
}
