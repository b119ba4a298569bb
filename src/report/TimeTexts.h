#pragma once
// Small helpers shared by the engine, the summary rows and the report window.
#include <QString>

#include <optional>

// Where between two samples a threshold was crossed, as the fraction of the interval back from
// the current sample: (current - threshold) / (current - previous); 0 when both are equal.
double CrossingFraction(double current, double previous, double threshold);

// Minutes and seconds "mm:ss.ss" with a leading "-" for negative times. Rounded to hundredths
// before the minutes are taken, so 59.996 s is "01:00.00".
QString FormatMinSec(double seconds);
// Exactly eight characters: two digits of minutes, any separator, five characters of seconds.
std::optional<double> ParseMinSec(const QString &text);

// BaseName + "-" + index + extension.
QString AutoSaveFileName(const QString &baseName, int fileIndex, const QString &extension);
// Whether the folder that file would be written into exists.
bool AutoSaveFolderExists(const QString &baseName, int fileIndex, const QString &extension);
