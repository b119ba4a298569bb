#pragma once
// TMathsFunctions: the numeric and text helpers shared by the link layer, the file readers and
// writers, lap timing and the graph module. The one instance `MathsFunctions` is made right
// after the data model, on that model; it lives until exit and owns the formula evaluator the
// maths channels use.
//
// Routines that need neither the data model nor the evaluator are static, so the link layer and
// the simulated logger can call them without an instance; the pure ones (CRC, smoothing and
// deviation steps) live in Crc16.h and SampleSteps.h for the codecs. The others work on the
// model they were given.
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "core/numeric/Crc16.h"
#include "core/numeric/SampleSteps.h"

class TCalcExpress;
class TGlobalVariables;
class TProgress;

// What TestGateCrossing is told it tests: it decides which crossing speed is recorded and
// whether the live windows hear of the crossing.
enum TGateKind : int {
    GateKindSector = 0,      // a drift-mode sector line: nothing recorded, nobody told
    GateKindStartFinish = 1, // speed to SpeedAtStartFinish
    GateKindFinish = 2,      // speed to SpeedAtFinish
    GateKindSplit = 3,       // speed to SpeedAtSplit
};

class TMathsFunctions
{
public:
    explicit TMathsFunctions(TGlobalVariables &model);
    ~TMathsFunctions();
    TMathsFunctions(const TMathsFunctions &) = delete;
    TMathsFunctions &operator=(const TMathsFunctions &) = delete;

    // The formula evaluator of the maths channels.
    TCalcExpress &CalcExpress() { return *FCalcExpress; }

    // Sends WM_NEWSAMPLE to every window of the live-window registry. The registry sets it while
    // it exists; empty means there is no registry and a gate crossing tells nobody. It is a
    // targeted call and not a broadcast on the message hub because lap timing runs the gate test
    // from its own WM_NEWSAMPLE handler and must not receive the crossing's message again.
    std::function<void()> SendNewSampleToLiveWindows;

    // ---- Device protocols ----

    // See Crc16.h.
    static uint16_t CRC16(const uint8_t *data, int length, uint16_t polynomial)
    {
        return Crc16(data, length, polynomial);
    }

    // True when the last two of length bytes hold, high byte first, the CRC-16 of the bytes
    // before them with the model's CRCPolynomial. False for a null buffer or fewer than two
    // bytes.
    bool CheckMessageCRC(const uint8_t *buffer, int length) const;

    // Copies count bytes; the logger protocol keeps counts in one byte, so count is taken
    // modulo 256 (its low byte). A negative count copies nothing.
    static void CopyBytes(uint8_t *dest, const uint8_t *source, int count);

    // The logger's packed CAN value: a signed 24-bit mantissa in the low three bytes and a
    // signed decimal exponent in the high byte, as text: sign, the mantissa's digits with the
    // program's decimal separator after the first one, "E", the exponent ("+" only when
    // positive). Mantissa 12345 with exponent -2 gives "+1.2345E-2", 7 with 0 gives "+7E0".
    static QString FormatPackedFloat(uint32_t packed);

    // The value of a hexadecimal text (digits only, no prefix) as count bytes, least significant
    // first; count is 1 to 4. False, leaving bytes untouched, for a count outside 1..4, an empty
    // text, a character that is not a hexadecimal digit or a value beyond 32 bits.
    static bool HexToBytes(QStringView hexText, int count, uint8_t *bytes);

    // ---- Text ----

    // False when text is not a number with the program's decimal separator; true for a number
    // other than 0; zeroResult for 0.
    static bool IsNumber(QStringView text, bool zeroResult);

    // Splits text at each occurrence of delimiter, skipping empty parts, into parts (cleared
    // first). Returns the number of parts, or 0 as soon as a part beyond maxParts is found; that
    // part is not stored, the first maxParts are. maxParts 0 means no limit. An empty delimiter
    // gives the whole text as one part.
    static int SplitString(QStringView text, QStringView delimiter, int maxParts,
                           QStringList &parts);

    // A time of day written as the number hhmmss.ss, as seconds since midnight. The digits are
    // taken from the text of the number with two decimals, so 10203.4 reads as 1 h 02 min 03.4 s.
    // NaN and infinities give NaN.
    static double HHMMSSToSeconds(double time);

    // ---- Channels ----

    // Centred moving average of 2 x width + 1 samples of a standard (0..114) or extra (301..332)
    // channel of slot, edge samples repeated, into entries firstIndex..lastIndex of the standard
    // channels' SmoothedValues; the caller copies the result before the next call. An unknown id
    // gives false and changes nothing; a channel without samples in the slot gives NaN entries
    // and false. A negative width counts as 0.
    bool SmoothChannel(int channelId, int firstIndex, int slot, int width, int lastIndex);

    // The averaging behind SmoothChannel and one step of the centre-line deviation: see
    // SampleSteps.h.
    static void SmoothSamples(const double *samples, long long count, int width, long long first,
                              long long last, double *out)
    {
        ::SmoothSamples(samples, count, width, first, last, out);
    }
    static double CentreLineDeviationStep(double previousMetres, double headingDegrees,
                                          double speedKmh, double deviationHeading, double logRate)
    {
        return ::CentreLineDeviationStep(previousMetres, headingDegrees, speedKmh, deviationHeading,
                                         logRate);
    }

    // Fills the centre-line deviation channel (112) of slot, and of slot 0 too when alsoSlot0,
    // from heading and speed of the previous sample and the model's DeviationHeading; a rising
    // trigger flag restarts it at 0. Reports on progress when given. A slot without a positive
    // log rate gets NaN after its first sample, as the distance per sample is unknown.
    void CalcCentreLineDeviation(bool alsoSlot0, int slot, TProgress *progress = nullptr);

    // ---- Lap timing and sectors ----

    // A lost fix as the logger sends it: no position, and too few satellites for one (a file
    // without a satellites column has only the position to tell). It is no place: whoever
    // tests a gate steps from the last good fix to the next one over it, so a line crossed
    // during the dropout still counts and the jump to 0/0 crosses nothing.
    static bool LostFix(double latitude, double longitude, std::optional<int> satellites)
    {
        return latitude == 0 && longitude == 0 && satellites.value_or(0) < 4;
    }

    // Sets the local reference point (minutes of arc, longitude positive west) and its longitude
    // scale. While the source is live, the first reference is kept for the rest of the session:
    // later calls restore it unchanged.
    void SetLatLongReference(double latitude, double longitude);

    // Whether the car crossed a gate between the previous and the current position. The caller
    // has filled the gate-test fields of SplitInfo. Without sectorMode, index 0 is the
    // start/finish line, 1..NumberOfSplits the splits and anything above the separate finish
    // line; with sectorMode, index 1..6 is a sector of the graph module's sector table, tested
    // only when both its lines are set. An unset gate or a negative index gives false.
    bool IsGateSet(int index, bool sectorMode);

    // The crossing test on the gate-test fields of SplitInfo; converts GateTestTime to seconds
    // and the positions to local metres, in place. A previous or current coordinate exactly on
    // the reference gives false.
    bool TestGateCrossing(int kind);

private:
    TGlobalVariables &FModel;
    std::unique_ptr<TCalcExpress> FCalcExpress;
};

// Made on the program's data model right after it; null before that.
extern TMathsFunctions *MathsFunctions;
