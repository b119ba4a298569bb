// The graph module end to end on a generated file: a measure between two cursor positions set
// by keys, its results saved, and the chart exported as pictures.
#include "../GraphUnderTest.h"

#include "graph/ui/GraphCommands.h"
#include "graph/ui/MeasureResults.h"
#include "platform/chart/ChartExport.h"

#include <QImage>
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
