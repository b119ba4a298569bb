#pragma once
// The graph measure: what the data grid shows for every run at the start and at the end of the
// chart's measure band, and the results table built from it (values at both ends, their
// difference, and the maximum, minimum and average of the samples between), with the table's
// .csv and .txt forms. The results window only shows and saves these.
#include "graph/model/GraphModel.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <vector>

struct TRunMeasure {
    int SampleAtStart = 0;
    int SampleAtEnd = 0;
    std::array<double, GraphChannelCount> ValuesAtStart{};
    std::array<double, GraphChannelCount> ValuesAtEnd{};
    double XAtStart = NaN, XAtEnd = NaN;
    double SpeedAtStart = NaN, SpeedAtEnd = NaN;
    // How far each end lies from its sample towards the next, in per cent, as the grid has it.
    double PercentAtStart = 0.0, PercentAtEnd = 0.0;
};
using TRunMeasures = std::array<TRunMeasure, GraphRunCount + 1>; // 1..4

// The grid's values of every loaded run at x, as numbers (NaN where the grid shows none).
void StartMeasure(const TGraphModel &graph, double x, TRunMeasures &measures);
// False, with nothing to show, when the start or the end lies outside a loaded run.
bool EndMeasure(const TGraphModel &graph, double x, TRunMeasures &measures);

inline constexpr int MeasureColumns = 7;

struct TMeasureTable {
    QString RunName;
    // Rows 2 onwards of the table: time, speed, distance, then each visible channel; column 0
    // the label, 1..6 start, end, difference, maximum, minimum, average.
    std::vector<std::array<QString, MeasureColumns>> Rows;
};

// The run's table (run 1..4); a missing speed at either end is taken from the samples and
// stored back into the record.
TMeasureTable BuildMeasureTable(const TGraphModel &graph, int run, TRunMeasure &measure,
                                const QString &runName);

// The headings of row 1 ("Channel", "Start Value", ...).
QStringList MeasureHeadings();
// The table with its name (row 0, column 3) and plain headings (row 1): comma-separated
// values, or the grid's own text format (column and row counts, column widths, one line per
// non-empty cell).
QByteArray MeasureCsv(const TMeasureTable &table);
QByteArray MeasureTxt(const TMeasureTable &table);
// The results window's texts.
QString MeasureText(const char *id);
