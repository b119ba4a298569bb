#include "core/files/KvoReader.h"

#include <QLoggingCategory>

#include <algorithm>
#include <cmath>

#include "core/files/TknFile.h"
#include "platform/Progress.h"

Q_LOGGING_CATEGORY(lcKvoReader, "core.kvoreader", QtInfoMsg)

namespace kvo
{

namespace
{

constexpr double MaxSpeedKmh = 1800.0;

QString Fixed2(double value, char separator)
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

double RawYawDegrees(double count)
{
    double c = std::trunc(count);
    if (c > 32767)
        c -= 65536;
    return std::clamp(c / 500.0 * 100.0, -100.0, 100.0);
}

double RawLatAccG(double count)
{
    double c = std::trunc(count);
    if (c > 32767)
        c -= 65536;
    return std::clamp(c / 500.0 * -2.0, -2.0, 2.0);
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

// What to do with each column of a data line, worked out once per load.
struct TColumnPlan {
    std::vector<int> Parse; // columns converted on every line
};

class TLineLoop
{
public:
    TLineLoop(TReadResult &result, const TReadSettings &settings, const TVar_To_Load &map,
              int columnCount, double period, size_t firstIndex, char separator)
        : Index(firstIndex), R(result), S(settings), M(map), Run(result.Run), Columns(columnCount),
          Period(period), Sep(separator)
    {
        Values.resize(static_cast<size_t>(std::max(columnCount, 0)));
        auto want = [&](int col) {
            if (col >= 0 && col < columnCount)
                Plan.Parse.push_back(col);
        };
        const bool speed = M.HasColumn(ChSpeed), heading = M.HasColumn(ChHeading);
        for (int id : StandardIds()) {
            if (!M.HasColumn(id) || id == ChSatellites)
                continue; // satellites are converted on their own, before the rest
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
        std::sort(Plan.Parse.begin(), Plan.Parse.end());
        Plan.Parse.erase(std::unique(Plan.Parse.begin(), Plan.Parse.end()), Plan.Parse.end());
        HasTime = M.HasColumn(ChTime);
        HasSats = M.HasColumn(ChSatellites);
        HasSpeed = speed;
        HasHeading = heading;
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

    // One data line (already split). Returns false when the line was rejected.
    void Feed(const std::vector<std::string_view> &fields, long long lineNumber)
    {
        if (!fields.empty() && ContainsNoCase(fields[0], "buffer")) {
            ++R.BufferOverflows;
            Warn(lineNumber, TWarningKind::BufferOverflow, "Error Buffer Overflow");
            return;
        }
        if (static_cast<int>(fields.size()) != Columns) {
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
            const auto col = static_cast<size_t>(M.Column[ChSatellites]);
            double v = 0.0;
            if (!ParseNumber(fields[col], Sep, v) || v < 0.0 || v >= 256.0) {
                Bad(lineNumber);
                return;
            }
            Values[col] = v;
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
            if (sats == 0) {
                if (f113)
                    f113 = false;
                else {
                    ++R.Dropouts;
                    Warn(lineNumber, TWarningKind::Dropout, "Sats dropout");
                }
            }
        }
        for (int col : Plan.Parse) {
            if (!ParseNumber(fields[static_cast<size_t>(col)], Sep,
                             Values[static_cast<size_t>(col)])) {
                Bad(lineNumber);
                return;
            }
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
        if (HasTime) {
            const double seconds = HHMMSSToSecondsOfDay(time);
            if (HavePrevTime) {
                const double step = Round3(seconds - PrevSeconds);
                const double period = Round3(Period);
                if (step != period && Round3(step + 86400.0) != period) {
                    if (HasSpeed && PrevSpeed < 2.5)
                        ++R.RunBreaks;
                    else {
                        R.Warnings.push_back(
                            {lineNumber, TWarningKind::SampleRate,
                             QStringLiteral("Sample Rate  - Time = ") + Fixed2(time, Sep)});
                        if (i > 25)
                            ++R.TimeErrors;
                    }
                }
            }
            PrevTime = time;
            PrevSeconds = seconds;
            HavePrevTime = true;
            Run.D[ChTime][i] = time;
        }
        if (HasSats) {
            Run.B[ChSatellites][i] = static_cast<uint8_t>(sats);
            Run.B[ChTriggerFlag][i] = f100;
            Run.B[ChBit7Flag][i] = f101;
            Run.B[ChBit5Flag][i] = f113;
            Run.B[ChSoundNote][i] = f114;
        }
        Run.D[ChRunTime][i] = i == 0 ? 0.0 : PrevRunTime + Period;
        PrevRunTime = Run.D[ChRunTime][i];
        StoreRest(i);
        ++Index;
    }

    size_t Index;

private:
    double Value(int id) const
    {
        return Values[static_cast<size_t>(M.Column[static_cast<size_t>(id)])];
    }
    bool Has(int id) const { return M.HasColumn(id); }

    void StoreRest(size_t i)
    {
        const TUnitsSetting &u = S.Derived.Units;
        if (Has(ChLatitude))
            Run.D[ChLatitude][i] = Value(ChLatitude);
        if (Has(ChLongitude))
            Run.D[ChLongitude][i] = Value(ChLongitude);
        double kmh = 0.0;
        if (HasSpeed) {
            kmh = Value(ChSpeed) * R.Scan.Header.VelocityFactor;
            if (kmh > MaxSpeedKmh)
                kmh = State.PrevKmh;
            StoreSpeedSample(Run, i, kmh, Period, u, State);
            PrevSpeed = Run.D[ChSpeed][i];
        }
        if (HasHeading)
            StoreHeadingSample(Run, i, Value(ChHeading), kmh, Period, State);
        if (Has(ChHeight))
            Run.D[ChHeight][i] = u.MetresToDistance(Value(ChHeight));
        if (Has(ChVerticalVelocity))
            Run.F[ChVerticalVelocity][i] = static_cast<float>(
                u.KmhToSpeed(Value(ChVerticalVelocity) * R.Scan.Header.VerticalVelocityFactor));
        if (Has(ChGPSLongAcc)) {
            Run.F[ChGPSLongAcc][i] = static_cast<float>(Value(ChGPSLongAcc));
            if (!HasSpeed)
                Run.D[ChLongAcc][i] = Value(ChGPSLongAcc);
        }
        if (Has(ChGPSLatAcc)) {
            Run.F[ChGPSLatAcc][i] = static_cast<float>(Value(ChGPSLatAcc));
            if (!HasHeading)
                Run.D[ChLatAcc][i] = Value(ChGPSLatAcc);
        }
        for (int id : {ChGlonassSats, ChGPSSats, ChSolutionType}) {
            if (Has(id))
                Run.B[static_cast<size_t>(id)][i] =
                    static_cast<uint8_t>(std::clamp(std::trunc(Value(id)), 0.0, 255.0));
        }
        if (Has(ChSpeedQuality))
            Run.D[ChSpeedQuality][i] =
                u.KmhToSpeed(Value(ChSpeedQuality) * R.Scan.Header.VelocityFactor);
        if (Has(ChCentreLineDeviation))
            Run.D[ChCentreLineDeviation][i] = Value(ChCentreLineDeviation);
        if (Has(ChEventTime))
            Run.D[ChEventTime][i] = Value(ChEventTime);
        if (Has(ChYawRate))
            Run.F[ChYawRate][i] = static_cast<float>(Value(ChYawRate));
        if (Has(ChLatAccYaw))
            Run.F[ChLatAccYaw][i] = static_cast<float>(std::clamp(Value(ChLatAccYaw), -2.0, 2.0));
        if (Has(ChYawRate2))
            Run.F[ChYawRate2][i] = static_cast<float>(
                M.Yaw2Scaled ? Value(ChYawRate2) : RawYawDegrees(Value(ChYawRate2)));
        if (Has(ChLatAccYaw2))
            Run.F[ChLatAccYaw2][i] =
                static_cast<float>(M.LatAcc2Scaled ? std::clamp(Value(ChLatAccYaw2), -2.0, 2.0)
                                                   : RawLatAccG(Value(ChLatAccYaw2)));
        if (Has(ChSlipAngle)) {
            Run.D[ChSlipAngle][i] = Value(ChSlipAngle);
            Run.D[ChSlipAngleRead][i] = Value(ChSlipAngle);
        }
        if (Has(ChRadiusOfTurn))
            Run.D[ChRadiusOfTurn][i] = Value(ChRadiusOfTurn);
        if (Has(ChLongAcc) && !HasSpeed)
            Run.D[ChLongAcc][i] = Value(ChLongAcc);
        if (Has(ChLatAcc) && !HasHeading)
            Run.D[ChLatAcc][i] = Value(ChLatAcc);
        if (Has(ChRelativeHeight))
            Run.F[ChRelativeHeight][i] = static_cast<float>(
                u.MetresToDistance(Value(ChRelativeHeight) * R.Scan.Header.HeightFactor));
        for (int e = 1; e <= ExtraChannels; ++e) {
            const int col = M.ExtraColumn[static_cast<size_t>(e)];
            if (col >= 0 && col < Columns)
                Run.Extra[static_cast<size_t>(e)][i] =
                    static_cast<float>(Values[static_cast<size_t>(col)]);
        }
        // The yaw sensor's rate lags its line by two samples.
        if (!Has(ChYawRate) && M.RawYawColumn >= 0 && i + 2 < Run.F[ChYawRate].size()) {
            Run.F[ChYawRate][i + 2] =
                static_cast<float>(RawYawDegrees(Values[static_cast<size_t>(M.RawYawColumn)]));
            R.RawYawConverted = true;
        }
        if (!Has(ChLatAccYaw) && M.RawLatAccColumn >= 0) {
            Run.F[ChLatAccYaw][i] =
                static_cast<float>(RawLatAccG(Values[static_cast<size_t>(M.RawLatAccColumn)]));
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
        // The dropout entry has one blank before its dash where the others have two.
        const QLatin1String dash(kind == TWarningKind::Dropout ? " - " : "  - ");
        QString entry = QString::fromLatin1(text);
        if (!HasTime)
            entry += dash + QStringLiteral("Index = ") + QString::number(Index);
        else if (Index == 0)
            entry += QStringLiteral(" - Line 0");
        else
            entry += dash + QStringLiteral("Last good time = ") + Fixed2(PrevTime, Sep);
        R.Warnings.push_back({lineNumber, kind, entry});
    }

    TReadResult &R;
    const TReadSettings &S;
    const TVar_To_Load &M;
    TRunData &Run;
    int Columns;
    double Period;
    char Sep;
    TColumnPlan Plan;
    std::vector<double> Values;
    TSpeedState State;
    bool HasTime = false, HasSats = false, HasSpeed = false, HasHeading = false;
    double PrevTime = 0.0, PrevSeconds = 0.0, PrevRunTime = 0.0, PrevSpeed = 0.0;
    bool HavePrevTime = false;
};

char SeparatorFromFirstLine(std::string_view text, size_t dataOffset, char fallback)
{
    TLineCursor cursor(text, dataOffset);
    const auto line = cursor.Next();
    if (!line)
        return fallback;
    for (char c : *line) {
        if ((c >= '0' && c <= '9') || c == ' ' || c == '+' || c == '-' || c == 'e' || c == 'E')
            continue;
        return c;
    }
    return fallback;
}

} // namespace

QStringList TReadResult::ErrorList() const
{
    QStringList list;
    list.reserve(static_cast<qsizetype>(Warnings.size()));
    for (const TLoadWarning &w : Warnings)
        list.append(w.Text);
    return list;
}

void SizeRunArrays(TRunData &run, const TVar_To_Load &map, size_t size, bool keep)
{
    const std::vector<int> provided = ProvidedChannels(map);
    for (int id : StandardIds()) {
        const bool isProvided = std::binary_search(provided.begin(), provided.end(), id);
        if (keep && !isProvided && !run.Has(id))
            continue;
        // An emptied run gives its memory back.
        if ((isProvided || (keep && run.Has(id))) && size > 0)
            run.Resize(id, size);
        else
            run.Clear(id);
    }
    for (int e = 1; e <= ExtraChannels; ++e) {
        auto &v = run.Extra[static_cast<size_t>(e)];
        const bool isProvided = map.ExtraColumn[static_cast<size_t>(e)] >= 0;
        if ((isProvided || (keep && !v.empty())) && size > 0)
            v.resize(size);
        else if (!keep || size == 0)
            std::vector<float>().swap(v);
    }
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

double DetectLogRate(std::string_view text, size_t dataOffset, const TVar_To_Load &map,
                     char &separator)
{
    const int timeCol = map.Column[ChTime];
    const int satsCol = map.Column[ChSatellites];
    if (timeCol < 0)
        return 0.0;
    TLineCursor cursor(text, dataOffset);
    std::vector<std::string_view> fields;
    int counted = 0;
    bool recordOnly = true;
    double prevTime = 0.0, prevDiff = 0.0;
    while (auto line = cursor.Next()) {
        if (cursor.AtEnd())
            break; // the file's last line is never used
        if (SplitFields(*line, fields) == 0 || ContainsNoCase(fields[0], "buffer"))
            continue;
        double time = 0.0;
        if (static_cast<size_t>(timeCol) < fields.size()) {
            const std::string_view f = fields[static_cast<size_t>(timeCol)];
            if (!ParseNumber(f, separator, time)) {
                separator = separator == '.' ? ',' : '.';
                if (!ParseNumber(f, separator, time))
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
        if (time == 0.0 || sats < 4)
            continue;
        if (recordOnly) {
            prevTime = time;
            recordOnly = false;
            ++counted;
        } else {
            const double diff = RoundDifference(time - prevTime);
            prevTime = time;
            if (diff != prevDiff) {
                counted = 0;
                recordOnly = true;
            } else {
                ++counted;
            }
            prevDiff = diff;
        }
        if (counted >= 20)
            return prevDiff > 0.0 ? 1.0 / prevDiff : 0.0;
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
    std::vector<std::string_view> records;
    size_t lineCount = 0;
    if (tknFile) {
        if (!scan.HasData) {
            result.Status = TReadStatus::InvalidFile;
            return result;
        }
        records = tkn::ReadRecords(bytes, scan.DataOffset, layout, settings.RecordPolynomial);
        lineCount = records.size();
    } else {
        lineCount = scan.HasData ? CountLines(bytes, scan.DataOffset) : 0;
        if (!scan.HasData || lineCount < 2) {
            result.Status = TReadStatus::InvalidFile;
            return result;
        }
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
    if (append) {
        if (append->LogRate != rate && callbacks.ConfirmAppendRate &&
            !callbacks.ConfirmAppendRate(append->LogRate, rate)) {
            result.Status = TReadStatus::Abandoned;
            return result;
        }
        first = static_cast<size_t>(std::max(append->SampleCount, 0));
        result.Run = std::move(*append);
        rate = result.Run.LogRate > 0.0 ? result.Run.LogRate : rate;
    }
    result.LogRate = rate;
    result.Run.LogRate = rate;
    const double period = 1.0 / rate;

    if (lineCount == 0) {
        result.Status = TReadStatus::NoData;
        if (append)
            *append = std::move(result.Run);
        return result;
    }
    SizeRunArrays(result.Run, map, first + lineCount + 5, append != nullptr);

    // Comment lines of the run.
    result.Comments = scan.Comments;
    if (result.Comments.isEmpty())
        result.Comments = DefaultComments(rate, settings.VersionText, settings.DistanceUnitName,
                                          scan.TrackOffsetX.value_or(0.0),
                                          scan.TrackOffsetY.value_or(0.0), separator);
    else if (!scan.NamesSoftwareVersion)
        result.Comments.append(QStringLiteral("Software Version : ") + settings.VersionText);

    TProgressScope progressScope(progress, callbacks.ProgressLabel, static_cast<qint64>(lineCount));
    TLineLoop loop(result, settings, map, columns, period, first, separator);
    std::vector<std::string_view> fields;
    fields.reserve(static_cast<size_t>(columns) + 4);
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
    if (tknFile) {
        std::vector<std::string> items;
        for (size_t r = 0; r < records.size(); ++r) {
            if (progress.Cancelled()) {
                result.Status = TReadStatus::Cancelled;
                if (append) {
                    result.Run.SampleCount = static_cast<int>(first);
                    *append = std::move(result.Run);
                }
                return result;
            }
            tkn::DecodeTarvikRecord(records[r], layout, columns, items);
            fields.clear();
            for (const std::string &item : items)
                fields.emplace_back(item);
            loop.Feed(fields, static_cast<long long>(r + 1));
            showProgress();
        }
    } else {
        TLineCursor cursor(bytes, scan.DataOffset);
        long long lineNumber = static_cast<long long>(scan.DataLineIndex) + 1;
        size_t done = 0;
        while (auto line = cursor.Next()) {
            ++lineNumber;
            if ((++done & 1023) == 0) {
                if (progress.Cancelled()) {
                    result.Status = TReadStatus::Cancelled;
                    if (append) {
                        result.Run.SampleCount = static_cast<int>(first);
                        *append = std::move(result.Run);
                    }
                    return result;
                }
            }
            if (SplitFields(*line, fields) == 0 && cursor.AtEnd())
                break; // an empty last line ends the data
            loop.Feed(fields, lineNumber);
            showProgress();
        }
    }
    const size_t count = loop.Index;
    result.Run.SampleCount = static_cast<int>(count);

    TPassProgress passProgress = callbacks.PassCaptions;
    passProgress.Progress = &progress;
    RunWholeRunPasses(result.Run, count, PassesFor(map), settings.Derived, passProgress);
    if (progress.Cancelled()) {
        result.Status = TReadStatus::Cancelled;
        if (append) {
            result.Run.SampleCount = static_cast<int>(first);
            *append = std::move(result.Run);
        }
        return result;
    }
    result.Status = TReadStatus::Ok;
    qCDebug(lcKvoReader) << "loaded" << count << "samples at" << rate << "Hz";
    return result;
}

} // namespace kvo
