#pragma once
// Pictures and print-outs of a chart. Every format is rendered from the plot's own painter
// path, so what is saved or printed is what the window draws (the level-of-detail traces are
// refed for the picture's width first). Files go through a save file: a failed export leaves
// an existing file as it was.
#include <QString>

#include <optional>

class QCPPainter;
class QCustomPlot;
class QRect;
class QPrinter;
class QWidget;

enum class TChartImageFormat { Png, Pdf, Jpg, Bmp };

// The file-dialog filter of the four formats, PNG first.
QString ChartImageFilter();
// The format a dialog filter (as ChartImageFilter lists it) or a file suffix names.
std::optional<TChartImageFormat> ChartFormatOfFilter(const QString &filter);
std::optional<TChartImageFormat> ChartFormatOfSuffix(const QString &suffix);
QString ChartFormatSuffix(TChartImageFormat format);

// Writes the chart at width x height pixels (points for PDF); 0 takes the widget's size.
// False with a reason in *error when the file cannot be written.
bool ExportChart(QCustomPlot &plot, const QString &fileName, TChartImageFormat format,
                 int width = 0, int height = 0, QString *error = nullptr);

// Draws the chart onto the printer's page, scaled to fit and centred, keeping its aspect.
void PrintChart(QCustomPlot &plot, QPrinter &printer);
// The same into `page` of a painter already on a device, so that several pages of one print
// job can hold charts.
void PrintChart(QCustomPlot &plot, QCPPainter &painter, const QRect &page);

// The export dialog: the user picks the file and the format; a name without a suffix takes the
// chosen format's. False when cancelled or the write failed (the failure is returned in *error).
bool ExportChartWithDialog(QCustomPlot &plot, QWidget *parent, const QString &caption,
                           QString *error = nullptr);
// The print dialog, then the print; a preview first when asked.
void PrintChartWithDialog(QCustomPlot &plot, QWidget *parent, bool landscape, bool preview);
