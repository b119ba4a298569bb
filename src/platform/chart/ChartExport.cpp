/*
 * Saves and prints a QCustomPlot chart. One table of formats drives the dialog filter string, the
 * mapping from a filter or suffix back to a format, and the name handed to the image writer.
 * ExportChart writes through TSaveFile and commits only after the PDF painter or the image writer
 * succeeded; otherwise it cancels the write. PDF is drawn vectorized at one point per pixel, and
 * the other formats come from a rendered pixmap. Printing scales the plot to the page and centres
 * it, either straight after the print dialog or on each paint request of the preview.
 */
#include "platform/chart/ChartExport.h"

#include "platform/SaveFile.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageWriter>
#include <QPageLayout>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include <qcustomplot.h>

#include <algorithm>

namespace
{
struct TFormatInfo {
    TChartImageFormat Format;
    const char *Suffix;
    const char *Filter;
};
// The order here is the order of the dialog's filters, so the first entry is the one offered
// first.
const TFormatInfo Formats[] = {
    {TChartImageFormat::Png, "png", "PNG (*.png)"},
    {TChartImageFormat::Pdf, "pdf", "PDF (*.pdf)"},
    {TChartImageFormat::Jpg, "jpg", "JPEG (*.jpg *.jpeg)"},
    {TChartImageFormat::Bmp, "bmp", "BMP (*.bmp)"},
};
} // namespace

QString ChartImageFilter()
{
    QStringList filters;
    for (const TFormatInfo &f : Formats)
        filters << QLatin1String(f.Filter);
    // Qt's file dialogs take ";;" as the separator between filters.
    return filters.join(QStringLiteral(";;"));
}

std::optional<TChartImageFormat> ChartFormatOfFilter(const QString &filter)
{
    for (const TFormatInfo &f : Formats)
        if (filter == QLatin1String(f.Filter))
            return f.Format;
    return std::nullopt;
}

std::optional<TChartImageFormat> ChartFormatOfSuffix(const QString &suffix)
{
    const QString s = suffix.toLower();
    // Only "jpg" is in the table, so the second JPEG spelling is matched here; the suffix is
    // lowercased first, so "JPEG" matches too.
    if (s == QLatin1String("jpeg"))
        return TChartImageFormat::Jpg;
    for (const TFormatInfo &f : Formats)
        if (s == QLatin1String(f.Suffix))
            return f.Format;
    return std::nullopt;
}

QString ChartFormatSuffix(TChartImageFormat format)
{
    for (const TFormatInfo &f : Formats)
        if (f.Format == format)
            return QLatin1String(f.Suffix);
    return QStringLiteral("png");
}

bool ExportChart(QCustomPlot &plot, const QString &fileName, TChartImageFormat format, int width,
                 int height, QString *error)
{
    // Zero or a negative size takes the widget's current size, and the max with 1 keeps a
    // zero-sized widget from giving an empty page or image.
    if (width <= 0)
        width = plot.width();
    if (height <= 0)
        height = plot.height();
    width = std::max(width, 1);
    height = std::max(height, 1);
    TSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    bool ok = true;
    if (format == TChartImageFormat::Pdf) {
        QPdfWriter writer(&file);
        writer.setCreator(QCoreApplication::applicationName());
        writer.setResolution(72); // one point per pixel of the chart
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        // At 72 dpi, an 800 x 600 chart gets an 800 x 600 point page.
        writer.setPageSize(QPageSize(QSizeF(width, height), QPageSize::Point));
        QCPPainter painter(&writer);
        painter.setMode(QCPPainter::pmVectorized);
        painter.setMode(QCPPainter::pmNoCaching);
        plot.toPainter(&painter, width, height);
        ok = painter.end();
    } else {
        // A white ground: JPEG and BMP have no transparency.
        const QImage image = plot.toPixmap(width, height).toImage();
        QImageWriter writer(&file, ChartFormatSuffix(format).toLatin1());
        if (format == TChartImageFormat::Jpg)
            writer.setQuality(90);
        ok = writer.write(image);
        if (!ok && error)
            *error = writer.errorString();
    }
    if (!ok) {
        // A reason already set by the image writer is kept; only an empty one falls back to the
        // file's.
        if (error && error->isEmpty())
            *error = file.errorString();
        // Cancelling leaves any existing file at that name as it was.
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

void PrintChart(QCustomPlot &plot, QPrinter &printer)
{
    QCPPainter painter(&printer);
    // The painter is inactive when the printer could not start a job, and then nothing is drawn.
    if (!painter.isActive())
        return;
    PrintChart(plot, painter, painter.viewport());
}

void PrintChart(QCustomPlot &plot, QCPPainter &painter, const QRect &page)
{
    painter.save();
    painter.setMode(QCPPainter::pmVectorized);
    painter.setMode(QCPPainter::pmNoCaching);
    const int w = std::max(plot.width(), 1), h = std::max(plot.height(), 1);
    // Worked example: a 1000 x 800 page and a 500 x 500 plot give scale = min(2, 1.6) = 1.6, so
    // the chart is drawn 800 x 800 at an offset of 100 across and 0 down.
    const double scale = std::min(page.width() / double(w), page.height() / double(h));
    painter.translate(page.x() + (page.width() - w * scale) / 2,
                      page.y() + (page.height() - h * scale) / 2);
    painter.scale(scale, scale);
    plot.toPainter(&painter, w, h);
    painter.restore();
}

bool ExportChartWithDialog(QCustomPlot &plot, QWidget *parent, const QString &caption,
                           QString *error)
{
    QString filter;
    QString name =
        QFileDialog::getSaveFileName(parent, caption, QString(), ChartImageFilter(), &filter);
    if (name.isEmpty())
        return false;
    // A known suffix wins over the chosen filter. For example, "chart" with the PDF filter becomes
    // "chart.pdf", while "chart.txt" with the PNG filter becomes "chart.txt.png".
    std::optional<TChartImageFormat> format = ChartFormatOfSuffix(QFileInfo(name).suffix());
    if (!format) {
        format = ChartFormatOfFilter(filter).value_or(TChartImageFormat::Png);
        name += QLatin1Char('.') + ChartFormatSuffix(*format);
    }
    return ExportChart(plot, name, *format, 0, 0, error);
}

void PrintChartWithDialog(QCustomPlot &plot, QWidget *parent, bool landscape, bool preview)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    if (preview) {
        QPrintPreviewDialog dialog(&printer, parent);
        // The preview can ask for the pages more than once, and each request redraws the chart.
        QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                         [&plot](QPrinter *p) { PrintChart(plot, *p); });
        dialog.exec();
        return;
    }
    QPrintDialog dialog(&printer, parent);
    if (dialog.exec() == QDialog::Accepted)
        PrintChart(plot, printer);
}
