#include "core/files/KvoReader.h"

#include <QLoggingCategory>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <exception>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "core/files/TknFile.h"
#include "core/model/Channels.h"
#include "core/numeric/YawSensor.h"
#include "platform/PoolWork.h"
#include "platform/Progress.h"

Q_LOGGING_CATEGORY(lcKvoReader, "core.kvoreader", QtInfoMsg)

namespace kvo
{

namespace
{

constexpr double MaxSpeedKmh = 1800.0;

QString ReaderFixed2(double value, char separator)
{
    QString s = QString::number(value, 'f', 2);
    if (separator != '.')
        s.replace(QLatin1Char('.'), QLatin1Char(separator));
    return s;
}

double Round3(double v)
{
    return std::round(v * 1000.0) / 1000.0;
}

// The difference of two time stamps as the log-rate detection compares them: three
// significant digits, then two decimals.
double RoundDifference(double d)
{
    if (d == 0.0 || !std::isfinite(d))
        return d;
    const double magnitude = std::floor(std::log10(std::fabs(d)));
    const double scale = std::pow(10.0, 2.0 - magnitude);
    const double sig3 = std::round(d * scale) / scale;
    return std::round(sig3 * 100.0) / 100.0;
}

// Channels whose arrays the file provides (sized to count + 5).
std::vector<int> ProvidedChannels(const TVar_To_Load &m)
{
    std::vector<int> ids;
    ids.reserve(64);
    auto add = [&](std::initializer_list<int> list) {
        for (int id : list)
            ids.push_back(id);
    };
    const bool speed = m.HasColumn(ChSpeed), heading = m.HasColumn(ChHeading);
    if (m.HasColumn(ChSatellites))
        add({ChSatellites, ChTriggerFlag, ChBit7Flag, ChBit5Flag, ChSoundNote});
    if (m.HasColumn(ChTime))
        add({ChTime});
    add({ChRunTime, ChSlipAngleRead});
    if (m.HasColumn(ChLatitude))
        add({ChLatitude});
    if (m.HasColumn(ChLongitude))
        add({ChLongitude});
    if (speed)
        add({ChSpeed, ChLongAccFromSpeed, ChDistance, ChLongAcc});
    if (heading)
        add({ChHeading, ChLatAcc});
    for (int id : {ChHeight, ChGPSLongAcc, ChGPSLatAcc, ChGlonassSats, ChGPSSats, ChYawRate2,
                   ChLatAccYaw2, ChSolutionType, ChSpeedQuality, ChEventTime, ChLongAcc, ChLatAcc,
                   ChSlipAngle, ChRadiusOfTurn}) {
        if (m.HasColumn(id))
            add({id});
    }
    if (m.HasColumn(ChVerticalVelocity))
        add({ChVerticalVelocity, ChRelativeHeight});
    // A logged acceleration stands in for the computed one when there is nothing to compute
    // it from; it needs the array to land in.
    if (!speed && m.HasColumn(ChGPSLongAcc))
        add({ChLongAcc});
    if (!heading && m.HasColumn(ChGPSLatAcc))
        add({ChLatAcc});
    if (m.HasColumn(ChYawRate) || m.RawYawColumn >= 0)
        add({ChYawRate});
    if (m.HasColumn(ChLatAccYaw) || m.RawLatAccColumn >= 0)
        add({ChLatAccYaw});
    if ((m.HasColumn(ChYawRate) && m.HasColumn(ChSlipAngle)) || m.HasColumn(ChRadiusOfTurn) ||
        heading)
        add({ChAbsoluteHeading});
    if (m.HasColumn(ChRadiusOfTurn) || heading)
        add({ChRadiusOfTurn});
    if (m.HasColumn(ChCentreLineDeviation) || (speed && heading))
        add({ChCentreLineDeviation});
    if (m.HasColumn(ChRelativeHeight))
        add({ChRelativeHeight});
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

constexpr bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// One field as a number, by the rules of ParseNumber (blanks around it, "+" or "-", then a digit
// or the separator; the whole field is the number; no infinities or NaN) without its copies:
// this runs for every field of every line. `value` is only meaningful when true is returned.
inline bool ConvertField(const char *b, const char *e, char separator, double &value)
{
    // Only a quoted field can hold blanks.
    while (b < e && IsBlank(*b))
        ++b;
    while (e > b && IsBlank(e[-1]))
        --e;
    if (b == e)
        return false;
    ptrdiff_t first = 0;
    if (*b == '+')
        ++b;
    else if (*b == '-')
        first = 1;
    if (e - b <= first)
        return false;
    const char c = b[first];
    if (!((c >= '0' && c <= '9') || c == separator))
        return false;
    if (separator == '.') {
        const auto [ptr, ec] = std::from_chars(b, e, value);
        return ec == std::errc() && ptr == e;
    }
    // from_chars knows only '.': the separator is swapped in a copy, and a '.' is refused.
    char local[64];
    const size_t n = static_cast<size_t>(e - b);
    if (n > sizeof local)
        return ParseNumber(std::string_view(b, n), separator, value);
    for (size_t i = 0; i < n; ++i) {
        if (b[i] == '.')
            return false;
        local[i] = b[i] == separator ? '.' : b[i];
    }
    const auto [ptr, ec] = std::from_chars(local, local + n, value);
    return ec == std::errc() && ptr == local + n;
}

// The error list keeps this many entries; the counters and WarningCount go on counting.
constexpr size_t KeptWarnings = 100;

class TLineLoop
{
public:
    TLineLoop(TReadResult &result, const TReadSettings &settings, const TVar_To_Load &map,
              int columnCount, double period, size_t firstIndex, char separator)
        : Index(firstIndex), R(result), S(settings), M(map), Run(result.Run), Columns(columnCount),
          Period(period), Sep(separator)
    {
        Values.resize(static_cast<size_t>(std::max(columnCount, 0)));
        V = Values.data();
        Want.assign(Values.size(), 0);
        auto want = [&](int col) {
            if (col >= 0 && col < columnCount)
                Want[static_cast<size_t>(col)] = 1;
        };
        const bool speed = M.HasColumn(ChSpeed), heading = M.HasColumn(ChHeading);
        for (int id : StandardIds()) {
            if (!M.HasColumn(id))
                continue;
            if (id == ChLongAcc && speed)
                continue; // only read when there is no speed to compute it from
            if (id == ChLatAcc && heading)
                continue;
            want(M.Column[static_cast<size_t>(id)]);
        }
        for (int e = 1; e <= ExtraChannels; ++e)
            want(M.ExtraColumn[static_cast<size_t>(e)]);
        if (!M.HasColumn(ChYawRate))
            want(M.RawYawColumn);
        if (!M.HasColumn(ChLatAccYaw))
            want(M.RawLatAccColumn);
        HasTime = M.HasColumn(ChTime);
        HasSats = M.HasColumn(ChSatellites);
        SatsColumn = HasSats ? M.Column[ChSatellites] : -1;
        HasSpeed = speed;
        HasHeading = heading;
        // A radius or deviation column holds the unit the run was saved in; a file that names
        // none is read as it stands.
        const int chosen = S.Derived.Units.DistanceUnit == 1 ? 1 : 0;
        if (const std::optional<int> saved = R.Scan.SavedDistanceUnit; saved && *saved != chosen)
            SavedDistanceFactor = chosen == 1 ? 1.0 / 0.3048 : 0.3048;
        if (firstIndex > 0) {
            State = ContinueFrom(Run, firstIndex, S.Derived.Units, period);
            PrevRunTime = Run.Get(ChRunTime, firstIndex - 1);
            if (HasTime && Run.Has(ChTime)) {
                PrevTime = Run.Get(ChTime, firstIndex - 1);
                PrevSeconds = HHMMSSToSecondsOfDay(PrevTime);
                HavePrevTime = true;
            }
            PrevSpeed = Run.Get(ChSpeed, firstIndex - 1);
        }
    }

    // Called before the first sample is stored and whenever the arrays are full; must leave
    // room for the sample at `index` and the two after it.
    std::function<void(size_t index)> Grow;

    // One data line given as fields (the drift-logger records).
    void Feed(const std::vector<std::string_view> &fields, long long lineNumber)
    {
        bool satsOk = true, restOk = true;
        const size_t n = std::min(fields.size(), Values.size());
        for (size_t col = 0; col < n; ++col) {
            if (!Want[col])
                continue;
            const std::string_view f = fields[col];
            const bool ok = ConvertField(f.data(), f.data() + f.size(), Sep, Values[col]);
            (static_cast<int>(col) == SatsColumn ? satsOk : restOk) &= ok;
        }
        Accept(lineNumber, fields.size(), fields.empty() ? std::string_view() : fields[0], satsOk,
               restOk);
    }

    // What splitting and converting one text line found; its values are in the row it was
    // converted into.
    struct TConverted {
        long long Line = 0;
        size_t Fields = 0;
        std::string_view First;
        bool SatsOk = true, RestOk = true;
        bool Cut = false; // the file's last line, without its line end
    };

    // Splits one text line (as SplitFields does) and converts its wanted fields into `row`
    // (one entry per column) in the same pass. Reads only what the constructor set, so it may
    // run on another thread than Accept.
    void Convert(std::string_view line, double *row, TConverted &out) const
    {
        // Everything the loop needs in locals: the row it writes could alias any of them.
        const char *p = line.data();
        const char *const end = p + line.size();
        const uint8_t *const want = Want.data();
        const size_t columns = Want.size();
        const size_t satsColumn = static_cast<size_t>(SatsColumn); // huge when there is none
        const char separator = Sep;
        size_t count = 0;
        const char *firstStart = nullptr, *firstStop = nullptr;
        bool satsOk = true, restOk = true;
        while (p < end) {
            while (p < end && static_cast<unsigned char>(*p) <= ' ')
                ++p;
            if (p >= end)
                break;
            const char *start;
            const char *stop;
            if (*p == '"') {
                start = ++p;
                while (p < end && *p != '"')
                    ++p;
                stop = p;
                if (p < end)
                    ++p; // closing quote
            } else {
                start = p;
                while (p<end &&static_cast<unsigned char>(*p)> ' ')
                    ++p;
                stop = p;
            }
            if (count == 0) {
                firstStart = start;
                firstStop = stop;
            }
            if (count < columns && want[count]) {
                double value = 0.0;
                const bool ok = ConvertField(start, stop, separator, value);
                row[count] = value;
                if (count == satsColumn)
                    satsOk = ok;
                else
                    restOk = restOk && ok;
            }
            ++count;
        }
        out.Fields = count;
        out.First = firstStart
                        ? std::string_view(firstStart, static_cast<size_t>(firstStop - firstStart))
                        : std::string_view();
        out.SatsOk = satsOk;
        out.RestOk = restOk;
    }

    // One text line. Returns false for a line without fields at the end of the file, which
    // ends the data.
    bool FeedText(std::string_view line, long long lineNumber, bool last, bool cut)
    {
        TConverted c;
        c.Line = lineNumber;
        Convert(line, Values.data(), c);
        if (c.Fields == 0 && last)
            return false;
        c.Cut = cut;
        Accept(c, Values.data());
        return true;
    }

    // A line converted elsewhere (Convert), with its row of values.
    void Accept(const TConverted &c, const double *row)
    {
        if (c.Cut) {
            // Every writer ends its lines, so the file's end was lost (a crash, a pulled card, a
            // copy cut short): a number cut in its last field still reads as a number, a wrong
            // one.
            ++R.BadLines;
            Warn(c.Line, TWarningKind::Truncated, CutLineText);
            return;
        }
        V = row;
        Accept(c.Line, c.Fields, c.First, c.SatsOk, c.RestOk);
        V = Values.data();
    }

    int ColumnCount() const { return Columns; }

    // The error-list entry of a last line without its line end.
    QString CutLineText = QStringLiteral("Error Incomplete Record");
    const double *OwnRow() const { return Values.data(); }

    size_t Index;

private:
    void Accept(long long lineNumber, size_t fieldCount, std::string_view firstField, bool satsOk,
                bool restOk)
    {
        if (fieldCount > 0 && ContainsNoCase(firstField, "buffer")) {
            ++R.BufferOverflows;
            Warn(lineNumber, TWarningKind::BufferOverflow, "Error Buffer Overflow");
            return;
        }
        if (fieldCount != static_cast<size_t>(Columns)) {
            ++R.BadLines;
            Warn(lineNumber, TWarningKind::ChannelCount, "Error Channel Count");
            return;
        }
        // Satellites come first: a line without satellites counts as a dropout even when a
        // later field then rejects it. Nothing is stored and no working value moves until the
        // whole line has passed.
        int sats = 0;
        bool f100 = false, f101 = false, f113 = false, f114 = false;
        if (HasSats) {
            const double v = V[static_cast<size_t>(SatsColumn)];
            if (!satsOk || v < 0.0 || v >= 256.0) {
                Bad(lineNumber);
                return;
            }
            const int raw = static_cast<int>(v);
            if ((raw & 0x7F) == 99) {
                Bad(lineNumber);
                return;
            }
            const bool b7 = raw & 0x80, b6 = raw & 0x40, b5 = raw & 0x20;
            f114 = b7 && b5;
            f101 = b7 && !b5;
            f100 = b6;
            f113 = b5 && !b7;
            sats = raw & 0x1F;
            // Bit 5 without a count marks a sample the dropout repair put into a gap: it is
            // no dropout, and the mark has done its work once the line is read.
            if (sats == 0) {
                if (f113) {
                    f113 = false;
                } else {
                    ++R.Dropouts;
                    Warn(lineNumber, TWarningKind::Dropout, "Sats dropout");
                }
            }
        }
        if (!restOk) {
            Bad(lineNumber);
            return;
        }
        double time = 0.0;
        if (HasTime) {
            time = Value(ChTime);
            if (time > 236000.0 - Period || time < 0.0 || (time == 0.0 && HasSats && sats == 0)) {
                Bad(lineNumber);
                return;
            }
        }
        const size_t i = Index;
        if (i + 3 > Capacity) {
            Grow(i);
            Capacity = Run.Size(ChRunTime);
            Point();
        }
        if (HasTime) {
            const double seconds = HHMMSSToSecondsOfDay(time);
            if (HavePrevTime) {
                const double step = Round3(seconds - PrevSeconds);
                const double period = Round3(Period);
                if (step != period && Round3(step + 86400.0) != period) {
                    if (HasSpeed && PrevSpeed < 2.5)
                        ++R.RunBreaks;
                    else {
                        if (R.Warnings.size() < KeptWarnings)
                            Keep(lineNumber, TWarningKind::SampleRate,
                                 QString(QStringLiteral("Sample Rate  - Time = ") +
                                         ReaderFixed2(time, Sep)));
                        else
                            ++R.WarningCount;
                        if (i > 25)
                            ++R.TimeErrors;
                    }
                }
            }
            PrevTime = time;
            PrevSeconds = seconds;
            HavePrevTime = true;
            Dp[ChTime][i] = time;
        }
        if (HasSats) {
            Bp[ChSatellites][i] = static_cast<uint8_t>(sats);
            Bp[ChTriggerFlag][i] = f100;
            Bp[ChBit7Flag][i] = f101;
            Bp[ChBit5Flag][i] = f113;
            Bp[ChSoundNote][i] = f114;
        }
        Dp[ChRunTime][i] = i == 0 ? 0.0 : PrevRunTime + Period;
        PrevRunTime = Dp[ChRunTime][i];
        StoreRest(i);
        ++Index;
    }

    double Value(int id) const { return V[static_cast<size_t>(M.Column[static_cast<size_t>(id)])]; }
    bool Has(int id) const { return M.HasColumn(id); }

    void StoreRest(size_t i)
    {
        const TUnitsSetting &u = S.Derived.Units;
        if (Has(ChLatitude))
            Dp[ChLatitude][i] = Value(ChLatitude);
        if (Has(ChLongitude))
            Dp[ChLongitude][i] = Value(ChLongitude);
        double kmh = 0.0;
        if (HasSpeed) {
            kmh = Value(ChSpeed) * R.Scan.Header.VelocityFactor;
            if (kmh > MaxSpeedKmh)
                kmh = State.PrevKmh;
            StoreSpeedSample(Run, i, kmh, Period, u, State);
            PrevSpeed = Dp[ChSpeed][i];
        }
        if (HasHeading)
            StoreHeadingSample(Run, i, Value(ChHeading), kmh, Period, State);
        if (Has(ChHeight))
            Dp[ChHeight][i] = u.MetresToDistance(Value(ChHeight));
        if (Has(ChVerticalVelocity))
            Fp[ChVerticalVelocity][i] = static_cast<float>(
                u.KmhToSpeed(Value(ChVerticalVelocity) * R.Scan.Header.VerticalVelocityFactor));
        if (Has(ChGPSLongAcc)) {
            Fp[ChGPSLongAcc][i] = static_cast<float>(Value(ChGPSLongAcc));
            if (!HasSpeed)
                Dp[ChLongAcc][i] = Value(ChGPSLongAcc);
        }
        if (Has(ChGPSLatAcc)) {
            Fp[ChGPSLatAcc][i] = static_cast<float>(Value(ChGPSLatAcc));
            if (!HasHeading)
                Dp[ChLatAcc][i] = Value(ChGPSLatAcc);
        }
        for (int id : {ChGlonassSats, ChGPSSats, ChSolutionType}) {
            if (Has(id))
                Bp[static_cast<size_t>(id)][i] =
                    static_cast<uint8_t>(std::clamp(std::trunc(Value(id)), 0.0, 255.0));
        }
        if (Has(ChSpeedQuality))
            Dp[ChSpeedQuality][i] =
                u.KmhToSpeed(Value(ChSpeedQuality) * R.Scan.Header.VelocityFactor);
        if (Has(ChCentreLineDeviation))
            Dp[ChCentreLineDeviation][i] = Value(ChCentreLineDeviation) * SavedDistanceFactor;
        if (Has(ChEventTime))
            Dp[ChEventTime][i] = Value(ChEventTime);
        if (Has(ChYawRate))
            Fp[ChYawRate][i] = static_cast<float>(Value(ChYawRate));
        if (Has(ChLatAccYaw))
            Fp[ChLatAccYaw][i] = static_cast<float>(std::clamp(Value(ChLatAccYaw), -2.0, 2.0));
        if (Has(ChYawRate2))
            Fp[ChYawRate2][i] = static_cast<float>(M.Yaw2Scaled ? Value(ChYawRate2)
                                                                : RawYawDegrees(Value(ChYawRate2)));
        if (Has(ChLatAccYaw2))
            Fp[ChLatAccYaw2][i] =
                static_cast<float>(M.LatAcc2Scaled ? std::clamp(Value(ChLatAccYaw2), -2.0, 2.0)
                                                   : RawLatAccG(Value(ChLatAccYaw2)));
        if (Has(ChSlipAngle)) {
            Dp[ChSlipAngle][i] = Value(ChSlipAngle);
            Dp[ChSlipAngleRead][i] = Value(ChSlipAngle);
        }
        if (Has(ChRadiusOfTurn))
            Dp[ChRadiusOfTurn][i] = Value(ChRadiusOfTurn) * SavedDistanceFactor;
        if (Has(ChLongAcc) && !HasSpeed)
            Dp[ChLongAcc][i] = Value(ChLongAcc);
        if (Has(ChLatAcc) && !HasHeading)
            Dp[ChLatAcc][i] = Value(ChLatAcc);
        if (Has(ChRelativeHeight))
            Fp[ChRelativeHeight][i] = static_cast<float>(
                u.MetresToDistance(Value(ChRelativeHeight) * R.Scan.Header.HeightFactor));
        for (int e = 1; e <= ExtraChannels; ++e) {
            const int col = M.ExtraColumn[static_cast<size_t>(e)];
            if (col >= 0 && col < Columns)
                Ep[static_cast<size_t>(e)][i] = static_cast<float>(V[static_cast<size_t>(col)]);
        }
        // The yaw sensor's rate lags its line by two samples.
        if (!Has(ChYawRate) && M.RawYawColumn >= 0 && i + 2 < Run.F[ChYawRate].size()) {
            Fp[ChYawRate][i + 2] =
                static_cast<float>(RawYawDegrees(V[static_cast<size_t>(M.RawYawColumn)]));
            R.RawYawConverted = true;
        }
        if (!Has(ChLatAccYaw) && M.RawLatAccColumn >= 0) {
            Fp[ChLatAccYaw][i] =
                static_cast<float>(RawLatAccG(V[static_cast<size_t>(M.RawLatAccColumn)]));
            R.RawLatAccConverted = true;
        }
    }

    void Bad(long long lineNumber)
    {
        ++R.BadLines;
        Warn(lineNumber, TWarningKind::UnreliableData, "Error Unreliable Data");
    }

    void Warn(long long lineNumber, TWarningKind kind, const char *text)
    {
        if (R.Warnings.size() >= KeptWarnings)
            ++R.WarningCount; // nothing built for an entry that is not kept
        else
            Warn(lineNumber, kind, QString::fromLatin1(text));
    }

public:
    void Warn(long long lineNumber, TWarningKind kind, const QString &text)
    {
        if (R.Warnings.size() >= KeptWarnings) {
            ++R.WarningCount;
            return;
        }
        // The dropout entry has one blank before its dash where the others have two.
        const QLatin1String dash(kind == TWarningKind::Dropout ? " - " : "  - ");
        QString entry = text;
        if (!HasTime)
            entry += dash + QStringLiteral("Index = ") + QString::number(Index);
        else if (Index == 0)
            entry += QStringLiteral(" - Line 0");
        else
            entry += dash + QStringLiteral("Last good time = ") + ReaderFixed2(PrevTime, Sep);
        Keep(lineNumber, kind, std::move(entry));
    }

private:
    void Keep(long long lineNumber, TWarningKind kind, QString &&text)
    {
        ++R.WarningCount;
        if (R.Warnings.size() < KeptWarnings)
            R.Warnings.push_back({lineNumber, kind, std::move(text)});
    }

    TReadResult &R;
    const TReadSettings &S;
    const TVar_To_Load &M;
    TRunData &Run;
    int Columns;
    double Period;
    char Sep;
    // The arrays being filled, taken once whenever they are (re)sized: the line loop writes
    // tens of values per line and needs no sharing check for each.
    void Point()
    {
        auto point = [](auto &arrays, auto &pointers) {
            for (size_t k = 0; k < arrays.size(); ++k)
                pointers[k] = arrays[k].empty() ? nullptr : arrays[k].Mutable().data();
        };
        point(Run.D, Dp);
        point(Run.F, Fp);
        point(Run.B, Bp);
        point(Run.Extra, Ep);
    }
    std::array<double *, MaxStandardId + 1> Dp{};
    std::array<float *, MaxStandardId + 1> Fp{};
    std::array<uint8_t *, MaxStandardId + 1> Bp{};
    std::array<float *, ExtraChannels + 1> Ep{};

    std::vector<double> Values;
    const double *V = nullptr; // the row of the line being accepted
    std::vector<uint8_t> Want; // per column: converted on every line
    int SatsColumn = -1;
    size_t Capacity = 0; // entries of the arrays; 0 until the first sample is stored
    TSpeedState State;
    bool HasTime = false, HasSats = false, HasSpeed = false, HasHeading = false;
    double SavedDistanceFactor = 1.0; // radius and deviation columns into the chosen unit
    double PrevTime = 0.0, PrevSeconds = 0.0, PrevRunTime = 0.0, PrevSpeed = 0.0;
    bool HavePrevTime = false;
};

// Splits and converts the data lines on worker threads ahead of the thread that stores them:
// conversion is most of the work of a load, and storing needs the lines one after the other
// (time steps, running distance). The data are cut into chunks of whole lines; each worker
// converts the next chunk nobody has taken, and the chunks are handed over in file order. A
// ring of a few chunks bounds the memory whatever the file holds.
// Whether the text's last line lacks its line end.
bool EndsUnterminated(std::string_view text)
{
    return !text.empty() && text.back() != '\n' && text.back() != '\r';
}

class TLinePipeline
{
public:
    static constexpr size_t ChunkBytes = 64 * 1024;
    static constexpr size_t Ring = 8;
    static constexpr uint32_t NoRow = UINT32_MAX; // a line of the wrong field count has none

    struct TChunk {
        std::vector<TLineLoop::TConverted> Lines;
        std::vector<uint32_t> Rows; // per line: its row in Values
        std::vector<double> Values; // rows of one entry per column
        bool End = false;           // the data end with this chunk
        bool Ready = false;
        size_t Index = 0;
    };

    TLinePipeline(const TLineLoop &loop, std::string_view text, size_t from, unsigned workers)
        : FColumns(static_cast<size_t>(std::max(loop.ColumnCount(), 1)))
    {
        // Chunk ends at the line break after every ChunkBytes.
        for (size_t start = from; start < text.size();) {
            size_t end = std::min(text.size(), start + ChunkBytes);
            const void *nl = std::memchr(text.data() + end - 1, '\n', text.size() - (end - 1));
            end = nl ? static_cast<size_t>(static_cast<const char *>(nl) - text.data()) + 1
                     : text.size();
            FEnds.push_back(end);
            start = end;
        }
        FStarts.reserve(FEnds.size());
        for (size_t k = 0; k < FEnds.size(); ++k)
            FStarts.push_back(k == 0 ? from : FEnds[k - 1]);
        for (unsigned w = 0; w < workers; ++w)
            FWorkers.emplace_back([this, &loop, text] { Run(loop, text); });
    }
    ~TLinePipeline()
    {
        {
            const std::lock_guard<std::mutex> lock(FMutex);
            FStop = true;
        }
        FChanged.notify_all();
        for (std::thread &t : FWorkers)
            t.join();
    }
    TLinePipeline(const TLinePipeline &) = delete;
    TLinePipeline &operator=(const TLinePipeline &) = delete;

    size_t ChunkCount() const { return FEnds.size(); }

    // Chunk `index`, once converted; chunks must be taken in order and given back (Done).
    const TChunk &Take(size_t index)
    {
        TChunk &c = FRing[index % Ring];
        std::unique_lock<std::mutex> lock(FMutex);
        FChanged.wait(lock, [&] { return c.Ready && c.Index == index; });
        return c;
    }
    const double *Row(const TChunk &c, size_t line, const double *none) const
    {
        const uint32_t row = c.Rows[line];
        return row == NoRow ? none : c.Values.data() + static_cast<size_t>(row) * FColumns;
    }
    void Done(const TChunk &chunk)
    {
        {
            const std::lock_guard<std::mutex> lock(FMutex);
            FRing[chunk.Index % Ring].Ready = false;
            ++FConsumed;
        }
        FChanged.notify_all();
    }

private:
    void Run(const TLineLoop &loop, std::string_view text)
    {
        std::vector<double> scratch(FColumns);
        for (;;) {
            size_t index = 0;
            TChunk *c = nullptr;
            {
                std::unique_lock<std::mutex> lock(FMutex);
                if (FNext >= FEnds.size())
                    return;
                index = FNext++;
                // Its ring place is free once the chunk a ring ago has been stored.
                FChanged.wait(lock, [&] { return FStop || index < FConsumed + Ring; });
                if (FStop)
                    return;
                c = &FRing[index % Ring];
            }
            Fill(loop, text, index, *c, scratch);
            {
                const std::lock_guard<std::mutex> lock(FMutex);
                c->Index = index;
                c->Ready = true;
            }
            FChanged.notify_all();
        }
    }

    void Fill(const TLineLoop &loop, std::string_view text, size_t index, TChunk &c,
              std::vector<double> &scratch) const
    {
        c.Lines.clear();
        c.Rows.clear();
        c.Values.clear();
        c.End = false;
        const bool lastChunk = index + 1 == FEnds.size();
        TLineCursor cursor(text.substr(0, FEnds[index]), FStarts[index]);
        while (const auto line = cursor.Next()) {
            TLineLoop::TConverted &converted = c.Lines.emplace_back();
            loop.Convert(*line, scratch.data(), converted);
            if (converted.Fields == 0 && lastChunk && cursor.AtEnd()) {
                c.Lines.pop_back(); // an empty last line ends the data
                break;
            }
            converted.Cut = lastChunk && cursor.AtEnd() && EndsUnterminated(text);
            if (!converted.Cut && converted.Fields == static_cast<size_t>(loop.ColumnCount())) {
                c.Rows.push_back(static_cast<uint32_t>(c.Values.size() / FColumns));
                c.Values.insert(c.Values.end(), scratch.begin(), scratch.end());
            } else {
                c.Rows.push_back(NoRow);
            }
        }
        c.End = lastChunk;
    }

    size_t FColumns;
    std::vector<size_t> FStarts, FEnds;
    std::array<TChunk, Ring> FRing;
    std::mutex FMutex;
    std::condition_variable FChanged;
    size_t FNext = 0;     // the next chunk to convert
    size_t FConsumed = 0; // chunks stored so far
    bool FStop = false;
    std::vector<std::thread> FWorkers;
};

char SeparatorFromFirstLine(std::string_view text, size_t dataOffset, char fallback)
{
    TLineCursor cursor(text, dataOffset);
    const auto line = cursor.Next();
    if (!line)
        return fallback;
    for (char c : *line) {
        // Every character the fields are split at is a gap, a tab as well as a blank.
        if ((c >= '0' && c <= '9') || static_cast<unsigned char>(c) <= ' ' || c == '+' ||
            c == '-' || c == 'e' || c == 'E')
            continue;
        return c;
    }
    return fallback;
}

// The file's column map with each extra column moved to the run channel it is stored in, and
// the run's extra channels after the load. A plain load keeps the file's order. An append
// matches name and units: the k-th column of a label joins the run's k-th channel of it, so a
// file laid out as the run is goes where it always went. A column named as a run channel but in
// other units is another quantity (psi beside bar) and gets a channel of its own rather than
// mixing its numbers into the run's. Columns the run has no channel for take the channels after
// the run's while there are any; the rest are not loaded, as columns past a file's 32nd are not.
// `fresh` marks those new channels of an append: whatever an earlier run left in their arrays
// is not theirs.
TVar_To_Load StoredExtras(const THeaderInfo &header, const TExtraLabels *run, TReadResult &result,
                          std::array<bool, ExtraChannels + 1> &fresh)
{
    TVar_To_Load map = header.Map;
    map.ExtraColumn.fill(-1);
    map.RawYawExtra = map.RawLatAccExtra = 0;
    TExtraLabels &out = result.Extras;
    out = TExtraLabels();
    if (run) {
        for (qsizetype t = 0; t < std::min<qsizetype>(run->Names.size(), ExtraChannels); ++t) {
            out.Names << run->Names[t].left(TCANChannelData::MaxNameLength);
            out.Units << run->Units.value(t).left(TCANChannelData::MaxUnitsLength);
        }
    }
    const qsizetype runCount = out.Names.size();
    std::array<bool, ExtraChannels + 1> taken{};
    for (int e = 1; e <= std::min(header.ExtraCount, ExtraChannels); ++e) {
        const auto i = static_cast<size_t>(e);
        const QString name = header.ExtraNames[i].left(TCANChannelData::MaxNameLength);
        const QString units = header.ExtraUnits[i].left(TCANChannelData::MaxUnitsLength);
        int target = 0;
        for (qsizetype t = 1; t <= runCount && target == 0; ++t) {
            if (!taken[static_cast<size_t>(t)] && out.Names[t - 1] == name &&
                out.Units[t - 1] == units)
                target = static_cast<int>(t);
        }
        if (target == 0 && out.Names.size() < ExtraChannels) {
            out.Names << name;
            out.Units << units;
            target = static_cast<int>(out.Names.size());
            fresh[static_cast<size_t>(target)] = run != nullptr;
        }
        if (target == 0)
            continue;
        taken[static_cast<size_t>(target)] = true;
        map.ExtraColumn[static_cast<size_t>(target)] = header.Map.ExtraColumn[i];
        if (header.Map.RawYawExtra == e)
            map.RawYawExtra = target;
        if (header.Map.RawLatAccExtra == e)
            map.RawLatAccExtra = target;
        ++result.ExtraColumnsLoaded;
    }
    return map;
}

// The run an append was given, as far as a failed append has to put it back: the length of
// every array (0: the run had no such channel) and its values from the sample before the join
// on. The line loop writes nothing earlier (the run's second sample also sets its first's
// acceleration); the whole-run passes, which do, are undone from copies of their own.
class TAppendedRun
{
public:
    TAppendedRun(const TRunData &run, size_t first)
        : From(first > 0 ? first - 1 : 0), LogRate(run.LogRate)
    {
        D.Keep(run.D, From);
        F.Keep(run.F, From);
        B.Keep(run.B, From);
        Extra.Keep(run.Extra, From);
    }
    // An extra channel the append takes for a column the run has none for: what an earlier run
    // left in it is kept aside.
    void TakeExtra(TRunData &run, size_t e) { Taken[e] = std::move(run.Extra[e]); }
    void Restore(TRunData &run)
    {
        D.Restore(run.D, From);
        F.Restore(run.F, From);
        B.Restore(run.B, From);
        Extra.Restore(run.Extra, From);
        for (size_t e = 1; e <= ExtraChannels; ++e) {
            if (!Taken[e].empty())
                run.Extra[e] = std::move(Taken[e]);
        }
        run.LogRate = LogRate;
    }

private:
    template <typename T, size_t N> struct TArrays {
        std::array<size_t, N> Size{};
        std::array<std::vector<T>, N> Tail;
        void Keep(const std::array<TSampleArray<T>, N> &arrays, size_t from)
        {
            for (size_t k = 0; k < N; ++k) {
                Size[k] = arrays[k].size();
                if (Size[k] > from)
                    Tail[k].assign(arrays[k].begin() + static_cast<std::ptrdiff_t>(from),
                                   arrays[k].end());
            }
        }
        void Restore(std::array<TSampleArray<T>, N> &arrays, size_t from) const
        {
            for (size_t k = 0; k < N; ++k) {
                TSampleArray<T> &a = arrays[k];
                if (Size[k] == 0) {
                    a.clear();
                    continue;
                }
                if (a.size() != Size[k]) {
                    a.resize(Size[k]);
                    a.shrink_to_fit();
                }
                // An array left as it was stays shared with whoever shares it.
                const auto at = a.begin() + static_cast<std::ptrdiff_t>(from);
                if (!std::equal(Tail[k].begin(), Tail[k].end(), at))
                    std::copy(Tail[k].begin(), Tail[k].end(),
                              a.Mutable().begin() + static_cast<std::ptrdiff_t>(from));
            }
        }
    };
    size_t From;
    double LogRate;
    TArrays<double, MaxStandardId + 1> D;
    TArrays<float, MaxStandardId + 1> F;
    TArrays<uint8_t, MaxStandardId + 1> B;
    TArrays<float, ExtraChannels + 1> Extra;
    std::array<TSampleArray<float>, ExtraChannels + 1> Taken;
};

} // namespace

QStringList TReadResult::ErrorList() const
{
    QStringList list;
    list.reserve(static_cast<qsizetype>(Warnings.size()));
    for (const TLoadWarning &w : Warnings)
        list.append(w.Text);
    return list;
}

void SizeRunArrays(TRunData &run, const TVar_To_Load &map, size_t size, bool keep, bool shrink)
{
    // Sizing an hour's arrays is mostly the first touch of their pages, which costs as much as
    // the parse on a virtual machine; the arrays are sized side by side, each by one thread.
    std::vector<std::function<void()>> sizing;
    const std::vector<int> provided = ProvidedChannels(map);
    for (int id : StandardIds()) {
        const bool isProvided = std::binary_search(provided.begin(), provided.end(), id);
        if (keep && !isProvided && !run.Has(id))
            continue;
        // An emptied run gives its memory back.
        if ((isProvided || (keep && run.Has(id))) && size > 0) {
            sizing.push_back([&run, id, size, shrink] {
                run.Resize(id, size);
                if (shrink)
                    run.ShrinkToFit(id);
            });
        } else {
            run.Clear(id);
        }
    }
    for (int e = 1; e <= ExtraChannels; ++e) {
        auto &v = run.Extra[static_cast<size_t>(e)];
        const bool isProvided = map.ExtraColumn[static_cast<size_t>(e)] >= 0;
        if ((isProvided || (keep && !v.empty())) && size > 0) {
            sizing.push_back([&v, size, shrink] {
                v.resize(size);
                if (shrink)
                    v.shrink_to_fit();
            });
        } else if (!keep || size == 0) {
            v.clear();
        }
    }
    pool_work::Share(sizing.size(), [&sizing](size_t k) { sizing[k](); });
}

double HHMMSSToSecondsOfDay(double hhmmss)
{
    const long long n = std::llround(hhmmss * 100.0);
    const long long hours = n / 1000000;
    const long long minutes = (n / 10000) % 100;
    const long long hundredths = n % 10000;
    return static_cast<double>(hours * 3600 + minutes * 60) +
           static_cast<double>(hundredths) / 100.0;
}

bool TTimeStepRate::Add(double time, int satellites)
{
    if (time == 0.0 || satellites < 4)
        return false;
    if (FRecordOnly) {
        FPrevTime = time;
        FRecordOnly = false;
        ++FCounted;
    } else {
        const double diff = RoundDifference(time - FPrevTime);
        FPrevTime = time;
        if (diff != FPrevDiff) {
            FCounted = 0;
            FRecordOnly = true;
        } else {
            ++FCounted;
        }
        FPrevDiff = diff;
    }
    return FCounted >= 20;
}

double TTimeStepRate::Rate() const
{
    return FCounted >= 20 && FPrevDiff > 0.0 ? 1.0 / FPrevDiff : 0.0;
}

double DetectLogRate(std::string_view text, size_t dataOffset, const TVar_To_Load &map,
                     char &separator)
{
    const int timeCol = map.Column[ChTime];
    const int satsCol = map.Column[ChSatellites];
    if (timeCol < 0)
        return 0.0;
    TLineCursor cursor(text, dataOffset);
    std::vector<std::string_view> fields;
    TTimeStepRate steps;
    while (auto line = cursor.Next()) {
        if (cursor.AtEnd())
            break; // the file's last line is never used
        if (SplitFields(*line, fields) == 0 || ContainsNoCase(fields[0], "buffer"))
            continue;
        double time = 0.0;
        if (static_cast<size_t>(timeCol) < fields.size()) {
            const std::string_view f = fields[static_cast<size_t>(timeCol)];
            // The other separator stays in force only when it reads the time: a time that
            // reads in neither says nothing about the file, and would leave every later
            // number unreadable when it is the last line looked at.
            const char other = separator == '.' ? ',' : '.';
            if (!ParseNumber(f, separator, time)) {
                if (ParseNumber(f, other, time))
                    separator = other;
                else
                    time = 0.0;
            }
        }
        int sats = 5;
        if (satsCol >= 0) {
            double v = 0.0;
            sats = static_cast<size_t>(satsCol) < fields.size() &&
                           ParseNumber(fields[static_cast<size_t>(satsCol)], separator, v)
                       ? static_cast<int>(std::clamp(std::trunc(v), -1.0, 1e6))
                       : 0;
        }
        if (steps.Add(time, sats))
            return steps.Rate();
    }
    return 0.0;
}

TReadResult ReadLoggedData(std::string_view bytes, const TReadSettings &settings,
                           const TReadCallbacks &callbacks, TRunData *append)
{
    TReadResult result;
    result.FileSize = static_cast<long long>(bytes.size());
    TNullProgress noProgress;
    TProgress &progress = callbacks.Progress ? *callbacks.Progress : noProgress;
    if (!callbacks.PreparingLabel.isEmpty())
        progress.Begin(callbacks.PreparingLabel, 250);

    const bool tknFile = settings.Kind == TFileKind::Tkn;
    tkn::TTarvikLayout &layout = result.Layout;
    TScanOptions scanOptions;
    scanOptions.Slot = settings.Slot;
    scanOptions.UnitType = settings.UnitType;
    scanOptions.DistanceUnitName = settings.DistanceUnitName;
    scanOptions.DistanceUnit = settings.Derived.Units.DistanceUnit;
    const TOwnSections tarvikSections = tkn::TarvikSections(layout);
    scanOptions.Own = tknFile ? &tarvikSections : nullptr;
    result.Scan = ScanSections(bytes, scanOptions);
    const TSectionScan &scan = result.Scan;
    const TVar_To_Load &map = scan.Header.Map;
    const int columns = scan.Header.ColumnCount;

    if (!scan.HasHeader || columns <= 0) {
        result.Status = TReadStatus::InvalidFile;
        return result;
    }
    progress.Step(30);
    std::vector<std::string_view> records;
    bool recordCut = false;
    size_t lineCount = 0;
    // Lines long enough to hold a sample: every field takes at least one character. The
    // arrays are sized from these, so that blank or short junk lines cost no memory.
    size_t sampleLines = 0;
    if (tknFile) {
        if (!scan.HasData) {
            result.Status = TReadStatus::InvalidFile;
            return result;
        }
        records =
            tkn::ReadRecords(bytes, scan.DataOffset, layout, settings.RecordPolynomial, &recordCut);
        lineCount = sampleLines = records.size();
    } else {
        lineCount = scan.HasData ? CountLines(bytes, scan.DataOffset, static_cast<size_t>(columns),
                                              &sampleLines)
                                 : 0;
        if (!scan.HasData || lineCount < 2) {
            result.Status = TReadStatus::InvalidFile;
            return result;
        }
    }
    progress.Step(250);
    // Not one line long enough for a sample: nothing to ask the user about.
    if (sampleLines == 0) {
        result.Status = TReadStatus::NoData;
        return result;
    }

    // Log rate and decimal separator.
    char separator = settings.DecimalSeparator;
    double rate = std::round(scan.CommentsLogRate * 100.0) / 100.0;
    result.HasTimeColumn = map.HasColumn(ChTime);
    if (tknFile) {
        separator = '.';
        rate = tkn::DetectTarvikLogRate(records, layout, settings.RecordPolynomial);
    } else if (result.HasTimeColumn) {
        const double detected = DetectLogRate(bytes, scan.DataOffset, map, separator);
        if (detected != 0.0)
            rate = detected;
    } else {
        separator = SeparatorFromFirstLine(bytes, scan.DataOffset, separator);
    }
    if (rate <= 0.0 || !std::isfinite(rate)) {
        rate = callbacks.AskLogRate ? callbacks.AskLogRate() : 0.0;
        if (rate <= 0.0 || !std::isfinite(rate)) {
            result.Status = TReadStatus::Abandoned;
            return result;
        }
    }
    result.DecimalSeparator = separator;

    size_t first = 0;
    std::optional<TAppendedRun> before;
    if (append) {
        if (append->LogRate != rate && callbacks.ConfirmAppendRate &&
            !callbacks.ConfirmAppendRate(append->LogRate, rate)) {
            result.Status = TReadStatus::Abandoned;
            return result;
        }
        first = static_cast<size_t>(std::max(append->SampleCount, 0));
        before.emplace(*append, first);
        result.Run = std::move(*append);
    }
    // The file's samples are as far apart as its own rate says, whatever rate the run they are
    // appended to keeps.
    const double period = 1.0 / rate;
    if (append && result.Run.LogRate > 0.0)
        rate = result.Run.LogRate;
    // The whole-run passes smooth across the join, so they rewrite the last values of the run
    // appended to as well; they are undone from these copies. The copies share their samples
    // until a pass writes, so only the channels a pass changes cost memory.
    std::optional<decltype(result.Run.D)> keptD;
    std::optional<decltype(result.Run.F)> keptF;
    // Hands an appended run back as it came when nothing is added.
    auto giveBack = [&] {
        if (!append)
            return;
        if (keptD)
            result.Run.D = std::move(*keptD);
        if (keptF)
            result.Run.F = std::move(*keptF);
        before->Restore(result.Run);
        result.Run.SampleCount = static_cast<int>(first);
        *append = std::move(result.Run);
    };
    // Memory that runs out part-way leaves by an exception: the appended run goes back to the
    // caller on that way out too, as it does on a Cancel.
    struct TGiveBackOnThrow {
        std::function<void()> GiveBack;
        int Pending = std::uncaught_exceptions();
        ~TGiveBackOnThrow()
        {
            if (std::uncaught_exceptions() > Pending)
                GiveBack();
        }
    } giveBackOnThrow{giveBack};
    result.LogRate = rate;
    result.Run.LogRate = rate;

    // Comment lines of the run.
    result.Comments = scan.Comments;
    if (result.Comments.isEmpty())
        result.Comments = DefaultComments(rate, settings.VersionText, settings.DistanceUnitName,
                                          scan.TrackOffsetX.value_or(0.0),
                                          scan.TrackOffsetY.value_or(0.0), separator);
    else if (!scan.NamesSoftwareVersion)
        result.Comments.append(QStringLiteral("Software Version : ") + settings.VersionText);

    // The samples are stored by this map: the file's, with its extra columns in the channels
    // they join.
    std::array<bool, ExtraChannels + 1> fresh{};
    const TVar_To_Load stored =
        StoredExtras(scan.Header, append ? &settings.AppendExtras : nullptr, result, fresh);
    // A drift-logger field goes with the channel its column is stored in, for the writer.
    for (tkn::TExtraField &e : layout.Extras) {
        const auto &columns = stored.ExtraColumn;
        const auto at = std::find(columns.begin() + 1, columns.end(), e.Column);
        e.Extra = e.Column >= 0 && at != columns.end() ? static_cast<int>(at - columns.begin()) : 0;
    }

    TProgressScope progressScope(progress, callbacks.ProgressLabel, static_cast<qint64>(lineCount));
    TLineLoop loop(result, settings, stored, columns, period, first, separator);
    loop.CutLineText = callbacks.TruncatedRecord;

    // The arrays are sized when the first sample is stored: a file that holds none leaves
    // whatever the caller has untouched. They take every line that can hold a sample, unless
    // that is far more than the file's bytes can fill with good lines (a file of short junk
    // lines); then they start smaller and double as samples arrive.
    size_t bytesPerSample = 0;
    for (int id : ProvidedChannels(stored))
        bytesPerSample += StorageOf(id) == TStorage::Double   ? 8
                          : StorageOf(id) == TStorage::Single ? 4
                                                              : 1;
    for (int e = 1; e <= ExtraChannels; ++e)
        bytesPerSample += stored.ExtraColumn[static_cast<size_t>(e)] >= 0 ? 4 : 0;
    const size_t dataBytes = bytes.size() - std::min(bytes.size(), scan.DataOffset);
    const size_t limit = first + sampleLines + 5;
    const size_t startSize =
        first +
        std::min(sampleLines,
                 std::max<size_t>(65536, 4 * dataBytes / std::max<size_t>(bytesPerSample, 1))) +
        5;
    size_t capacity = 0;
    loop.Grow = [&](size_t index) {
        if (capacity == 0 && !append && callbacks.ReleaseOldRun)
            callbacks.ReleaseOldRun();
        // A channel new to the run holds zeros before the join, as every channel the file
        // brings that the run lacks.
        for (size_t e = 1; capacity == 0 && e <= ExtraChannels; ++e) {
            if (fresh[e])
                before->TakeExtra(result.Run, e);
        }
        size_t size =
            capacity == 0 ? startSize : std::min(limit, std::max(capacity * 2, limit / 8));
        size = std::max(size, index + 3);
        SizeRunArrays(result.Run, stored, size, append != nullptr || capacity > 0);
        capacity = size;
    };

    // Every 1024th sample stored (the first included) moves the bar and shows
    // "Lines Loaded : n / lines".
    size_t lastShown = static_cast<size_t>(-1);
    auto showProgress = [&] {
        if (loop.Index == 0 || (loop.Index - 1) % 1024 != 0 || loop.Index - 1 == lastShown)
            return;
        lastShown = loop.Index - 1;
        progress.Step(static_cast<qint64>(lastShown), QStringLiteral("%1 %2 / %3")
                                                          .arg(callbacks.PassCaptions.LinesLoaded)
                                                          .arg(lastShown)
                                                          .arg(lineCount));
    };
    auto cancelled = [&] {
        if (!progress.Cancelled())
            return false;
        result.Status = TReadStatus::Cancelled;
        giveBack();
        return true;
    };
    if (tknFile) {
        std::vector<std::string> items;
        std::vector<std::string_view> fields;
        fields.reserve(static_cast<size_t>(columns));
        for (size_t r = 0; r < records.size(); ++r) {
            if (cancelled())
                return result;
            tkn::DecodeTarvikRecord(records[r], layout, columns, items);
            fields.clear();
            for (const std::string &item : items)
                fields.emplace_back(item);
            loop.Feed(fields, static_cast<long long>(r + 1));
            showProgress();
        }
        if (recordCut)
            loop.Warn(static_cast<long long>(records.size() + 1), TWarningKind::Truncated,
                      callbacks.TruncatedRecord);
    } else {
        const long long firstLine = static_cast<long long>(scan.DataLineIndex) + 1;
        size_t done = 0;
        // Converting ahead on other threads pays for itself on files of more than a few
        // thousand lines.
        const unsigned cores = std::thread::hardware_concurrency();
        std::optional<TLinePipeline> pipeline;
        if (dataBytes >= (1u << 20) && cores > 1) {
            try {
                pipeline.emplace(loop, bytes, scan.DataOffset, std::min(2u, cores - 1));
            } catch (const std::system_error &e) {
                qCWarning(lcKvoReader) << "converting on one thread:" << e.what();
            }
        }
        if (pipeline) {
            long long lineNumber = firstLine;
            const double *none = loop.OwnRow();
            for (size_t index = 0; index < pipeline->ChunkCount(); ++index) {
                const TLinePipeline::TChunk &chunk = pipeline->Take(index);
                for (size_t k = 0; k < chunk.Lines.size(); ++k) {
                    if ((++done & 1023) == 0 && cancelled())
                        return result;
                    TLineLoop::TConverted line = chunk.Lines[k];
                    line.Line = ++lineNumber;
                    loop.Accept(line, pipeline->Row(chunk, k, none));
                    showProgress();
                }
                pipeline->Done(chunk);
            }
        } else {
            TLineCursor cursor(bytes, scan.DataOffset);
            long long lineNumber = firstLine;
            const bool unterminated = EndsUnterminated(bytes);
            while (auto line = cursor.Next()) {
                ++lineNumber;
                if ((++done & 1023) == 0 && cancelled())
                    return result;
                const bool last = cursor.AtEnd();
                if (!loop.FeedText(*line, lineNumber, last, last && unterminated))
                    break; // an empty last line ends the data
                showProgress();
            }
        }
    }
    const size_t count = loop.Index;
    if (count == first) {
        // Not one sample: the file is treated as one without data, and nothing is replaced.
        result.Status = TReadStatus::NoData;
        giveBack();
        return result;
    }
    result.Run.SampleCount = static_cast<int>(count);
    // Arrays sized for far more lines than held samples give the rest back.
    if (capacity > count + 5 + std::max<size_t>(4096, count / 4))
        SizeRunArrays(result.Run, stored, count + 5, true, true);

    TPassProgress passProgress = callbacks.PassCaptions;
    passProgress.Progress = &progress;
    if (append) {
        keptD = result.Run.D;
        keptF = result.Run.F;
    }
    RunWholeRunPasses(result.Run, count, PassesFor(stored), settings.Derived, passProgress);
    if (progress.Cancelled()) {
        result.Status = TReadStatus::Cancelled;
        giveBack();
        return result;
    }
    result.Status = TReadStatus::Ok;
    qCDebug(lcKvoReader) << "loaded" << count << "samples at" << rate << "Hz";
    return result;
}

} // namespace kvo
