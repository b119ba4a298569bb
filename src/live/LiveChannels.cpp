/*
 * Maps the live windows' channel codes to values, and formats seconds since midnight as a clock
 * number and as text. The values come from the latest comms sample, the data model or the report
 * generator. LiveChannelValue switches on the exact code first, then tests ranges for the CAN,
 * maths and memory-store codes, and answers empty for anything else. LiveChannelUnit names the
 * unit setting each code follows, and ConvertLiveRecordUnits uses it to rescale a window's range
 * and alert levels. TimeAsNumber and TimeText both split time through Clock, so they agree on the
 * hundredths cap.
 */
#include "live/LiveChannels.h"

#include "core/model/GlobalVariables.h"
#include "link/LiveValues.h"
#include "live/LiveWindowRecord.h"
#include "seams/ReportSeams.h"

#include <algorithm>
#include <cmath>

namespace
{
// The card's size in address units: the memory-used percentage counts against it.
constexpr double MemorySize = 980991.0;

// A time split into hours, minutes, whole seconds and hundredths, as Clock fills it.
struct TClock {
    int H, M, S, CC;
};

// Every part is truncated, and the hours are not taken round 24: 90061.5 gives 25 h, 1 m, 1 s and
// 50 hundredths.
TClock Clock(double t)
{
    const int h = int(std::trunc(t / 3600));
    const int m = int(std::trunc((t - 3600.0 * h) / 60));
    const int s = int(std::trunc(t - 3600.0 * h - 60.0 * m));
    // Hundredths that round up to a whole second stay at 99: the seconds are not carried, so
    // the text never reads a second early or as ".100".
    const int cc = std::min(99, int(std::lround((t - std::trunc(t)) * 100)));
    return {h, m, s, cc};
}

// Knots go to km/h through the model's constant, then into the speed unit chosen in the settings.
double GateSpeed(const TGlobalVariables &model, double knots)
{
    return model.UnitsOfMeasurement.KmhToSpeed(knots * model.Constants.KmhPerKnot);
}

// Pads to at least two digits; a wider value, such as 100 hours, prints in full.
QString Two(int v)
{
    return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
}
} // namespace

TUnitKind LiveChannelUnit(int code)
{
    switch (code) {
    case 4:
    case 7:
    case 70:
    case 71:
    case 72:
        return TUnitKind::Speed;
    case 6:
    case 102:
    case 105:
    case 106:
        return TUnitKind::Distance;
    default:
        return TUnitKind::Unitless;
    }
}

// Converting 1.0 is a probe: if it comes back unchanged, this channel's kind is untouched by the
// unit change, and the record is left as it is.
bool ConvertLiveRecordUnits(TDAXOLiveData &record, const TUnitsOfMeasurement &from,
                            const TUnitsOfMeasurement &to)
{
    const TUnitKind kind = LiveChannelUnit(record.Channel);
    if (ConvertHeldValue(kind, 1.0, from, to) == 1.0)
        return false;
    for (double *v : {&record.RangeMin, &record.RangeMax, &record.HighValue, &record.LowValue})
        *v = ConvertHeldValue(kind, *v, from, to);
    return true;
}

std::optional<double> LiveChannelValue(int code, const TComms &c, const TGlobalVariables &model,
                                       const TRepGenService *repGen)
{
    switch (code) {
    case 0:
        return c.Satellites;
    case 1:
        return c.Time;
    case 2:
        return c.Latitude;
    case 3:
        return c.Longitude;
    case 4:
        // Speed counts only above a threshold: above 0.29 with six or more satellites, or above
        // 1.5 with any number of them; below that it reads 0.
        return ((c.Satellites >= 6 && c.Velocity > 0.29) || c.Velocity > 1.5) ? c.Velocity : 0.0;
    case 5:
        return c.Heading;
    case 6:
        return c.Height;
    case 7:
        // Vertical velocity arrives in m/s and goes through km/h into the speed unit, so it
        // follows the speed setting as code 4 does.
        return model.UnitsOfMeasurement.KmhToSpeed(c.VerticalVelocity * model.Constants.KmhPerMps);
    case 8:
        return c.StreamLongAcc;
    case 9:
        return c.StreamLatAcc;
    case 12:
    case 13:
    case 14:
    case 15:
        // Codes 12..15 read analog inputs 1..4.
        return c.GetAnalogInput(uint8_t(code - 11));
    case 16:
        return c.GlonassSats;
    case 17:
        return c.GPSSats;
    case 18:
        return c.GetYawRate(1);
    case 19:
        return c.GetYawLatAcc(1);
    case 21:
        return c.Spare1Value;
    case 22:
        return c.PositionQuality;
    case 23:
        return c.SolutionType;
    case 24:
        return c.SpeedQuality;
    case 26:
        return c.CFBufferSize;
    case 27:
        // Capped at 100, so a memory position past MemorySize still reads as full.
        return std::min(100.0, 100.0 * c.MemoryPosition / MemorySize);
    case 28:
        return c.ChannelValues[0];
    case 30:
        return c.DGPS ? 1.0 : 0.0;
    case 31:
        return c.BrakeTrigger ? 1.0 : 0.0;
    // The gate speeds are held in knots, whoever took them: shown beside Speed, they read in
    // its unit.
    case 70:
        return GateSpeed(model, model.SplitInfo.SpeedAtStartFinish);
    case 71:
        return GateSpeed(model, model.SplitInfo.SpeedAtFinish);
    case 72:
        return GateSpeed(model, model.SplitInfo.SpeedAtSplit);
    case 100:
        return c.MainCRCErrors;
    case 101:
        return c.CANCRCErrors;
    case 102:
        return c.Distance;
    case 103:
        return c.LongAcc;
    case 104:
        return c.LatAcc;
    case 105:
        // Divided by 0.3048, the metres in a foot, only when the distance unit is feet; other
        // units leave the deviation as it arrives.
        return model.UnitsOfMeasurement.DistanceUnit == DistanceFeet
                   ? c.CentreLineDeviation / 0.3048
                   : c.CentreLineDeviation;
    case 106:
        return c.RadiusOfTurn;
    case 107:
        return c.BytesWaiting;
    default:
        break;
    }
    // CAN codes 32..64 ask the comms for channels 1..33, the code less 31.
    if (IsCANCode(code))
        return c.GetChannelValue(uint8_t(code - 31));
    // Maths codes 121..125 index CurrentValue 0..4.
    if (code >= 121 && code <= 125)
        return model.MathsData.CurrentValue[size_t(code - 121)];
    if (code >= 1001 && code <= 1010) {
        QString name;
        double value = 0;
        // The report generator's store is used when a generator is given and answers true;
        // otherwise the model's store with the same number is read.
        if (repGen && repGen->MemoryStore(code - 1000, name, value))
            return value;
        return model.MemoryStores[size_t(code - 1001)].Value;
    }
    // Result columns 200..1000 also end here and read nothing.
    return std::nullopt;
}

double TimeAsNumber(double seconds)
{
    const TClock k = Clock(seconds);
    // Each field keeps its own decimal places, so hours past 23 still land in the ten-thousands:
    // 25 hours give 250000.
    return k.H * 10000.0 + k.M * 100.0 + k.S + k.CC / 100.0;
}

QString TimeText(double seconds, QChar separator)
{
    const TClock k = Clock(seconds);
    return Two(k.H) + QLatin1Char(':') + Two(k.M) + QLatin1Char(':') + Two(k.S) + separator +
           Two(k.CC);
}

QString MemoryStoreName(int n, const TGlobalVariables *model, const TRepGenService *repGen)
{
    // Only stores 1..10 exist; any other number has an empty name.
    if (n < 1 || n > 10)
        return QString();
    QString name;
    double value = 0;
    if (repGen && repGen->MemoryStore(n, name, value))
        return name;
    return model ? model->MemoryStores[size_t(n - 1)].Name : QString();
}
