#pragma once
// The logger summary: the connected logger's identity and main settings, the add-on modules on
// its bus, the program's module versions and the PC, in up to four sections; or, with files as
// the source, the comment lines of the working file. The window (ui/) shows, prints and mails
// what is composed here.
#include "core/model/LoggerType.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

class TDAXO_Info;
class TGlobalVariables;
class TComms;
struct TSetupSeams;

struct TSummaryLine {
    QString Label;
    QString Value;
};

struct TSummarySection {
    QString Caption;
    std::vector<TSummaryLine> Lines;
};

using TSummaryModule = TLoggerModuleRow;

// Everything the summary shows, gathered from the model after the set-up read.
struct TSummaryFacts {
    QString FirmwareVersion;
    int32_t FirmwareRevision = 0;
    QString SerialNumber;
    int HardwareRevision = 0;
    QString GPSFirmware;
    uint8_t LoggerFamily = 0;
    int32_t UnitType = 0;
    uint8_t LogRateCode = 0;
    uint8_t LogMode = 0;
    uint8_t SerialRateCode = 0;
    uint8_t KalmanPositionLevel = 0;
    uint8_t KalmanVelocityLevel = 0;
    uint8_t Optimisation = 0;
    double MemoryUsed = 0.0;
    std::array<TSummaryModule, 16> Modules;
    uint8_t Edition = 0;
    // The program and the PC.
    std::vector<std::pair<QString, QString>> Versions; // name, version text
    QString OSText;
    QString CPUType;
    QString CPUSpeed;
    qint64 AvailableKiB = 0;
    qint64 TotalKiB = 0;
};

// The facts of the model after a summary read (logger with the module list of the bus table,
// set-up) and of this PC.
TSummaryFacts GatherSummaryFacts(const TGlobalVariables &model, const TDAXO_Info &info,
                                 double memoryUsed);

double SummaryLogRate(uint8_t family, uint8_t code);
int SummarySerialRate(uint8_t family, int32_t unitType, uint8_t code);

// The summary read of the connected logger: the set-up model (made when needed) reads the
// logger's identity, settings and modules, the facts are taken, and the model is let go.
// Empty when the read failed or was aborted (it has said why) or another exchange runs.
// `live`: the live values, whose command-session flag and memory position the read uses.
std::optional<TSummaryFacts> ReadLoggerSummaryFacts(TSetupSeams &seams,
                                                    const TGlobalVariables &model,
                                                    const TComms *live);

// The sections in the current interface language (three for the mini logger).
std::vector<TSummarySection> BuildLoggerSummary(const TSummaryFacts &facts);

// Lines as printed and mailed: each label padded to its section's widest reference label.
QStringList SummaryText(const std::vector<TSummarySection> &sections);

// The "mailto:" address of the summary, the body percent-encoded so that no character of a
// logger text can end it early. fileLines: the file summary's lines (file mode).
QString SummaryMailUrl(const QString &address, const std::vector<TSummarySection> &sections);
QString FileSummaryMailUrl(const QString &address, const QStringList &fileLines);
// Where the summary and the About window send their mails.
QString SupportMailAddress();
