#include "graph/analysis/DropoutRepair.h"

#include <algorithm>
#include <cmath>

#include "core/files/DerivedChannels.h"
#include "core/files/FileRoutines.h"
#include "core/files/KvoReader.h"
#include "core/model/GlobalVariables.h"
#include "graph/analysis/RecomputeDerived.h"
#include "graph/analysis/SlotCopy.h"
#include "platform/Progress.h"
#include "platform/Translations.h"

namespace
{

constexpr const char *DropoutForm = "TDropoutRepair";

const TTranslationEntry DropoutTexts[] = {
    {"IDS_SCAN", "Scanning File", "Analyse du fichier", "Datei wird geprüft", "Scansione del file"},
    {"IDS_REPAIR", "Repairing File", "Réparation du fichier", "Datei wird repariert",
     "Riparazione del file"},
    {"IDS_UPDATING_MEM", "Updating background memory", "Mise à jour de la mémoire",
     "Hintergrundspeicher wird aktualisiert", "Aggiornamento della memoria"},
};
const TTranslationRegistrar DropoutRegistrar(DropoutForm, DropoutTexts);

constexpr int DropoutProgressEvery = 512;
constexpr double SecondsPerDay = 86400.0;

double WrapStep(double d)
{
    if (d > 180.0)
        d -= 360.0;
    else if (d < -180.0)
        d += 360.0;
    return d;
}

double Wrap360(double h)
{
    h = std::fmod(h, 360.0);
    if (h < 0.0)
        h += 360.0;
    return h >= 360.0 ? 0.0 : h;
}

// The running mean of the speed (km/h) over the loop: s = s + speed, m = s / 5, s = s - m.
struct TSpeedMean {
    double Sum = 0.0;
    double Mean = 0.0;
    void Add(double kmh)
    {
        Sum += kmh;
        Mean = Sum / 5.0;
        Sum -= Mean;
    }
};

} // namespace

std::optional<double> TDropoutRepair::UnevenFraction(const TSample &before, const TSample &at,
                                                     const TSample &after, double rate)
{
    if (!(rate > 0.0) || before.Time == 0.0 || at.Time == 0.0 || after.Time == 0.0)
        return std::nullopt;
    auto step = [](double from, double to) {
        const double d = TimeToSeconds(to) - TimeToSeconds(from);
        return d < 0.0 ? d + SecondsPerDay : d; // across midnight
    };
    const double first = step(before.Time, at.Time), second = step(at.Time, after.Time);
    if (!(first > 0.0) || !(second > 0.0) || std::abs(second - first) <= 0.5 / rate)
        return std::nullopt;
    return first / (first + second);
}

double TDropoutRepair::TimeToSeconds(double hhmmss)
{
    return kvo::HHMMSSToSecondsOfDay(hhmmss);
}

double TDropoutRepair::SecondsToTime(double seconds)
{
    // In whole hundredths, as the file holds them: 3599.999999 must not become 00:59:60.
    constexpr long long Day = 8640000;
    long long n = std::llround(seconds * 100.0) % Day;
    if (n < 0)
        n += Day;
    const long long h = n / 360000, m = (n / 6000) % 60, hundredths = n % 6000;
    return static_cast<double>(h * 10000 + m * 100) + static_cast<double>(hundredths) / 100.0;
}

double TDropoutRepair::Kmh(double speed) const
{
    return FModel.UnitsOfMeasurement.SpeedToKmh(speed);
}

std::vector<TDropoutRepair::TSample> TDropoutRepair::ReadSamples() const
{
    const TStandardChannel &ch = FModel.StandardChannel;
    const int n = std::max(FModel.FileData.GetSampleCount(0), 0);
    std::vector<TSample> s(static_cast<size_t>(n));
    // Bulk reads: GetValue per sample would cost a bounds check and a conversion each.
    auto read = [n](const auto &channel, auto field, std::vector<TSample> &out) {
        const auto &v = channel.Values[0];
        const size_t have = std::min(v.size(), static_cast<size_t>(n));
        for (size_t i = 0; i < have; ++i)
            out[i].*field = static_cast<double>(v[i]);
    };
    read(ch.Speed, &TSample::Speed, s);
    read(ch.Time, &TSample::Time, s);
    read(ch.Latitude, &TSample::Latitude, s);
    read(ch.Longitude, &TSample::Longitude, s);
    read(ch.Heading, &TSample::Heading, s);
    read(ch.Height, &TSample::Height, s);
    const auto &mark = ch.Bit5Flag.Values[0];
    for (size_t i = 0; i < s.size(); ++i) {
        s[i].Inserted = i < mark.size() && mark[i] == 1;
        s[i].Origin = static_cast<int32_t>(i);
        s[i].HoldFrom = static_cast<int32_t>(i);
    }
    return s;
}

void TDropoutRepair::FirstLoop(std::vector<TSample> &s) const
{
    const long long n = static_cast<long long>(s.size());
    auto at = [&](long long i) -> const TSample & {
        static const TSample None{};
        return i >= 0 && i < n ? s[static_cast<size_t>(i)] : None;
    };
    TSpeedMean mean;
    for (long long v = 0; v < n; ++v) {
        TSample &cur = s[static_cast<size_t>(v)];
        const double kmh = Kmh(cur.Speed), kmhPrev = Kmh(at(v - 1).Speed);
        if (kmh - kmhPrev > 10.0 && kmh - Kmh(at(v + 3).Speed) > 5.0 && kmhPrev > 5.0)
            cur.Speed = at(v - 1).Speed;
        mean.Add(Kmh(cur.Speed));
        if (v == 0) {
            cur.Cumulative = 0.0;
            continue;
        }
        const double hPrev = at(v - 1).Heading, hNext = at(v + 1).Heading;
        double d = WrapStep(cur.Heading - hPrev);
        if (cur.Heading == 0.0 && hPrev != 0.0 && hNext != 0.0)
            d = WrapStep(hNext - hPrev);
        if (hPrev == 0.0 && cur.Heading != 0.0)
            d = 0.0;
        if (mean.Mean < 2.5)
            d = 0.0;
        cur.Cumulative = at(v - 1).Cumulative + d;
    }
}

bool TDropoutRepair::MainLoop(std::vector<TSample> &s, bool repair, int &count,
                              TProgress &progress) const
{
    const double rate = FModel.FileData.GetLogRate(0);
    TSpeedMean mean;
    static const TSample None{};
    auto at = [&](long long i) -> const TSample & {
        return i >= 0 && i < static_cast<long long>(s.size()) ? s[static_cast<size_t>(i)] : None;
    };
    // A time of 000000.00 is also what a line without a time reads. One period after the sample
    // before, or one period before the sample after (samples lost just before midnight leave
    // only the second witness), it is the clock passing midnight, a real sample.
    auto midnightTick = [&](long long i) {
        if (at(i).Time != 0.0 || at(i - 1).Time == 0.0 || rate <= 0.0)
            return false;
        const double period = 1.0 / rate;
        return TimeToSeconds(at(i - 1).Time) + period >= SecondsPerDay - 0.005 ||
               std::abs(TimeToSeconds(at(i + 1).Time) - period) < 0.005;
    };
    // The last sample is the last cur: there is no sample after it to repair towards.
    for (long long cur = 1; cur <= static_cast<long long>(s.size()) - 1; ++cur) {
        if (cur % DropoutProgressEvery == 0) {
            progress.Step(cur);
            if (progress.Cancelled())
                return false;
        }
        const long long prev = cur - 1;
        mean.Add(Kmh(s[static_cast<size_t>(cur)].Speed));

        if (repair && s[static_cast<size_t>(cur)].Time == 0.0 && at(prev).Time != 0.0 &&
            mean.Mean > 10.0 && !midnightTick(cur)) {
            s.erase(s.begin() + cur);
            if (cur > static_cast<long long>(s.size()) - 1)
                break;
        }
        const bool hasNext = cur + 1 < static_cast<long long>(s.size());

        if (!s[static_cast<size_t>(cur)].Inserted && mean.Mean > 5.0 && hasNext && rate > 0.0) {
            const double t1 = TimeToSeconds(at(prev).Time);
            double step = TimeToSeconds(at(cur).Time) - t1;
            // Across midnight the time of day starts again: 23:59:59.50 to 00:00:00.50 is one
            // second. A line without a time stays a step back, never a gap.
            if (step < 0.0 && (at(cur).Time != 0.0 || midnightTick(cur)))
                step += SecondsPerDay;
            const long long g = std::llround(step * 10000.0);
            if (g > 10000.0 / rate && g < rate * 10.0 * 10000.0 && Kmh(at(prev).Speed) > 10.0 &&
                Kmh(at(cur + 1).Speed) > 10.0) {
                const long long missing = std::llround(rate * step) - 1;
                count += static_cast<int>(missing);
                if (repair && missing > 0 && Kmh(at(prev).Speed) > 10.0 &&
                    Kmh(at(prev - 20).Speed) > 10.0 && Kmh(at(prev - 40).Speed) > 10.0) {
                    const TSample a = at(prev), b = at(cur);
                    const double d = static_cast<double>(missing + 1);
                    // A zero at the far end of the gap is a dropout too. The line then runs on,
                    // by time, to the sample after it when that one has the value: held at the
                    // value before the gap, the inserted samples stood still (up to 12.5 m
                    // behind at 50 km/h) and the dropout, repaired between them, jumped on.
                    const TSample &beyond = at(cur + 1);
                    double beyondStep = TimeToSeconds(beyond.Time) - t1;
                    if (beyondStep < 0.0 && beyond.Time != 0.0)
                        beyondStep += SecondsPerDay;
                    const bool beyondKnown = cur + 1 < static_cast<long long>(s.size()) &&
                                             beyond.Time != 0.0 && beyondStep > step;
                    auto pastDropout = [&](double from, double beyondValue, long long k) {
                        if (!beyondKnown || beyondValue == 0.0)
                            return from;
                        return from +
                               (beyondValue - from) * (static_cast<double>(k) / rate) / beyondStep;
                    };
                    // A zero position at an end of the gap is a dropout, not a fix: a line
                    // towards it runs the inserted positions off to the equator or the meridian.
                    // The fix past it is taken, else the fix the gap has is held; with none
                    // they stay dropouts.
                    auto across = [&](double from, double to, double beyondValue, long long k) {
                        if (from == 0.0)
                            return to;
                        if (to == 0.0)
                            return pastDropout(from, beyondValue, k);
                        return from + (to - from) * (static_cast<double>(k) / d);
                    };
                    std::vector<TSample> added(static_cast<size_t>(missing));
                    for (long long k = 1; k <= missing; ++k) {
                        TSample &n = added[static_cast<size_t>(k - 1)];
                        const double f = static_cast<double>(k) / d;
                        // A zero speed after the gap is a dropout too (the gap test checked the
                        // samples around it): the line runs on to the speed after it, or the
                        // speed before it is held, and the zero is then repaired between the
                        // last inserted sample and the next.
                        n.Speed =
                            b.Speed == 0.0
                                ? pastDropout(a.Speed,
                                              Kmh(beyond.Speed) > 10.0 ? beyond.Speed : 0.0, k)
                                : a.Speed + static_cast<double>(k) * (b.Speed - a.Speed) / d;
                        n.Heading = Wrap360(a.Heading + static_cast<double>(k) *
                                                            (b.Cumulative - a.Cumulative) / d);
                        n.Latitude = across(a.Latitude, b.Latitude, beyond.Latitude, k);
                        n.Longitude = across(a.Longitude, b.Longitude, beyond.Longitude, k);
                        // The cumulative heading follows too, so a later zero-heading repair
                        // between inserted samples interpolates from real values.
                        n.Cumulative = a.Cumulative + (b.Cumulative - a.Cumulative) * f;
                        n.Height = a.Height;
                        n.Time = SecondsToTime(t1 + static_cast<double>(k) / rate);
                        n.Inserted = true;
                        n.Origin = -1;
                        n.HoldFrom = a.HoldFrom;
                    }
                    s.insert(s.begin() + cur, added.begin(), added.end());
                }
            }
        }

        const bool hasNextNow = cur + 1 < static_cast<long long>(s.size());
        TSample &c = s[static_cast<size_t>(cur)];
        const TSample &p = at(prev);
        const TSample &nx = at(cur + 1);
        if (!repair) {
            if (hasNextNow && ((c.Speed == 0.0 && Kmh(p.Speed) > 10.0 && Kmh(nx.Speed) > 10.0) ||
                               (c.Longitude == 0.0 && p.Longitude != 0.0 && nx.Longitude != 0.0) ||
                               (c.Latitude == 0.0 && p.Latitude != 0.0 && nx.Latitude != 0.0)))
                ++count;
            continue;
        }
        // A dropout between evenly spaced neighbours sits half way between them. The last line
        // before a gap has its next neighbour across the gap, whose samples are put in only at
        // that neighbour's turn: it sits a period on from the one before, not half way through
        // the gap.
        const std::optional<double> along =
            hasNextNow ? UnevenFraction(p, c, nx, rate) : std::nullopt;
        auto between = [&](double from, double to) {
            return along ? from + (to - from) * *along : (from + to) / 2.0;
        };
        if (hasNextNow && c.Speed == 0.0 && Kmh(p.Speed) > 10.0 && Kmh(nx.Speed) > 10.0)
            c.Speed = between(p.Speed, nx.Speed);
        bool headingRepaired = false;
        if (hasNextNow && c.Heading == 0.0 && p.Heading != 0.0 && nx.Heading != 0.0) {
            const double turned = nx.Cumulative - p.Cumulative;
            c.Heading = Wrap360(p.Heading + (along ? turned * *along : turned / 2.0));
            // The samples filled into the gap after it turn on from its own heading.
            if (along)
                c.Cumulative = p.Cumulative + turned * *along;
            headingRepaired = true;
        }
        if (hasNextNow && c.Longitude == 0.0 && p.Longitude != 0.0 && nx.Longitude != 0.0)
            c.Longitude = between(p.Longitude, nx.Longitude);
        if (hasNextNow && c.Latitude == 0.0 && p.Latitude != 0.0 && nx.Latitude != 0.0)
            c.Latitude = between(p.Latitude, nx.Latitude);
        // A position is continued along the last two fixes. With one fix only (the sample before
        // it a dropout too, or before the run, both read as 0) there is no slope: taking 0 for a
        // fix would double the coordinate, so the fix is held.
        auto continued = [](double last, double before) {
            return before != 0.0 ? last + (last - before) : last;
        };
        if (c.Longitude == 0.0 && p.Longitude != 0.0) {
            c.Longitude = continued(p.Longitude, at(prev - 1).Longitude);
            c.Speed = p.Speed;
        }
        if (c.Latitude == 0.0 && p.Latitude != 0.0) {
            c.Latitude = continued(p.Latitude, at(prev - 1).Latitude);
            c.Speed = p.Speed;
        }
        // A heading that crossed north can be repaired to exactly 0; it must not then be taken
        // for a dropout and overwritten with the previous heading.
        if (!headingRepaired && c.Heading == 0.0 && p.Heading != 0.0)
            c.Heading = p.Heading;
    }
    return true;
}

std::optional<int> TDropoutRepair::Count(TProgress &progress) const
{
    std::vector<TSample> s = ReadSamples();
    const TProgressScope scope(progress, Tr(DropoutForm, "IDS_SCAN"),
                               static_cast<qint64>(s.size()));
    int count = 0;
    if (!MainLoop(s, false, count, progress))
        return std::nullopt;
    return count;
}

std::optional<int> TDropoutRepair::Repair(const kvo::TVar_To_Load &columns, TProgress &progress,
                                          TMainRunSection *section)
{
    std::vector<TSample> s = ReadSamples();
    int count = 0;
    if (s.empty())
        return count; // nothing to repair, and nothing to copy over the main run
    {
        const TProgressScope scope(progress, Tr(DropoutForm, "IDS_REPAIR"),
                                   static_cast<qint64>(s.size()));
        FirstLoop(s);
        if (progress.Cancelled())
            return std::nullopt;
        if (!MainLoop(s, true, count, progress))
            return std::nullopt;
    }
    const TProgressScope scope(progress, Tr(DropoutForm, "IDS_UPDATING_MEM"), 0);
    Write(s, columns);
    if (!section) {
        CopyToMainRun(FModel, std::nullopt);
        return count;
    }
    const TMainRunSection before = *section;
    *section = SectionAfter(s, before);
    // The main run's own extra channels follow its samples as Write moved the working copy's;
    // a main run that was not the section has none of its own to keep.
    const bool mainRunWasSection = FModel.FileData.GetSampleCount(1) == before.Count;
    std::vector<int32_t> mainRunSamples(static_cast<size_t>(section->Count), -1);
    for (size_t k = 0; mainRunWasSection && k < mainRunSamples.size(); ++k) {
        const TSample &x = s[static_cast<size_t>(section->First) + k];
        const int32_t o = x.Origin >= 0 ? x.Origin : x.HoldFrom;
        if (o >= before.First && o < before.First + before.Count)
            mainRunSamples[k] = o - before.First;
    }
    CopyToMainRun(FModel, *section, &mainRunSamples);
    return count;
}

TMainRunSection TDropoutRepair::SectionAfter(const std::vector<TSample> &s, TMainRunSection before)
{
    // From the first of the section's own samples kept to the last: samples inserted into a gap
    // within it join it, those of a gap at either edge belong to the samples outside.
    const int last = before.First + before.Count - 1;
    int first = -1, end = -1;
    for (size_t j = 0; j < s.size(); ++j) {
        const int32_t o = s[j].Origin;
        if (o < before.First)
            continue; // an inserted sample too, until the section has begun
        if (o > last)
            break;
        if (first < 0)
            first = static_cast<int>(j);
        end = static_cast<int>(j);
    }
    if (first < 0) {
        // Every sample of the section dropped (a one-sample section without a time): the
        // sample after it stands in, or the last one.
        first = static_cast<int>(s.size()) - 1;
        for (size_t j = 0; j < s.size(); ++j)
            if (s[j].Origin > last) {
                first = static_cast<int>(j);
                break;
            }
        end = first;
    }
    return {first, end - first + 1};
}

void TDropoutRepair::Write(const std::vector<TSample> &s, const kvo::TVar_To_Load &columns)
{
    TFileData &fd = FModel.FileData;
    const size_t oldCount = static_cast<size_t>(std::max(fd.GetSampleCount(0), 0));
    const size_t count = s.size();
    kvo::TRunData src = TakeRun(FModel, 0);
    kvo::TRunData run;
    run.SampleCount = static_cast<int>(count);
    run.LogRate = src.LogRate;

    // Every channel moves with its samples; an inserted sample repeats the channels nobody
    // interpolates from the sample before the gap.
    auto rebuild = [&](const auto &from, auto &to) {
        if (from.empty())
            return;
        const size_t padding = from.size() > oldCount ? from.size() - oldCount : 0;
        to.assign(count + padding, {});
        for (size_t j = 0; j < count; ++j) {
            const int32_t o = s[j].Origin >= 0 ? s[j].Origin : s[j].HoldFrom;
            if (o >= 0 && static_cast<size_t>(o) < from.size())
                to[j] = from[static_cast<size_t>(o)];
        }
    };
    for (size_t id = 0; id < run.D.size(); ++id) {
        rebuild(src.D[id], run.D[id]);
        rebuild(src.F[id], run.F[id]);
        rebuild(src.B[id], run.B[id]);
    }
    for (size_t e = 0; e < run.Extra.size(); ++e)
        rebuild(src.Extra[e], run.Extra[e]);

    auto set = [&](int id, size_t j, double value) { run.Set(id, j, value); };
    for (size_t j = 0; j < count; ++j) {
        const TSample &x = s[j];
        set(ChSpeed, j, x.Speed);
        set(ChTime, j, x.Time);
        set(ChLatitude, j, x.Latitude);
        set(ChLongitude, j, x.Longitude);
        set(ChHeading, j, x.Heading);
        set(ChHeight, j, x.Height);
        if (x.Origin < 0) {
            // The logged satellites byte 32: no count, only the inserted mark. The flags of the
            // sample before the gap (a brake trigger above all) happened once, not over the gap.
            set(ChSatellites, j, 0);
            set(ChBit5Flag, j, 1);
            set(ChTriggerFlag, j, 0);
            set(ChBit7Flag, j, 0);
            set(ChSoundNote, j, 0);
            set(ChEventTime, j, 0);
        }
    }

    // The run time restarts at the rate over the inserted samples; the derived channels, as the
    // loader computes them from the repaired samples.
    const double rate = run.LogRate;
    if (rate > 0.0 && count > 0 && run.D[ChRunTime].size() >= count) {
        const double period = 1.0 / rate;
        run.D[ChRunTime][0] = 0.0;
        for (size_t j = 1; j < count; ++j)
            run.D[ChRunTime][j] = run.D[ChRunTime][j - 1] + period;
    }
    RecomputeDerivedChannels(FModel, run, count, columns);
    PutRun(FModel, 0, std::move(run));
    fd.SetSampleCount(0, static_cast<int32_t>(count));
}
