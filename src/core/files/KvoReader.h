#pragma once
// The logged-data reader: bytes of a ".kvo", ".cir" or ".tkn" file in, a filled run plus
// everything the load found out: counts, the error list, the facts of the text part.
//
// No window, no message box: the log rate when the file states none and the append
// confirmation are asked through callbacks, progress and cancel go through TProgress. The
// file routines (FileRoutines.h) move the run into a slot of the data model and write the
// file-information report from the result (LoadReport.h).
#include <QString>
#include <QStringList>

#include <functional>
#include <string_view>
#include <vector>

#include "core/files/DerivedChannels.h"
#include "core/files/KvoFormat.h"
#include "core/files/TknFile.h"

class TProgress;

namespace kvo
{

// Names and units of extra channels 1, 2, ... in channel order, cut as the channels keep them.
struct TExtraLabels {
    QStringList Names, Units;
};

struct TReadSettings {
    int Slot = 1;
    TFileKind Kind = TFileKind::Kvo;
    TDerivedSettings Derived;
    char DecimalSeparator = '.';        // the program's separator when the load starts
    int UnitType = 2;                   // the logger's unit type before this file's comments
    QString DistanceUnitName;           // chosen distance unit in the interface language
    QString VersionText;                // the program's version, for the comment lines it adds
    uint16_t RecordPolynomial = 0x8005; // drift-logger record CRC
    // An append's run's extra channels: a column of the file joins the channel of its name and
    // units, wherever either stands, not the channel at its own position.
    TExtraLabels AppendExtras;
};

struct TReadCallbacks {
    // The log rate when neither the comments nor the time steps give one; 0 abandons the load.
    std::function<double()> AskLogRate;
    // Appending a file whose log rate differs from the run's: true to go on.
    std::function<bool(double runRate, double fileRate)> ConfirmAppendRate;
    TProgress *Progress = nullptr;
    // Caption while the text part is read (empty: no caption of its own); the line loop's.
    QString PreparingLabel;
    QString ProgressLabel = QStringLiteral("Loading");
    // Called once when the file has been found to hold samples, just before the new run's
    // arrays are allocated, so that the caller can free the run this load replaces first. A
    // file that fails before that, or yields no sample, never calls it. Not called on append.
    std::function<void()> ReleaseOldRun;
    // The error-list entry of a file that ends inside a record (drift logger) or a data line.
    QString TruncatedRecord = QStringLiteral("Error Incomplete Record");
    // Captions of the passes after the line loop; they report to Progress as well.
    TPassProgress PassCaptions;
};

enum class TReadStatus {
    Ok,
    InvalidFile, // no header columns, no "[data]", fewer than two lines after it
    NoData,      // no line yields a sample
    Abandoned,   // no log rate, or a different rate refused when appending
    Cancelled,
};

enum class TWarningKind {
    BufferOverflow,
    ChannelCount,
    Dropout,
    UnreliableData,
    SampleRate,
    Truncated
};

struct TLoadWarning {
    long long Line = 0; // 1-based line of the file (record number for ".tkn")
    TWarningKind Kind = TWarningKind::UnreliableData;
    QString Text; // the error-list entry as the report shows it
};

struct TReadResult {
    TReadStatus Status = TReadStatus::InvalidFile;
    TRunData Run;
    TSectionScan Scan;         // header, units, comments, logger facts, file date and time
    tkn::TTarvikLayout Layout; // record layout of a drift-logger file
    QStringList Comments;      // the run's comment lines after defaults and the version line
    double LogRate = 0.0;
    char DecimalSeparator = '.'; // the one the data were read with
    bool HasTimeColumn = false;
    long long FileSize = 0;
    // The run's extra channels after the load: the file's; after an append the run's own,
    // then each column of the file the run had no channel for, while there is room.
    TExtraLabels Extras;
    int ExtraColumnsLoaded = 0; // the file's extra columns that went into a channel

    int BadLines = 0;
    int TimeErrors = 0;
    int RunBreaks = 0;
    int BufferOverflows = 0;
    int Dropouts = 0;
    std::vector<TLoadWarning> Warnings; // the first 100 entries of the error list
    long long WarningCount = 0;         // every entry, those not kept included
    QStringList ErrorList() const;

    // Save-panel hints: a raw sensor column was converted into a standard channel, so that
    // channel's box is ticked and the raw column's extra-channel box cleared.
    bool RawYawConverted = false;
    bool RawLatAccConverted = false;
};

// Reads a whole file. With `append` the run already in the slot is moved in and the file's
// samples are added after it (its arrays are kept; the log rates must match or be confirmed).
TReadResult ReadLoggedData(std::string_view bytes, const TReadSettings &settings,
                           const TReadCallbacks &callbacks, TRunData *append = nullptr);

// The rate a run's sample times settle on, whatever holds the samples: 20 equal steps in a
// row between samples with a fix (a time other than 0 and at least four satellites; a run
// without a satellite count has a fix throughout). Times are hhmmss.ss, so a step over a minute
// or an hour boundary differs and starts the count again, as does any uneven step.
class TTimeStepRate
{
public:
    // Takes the next sample; true once the steps have settled and Rate() holds the answer.
    bool Add(double time, int satellites);
    // One over the settled step; 0 before the steps settle or when they do not go forward.
    double Rate() const;

private:
    int FCounted = 0;
    bool FRecordOnly = true;
    double FPrevTime = 0.0, FPrevDiff = 0.0;
};

// The log rate from the time steps of the first data lines; 0 when they never settle. May
// switch `separator` when the time field does not convert with it.
double DetectLogRate(std::string_view text, size_t dataOffset, const TVar_To_Load &map,
                     char &separator);

// Sizes every array of a run from a column map: each channel the map provides gets `size`
// entries, every other none. With `keep` a channel that already holds samples counts as
// provided and one that holds none is left as it is. With `shrink` the arrays also give back
// capacity beyond `size`.
void SizeRunArrays(TRunData &run, const TVar_To_Load &map, size_t size, bool keep,
                   bool shrink = false);

// hhmmss.ss as seconds of the day, from the value rounded to hundredths.
double HHMMSSToSecondsOfDay(double hhmmss);

} // namespace kvo
