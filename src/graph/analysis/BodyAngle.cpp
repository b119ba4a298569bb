/*
 * Builds body pitch, roll and slip angle channels for the run in slot 0 by comparing logged
 * inertial extra channels with the GPS accelerations and heading. BodyAngle turns a pair of
 * accelerations into a tilt, and Smooth, sized by HalfWidth, filters both the inputs and the
 * results. CreateChannels finds the inertial channels and any angle channels already made, then
 * computes per-sample pitch and roll. It then integrates yaw rate against the GPS heading,
 * realigning on straights, to get slip. Everything is held in local arrays and written only at the
 * end, into extra channels and the slip-angle channel, with a main-run slice where one applies.
 */
#include "graph/analysis/BodyAngle.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/model/GlobalVariables.h"
#include "platform/Notifier.h"
#include "platform/Progress.h"
#include "platform/Translations.h"

namespace
{

// Context key under which the texts below are registered and looked up through Tr.
constexpr const char *BodyAngleForm = "TBodyAngle";

const TTranslationEntry BodyAngleTexts[] = {
    {"IDS_NOINERTIALDATA", "No inertial data so aborting body angle channel creation.",
     "Aucune donnée inertielle : création des canaux d'angle de caisse abandonnée.",
     "Keine Inertialdaten, daher keine Karosseriewinkel-Kanäle erstellt.",
     "Nessun dato inerziale: creazione dei canali di angolo scocca annullata."},
    {"IDS_REQUIREDCHANNELS",
     "X_Accel\" and/or \"Y_Accel\" and/or \"YawRate\" must be logged from a RIR02 or ZEZ01.",
     "X_Accel\" et/ou \"Y_Accel\" et/ou \"YawRate\" doivent être enregistrés par un RIR02 ou un "
     "ZEZ01.",
     "X_Accel\" und/oder \"Y_Accel\" und/oder \"YawRate\" müssen von einem RIR02 oder ZEZ01 "
     "aufgezeichnet werden.",
     "X_Accel\" e/o \"Y_Accel\" e/o \"YawRate\" devono essere registrati da un RIR02 o ZEZ01."},
    {"IDS_NOCHANNELSAVAILABLE", "No Spare Channels Available", "Aucun canal libre disponible",
     "Keine freien Kanäle verfügbar", "Nessun canale libero disponibile"},
    {"IDS_NOXACCEL", "There is no \"X_Accel\" channel, so no pitch angle was created.",
     "Il n'y a pas de canal \"X_Accel\" : aucun angle de tangage n'a été créé.",
     "Es gibt keinen Kanal \"X_Accel\", daher wurde kein Nickwinkel erstellt.",
     "Non c'è alcun canale \"X_Accel\": nessun angolo di beccheggio è stato creato."},
    {"IDS_NOYACCEL", "There is no \"Y_Accel\" channel, so no roll angle was created.",
     "Il n'y a pas de canal \"Y_Accel\" : aucun angle de roulis n'a été créé.",
     "Es gibt keinen Kanal \"Y_Accel\", daher wurde kein Wankwinkel erstellt.",
     "Non c'è alcun canale \"Y_Accel\": nessun angolo di rollio è stato creato."},
    {"IDS_NOSLIPSOURCE",
     "The slip angle needs the pitch and roll angles to be created first, so it was not "
     "calculated.",
     "L'angle de dérive nécessite d'abord la création des angles de tangage et de roulis : il "
     "n'a pas été calculé.",
     "Der Schwimmwinkel setzt die Erstellung von Nick- und Wankwinkel voraus und wurde daher "
     "nicht berechnet.",
     "L'angolo di deriva richiede prima la creazione degli angoli di beccheggio e rollio, "
     "quindi non è stato calcolato."},
    {"IDS_SMOOTHDATA", "Smoothing Data", "Lissage des données", "Daten werden geglättet",
     "Livellamento dei dati"},
    {"IDS_CALCROLLPITCH", "Calculating Roll & Pitch", "Calcul du roulis et du tangage",
     "Wank- und Nickwinkel werden berechnet", "Calcolo di rollio e beccheggio"},
    {"IDS_POSTSMOOTHING", "Post smoothing...", "Lissage final...", "Nachglättung...",
     "Livellamento finale..."},
    {"IDS_CALCSLIP", "Calculating slip", "Calcul de la dérive", "Schwimmwinkel wird berechnet",
     "Calcolo della deriva"},
};
// Constructed during static initialisation with the form key and table, so it runs before any Tr
// lookup in this file.
const TTranslationRegistrar BodyAngleRegistrar(BodyAngleForm, BodyAngleTexts);

// Width of every moving average here, on the GPS inputs and on the computed angles alike;
// HalfWidth turns it into samples per side.
constexpr double SmoothWindow = 0.2; // seconds
// Progress is stepped and cancellation polled once per this many samples, so a cancel is noticed
// within 512 samples.
constexpr int BodyAngleProgressEvery = 512;

// Copies samples 0..count-1 of a slot-0 channel into a plain array, so the loops below never touch
// the model before the write-out.
std::vector<double> ChannelValues(const TGlobalVariables &model, int id, size_t count)
{
    std::vector<double> v(count);
    for (size_t i = 0; i < count; ++i)
        v[i] = model.GetChannelValue(id, 0, static_cast<long long>(i));
    return v;
}

} // namespace

double TBodyAngle::BodyAngle(double gps, double inertial)
{
    const double g = gps, m = inertial;
    // root goes negative when the inertial reading is too large for any tilt to explain: g = 0 and
    // m = 1.5 give root = -1.25, so the angle stays at 90 degrees and is returned as -90.
    const double root = g * g - m * m + 1.0;
    // With g = 0 and m = 0.5: root = 0.75, cosine = 0.866, acos gives 30 degrees, and since m > g
    // the result is -30.
    const double cosine = (std::sqrt(root) + g * m) / (g * g + 1.0);
    // Fallback for a negative root or a cosine outside [-1, 1], where sqrt or acos would give NaN.
    double c = std::numbers::pi / 2.0;
    if (root >= 0.0 && cosine >= -1.0 && cosine <= 1.0)
        c = std::acos(cosine);
    const double degrees = c * 180.0 / std::numbers::pi;
    return m > g ? -degrees : degrees;
}

int TBodyAngle::HalfWidth(double window, double period)
{
    // The negated test also catches a NaN period, which fails every comparison, so Smooth then
    // returns its input.
    if (!(period > 0.0))
        return 0;
    return static_cast<int>(std::nearbyint(window / 2.0 / period));
}

std::vector<double> TBodyAngle::Smooth(const std::vector<double> &x, double window, double period)
{
    const int p = HalfWidth(window, period);
    const long long n = static_cast<long long>(x.size());
    if (p <= 0 || n == 0)
        return x;
    // The mean of the samples within p either side that exist: a run shorter than the window is
    // averaged over what it has rather than left at zero.
    std::vector<double> out(x.size());
    // prefix[i] holds the sum of x[0..i-1], so each window sum is one subtraction and the pass
    // stays linear for any p.
    std::vector<double> prefix(x.size() + 1, 0.0);
    for (long long i = 0; i < n; ++i)
        prefix[static_cast<size_t>(i) + 1] =
            prefix[static_cast<size_t>(i)] + x[static_cast<size_t>(i)];
    for (long long i = 0; i < n; ++i) {
        // The window is clamped at both ends: with p = 2, sample 0 averages x[0..2] over 3 samples
        // and sample 1 averages x[0..3] over 4.
        const long long lo = std::max(0LL, i - p), hi = std::min(n - 1, i + p);
        out[static_cast<size_t>(i)] =
            (prefix[static_cast<size_t>(hi) + 1] - prefix[static_cast<size_t>(lo)]) /
            static_cast<double>(hi - lo + 1);
    }
    std::vector<double> forward(x.size());
    // Forward first-order filter with gain 1/p, started at the first averaged value so it does not
    // ramp up from zero; with p = 1 it copies its input exactly.
    double y = out.front();
    for (size_t i = 0; i < out.size(); ++i) {
        y += (out[i] - y) / p;
        forward[i] = y;
    }
    // The backward pass reads out[i] before overwriting it in the same step, so it still filters
    // the averaged values, and each output is the mean of both passes.
    y = out.back();
    for (size_t i = out.size(); i-- > 0;) {
        y += (out[i] - y) / p;
        out[i] = (forward[i] + y) / 2.0;
    }
    return out;
}

bool TBodyAngle::HasChannels(const TGlobalVariables &model)
{
    const QString degrees(QChar(0x00B0));
    // Clamped so that an out-of-range count never indexes past the extra channels.
    const int extraCount = std::clamp<int>(model.FileData.ExtraChannelCount, 0, CANChannelCount);
    for (int e = 1; e <= extraCount; ++e) {
        const TCANChannelData *c = model.CANChannel(FirstCANChannelId + e - 1);
        // Only the degree sign in the units marks a channel made by CreateChannels; a same-named
        // channel with other units does not count.
        if ((c->Name == QLatin1String("PitchAngle") || c->Name == QLatin1String("RollAngle")) &&
            c->Units == degrees)
            return true;
    }
    return false;
}

TBodyAngleResult TBodyAngle::CreateChannels(TProgress &progress, std::optional<int> mainRunStart)
{
    TBodyAngleResult result;
    TFileData &fd = FModel.FileData;
    const int extraCount = std::clamp<int>(fd.ExtraChannelCount, 0, CANChannelCount);
    int x = 0, y = 0, yaw = 0; // extra-channel numbers 1..32; a later channel of a name wins
    // Angle channels made by an earlier run (by hand, or on loading a file saved with them) are
    // refreshed where they are: a second pair would leave the first one stale under the same
    // name and use up the spare channels. The units tell ours from a logged or maths channel
    // of the same name, which is left alone.
    const QString degrees(QChar(0x00B0));
    // Every matching pitch or roll channel is recorded, and putChannel refreshes all of them with
    // the same values.
    std::vector<int> pitchAt, rollAt;
    for (int e = 1; e <= extraCount; ++e) {
        const TCANChannelData *c = FModel.CANChannel(FirstCANChannelId + e - 1);
        const QString &name = c->Name;
        if (name == QLatin1String("X_Accel"))
            x = e;
        else if (name == QLatin1String("Y_Accel"))
            y = e;
        else if (name == QLatin1String("YawRate"))
            yaw = e;
        else if (name == QLatin1String("PitchAngle") && c->Units == degrees)
            pitchAt.push_back(e);
        else if (name == QLatin1String("RollAngle") && c->Units == degrees)
            rollAt.push_back(e);
    }
    // With none of the three inertial channels present, nothing is computed and every result flag
    // stays false.
    if (!x && !y && !yaw) {
        Notifier().ShowInfo(Tr(BodyAngleForm, "IDS_NOINERTIALDATA") + QLatin1Char('\n') +
                            Tr(BodyAngleForm, "IDS_REQUIREDCHANNELS"));
        return result;
    }

    // A negative sample count reads as 0; an empty run or a non-positive rate ends quietly, with
    // no message.
    const size_t n = static_cast<size_t>(std::max(fd.GetSampleCount(0), 0));
    const double rate = fd.GetLogRate(0);
    if (n == 0 || !(rate > 0.0))
        return result;
    const double period = rate > 0.0 ? 1.0 / rate : 0.0;
    const std::vector<double> speed = ChannelValues(FModel, ChSpeed, n);

    std::vector<double> pitch, roll, lateral;
    bool anglesRan = false;
    QStringList notes;
    if (x || y) {
        // Only an angle with no earlier channel needs a new slot: with X_Accel and Y_Accel logged
        // and PitchAngle already made, wanted is 1.
        const int wanted = (x && pitchAt.empty() ? 1 : 0) + (y && rollAt.empty() ? 1 : 0);
        // When the new slots do not fit, neither angle is computed and anglesRan stays false, so
        // slip then gets the no-source note.
        if (extraCount + wanted > CANChannelCount) {
            Notifier().ShowInfo(Tr(BodyAngleForm, "IDS_NOCHANNELSAVAILABLE"));
        } else {
            if (!x)
                notes << Tr(BodyAngleForm, "IDS_NOXACCEL");
            if (!y)
                notes << Tr(BodyAngleForm, "IDS_NOYACCEL");
            progress.Begin(Tr(BodyAngleForm, "IDS_SMOOTHDATA"), static_cast<qint64>(n));
            // The GPS accelerations are smoothed while the inertial channels are used as read;
            // lateral is declared outside this block because the slip loop reads it.
            lateral = Smooth(ChannelValues(FModel, ChLatAcc, n), SmoothWindow, period);
            const std::vector<double> longitudinal =
                Smooth(ChannelValues(FModel, ChLongAcc, n), SmoothWindow, period);
            const std::vector<double> xAcc = ChannelValues(FModel, FirstCANChannelId + x - 1, n);
            const std::vector<double> yAcc = ChannelValues(FModel, FirstCANChannelId + y - 1, n);
            progress.Begin(Tr(BodyAngleForm, "IDS_CALCROLLPITCH"), static_cast<qint64>(n));
            // Both angles are computed whichever of x and y exist, but each is written only when
            // its own inertial source exists.
            pitch.assign(n, 0.0);
            roll.assign(n, 0.0);
            for (size_t i = 0; i < n; ++i) {
                if (i % BodyAngleProgressEvery == 0) {
                    progress.Step(static_cast<qint64>(i));
                    // A cancel returns before the write-out below, with Cancelled set and every
                    // other flag false.
                    if (progress.Cancelled()) {
                        result.Cancelled = true;
                        return result;
                    }
                }
                // At zero or negative speed the angle stays 0, and post-smoothing blends those
                // zeros into the neighbouring samples.
                if (speed[i] > 0.0) {
                    // Stored as Single before the post-smoothing reads them back.
                    roll[i] = static_cast<float>(-BodyAngle(lateral[i], yAcc[i]));
                    pitch[i] = static_cast<float>(-BodyAngle(longitudinal[i], xAcc[i]));
                }
            }
            progress.Begin(Tr(BodyAngleForm, "IDS_POSTSMOOTHING"), static_cast<qint64>(n));
            roll = Smooth(roll, SmoothWindow, period);
            pitch = Smooth(pitch, SmoothWindow, period);
            anglesRan = true;
        }
    }

    std::vector<double> slip;
    // Slip needs the smoothed lateral acceleration, which exists only after the angle block has
    // run, because lateral[i] is indexed below.
    if (yaw && !anglesRan) {
        notes << Tr(BodyAngleForm, "IDS_NOSLIPSOURCE");
    } else if (yaw) {
        const std::vector<double> yawRate = ChannelValues(FModel, FirstCANChannelId + yaw - 1, n);
        const std::vector<double> heading = ChannelValues(FModel, ChHeading, n);
        // Consecutive straight samples needed before alignment, a third of a second: 3 at 10 Hz
        // (from 3.33) and 7 at 20 Hz (from 6.67).
        const long long realign = std::llround(std::nearbyint(rate / 3.0));
        progress.Begin(Tr(BodyAngleForm, "IDS_CALCSLIP"), static_cast<qint64>(n));
        slip.assign(n, 0.0);
        // offset is the yaw-rate bias in degrees per second, h the integrated heading, and sum the
        // batch of per-alignment bias estimates.
        double offset = 0.0, h = 0.0, sum = 0.0;
        bool integrating = false;
        int aligned = 0;
        long long straight = 0, integrated = 0; // samples integrated since the last alignment
        for (size_t i = 0; i < n; ++i) {
            if (i % BodyAngleProgressEvery == 0) {
                progress.Step(static_cast<qint64>(i));
                if (progress.Cancelled()) {
                    result.Cancelled = true;
                    return result;
                }
            }
            // Straight driving means yaw under 0.5 deg/s, smoothed lateral acceleration under 0.1
            // g and more than 10 km/h; only such samples realign h to the GPS heading.
            const bool lowYaw = yawRate[i] > -0.5 && yawRate[i] < 0.5;
            const bool moving = FModel.UnitsOfMeasurement.SpeedToKmh(speed[i]) > 10.0;
            const bool lowLateral = lateral[i] > -0.1 && lateral[i] < 0.1;
            if (integrating) {
                // Each sample adds (yaw - offset) / rate degrees, and h is kept in [0, 360) to
                // match the heading channel.
                h += (yawRate[i] - offset) / rate;
                ++integrated;
                h = std::fmod(h, 360.0);
                if (h < 0.0)
                    h += 360.0;
            } else {
                // The first alignment then finds no difference: a difference from 0 would be
                // the heading itself, taken for the gyro's offset.
                h = heading[i];
            }
            if (moving && lowYaw && lowLateral) {
                // straight never passes realign, so every further straight sample aligns until a
                // bend resets it: at 10 Hz the fourth straight sample is the first to align.
                if (straight == realign) {
                    // The short way round: 359.9 against 0.1 is 0.2 degrees, not 359.8.
                    double d = h - heading[i];
                    if (d > 180.0)
                        d -= 360.0;
                    else if (d < -180.0)
                        d += 360.0;
                    h = heading[i];
                    ++aligned;
                    // The drift since the last alignment is the bias still left after the
                    // offset, integrated over those samples: back to degrees per second, it
                    // corrects the offset rather than replacing it.
                    sum += integrated > 0 ? offset + d * rate / static_cast<double>(integrated)
                                          : offset;
                    integrated = 0;
                    // After 100 alignments the bias becomes their mean, and a new batch starts.
                    if (aligned == 100) {
                        offset = sum / 100.0;
                        sum = 0.0;
                        aligned = 0;
                    }
                    integrating = true;
                } else {
                    ++straight;
                }
            } else {
                // Leaving a straight with more than 50 alignments in the batch takes their mean
                // early; sum and aligned are kept, so the batch goes on.
                if (aligned > 50)
                    offset = sum / aligned;
                straight = 0;
            }
            double s = 0.0;
            // Slip stays 0 before the first alignment and at 10 km/h or below; otherwise it is the
            // short-way difference, so h = 10 against heading 355 gives -345, wrapped to 15.
            if (integrating && moving) {
                s = h - heading[i];
                if (s > 180.0)
                    s -= 360.0;
                else if (s < -180.0)
                    s += 360.0;
            }
            slip[i] = s;
        }
    }

    // Only now does the run change. A main run that is a section of the working copy takes
    // the section's samples, not the working copy's first ones; one that is another file than
    // the working copy (the report generator read its own into it) takes none.
    const bool toMainRun = fd.WorkingCopyHoldsMainRun;
    // Without mainRunStart, the main run takes slot 0's first samples, up to n of them.
    size_t mainFrom = 0, mainCount = n;
    if (mainRunStart) {
        // Both values are clamped into range: with n = 1000, a start of 900 and a 200-sample main
        // run, mainCount is 100.
        mainFrom = std::min(static_cast<size_t>(std::max(*mainRunStart, 0)), n);
        mainCount = std::min(static_cast<size_t>(std::max(fd.GetSampleCount(1), 0)), n - mainFrom);
    }
    // Every vector passed here has n entries, and mainFrom + mainCount never exceeds n, so the
    // slice stays inside it.
    auto mainPart = [&](const std::vector<double> &values) {
        const auto first = values.begin() + static_cast<std::ptrdiff_t>(mainFrom);
        return std::vector<double>(first, first + static_cast<std::ptrdiff_t>(mainCount));
    };
    auto putChannel = [&](const char *name, std::vector<int> numbers,
                          const std::vector<double> &values) {
        // A channel made for the first time takes the next free extra slot; pitch is put first, so
        // when both are new it gets the lower number, and the earlier wanted check keeps this
        // within range.
        if (numbers.empty()) {
            numbers.push_back(fd.ExtraChannelCount + 1);
            fd.SetExtraChannelCount(static_cast<uint8_t>(numbers.back()));
        }
        const std::vector<double> main = mainPart(values);
        for (int number : numbers) {
            TCANChannelData *c = FModel.CANChannel(FirstCANChannelId + number - 1);
            c->SetName(QLatin1String(name));
            c->SetUnits(degrees);
            // Slot 0 gets every sample; slot 1 gets only the main-run slice, and only when the
            // working copy holds the main run.
            c->Values[0].assign(values.begin(), values.end());
            if (toMainRun)
                c->Values[1].assign(main.begin(), main.end());
        }
    };
    if (anglesRan && x) {
        putChannel("PitchAngle", pitchAt, pitch);
        result.Pitch = true;
    }
    if (anglesRan && y) {
        putChannel("RollAngle", rollAt, roll);
        result.Roll = true;
    }
    if (!slip.empty()) {
        // The slice must be taken before slip is moved from on the next line.
        if (toMainRun)
            FModel.StandardChannel.SlipAngle.Values[1] = mainPart(slip);
        FModel.StandardChannel.SlipAngle.Values[0] = std::move(slip);
        result.Slip = true;
    }
    // Notes gathered above are shown once, after the channels are written, one per line.
    if (!notes.isEmpty())
        Notifier().ShowInfo(notes.join(QLatin1Char('\n')));
    progress.End();
    return result;
}
