#include "graph/analysis/TurnSettings.h"

#include <cmath>
#include <numbers>

#include "core/model/GlobalVariables.h"
#include "core/settings/RegistryRoutines.h"
#include "core/settings/SettingsSections.h"
#include "platform/NumberFormat.h"

QString ShownTurnSetting(double value)
{
    std::string s;
    AppendFixed(s, value, 2);
    return QString::fromStdString(s);
}

TRadiusOfTurnOutcome ApplyRadiusOfTurn(TGlobalVariables &model, const QString &maxRadiusText,
                                       const QString &smoothText)
{
    TRadiusOfTurnOutcome outcome;
    // An emptied field is no radius: taken as 0 it would be stored and clamp every radius of
    // turn, on every later load and live, to 0.
    const std::optional<double> parsed = ParseDouble(QStringView(maxRadiusText));
    if (!parsed || !std::isfinite(*parsed)) {
        outcome.RadiusUnreadable = true;
        return outcome;
    }
    // The field is filled with the radius rounded to two decimals: taking that text back would
    // cap the channel of every later load at 123.46 where 123.456 was set.
    const bool untouched =
        QStringView(maxRadiusText).trimmed() == ShownTurnSetting(model.MaxTurnRadius);
    const double maxRadius = untouched ? model.MaxTurnRadius : *parsed;
    const int smooth = ParseInt(QStringView(smoothText)).value_or(0);
    if (smooth <= 0)
        return outcome;
    outcome.Accepted = true;
    outcome.SmoothChanged = smooth != model.TurnRadiusSmoothBy;
    const bool radiusChanged = maxRadius != model.MaxTurnRadius;
    model.MaxTurnRadius = maxRadius;
    model.TurnRadiusSmoothBy = smooth;
    if (radiusChanged || outcome.SmoothChanged) {
        TRegistryRoutines::ReadWriteFloat(Sections::RadiusOfTurn, u"Max Turn Radius", false,
                                          RegWrite, maxRadius);
        TRegistryRoutines::ReadWriteInteger(Sections::RadiusOfTurn, u"Smooth By", false, RegWrite,
                                            smooth);
    }
    outcome.ReloadNeeded = outcome.SmoothChanged && !model.FileData.FileName[0].isEmpty();
    return outcome;
}

THeadingEntry CheckDeviationHeading(const QString &text, double *value)
{
    const std::optional<double> parsed = ParseDouble(QStringView(text));
    if (!parsed || *parsed < 0.0)
        return THeadingEntry::NotNumber;
    if (*parsed >= 360.0)
        return THeadingEntry::TooLarge;
    if (value)
        *value = *parsed;
    return THeadingEntry::Valid;
}

bool ApplyDeviationHeading(TGlobalVariables &model, const QString &text)
{
    // Storing the two-decimal text the window was filled with would turn the reference nobody
    // changed: 123.456 shows as "123.46", and 359.996 as "360.00", which is no heading at all.
    if (QStringView(text).trimmed() == ShownTurnSetting(model.DeviationHeading))
        return true;
    double heading = 0.0;
    if (CheckDeviationHeading(text, &heading) != THeadingEntry::Valid)
        return false;
    model.DeviationHeading = heading;
    TRegistryRoutines::ReadWriteFloat(Sections::Options, u"Deviation Heading", false, RegWrite,
                                      heading);
    return true;
}

void TDeviationAverager::Feed(bool trigger, double speedKnots, double heading)
{
    if (trigger && !FTriggerWasDown)
        Toggle();
    FTriggerWasDown = trigger;
    if (!FSampling || !(speedKnots >= FMovingKnots))
        return;
    const double r = heading * std::numbers::pi / 180.0;
    FSumSin += std::sin(r);
    FSumCos += std::cos(r);
    ++FCount;
}

void TDeviationAverager::Clear(bool stopSampling)
{
    FCount = 0;
    FSumSin = 0.0;
    FSumCos = 0.0;
    if (stopSampling)
        FSampling = false;
}

double TDeviationAverager::Average() const
{
    if (FCount == 0)
        return 0.0;
    double h = std::atan2(FSumSin, FSumCos) * 180.0 / std::numbers::pi;
    if (h < 0.0)
        h += 360.0;
    // The dialog shows two decimals and its Apply refuses 360: a mean within half a hundredth
    // west of north (359.99, 0, 0 average to 359.9967) is north.
    return h >= 359.995 ? 0.0 : h;
}
