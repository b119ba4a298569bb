#include "core/numeric/MathsFunctions.h"

#include <QLoggingCategory>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <string_view>
#include <variant>
#include <vector>

#include "core/model/GlobalVariables.h"
#include "core/model/SeriesView.h"
#include "core/numeric/CalcExpress.h"
#include "platform/NumberFormat.h"
#include "platform/Progress.h"
#include "platform/Translations.h"

Q_LOGGING_CATEGORY(lcMaths, "core.maths")

TMathsFunctions *MathsFunctions = nullptr;

namespace
{

// The texts the centre-line deviation shows on its progress display.
constexpr std::string_view MathsForm = "TMathsFunctions";
const TTranslationEntry kMathsTexts[] = {
    {"IDS_CALC_CENTRELINEDEVIATION", "Calculating Centre Line Deviation",
     "Calcul de l'écart à la ligne médiane", "Mittellinienabweichung wird berechnet",
     "Calcolo della deviazione dalla linea centrale"},
    {"IDS_LINES_LOADED", "Number of data lines loaded", "Nombre de lignes de données chargées",
     "Anzahl der geladenen Datenzeilen", "Numero di righe di dati caricate"},
};
const TTranslationRegistrar kMathsRegistrar(MathsForm, kMathsTexts);

} // namespace

TMathsFunctions::TMathsFunctions(TGlobalVariables &model)
    : FModel(model), FCalcExpress(std::make_unique<TCalcExpress>())
{
}

TMathsFunctions::~TMathsFunctions() = default;

// ---- Device protocols ----

bool TMathsFunctions::CheckMessageCRC(const uint8_t *buffer, int length) const
{
    // Fewer than two bytes cannot hold a CRC; reading them as one would reach before the buffer.
    if (!buffer || length < 2)
        return false;
    const int32_t polynomial = FModel.Constants.CRCPolynomial;
    const uint16_t crc = CRC16(buffer, length - 2, static_cast<uint16_t>(polynomial));
    const uint16_t stored = static_cast<uint16_t>((buffer[length - 2] << 8) | buffer[length - 1]);
    return crc == stored;
}

void TMathsFunctions::CopyBytes(uint8_t *dest, const uint8_t *source, int count)
{
    // A negative count copies nothing: its low byte would be up to 255 bytes that the caller
    // never meant to copy.
    if (count <= 0 || !dest || !source)
        return;
    const size_t n = static_cast<size_t>(count % 256);
    if (n == 0)
        return;
    std::memmove(dest, source, n);
}

QString TMathsFunctions::FormatPackedFloat(uint32_t packed)
{
    // Sign-extend the 24-bit mantissa and the 8-bit exponent.
    const int32_t mantissa = static_cast<int32_t>(packed << 8) >> 8;
    const int exponent = static_cast<int8_t>(packed >> 24);
    const QString digits = QString::number(std::abs(static_cast<int64_t>(mantissa)));
    QString text;
    text.reserve(digits.size() + 8);
    text += mantissa < 0 ? QLatin1Char('-') : QLatin1Char('+');
    text += digits.at(0);
    if (digits.size() > 1) {
        text += QLatin1Char(DecimalSeparator());
        text += QStringView(digits).mid(1);
    }
    text += QLatin1Char('E');
    if (exponent > 0)
        text += QLatin1Char('+');
    text += QString::number(exponent);
    return text;
}

bool TMathsFunctions::HexToBytes(QStringView hexText, int count, uint8_t *bytes)
{
    if (count < 1 || count > 4 || hexText.isEmpty() || !bytes)
        return false;
    uint64_t value = 0;
    for (const QChar c : hexText) {
        const char16_t u = c.unicode();
        int digit;
        if (u >= u'0' && u <= u'9')
            digit = u - u'0';
        else if (u >= u'a' && u <= u'f')
            digit = u - u'a' + 10;
        else if (u >= u'A' && u <= u'F')
            digit = u - u'A' + 10;
        else
            return false;
        value = (value << 4) | static_cast<uint64_t>(digit);
        if (value > 0xFFFFFFFFu)
            return false;
    }
    for (int i = 0; i < count; ++i)
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    return true;
}

// ---- Text ----

bool TMathsFunctions::IsNumber(QStringView text, bool zeroResult)
{
    const std::optional<double> value = ParseDouble(text);
    if (!value)
        return false;
    return *value == 0.0 ? zeroResult : true;
}

int TMathsFunctions::SplitString(QStringView text, QStringView delimiter, int maxParts,
                                 QStringList &parts)
{
    parts.clear();
    const auto take = [&](QStringView part) {
        if (part.isEmpty())
            return true;
        if (maxParts > 0 && parts.size() >= maxParts)
            return false;
        parts.append(part.toString());
        return true;
    };
    if (delimiter.isEmpty())
        return take(text) ? int(parts.size()) : 0;
    qsizetype from = 0;
    while (true) {
        const qsizetype at = text.indexOf(delimiter, from);
        const QStringView part = at < 0 ? text.mid(from) : text.mid(from, at - from);
        if (!take(part))
            return 0;
        if (at < 0)
            break;
        from = at + delimiter.size();
    }
    return int(parts.size());
}

namespace
{

// Parses a whole piece of the hhmmss.ss text; an empty piece counts as 0.
double ParseTimePiece(std::string_view piece)
{
    if (piece.empty())
        return 0.0;
    double value = 0.0;
    const auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    if (ec != std::errc() || end != piece.data() + piece.size())
        return std::numeric_limits<double>::quiet_NaN();
    return value;
}

} // namespace

double TMathsFunctions::HHMMSSToSeconds(double time)
{
    if (!std::isfinite(time))
        return std::numeric_limits<double>::quiet_NaN();
    // The digits are split by position in the fixed two-decimal text, exactly as the logger
    // writes the time; the separator is irrelevant as it is written and read back here alone.
    char buffer[400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, time, std::chars_format::fixed, 2);
    std::string_view text(buffer, static_cast<size_t>(result.ptr - buffer));
    std::string_view hours, minutes;
    if (text.size() >= 8) {
        hours = text.substr(0, text.size() - 7);
        text = text.substr(text.size() - 7);
    }
    if (text.size() > 5) {
        minutes = text.substr(0, text.size() - 5);
        text = text.substr(text.size() - 5);
    }
    return ParseTimePiece(hours) * 3600.0 + ParseTimePiece(minutes) * 60.0 + ParseTimePiece(text);
}

// ---- Channels ----

bool TMathsFunctions::SmoothChannel(int channelId, int firstIndex, int slot, int width,
                                    int lastIndex)
{
    TGlobalVariables &model = FModel;

    const TSeriesView view = TSeriesView::Of(model, channelId, slot);
    if (view.Storage() == TStorage::None)
        return false;
    std::vector<double> samples; // the one temporary array of the call
    view.Visit([&](auto data) { samples.assign(data.begin(), data.end()); });

    // The result is indexed by sample, so it must reach lastIndex even when a caller starts
    // above 0; the four spare entries are what every caller has always been given.
    std::vector<double> &smoothed = model.StandardChannel.SmoothedValues;
    const long long size =
        std::max({0LL, static_cast<long long>(lastIndex) - firstIndex + 5, lastIndex + 1LL});
    smoothed.resize(static_cast<size_t>(size));
    const long long first = std::max(0, firstIndex);

    if (samples.empty()) {
        for (long long i = first; i <= lastIndex; ++i)
            smoothed[static_cast<size_t>(i)] = model.Constants.NaNValue;
        return false;
    }

    SmoothSamples(samples.data(), static_cast<long long>(samples.size()), width, first, lastIndex,
                  smoothed.data());
    return true;
}

void TMathsFunctions::CalcCentreLineDeviation(bool alsoSlot0, int slot, TProgress *progress)
{
    if (!ValidSlot(slot))
        return;
    TGlobalVariables &model = FModel;
    TStandardChannel &channels = model.StandardChannel;
    TStandardChannelInfo_Double &deviation = channels.CentreLineDeviation;
    const int32_t n = model.FileData.GetSampleCount(slot);

    // The deviation is worked out from the heading and speed of each sample. A run that lacks
    // either has nothing to work it from (the missing samples would read as 0, a heading due
    // north), and its channel is either empty or the column the logger wrote: both are kept.
    if (channels.Heading.GetSampleCount(slot) < n || channels.Speed.GetSampleCount(slot) < n)
        return;

    // A deviation array shorter than the run would silently drop the tail of the result.
    if (deviation.GetSampleCount(slot) < n)
        deviation.SetSampleCount(slot, n);
    if (alsoSlot0 && deviation.GetSampleCount(0) < n)
        deviation.SetSampleCount(0, n);

    const double logRate = model.FileData.GetLogRate(slot);
    const bool feet = model.UnitsOfMeasurement.DistanceUnit == DistanceFeet;
    const int32_t reportEvery = std::max<int32_t>(n / 200, 512);

    if (progress)
        progress->Begin(Tr(MathsForm, "IDS_CALC_CENTRELINEDEVIATION"), n);
    const QString linesLoaded = Tr(MathsForm, "IDS_LINES_LOADED");

    double previous = 0.0;
    for (int32_t i = 0; i < n; ++i) {
        double value = 0.0;
        const bool restart = i == 0 || (channels.TriggerFlag.GetValue(slot, i) == 1.0 &&
                                        channels.TriggerFlag.GetValue(slot, i - 1) == 0.0);
        if (!restart) {
            value = CentreLineDeviationStep(
                model.UnitsOfMeasurement.DistanceToMetres(previous),
                channels.Heading.GetValue(slot, i - 1),
                model.UnitsOfMeasurement.SpeedToKmh(channels.Speed.GetValue(slot, i - 1)),
                model.DeviationHeading, logRate);
            if (feet)
                value /= model.Constants.MetresPerFoot;
        }
        deviation.SetValue(slot, i, value);
        if (alsoSlot0)
            deviation.SetValue(0, i, value);
        previous = value;

        if (progress && i % reportEvery == 0)
            progress->Step(i, QStringLiteral("%1 %2 / %3").arg(linesLoaded).arg(i).arg(n));
    }
    if (progress)
        progress->End();
}

// ---- Lap timing and sectors ----

namespace
{

constexpr double EarthRadiusKm = 6371.315;
constexpr double KmPerDegreeOfLatitude = 111.20042443169141;
constexpr double MetresPerMinuteOfArc = 1853.3404;

// Length of one degree of longitude at the latitude (minutes) over that of one degree of
// latitude, on the sphere: the chord to the point one degree further along the parallel, turned
// into the great-circle arc.
double LongitudeScaleAt(double latitudeMinutes)
{
    constexpr double radiansPerDegree = std::numbers::pi / 180.0;
    const double latitude = latitudeMinutes / 60.0 * radiansPerDegree;
    const double chord =
        2.0 * EarthRadiusKm * std::cos(latitude) * std::sin(0.5 * radiansPerDegree);
    const double twoRSquared = 2.0 * EarthRadiusKm * EarthRadiusKm;
    const double angle =
        std::acos(std::clamp((twoRSquared - chord * chord) / twoRSquared, -1.0, 1.0));
    return angle * EarthRadiusKm / KmPerDegreeOfLatitude;
}

} // namespace

void TMathsFunctions::SetLatLongReference(double latitude, double longitude)
{
    TGlobalVariables &model = FModel;
    TSplitInfo &info = model.SplitInfo;
    TSavedReference &saved = info.SavedReference;
    const bool live = model.RealTimeMode != 0;
    if (live && saved.ReferenceSet) {
        // Gates set during a live session stay valid across stream drop-outs.
        info.RefLatitude = saved.RefLatitude;
        info.RefLongitude = saved.RefLongitude;
        info.LongitudeScale = saved.LongitudeScale;
    } else {
        info.RefLatitude = latitude;
        info.RefLongitude = longitude;
        info.LongitudeScale = LongitudeScaleAt(latitude);
        if (live) {
            saved.RefLatitude = latitude;
            saved.RefLongitude = longitude;
            saved.LongitudeScale = info.LongitudeScale;
            saved.ReferenceSet = 1;
        }
    }
    info.ReferenceSet = 1;
    info.ReportGateValue = 0.0;
    qCDebug(lcMaths) << "reference point" << info.RefLatitude << info.RefLongitude << "scale"
                     << info.LongitudeScale;
    if (model.OnRefreshSplitDisplays)
        model.OnRefreshSplitDisplays();
}

bool TMathsFunctions::IsGateSet(int index, bool sectorMode)
{
    if (index < 0)
        return false;
    TSplitInfo &info = FModel.SplitInfo;
    if (sectorMode) {
        if (index < 1 || index > SectorCount)
            return false;
        const TSector &sector = FModel.SectorTable[static_cast<size_t>(index - 1)];
        if (!sector.StartGate.IsSet() || !sector.EndGate.IsSet())
            return false;
        return TestGateCrossing(GateKindSector);
    }
    const TSplitRecord *gate = nullptr;
    int kind = GateKindSplit;
    if (index == 0) {
        gate = &info.StartFinish;
        kind = GateKindStartFinish;
    } else if (index > FModel.Constants.NumberOfSplits) {
        gate = &info.Finish;
        kind = GateKindFinish;
    } else if (static_cast<size_t>(index) < info.Splits.size()) {
        gate = &info.Splits[static_cast<size_t>(index)];
    }
    if (!gate || !gate->IsSet())
        return false;
    return TestGateCrossing(kind);
}

bool TMathsFunctions::TestGateCrossing(int kind)
{
    TSplitInfo &info = FModel.SplitInfo;

    const double t = info.GateTestTime;
    const double hours = std::trunc(t / 10000.0);
    const double minutes = std::trunc((t - hours * 10000.0) / 100.0);
    info.GateTestTime = hours * 3600.0 + minutes * 60.0 + (t - hours * 10000.0 - minutes * 100.0);

    // The positions are offsets from the reference point, so a lost fix never reads 0 here.
    // Only the reference point itself stands for no position (the graph's gate scan starts from
    // it before a run's first fix); a car on the reference's longitude or latitude alone is on
    // the track, and refusing it lost the crossing and joined two laps into one.
    if ((info.PrevLong == 0.0 && info.PrevLat == 0.0) ||
        (info.CurLong == 0.0 && info.CurLat == 0.0))
        return false;

    const double metresPerMinuteOfLongitude = MetresPerMinuteOfArc * info.LongitudeScale;
    info.GateLong1 *= metresPerMinuteOfLongitude;
    info.GateLong2 *= metresPerMinuteOfLongitude;
    info.PrevLong *= metresPerMinuteOfLongitude;
    info.CurLong *= metresPerMinuteOfLongitude;
    info.GateLat1 *= MetresPerMinuteOfArc;
    info.GateLat2 *= MetresPerMinuteOfArc;
    info.PrevLat *= MetresPerMinuteOfArc;
    info.CurLat *= MetresPerMinuteOfArc;
    if (info.GateLong1 == info.GateLong2)
        info.GateLong2 += 0.000001;

    const double long1 = info.GateLong1;
    const double lat1 = info.GateLat1;
    // The gate line passes through point 1 at right angles to the line from point 1 to point 2;
    // dPrev and dCur are the signed horizontal offsets of the two positions from it. A zero
    // slope is replaced by a tiny one only to keep -1/m finite.
    const auto gateSlope = [&](double zeroReplacement) {
        double m = (info.GateLat2 - lat1) / (info.GateLong2 - long1);
        if (m == 0.0)
            m = zeroReplacement;
        return -1.0 / m;
    };
    double k = gateSlope(0.0000001);
    const double dPrev = (info.PrevLat - (lat1 - k * long1)) / k - info.PrevLong;
    k = gateSlope(0.000001);
    const double dCur = (info.CurLat - (lat1 - k * long1)) / k - info.CurLong;

    const double d = std::hypot(long1 - info.CurLong, lat1 - info.CurLat);

    const bool crossed = (dPrev > 0.0 && dCur <= 0.0) || (dPrev < 0.0 && dCur >= 0.0);
    if (!crossed || !(d <= info.GateWidth))
        return false;

    switch (kind) {
    case GateKindSector:
        return true;
    case GateKindStartFinish:
        info.SpeedAtStartFinish = info.GateTestSpeed;
        break;
    case GateKindFinish:
        info.SpeedAtFinish = info.GateTestSpeed;
        break;
    case GateKindSplit:
        info.SpeedAtSplit = info.GateTestSpeed;
        break;
    default:
        break;
    }
    if (SendNewSampleToLiveWindows)
        SendNewSampleToLiveWindows();
    return true;
}
