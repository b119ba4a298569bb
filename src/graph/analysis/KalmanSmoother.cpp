#include "graph/analysis/KalmanSmoother.h"

#include <QLoggingCategory>

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <numbers>
#include <type_traits>
#include <utility>

#include "core/model/GlobalVariables.h"
#include "graph/analysis/KalmanFileSteps.h"
#include "graph/analysis/SlotCopy.h"
#include "graph/model/GatePositions.h"
#include "platform/FirstTouch.h"
#include "platform/Notifier.h"
#include "platform/Progress.h"
#include "platform/Translations.h"

Q_LOGGING_CATEGORY(lcKalman, "graph.kalman", QtInfoMsg)

namespace
{

constexpr const char *KalmanForm = "TKalmanSmoother";

const TTranslationEntry KalmanTexts[] = {
    {"IDS_KALMAN_RUNNING", "Kalman Processing", "Traitement Kalman", "Kalman-Verarbeitung",
     "Elaborazione Kalman"},
    {"IDS_LINES_FILTERED",
     "Lines Filtered :", "Lignes filtrées :", "Gefilterte Zeilen :", "Righe filtrate :"},
    {"IDS_KALMAN_REBUILDING", "Rebuilding Kalman Data", "Reconstruction des données Kalman",
     "Kalman-Daten werden neu aufgebaut", "Ricostruzione dati Kalman"},
    {"IDS_INVERTERROR", "Error in inverting B", "Erreur d'inversion de B",
     "Fehler beim Invertieren von B", "Errore nell'inversione di B"},
    {"IDS_NODIRECTION", "Please tick Forwards, Backwards or both before running the filter.",
     "Veuillez cocher Avant, Arrière ou les deux avant de lancer le filtre.",
     "Bitte vor dem Filtern Vorwärts, Rückwärts oder beides ankreuzen.",
     "Selezionare Avanti, Indietro o entrambi prima di avviare il filtro."},
    {"IDS_FILTERUNCHANGED", "The file has not been changed.", "Le fichier n'a pas été modifié.",
     "Die Datei wurde nicht geändert.", "Il file non è stato modificato."},
};
const TTranslationRegistrar KalmanRegistrar(KalmanForm, KalmanTexts);

constexpr double MetresPerMinute = 1853.3404;
constexpr double EarthRadiusKm = 6371.315;
constexpr double KmPerDegree = 111.20042443169141;
constexpr double KmhPerMps = 3.6;
constexpr double MaxKmh = 400.0;
constexpr int KalmanProgressEvery = 512;
constexpr double Pi = std::numbers::pi;

constexpr std::array<double, 11> VelocityValues{0,    0.0025, 0.005, 0.01, 0.02, 0.04,
                                                0.08, 0.16,   0.32,  0.64, 1.28};
constexpr std::array<double, 11> PositionValues{0,    0.00005, 0.0005, 0.005, 0.0125, 0.025,
                                                0.05, 0.1,     0.25,   0.5,   5.0};

// The satellites byte as the logger wrote it: the model keeps the count and the flag bits apart.
uint8_t LoggedSatellites(const TStandardChannel &ch, size_t k)
{
    int v = static_cast<int>(ch.Satellites.GetValue(0, static_cast<long long>(k)));
    const long long i = static_cast<long long>(k);
    if (ch.SoundNote.GetValue(0, i) == 1)
        v += 160;
    if (ch.Bit7Flag.GetValue(0, i) == 1 && !(v & 128))
        v += 128;
    if (ch.TriggerFlag.GetValue(0, i) == 1)
        v += 64;
    if (ch.Bit5Flag.GetValue(0, i) == 1 && !(v & 32))
        v += 32;
    return static_cast<uint8_t>(v & 0xFF);
}

// The components the filter measures and estimates; 2, 5 and 8 (the accelerations) are
// measured as 0 and their estimates are never used.
constexpr std::array<size_t, 6> MeasuredComponents{0, 1, 3, 4, 6, 7};

// A smoothed channel replaces the slot's array as a run of writes through SetValue would: the
// first min(count, size) samples become the new values, entries past the run keep theirs, and
// an array shorter than the run is not lengthened (an empty one stays empty). `values` holds
// `count` new samples and is adopted when the element types agree, so no second copy is made.
template <typename T>
void ReplaceSamples(TSampleArray<T> &target, std::vector<double> &&values, size_t count)
{
    const size_t size = target.size();
    if (size == 0)
        return;
    const size_t n = std::min(count, size);
    if constexpr (std::is_same_v<T, double>) {
        values.resize(size);
        for (size_t j = n; j < size; ++j)
            values[j] = std::as_const(target)[j];
        target = std::move(values);
    } else {
        std::vector<T> own;
        first_touch::Reserve(own, size);
        own.resize(size);
        for (size_t j = 0; j < n; ++j)
            own[j] = static_cast<T>(values[j]);
        for (size_t j = n; j < size; ++j)
            own[j] = std::as_const(target)[j];
        target = std::move(own);
    }
}

// F for x . F: the identity, with the kinematics of one step of dt (sign -1 backwards) in each
// of the three position-velocity-acceleration blocks, below the diagonal because x is a row.
TKalmanMatrix Transition(double dt, double sign, bool positionMissing)
{
    TKalmanMatrix f = KalmanIdentity();
    if (positionMissing)
        return f;
    for (int b = 0; b < 9; b += 3) {
        f[b + 1][b] = sign * dt;
        f[b + 2][b] = sign * dt * dt / 2.0;
        f[b + 2][b + 1] = sign * dt;
    }
    return f;
}

} // namespace

void TKalmanSmoother::TTrack::Allocate(size_t count, size_t capacity)
{
    for (size_t c : MeasuredComponents) {
        std::vector<double> &v = Value[c];
        v.clear();
        first_touch::Reserve(v, capacity);
        v.resize(count);
    }
}

double TKalmanSmoother::VelocityLevelValue(int level)
{
    return VelocityValues[static_cast<size_t>(std::clamp(level, 0, 10))];
}

double TKalmanSmoother::PositionLevelValue(int level)
{
    return PositionValues[static_cast<size_t>(std::clamp(level, 0, 10))];
}

double TKalmanSmoother::LongitudeScaleAt(double latitudeMinutes, double longitudeMinutes)
{
    const double g = (90.0 - std::fabs(latitudeMinutes / 60.0)) * Pi / 180.0;
    double l1 = longitudeMinutes / 60.0;
    double l2 = l1 + 1.0;
    if (l1 < 0.0) {
        l2 = 360.0 - (l1 + 1.0);
        l1 = 360.0 + std::fabs(l1);
    }
    const double r = EarthRadiusKm;
    auto point = [&](double lonDeg) {
        const double l = lonDeg * Pi / 180.0;
        return std::array<double, 3>{r * std::sin(g) * std::cos(l), r * std::sin(g) * std::sin(l),
                                     r * std::cos(g)};
    };
    const auto a = point(l1), b = point(l2);
    const double c2 = (a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                      (a[2] - b[2]) * (a[2] - b[2]);
    const double angle = std::acos((2.0 * r * r - c2) / (2.0 * r * r));
    const double scale = angle * r / KmPerDegree;
    return scale == 0.0 || !std::isfinite(scale) ? 1.0 : scale;
}

double TKalmanSmoother::HeadingOf(double northVelocity, double eastVelocity)
{
    const double vn = northVelocity == 0.0 ? 1e-13 : northVelocity;
    double h = std::atan(eastVelocity / vn) * 180.0 / Pi;
    if (vn > 0.0 && h < 0.0)
        h += 360.0;
    else if (vn < 0.0)
        h += 180.0;
    // 360 less a tiny angle rounds to 360 itself, which is north.
    return h >= 360.0 ? 0.0 : h;
}

void TKalmanSmoother::Prepare(size_t count, bool fillEndHeadings)
{
    const TStandardChannel &ch = FModel.StandardChannel;
    const TUnitsOfMeasurement &units = FModel.UnitsOfMeasurement;
    FRefLatitude = 0.0;
    FRefLongitude = 0.0;
    FLongitudeScale = 1.0;
    FPositionMissing = true;
    for (size_t j = 0; j < count; ++j) {
        const double lat = ch.Latitude.GetValue(0, static_cast<long long>(j));
        const double lon = ch.Longitude.GetValue(0, static_cast<long long>(j));
        if (IsGoodFix(lat, lon)) {
            FPositionMissing = false;
            FLongitudeScale = LongitudeScaleAt(lat, lon);
            break;
        }
    }
    // Room for the entries past the run of the arrays these become, so handing them over does
    // not move them.
    size_t capacity = count;
    for (size_t size : {ch.Latitude.Values[0].size(), ch.Longitude.Values[0].size(),
                        ch.Speed.Values[0].size(), ch.Heading.Values[0].size(),
                        ch.Height.Values[0].size()})
        capacity = std::max(capacity, size);
    FTrack.Allocate(count, capacity);
    FMeasured.assign(count, 0);
    // A run without a satellites channel has no way to mark a lost fix: every sample counts as
    // measured instead of the whole run being a prediction from its first sample.
    const bool hasSatellites = ch.Satellites.GetSampleCount(0) > 0;
    const TEndHeadings ends = fillEndHeadings ? EndHeadingsOf(FModel) : TEndHeadings{};
    for (size_t j = 0; j < count; ++j) {
        const auto i = static_cast<long long>(j);
        const double lat = ch.Latitude.GetValue(0, i);
        const double lon = ch.Longitude.GetValue(0, i);
        if (FRefLatitude == 0.0 && lat != 0.0) {
            FRefLatitude = lat;
            FRefLongitude = lon;
        }
        // The filter works in km/h whatever unit the run is held in.
        const double mps = units.SpeedToKmh(ch.Speed.GetValue(0, i)) / KmhPerMps;
        const double heading = ends.At(i, ch.Heading.GetValue(0, i)) * Pi / 180.0;
        FTrack.Value[0][j] = (lat - FRefLatitude) * MetresPerMinute;
        FTrack.Value[3][j] = -(lon - FRefLongitude) * MetresPerMinute * FLongitudeScale;
        FTrack.Value[1][j] = mps * std::cos(heading);
        FTrack.Value[4][j] = mps * std::sin(heading);
        FTrack.Value[6][j] = ch.Height.GetValue(0, i);
        FTrack.Value[7][j] = ch.VerticalVelocity.GetValue(0, i);
        // A sample without a position is predicted whole, as one without a fix is: the speed
        // and heading of a logger that has lost its position are no better than the position,
        // and measuring them alone would need a filter step of its own.
        const bool fix = !hasSatellites || LoggedSatellites(ch, j) >= 3;
        FMeasured[j] = fix && (FPositionMissing || IsGoodFix(lat, lon)) ? 1 : 0;
    }
}

long long TKalmanSmoother::StateStart(long long end, long long otherEnd) const
{
    // Starting the state from a sample the update would not take (a lost fix or position)
    // throws the whole track off, so the first pass starts where it would first update.
    const long long step = end <= otherEnd ? 1 : -1;
    for (long long i = end;; i += step) {
        if (FMeasured[static_cast<size_t>(i)] != 0)
            return i;
        if (i == otherEnd)
            break;
    }
    // Nothing to measure anywhere: every sample is a prediction from the end, as it always was.
    return end;
}

void TKalmanSmoother::PredictEnd(long long start, long long end, const TKalmanMatrix &x,
                                 const TKalmanMatrix &f)
{
    // The lost samples between the run's end and the start of the state are predicted from that
    // start outwards, as a lost fix inside the run is predicted from its neighbour; `f` steps
    // away from the start, against the direction of the pass.
    TKalmanMatrix state = x;
    const long long step = start <= end ? 1 : -1;
    for (long long idx = start; idx != end;) {
        idx += step;
        MatrixMultiply(state, f, state, 0, 8, 8);
        for (size_t c : MeasuredComponents)
            FTrack.Value[c][static_cast<size_t>(idx)] = state[0][c];
        ++FStepsDone;
    }
}

bool TKalmanSmoother::FilterPass(long long first, long long last, TKalmanMatrix &x,
                                 const TKalmanMatrix &r, const TKalmanMatrix &q,
                                 const TKalmanMatrix &p0, const TKalmanMatrix &f,
                                 TProgress &progress)
{
    // Not the textbook P = F P F' + Q: the covariance is predicted as F' (F P) + Q and the state
    // as the row x . F. Smoothed files are compared with earlier ones, so the arithmetic and its
    // order stay exactly as they have always been.
    //
    // F, Q, R and P0 have three independent 3x3 blocks (north, east, vertical), so P, S and K
    // keep them: each block is filtered as its own 3x3 problem through the same helpers. Its
    // sums are those of the 9x9 products less their zero terms, and the inversion takes the
    // block's pivots in the same order, so the numbers are those of the 9x9 filter.
    struct TBlock {
        TKalmanMatrix X{}, P{}, F{}, Q{}, R{};
    };
    std::array<TBlock, 3> blocks;
    for (int b = 0; b < 3; ++b) {
        TBlock &k = blocks[static_cast<size_t>(b)];
        for (int i = 0; i < 3; ++i) {
            k.X[0][i] = x[0][b * 3 + i];
            for (int j = 0; j < 3; ++j) {
                k.P[i][j] = p0[b * 3 + i][b * 3 + j];
                k.F[i][j] = f[b * 3 + i][b * 3 + j];
                k.Q[i][j] = q[b * 3 + i][b * 3 + j];
                k.R[i][j] = r[b * 3 + i][b * 3 + j];
            }
        }
    }
    TKalmanMatrix xPred, fp, pPred, s, gain, z, innovation, kp;
    const long long step = first <= last ? 1 : -1;
    long long counter = 0;
    for (long long idx = first;; idx += step) {
        const auto j = static_cast<size_t>(idx);
        const bool measured = FMeasured[j] != 0;
        for (int b = 0; b < 3; ++b) {
            TBlock &k = blocks[static_cast<size_t>(b)];
            MatrixMultiply(k.X, k.F, xPred, 0, 2, 2);
            MatrixMultiply(k.F, k.P, fp, 2, 2, 2);
            MatrixTransposeMultiply(k.F, fp, pPred, 2, 2, 2);
            MatrixAdd(pPred, k.Q, pPred, 2, 2);
            if (!measured) {
                k.X[0] = xPred[0];
                k.P = pPred;
                continue;
            }
            // The measurement is the identity: the accelerations are measured as 0.
            z[0][0] = FTrack.Value[static_cast<size_t>(b * 3)][j];
            z[0][1] = FTrack.Value[static_cast<size_t>(b * 3 + 1)][j];
            z[0][2] = 0.0;
            MatrixAdd(pPred, k.R, s, 2, 2);
            if (MatrixInvert(s, 2)) {
                qCWarning(lcKalman) << "singular innovation matrix at sample" << idx;
                FOutcome = TKalmanOutcome::Singular;
                return false;
            }
            MatrixMultiply(pPred, s, gain, 2, 2, 2);
            MatrixSubtract(z, xPred, innovation, 0, 2);
            MatrixMultiply(innovation, gain, innovation, 0, 2, 2);
            MatrixAdd(xPred, innovation, k.X, 0, 2);
            MatrixMultiply(gain, pPred, kp, 2, 2, 2);
            MatrixSubtract(pPred, kp, k.P, 2, 2);
        }
        for (int b = 0; b < 3; ++b)
            for (int i = 0; i < 2; ++i)
                FTrack.Value[static_cast<size_t>(b * 3 + i)][j] =
                    blocks[static_cast<size_t>(b)].X[0][i];

        ++counter;
        ++FStepsDone;
        if (counter % KalmanProgressEvery == 0) {
            progress.Step(FStepsDone, QStringLiteral("%1 %2 / %3")
                                          .arg(Tr(KalmanForm, "IDS_LINES_FILTERED"))
                                          .arg(FStepsDone)
                                          .arg(FStepsTotal));
            if (progress.Cancelled()) {
                FOutcome = TKalmanOutcome::Cancelled;
                return false;
            }
        }
        if (idx == last)
            break;
    }
    for (int b = 0; b < 3; ++b)
        for (int i = 0; i < 3; ++i)
            x[0][b * 3 + i] = blocks[static_cast<size_t>(b)].X[0][i];
    return true;
}

void TKalmanSmoother::Commit(size_t count)
{
    TStandardChannel &ch = FModel.StandardChannel;
    const TUnitsOfMeasurement &units = FModel.UnitsOfMeasurement;
    std::vector<double> &north = FTrack.Value[0], &east = FTrack.Value[3];
    std::vector<double> &vn = FTrack.Value[1], &ve = FTrack.Value[4];
    // In place: position becomes latitude and longitude, the velocity pair speed and heading.
    for (size_t j = 0; j < count; ++j) {
        north[j] = north[j] / MetresPerMinute + FRefLatitude;
        east[j] = -east[j] / (MetresPerMinute * FLongitudeScale) + FRefLongitude;
        const double n = vn[j], e = ve[j];
        const double kmh = std::min(KmhPerMps * std::sqrt(n * n + e * e), MaxKmh);
        vn[j] = units.KmhToSpeed(kmh);
        ve[j] = HeadingOf(n, e);
    }
    ReplaceSamples(ch.Height.Values[0], std::move(FTrack.Value[6]), count);
    ReplaceSamples(ch.VerticalVelocity.Values[0], std::move(FTrack.Value[7]), count);
    ReplaceSamples(ch.Latitude.Values[0], std::move(north), count);
    ReplaceSamples(ch.Longitude.Values[0], std::move(east), count);
    ReplaceSamples(ch.Speed.Values[0], std::move(vn), count);
    ReplaceSamples(ch.Heading.Values[0], std::move(ve), count);
    for (std::vector<double> &v : FTrack.Value)
        v = {};
}

TKalmanOutcome TKalmanSmoother::Run(const TKalmanOptions &options, TProgress &progress,
                                    std::optional<TMainRunSection> mainRunSection)
{
    if (!options.Forwards && !options.Backwards) {
        Notifier().ShowInfo(Tr(KalmanForm, "IDS_NODIRECTION"));
        return TKalmanOutcome::NoDirection;
    }
    const int n = FModel.FileData.GetSampleCount(0);
    if (n <= 0)
        return TKalmanOutcome::NoSamples;
    const auto count = static_cast<size_t>(n);
    const double rate = FModel.FileData.GetLogRate(0);
    FOutcome = TKalmanOutcome::Done;

    Prepare(count, options.FillEndHeadings);

    const int lower = FPositionMissing ? 2 : 0;
    const double v = VelocityLevelValue(options.VelocityLevel - lower) * rate;
    const double pos = PositionLevelValue(options.PositionLevel - lower) * rate;
    TKalmanMatrix r{}, p0{}, q{};
    // The level values enter R as they are, and P0 as their squares.
    const std::array<double, 9> rDiagonal{pos, v, v / 10.0, pos, v, v / 10.0, pos, v, v};
    const std::array<double, 9> qDiagonal{0.000144, 0.1, 0.01,  0.000144, 0.1,
                                          0.01,     1.0, 100.5, 0.001};
    for (size_t i = 0; i < 9; ++i) {
        r[i][i] = rDiagonal[i];
        p0[i][i] = rDiagonal[i] * rDiagonal[i];
        q[i][i] = qDiagonal[i];
    }
    const double dt =
        (rate > 0.0 ? static_cast<double>(std::lround(10000.0 / rate)) : 0.0) / 10000.0;

    const auto lastIndex = static_cast<long long>(count) - 1;
    const long long end = options.Backwards ? lastIndex : 0;
    const long long start = StateStart(end, options.Backwards ? 0 : lastIndex);
    const auto s = static_cast<size_t>(start);
    TKalmanMatrix x{};
    x[0] = {FTrack.Value[0][s], FTrack.Value[1][s], 0.0,
            FTrack.Value[3][s], FTrack.Value[4][s], 0.0,
            FTrack.Value[6][s], FTrack.Value[7][s], 0.0};

    FStepsDone = 0;
    FStepsTotal = static_cast<long long>(count) * ((options.Forwards && options.Backwards) ? 2 : 1);
    TProgressScope scope(progress, Tr(KalmanForm, "IDS_KALMAN_RUNNING"), FStepsTotal);
    const TKalmanMatrix backwards = Transition(dt, -1.0, FPositionMissing);
    const TKalmanMatrix forwards = Transition(dt, 1.0, FPositionMissing);
    if (options.Backwards) {
        PredictEnd(start, end, x, forwards);
        if (!FilterPass(start, 0, x, r, q, p0, backwards, progress))
            return Fail();
    }
    if (options.Forwards) {
        // After a backward pass the state carries over from sample 0, as it always has.
        if (!options.Backwards)
            PredictEnd(start, end, x, backwards);
        if (!FilterPass(options.Backwards ? 0 : start, lastIndex, x, r, q, p0, forwards, progress))
            return Fail();
    }

    progress.Begin(Tr(KalmanForm, "IDS_KALMAN_REBUILDING"), static_cast<qint64>(count));
    Commit(count);
    CopyToMainRun(FModel, mainRunSection);
    return TKalmanOutcome::Done;
}

TKalmanOutcome TKalmanSmoother::Fail()
{
    if (FOutcome == TKalmanOutcome::Singular)
        Notifier().ShowError(Tr(KalmanForm, "IDS_INVERTERROR") + QLatin1Char('\n') +
                             Tr(KalmanForm, "IDS_FILTERUNCHANGED"));
    return FOutcome;
}
