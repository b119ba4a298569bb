#pragma once
// Maths channels: the five formulas of the data model, their parsing into variables, and the
// generation of formula 1 into the next extra channel of the working copy (slot 0, copied to
// the main run in slot 1).
//
// Variables are letters and letter pairs naming a quantity of the run ("C" speed, "YA" extra
// channel 1, "ZA" extra channel 27, "M3" memory store 3 written in double quotes), each with a
// numeric code. A formula "ROC x" is the rate of change of one variable per second. Generation
// runs in chunks so the window can keep the event loop going, show progress and stop between
// chunks; a stopped or refused generation leaves the file's channels as they were.
//
// The formula library, "MathsChannel.kmf" in the user's "Default Settings" folder, holds one
// named formula per line: "name [expression][trig mode,accumulative]".
#include "core/model/GlobalVariables.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class TCalcExpress;
class TComms;

// The value array handed to the evaluator holds this many variables at most.
inline constexpr int MaxMathsVariables = 101;
// Extra channels a file can carry (ids 301..332).
inline constexpr int MaxExtraChannels = 32;
// Library files larger than this are not formula libraries.
inline constexpr qint64 MaxFormulaLibraryBytes = 1024 * 1024;

// The code of a variable name (upper case), as the formula variables are numbered: A 0, B 1,
// C 2, ... YA 101, ZA 127, M1 201; a single letter or name that names no quantity gives -1.
int MathsVariableCode(const QString &name);

struct TMathsFormulaError {
    enum TKind {
        None,
        Empty,        // nothing typed
        DoesNotParse, // the evaluator refused it
        RateOfChange, // "ROC" without one accepted variable
        TooManyVariables,
        MemoryStore, // a quoted "M..." whose number does not convert
    };
    TKind Kind = None;
    QString Token; // the memory-store token at fault
};

struct TParsedFormula {
    QString Display; // upper-cased, as typed
    QString Formula; // what the evaluator takes: quotes as blanks ("ROC x" as typed)
    bool RateOfChange = false;
    QStringList Variables; // in the order first met
    std::vector<int> Codes;
    TMathsFormulaError Error;
    bool Ok() const { return Error.Kind == TMathsFormulaError::None; }
};

// Cuts `text` into variables and test-parses it with `evaluator` (whose error handler is
// replaced for the call, so the caller decides what the user sees). `decimalSeparator` ends a
// token as the digits do.
TParsedFormula ParseMathsFormula(const QString &text, TCalcExpress &evaluator,
                                 char decimalSeparator);

// Stores a parsed formula as maths channel `number` (1..5) of the data model.
void StoreMathsFormula(TMathsData &maths, int number, const TParsedFormula &parsed,
                       bool accumulative, int smoothing);
// The five definitions into the settings ("\Maths Channel\1".."5").
void WriteMathsSettings(const TMathsData &maths);

// The name typed for a new channel as the file can carry it: blanks become "_", "[" "{" and
// "]" "}" (brackets would end the channel's header field).
QString MangleChannelName(const QString &name);
// The name the channel gets for `typed`: mangled and cut to what a channel holds.
QString StoredChannelName(const QString &typed);
// Whether a channel named `typed` comes back from a saved file as itself; a name the file's
// reader keeps for a column of its own ("LatAcc", "Heading", "yaw_rate") would come back as
// that column.
bool ChannelNameReadsBack(const QString &typed);

// One line of the variable pick list.
struct TMathsVariableLine {
    QString Name; // what a click inserts
    QString Text; // "C - Speed"
};
// The pick list of a file in slot 0: quantities with samples there, the report's quantities
// always, and every extra channel with samples (YA.. for 1..26, ZA..ZF for 27..32).
std::vector<TMathsVariableLine> MathsVariableLines(const TGlobalVariables &model);
// The pick list of the live logger: its stream's quantities (the GPS accelerations only when
// the stream carries them) and its extra channels in the order the stream sends them, which is
// the order the report reads them in.
std::vector<TMathsVariableLine> LiveMathsVariableLines(const TComms &comms);
// The pick list for where the program works now: the live logger's when it works live (with
// no live values yet, only the quantities every stream has), else the file's.
std::vector<TMathsVariableLine> MathsPickList(const TGlobalVariables &model, const TComms *comms);
// The variable name of extra channel k (1..32): YA..YZ, then ZA..ZF.
QString ExtraChannelVariable(int k);

// ---- Generation ----

enum class TMathsGenerationError {
    None,
    NoLogRate,       // the file has no valid sample rate
    NoSpareChannel,  // all 32 extra channels in use
    UnknownVariable, // a variable without a value (no code, none of the table's, or a channel
                     // the file does not hold)
    OutOfMemory,
    // The working copy holds a file read on its own (the report generator's), not the main run
    WorkingCopyIsAnotherFile,
};

class TMathsChannelGenerator
{
public:
    // `evaluator` must outlive the generator; its formula and variables are set here.
    TMathsChannelGenerator(TGlobalVariables &model, TParsedFormula formula, bool accumulative,
                           TCalcExpress &evaluator);
    ~TMathsChannelGenerator();

    // Checks the file and the variables, makes the new extra channel and computes sample 0.
    // `mainRunIsSection`: the main run is a section of the working copy (a report section
    // graphed), whose distance and run time start again at 0; the main run's samples of the
    // channel are then worked out from the main run's own values, sums and rates starting at
    // its first sample.
    TMathsGenerationError Begin(bool mainRunIsSection = false);
    // The extra channel being filled (1..32) and its channel id.
    int Channel() const { return FChannel; }
    // Samples to compute in all (the working copy's, then a section's) and done so far.
    int SampleCount() const;
    int Done() const;
    // The values of the first sample of the main run, for the user to check: "name = value"
    // lines, then the formula and its result.
    QString FirstSampleText() const;
    // Computes up to `samples` more; true once every sample is done.
    bool Step(int samples);
    // Names the finished channel (mangled, cut to what the file holds) and gives it to the main
    // run: its own samples when it is a section, else the working copy's (shared).
    void Finish(const QString &name, const QString &units);
    // Takes the channel out again: the file is as it was before Begin.
    void Remove();

private:
    struct TColumn;
    // One run the formula is worked out over: slot 0, or slot 1 when it is a section.
    struct TPass;
    std::unique_ptr<TPass> MakePass(int slot, int count) const;
    std::vector<float> &Output(TPass &pass);
    void StepBlock(TPass &pass, int count);
    const TPass &Shown() const;

    TGlobalVariables &FModel;
    TParsedFormula FFormula;
    bool FAccumulative;
    TCalcExpress &FEvaluator;
    bool FRateOfHeading = false; // a rate of change of the heading: its steps go round north
    int FChannel = 0;
    double FRate = 0.0;
    std::unique_ptr<TPass> FWorkingCopy;
    std::unique_ptr<TPass> FSection; // null when the main run is the working copy
    bool FBegun = false;
};

// ---- The formula library ----

struct TLibraryFormula {
    QString Caption; // the whole line, as the menu shows it
    QString Expression;
    std::optional<bool> Degrees; // from the bracket after the expression
    std::optional<bool> Accumulative;
};

// The library's path: "<data folder>/Default Settings/MathsChannel.kmf".
QString FormulaLibraryPath();
// The formulas of a library file's text; lines of the older "name - expression" form are
// taken over, other lines without brackets skipped.
std::vector<TLibraryFormula> ReadFormulaLibrary(const QByteArray &bytes);
// What a library item puts into the window.
TLibraryFormula ParseLibraryCaption(const QString &caption);
// The line of a formula saved under `name`; nullopt when the name holds "[" or "]".
std::optional<QString> LibraryLine(const QString &name, const QString &expression, bool degrees,
                                   bool accumulative);
// Appends a line to the library, through a save file so an interrupted write never loses the
// formulas already there; false when it could not be written.
bool AppendToFormulaLibrary(const QString &path, const QString &line);
