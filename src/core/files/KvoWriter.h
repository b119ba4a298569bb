#pragma once
// The logged-data text writer: one run as a ".kvo", ".cir" or ".csv" file with the channels
// the user ticked, in the fixed column order, number formats and header names of the format.
//
// Pure: it writes into any QIODevice (the file routines hand it a TSaveFile, so a failed or
// cancelled save never leaves a truncated file). The value formats are shared with the PC
// logging of the live stream. Long runs are formatted on a few threads that only read the
// run; the device is written from the calling thread alone.
#include <QByteArray>
#include <QDateTime>
#include <QIODevice>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <string>

#include "core/files/DerivedChannels.h"
#include "core/files/KvoFormat.h"

class TProgress;

namespace kvo
{

// The save panel's boxes, in the order of the data columns.
enum TSaveBox : int {
    BoxSats,
    BoxTime,
    BoxLat,
    BoxLong,
    BoxVel,
    BoxHead,
    BoxHeight,
    BoxZVel,
    BoxGPSLongacc,
    BoxGPSLatacc,
    BoxGlonassSats,
    BoxGPSSats,
    BoxVelQuality,
    BoxRMSErrPos,
    BoxEvent1,
    BoxYaw,
    BoxLataccYaw,
    BoxYaw2,
    BoxLataccYaw2,
    BoxSlip,
    BoxTurnRadius,
    BoxCentreLineDeviation,
    BoxSolutionType,
    BoxAbsHead,
    BoxDist,
    BoxGPSDist,
    BoxIncTime,
    BoxLongG,
    BoxLatG,
    BoxXY,
    BoxRelHeight,
    SaveBoxCount
};

struct TSaveSelection {
    std::array<bool, SaveBoxCount> Box{};
    std::array<bool, ExtraChannels + 1> Extra{}; // 1..32, ticked and visible
};

// The header name the reader skips together with the RMS error value.
inline constexpr const char *RMSErrorHeaderName = "rms error position";

struct TWriteSettings {
    TFileKind Kind = TFileKind::Kvo;
    bool VideoExport = false; // y positive to the north, whole run
    TUnitsSetting Units;
    int LoggerFamily = 0;
    int UnitType = 2;
    char DecimalSeparator = '.'; // the program's current separator
    QString DateText, TimeText;  // "File created on" line
    QStringList Comments;        // already prepared (PrepareSaveComments)
    QString DegreesText = QStringLiteral("Degrees");
    std::array<QString, ExtraChannels + 1> ExtraNames;
    std::array<QString, ExtraChannels + 1> ExtraUnits;
    int First = -1, Last = -1; // -1 in either: the whole run
    int Threads = 0;           // formatting threads; 0: as many as the machine has, up to 4
};

struct TWriteCallbacks {
    TProgress *Progress = nullptr;
    // The user pressed Cancel: true to stop the save, false to go on.
    std::function<bool()> ConfirmCancel;
    QString ProgressLabel = QStringLiteral("Saving File");
    QString LinesSaved = QStringLiteral("Lines Saved :"); // "<this> n / lines" every 1024 lines
};

enum class TWriteStatus { Ok, Cancelled, WriteFailed };

TWriteStatus WriteRunText(QIODevice &device, const TRunData &run, const TSaveSelection &selection,
                          const TWriteSettings &settings, const TWriteCallbacks &callbacks);

// ---- Value formats ------------------------------------------------------------------------

// Fixed-point: `decimals` decimals, at most intDigits + decimals significant digits, padded
// with "0" on the left; signed values get "+" or "-"; NaN is 0. Appends the field separator.
void AppendFormatFixed(std::string &out, int intDigits, int decimals, double value, bool isSigned,
                       bool quote, char decimalSeparator, char fieldSeparator);
// "0.00000E+00" with "+" before non-negative values.
void AppendFormatExponent(std::string &out, double value, bool quote, char decimalSeparator,
                          char fieldSeparator);

QString FormatFixed(int intDigits, int decimals, double value, bool isSigned, bool quote,
                    char fieldSeparator, char decimalSeparator = '.');
QString FormatExponent(double value, bool quote, char fieldSeparator, char decimalSeparator = '.');

// Metres between two points given in minutes of arc (longitude positive west).
double GreatCircleDistance(double long1, double lat1, double long2, double lat2);

// ---- Comments -----------------------------------------------------------------------------

// The 14-character stamp of the "Security Code : " line.
QString SecurityStamp(const QDateTime &when, uint8_t identification, uint16_t polynomial);

// Removes stamp and track-offset lines and appends exactly one track-offset line (and the
// stamp line when the comments had one), in the order they were met.
QStringList PrepareSaveComments(const QStringList &comments, const QString &stamp,
                                const QString &distanceUnitName, double trackOffsetX,
                                double trackOffsetY, char decimalSeparator);

} // namespace kvo
