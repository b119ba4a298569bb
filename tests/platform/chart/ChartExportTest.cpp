/*
 * Tests chart output. ExportChart writes PNG, JPG or BMP files at a requested size, or at the
 * widget's size when none is given, and reports a file it cannot write through an error string.
 * PrintChart renders onto a QPrinter, checked here through PDF output. ChartFormatOfSuffix and
 * ChartFormatOfFilter map a file suffix or a dialog filter to a format.
 */
#include <gtest/gtest.h>

#include "platform/chart/ChartExport.h"

#include <QFile>
#include <QImage>
#include <QPrinter>
#include <QTemporaryDir>

#include <qcustomplot.h>

namespace
{
TEST(ChartExport, EachFormatWritesAPictureOfTheAskedSize)
{
    QTemporaryDir dir;
    QCustomPlot plot;
    plot.resize(300, 200);
    plot.addGraph()->setData({0, 1, 2}, {0, 2, 1});
    plot.rescaleAxes();
    const struct {
        TChartImageFormat Format;
        const char *Name;
    } cases[] = {{TChartImageFormat::Png, "a.png"},
                 {TChartImageFormat::Jpg, "a.jpg"},
                 {TChartImageFormat::Bmp, "a.bmp"}};
    for (const auto &c : cases) {
        const QString name = dir.filePath(QLatin1String(c.Name));
        // 640x480 differs from the widget's 300x200, so the size read back shows that the
        // requested size was used.
        ASSERT_TRUE(ExportChart(plot, name, c.Format, 640, 480)) << c.Name;
        EXPECT_EQ(QImage(name).size(), QSize(640, 480)) << c.Name;
    }
    // No size given: the widget's own.
    const QString own = dir.filePath("own.png");
    ASSERT_TRUE(ExportChart(plot, own, TChartImageFormat::Png));
    EXPECT_EQ(QImage(own).size(), QSize(300, 200));
}

TEST(ChartExport, AFileThatCannotBeWrittenIsReported)
{
    QTemporaryDir dir;
    QCustomPlot plot;
    plot.resize(100, 100);
    QString error;
    // The subfolders do not exist inside the temporary directory, so writing fails. The optional
    // last argument must then receive a message.
    EXPECT_FALSE(ExportChart(plot, dir.filePath("missing/folder/a.png"), TChartImageFormat::Png, 10,
                             10, &error));
    EXPECT_FALSE(error.isEmpty());

}

TEST(ChartExport, PrintingPutsTheChartOnThePage)
{
    QTemporaryDir dir;
    QCustomPlot plot;
    plot.resize(300, 200);
    plot.addGraph()->setData({0, 1, 2}, {0, 2, 1});
    plot.rescaleAxes();
    // Only the PDF header and a minimum file size are checked, so the test does not depend on how
    // the page is laid out.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("printed.pdf"));
    printer.setPageOrientation(QPageLayout::Landscape);
    PrintChart(plot, printer);
    QFile printed(dir.filePath("printed.pdf"));
    ASSERT_TRUE(printed.open(QIODevice::ReadOnly));
    const QByteArray bytes = printed.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    // Axes and the trace were drawn: the page carries a content stream of some size.
    EXPECT_GT(bytes.size(), 2000);
}

TEST(ChartExport, FormatsFollowTheSuffixOrTheChosenFilter)
{
    // The suffix match ignores case and accepts JPEG as a spelling of Jpg. An unsupported suffix
    // such as gif gives no format.
    EXPECT_EQ(ChartFormatOfSuffix("JPEG"), TChartImageFormat::Jpg);
    EXPECT_EQ(ChartFormatOfSuffix("pdf"), TChartImageFormat::Pdf);
    EXPECT_FALSE(ChartFormatOfSuffix("gif"));
    // Every filter that ChartImageFilter offers, split on ";;", must map back to a format, so the
    // filter list and ChartFormatOfFilter stay in step.
    for (const QString &filter : ChartImageFilter().split(";;"))
        EXPECT_TRUE(ChartFormatOfFilter(filter)) << filter.toStdString();
}
} // namespace
