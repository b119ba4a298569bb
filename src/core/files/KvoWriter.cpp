#include "core/files/KvoWriter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <numbers>

#include "core/numeric/Crc16.h"
#include "platform/Progress.h"
#include "platform/Win1252.h"

namespace kvo
{

namespace
{

constexpr double EarthRadiusKm = 6371.315;

void AppendChars(std::string &out, double v, std::chars_format fmt, int precision)
{
    char buf[400];
    const auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, v, fmt, precision);
    if (ec == std::errc())
        out.append(buf, ptr);
    else
        out += '0';
}

// The exponent form of the general format for numbers too long for their column.
void AppendGeneralExponent(std::string &out, double v, int precision)
{
    std::string s;
    AppendChars(s, v, std::chars_format::scientific, std::max(precision - 1, 0));
    const size_t e = s.find('e');
    if (e != std::string::npos) {
        // Drop trailing zeros of the mantissa, as the general format does.
        std::string mantissa = s.substr(0, e);
        if (mantissa.find('.') != std::string::npos) {
            while (!mantissa.empty() && mantissa.back() == '0')
                mantissa.pop_back();
            if (!mantissa.empty() && mantissa.back() == '.')
                mantissa.pop_back();
        }
        s = mantissa + 'E' + s.substr(e + 1);
    }
    out += s;
}

inline void Finish(std::string &out, size_t start, bool quote, char fieldSeparator)
{
    if (quote) {
        out.insert(out.begin() + static_cast<long>(start), '"');
        out += '"';
    }
    out += fieldSeparator;
}

} // namespace

void AppendFormatFixed(std::string &out, int intDigits, int decimals, double value, bool isSigned,
                       bool quote, char decimalSeparator, char fieldSeparator)
{
    const size_t start = out.size();
    if (!std::isfinite(value))
        value = 0.0;
    const bool negative = value < 0.0;
    const double v = std::fabs(value);
    const int total = intDigits + decimals;

    char buf[400];
    std::string_view text;
    static constexpr double kPow10[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
    if (decimals >= 0 && decimals <= 9 && v * kPow10[decimals] < 9.0e18) {
        // Integer digits of the value scaled by 10^decimals: several times faster than a
        // general conversion, and every column of the format fits.
        const auto scaled = static_cast<unsigned long long>(std::llround(v * kPow10[decimals]));
        char digits[32] = {};
        auto [dp, dec] = std::to_chars(digits, digits + sizeof digits, scaled);
        (void)dec;
        size_t n = static_cast<size_t>(dp - digits);
        char *w = buf;
        if (decimals > 0) {
            const size_t d = static_cast<size_t>(decimals);
            if (n <= d) { // 0.00ddd: leading zeros of the fraction
                *w++ = '0';
                *w++ = '.';
                for (size_t k = n; k < d; ++k)
                    *w++ = '0';
                std::memcpy(w, digits, n);
                w += n;
            } else {
                std::memcpy(w, digits, n - d);
                w += n - d;
                *w++ = '.';
                std::memcpy(w, digits + n - d, d);
                w += d;
            }
        } else {
            std::memcpy(w, digits, n);
            w += n;
        }
        text = std::string_view(buf, static_cast<size_t>(w - buf));
    } else {
        auto [ptr, ec] =
            std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
        text = std::string_view(buf, ec == std::errc() ? static_cast<size_t>(ptr - buf) : 0);
    }
    const size_t intLen = decimals > 0 && text.size() > static_cast<size_t>(decimals)
                              ? text.size() - static_cast<size_t>(decimals) - 1
                              : text.size();

    // The usual case: the integer part fits its digits, the text needs only padding.
    if (!text.empty() && static_cast<int>(intLen) <= intDigits) {
        if (isSigned)
            out += negative ? '-' : '+';
        else if (negative && v != 0.0)
            out += '-';
        const size_t width = static_cast<size_t>(decimals > 0 ? total + 1 : intDigits);
        if (text.size() < width)
            out.append(width - text.size(), '0');
        const size_t at = out.size();
        out.append(text);
        if (decimals > 0 && decimalSeparator != '.')
            out[at + intLen] = decimalSeparator;
        Finish(out, start, quote, fieldSeparator);
        return;
    }

    std::string digits;
    if (static_cast<int>(intLen) > total) {
        AppendGeneralExponent(digits, v, total);
        if (decimalSeparator != '.') {
            const size_t dot = digits.find('.');
            if (dot != std::string::npos)
                digits[dot] = decimalSeparator;
        }
    } else {
        if (static_cast<int>(intLen) + decimals > total) {
            // Fewer significant digits than decimals: the places beyond come out as zeros.
            const int keep = total - static_cast<int>(intLen);
            auto [p2, e2] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, keep);
            digits.assign(buf, e2 == std::errc() ? p2 : buf);
            const size_t dot = digits.find('.');
            const int have =
                dot == std::string::npos ? 0 : static_cast<int>(digits.size() - dot - 1);
            if (decimals > 0 && dot == std::string::npos)
                digits += '.';
            digits.append(static_cast<size_t>(decimals - have), '0');
        } else {
            digits.assign(text);
        }
        if (decimalSeparator != '.') {
            const size_t dot = digits.find('.');
            if (dot != std::string::npos)
                digits[dot] = decimalSeparator;
        }
        const size_t width = static_cast<size_t>(decimals > 0 ? total + 1 : intDigits);
        if (digits.size() < width)
            digits.insert(0, width - digits.size(), '0');
    }
    if (isSigned)
        out += negative ? '-' : '+';
    else if (negative && v != 0.0)
        out += '-'; // a negative value in an unsigned column keeps its sign in front
    out += digits;
    Finish(out, start, quote, fieldSeparator);
}

void AppendFormatExponent(std::string &out, double value, bool quote, char decimalSeparator,
                          char fieldSeparator)
{
    const size_t start = out.size();
    // NaN is written as 0, and so is -0: its "-" after the "+" would make "+-0.00000E+00",
    // which no reader converts.
    if (!std::isfinite(value) || value == 0.0)
        value = 0.0;
    char buf[64];
    auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 5);
    if (ec != std::errc())
        ptr = buf;
    for (char *c = buf; c < ptr; ++c) {
        if (*c == 'e')
            *c = 'E';
        else if (*c == '.')
            *c = decimalSeparator;
    }
    if (!(value < 0.0))
        out += '+';
    out.append(buf, ptr);
    Finish(out, start, quote, fieldSeparator);
}

QString FormatFixed(int intDigits, int decimals, double value, bool isSigned, bool quote,
                    char fieldSeparator, char decimalSeparator)
{
    std::string s;
    AppendFormatFixed(s, intDigits, decimals, value, isSigned, quote, decimalSeparator,
                      fieldSeparator);
    return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
}

QString FormatExponent(double value, bool quote, char fieldSeparator, char decimalSeparator)
{
    std::string s;
    AppendFormatExponent(s, value, quote, decimalSeparator, fieldSeparator);
    return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
}

double GreatCircleDistance(double long1, double lat1, double long2, double lat2)
{
    const double R = EarthRadiusKm;
    auto point = [R](double lon, double lat, double &x, double &y, double &z) {
        const double colat = std::numbers::pi / 2.0 - lat / 60.0 * std::numbers::pi / 180.0;
        const double az = 2.0 * std::numbers::pi - lon / 60.0 * std::numbers::pi / 180.0;
        x = R * std::sin(colat) * std::cos(az);
        y = R * std::sin(colat) * std::sin(az);
        z = R * std::cos(colat);
    };
    double x1, y1, z1, x2, y2, z2;
    point(long1, lat1, x1, y1, z1);
    point(long2, lat2, x2, y2, z2);
    const double c2 = (x1 - x2) * (x1 - x2) + (y1 - y2) * (y1 - y2) + (z1 - z2) * (z1 - z2);
    const double cosine = std::clamp((2 * R * R - c2) / (2 * R * R), -1.0, 1.0);
    return R * std::acos(cosine) * 1000.0;
}

QString SecurityStamp(const QDateTime &when, uint8_t identification, uint16_t polynomial)
{
    const QTime t = when.time();
    const QDate d = when.date();
    const uint16_t dosTime =
        static_cast<uint16_t>((t.hour() << 11) | (t.minute() << 5) | (t.second() / 2));
    const uint16_t dosDate = static_cast<uint16_t>(((std::max(d.year(), 1980) - 1980) << 9) |
                                                   (d.month() << 5) | d.day());
    uint8_t nibbles[14];
    for (int k = 0; k < 4; ++k)
        nibbles[k] = static_cast<uint8_t>((dosTime >> (12 - 4 * k)) & 0xF);
    for (int k = 0; k < 4; ++k)
        nibbles[4 + k] = static_cast<uint8_t>((dosDate >> (12 - 4 * k)) & 0xF);
    nibbles[8] = static_cast<uint8_t>(identification >> 4);
    nibbles[9] = static_cast<uint8_t>(identification & 0xF);
    const uint16_t crc = Crc16(nibbles, 10, polynomial);
    for (int k = 0; k < 4; ++k)
        nibbles[10 + k] = static_cast<uint8_t>((crc >> (12 - 4 * k)) & 0xF);
    QString stamp;
    for (uint8_t n : nibbles)
        stamp += QChar(u'A' + n); // "A".."P": always printable
    return stamp;
}

QStringList PrepareSaveComments(const QStringList &comments, const QString &stamp,
                                const QString &distanceUnitName, double trackOffsetX,
                                double trackOffsetY, char decimalSeparator)
{
    auto fixed2 = [decimalSeparator](double v) {
        QString s = QString::number(v, 'f', 2);
        if (decimalSeparator != '.')
            s.replace(QLatin1Char('.'), QLatin1Char(decimalSeparator));
        return s;
    };
    const QString trackLine = QStringLiteral("Track Offset (") + distanceUnitName +
                              QStringLiteral("):") + fixed2(trackOffsetX) + QLatin1Char(';') +
                              fixed2(trackOffsetY);
    const QString stampLine = QStringLiteral("Security Code : ") + stamp;
    QStringList out, appended;
    bool haveTrack = false, haveStamp = false;
    for (const QString &line : comments) {
        const QString lower = line.toLower();
        if (lower.contains(QLatin1String("security code : "))) {
            if (!haveStamp)
                appended.append(stampLine);
            haveStamp = true;
        } else if (lower.contains(QLatin1String("track offset ("))) {
            if (!haveTrack)
                appended.append(trackLine);
            haveTrack = true;
        } else {
            out.append(line);
        }
    }
    if (!haveTrack)
        appended.append(trackLine);
    return out + appended;
}

// ---- The writer ---------------------------------------------------------------------------

namespace
{

struct TColumnText {
    TSaveBox Box;
    const char *Header; // nullptr: chosen by unit
    const char *Short;
};

QByteArray Latin(const QString &s)
{
    return ToWin1252(s);
}

const char *SpeedWord(int unit)
{
    return unit == 0 ? "mph" : unit == 2 ? "knots" : "kmh";
}

} // namespace

TWriteStatus WriteRunText(QIODevice &device, const TRunData &run, const TSaveSelection &sel,
                          const TWriteSettings &s, const TWriteCallbacks &callbacks)
{
    TNullProgress noProgress;
    TProgress &progress = callbacks.Progress ? *callbacks.Progress : noProgress;
    const bool csv = s.Kind == TFileKind::Csv;
    const char fs = csv ? ',' : ' ';
    const bool quote = csv;
    const char ds = s.DecimalSeparator;
    const bool feet = s.Units.DistanceUnit == 1;
    auto on = [&](TSaveBox b) { return sel.Box[static_cast<size_t>(b)]; };

    QByteArray head;
    head += "File created on " + Latin(s.DateText) + " at " + Latin(s.TimeText) + "\r\n\r\n";
    head += "[header]\r\n";
    const QByteArray speedWord = SpeedWord(s.Units.SpeedUnit);
    QList<QByteArray> headers, shorts;
    auto col = [&](TSaveBox b, const QByteArray &header, const char *shortName) {
        if (on(b)) {
            headers.append(header);
            shorts.append(shortName);
        }
    };
    col(BoxSats, "satellites", "sats");
    col(BoxTime, "time", "time");
    col(BoxLat, "latitude", "lat");
    col(BoxLong, "longitude", "long");
    col(BoxVel, "velocity " + speedWord, "velocity");
    col(BoxHead, "heading", "heading");
    col(BoxHeight, "height", "height");
    col(BoxZVel, "vertical velocity " + speedWord, "vert-vel");
    col(BoxGPSLongacc, "long accel g", "GPS-Longacc");
    col(BoxGPSLatacc, "lat accel g", "GPS-Latacc");
    col(BoxGlonassSats, "glonass_sats", "glonass-sats");
    col(BoxGPSSats, "gps_sats", "gps-sats");
    col(BoxVelQuality, "velocity quality " + speedWord, "velocity-quality");
    col(BoxRMSErrPos, RMSErrorHeaderName, "rms-error");
    col(BoxEvent1, "trigger event time in clock counts", "event1");
    col(BoxYaw, "yaw rate deg/s", "yaw-calc");
    col(BoxLataccYaw, "lateral accel (yaw sensor)", "latacc-calc");
    col(BoxYaw2, "yaw rate2 deg/s", "yaw2-calc");
    col(BoxLataccYaw2, "lateral accel (yaw sensor 2)", "latacc2-calc");
    col(BoxSlip, "Slip Angle", "slip");
    col(BoxTurnRadius, "Radius of Turn", "turn-radius");
    col(BoxCentreLineDeviation, "Centre Line Deviation", "Centre-Line-Deviation");
    col(BoxSolutionType, "Solution Type", "Solution-Type");
    col(BoxAbsHead, "Absolute Heading", "AbsHead");
    col(BoxDist, feet ? "distance feet" : "distance m", "distance");
    col(BoxGPSDist,
        feet ? "gps distance from start point in feet" : "gps distance from start point in metres",
        "gps-dist");
    col(BoxIncTime, "incremental time in seconds", "inc-time");
    col(BoxLongG, "Long acc calc", "Longacc");
    col(BoxLatG, "Lat acc calc", "Latacc");
    if (on(BoxXY)) {
        headers.append(feet ? "x position in feet" : "x position in metres");
        headers.append(feet ? "y position in feet" : "y position in metres");
        shorts.append("xpos");
        shorts.append("ypos");
    }
    col(BoxRelHeight, feet ? "relative height feet" : "relative height metres", "rel-height");
    for (int e = 1; e <= ExtraChannels; ++e) {
        if (sel.Extra[static_cast<size_t>(e)]) {
            headers.append(Latin(s.ExtraNames[static_cast<size_t>(e)]));
            shorts.append(Latin(s.ExtraNames[static_cast<size_t>(e)]));
        }
    }
    for (const QByteArray &h : headers)
        head += h + "\r\n";
    head += "\r\n[channel units]\r\n";
    if (on(BoxSlip))
        head += Latin(s.DegreesText) + "\r\n";
    for (int e = 1; e <= ExtraChannels; ++e) {
        if (sel.Extra[static_cast<size_t>(e)])
            head += Latin(s.ExtraUnits[static_cast<size_t>(e)]) + "\r\n";
    }
    head += "\r\n[comments]\r\n";
    for (const QString &c : s.Comments)
        head += Latin(c) + "\r\n";
    head += "\r\n[column names]\r\n";
    for (const QByteArray &n : shorts)
        head += n + fs;
    head += "\r\n[data]\r\n";
    if (device.write(head) != head.size())
        return TWriteStatus::WriteFailed;

    int first = s.First, last = s.Last;
    if (first < 0 || last < 0 || s.VideoExport) {
        first = 0;
        last = run.SampleCount - 1;
    }
    last = std::min(last, run.SampleCount - 1);

    const bool fineLatLong = s.LoggerFamily == 1;
    const bool fineEvent = s.LoggerFamily == 1 || s.UnitType == 39 || s.UnitType == 41 ||
                           s.UnitType == 48 || s.UnitType == 58 || s.UnitType == 62;
    const bool needPosition = on(BoxGPSDist) || on(BoxXY);
    bool haveOrigin = false;
    double originLong = 0.0, originLat = 0.0, absHeading = 0.0;

    std::string buf;
    buf.reserve(1 << 20);
    auto flush = [&]() {
        if (buf.empty())
            return true;
        const qint64 n = device.write(buf.data(), static_cast<qint64>(buf.size()));
        buf.clear();
        return n >= 0;
    };
    TProgressScope scope(progress, callbacks.ProgressLabel, std::max<qint64>(0, last - first + 1));
    for (int i = first; i <= last; ++i) {
        if (((i - first) & 1023) == 0) {
            if (progress.Cancelled()) {
                if (!callbacks.ConfirmCancel || callbacks.ConfirmCancel())
                    return TWriteStatus::Cancelled;
                progress.Begin(callbacks.ProgressLabel, last - first + 1);
            }
            progress.Step(i - first, QStringLiteral("%1 %2 / %3")
                                         .arg(callbacks.LinesSaved)
                                         .arg(i - first)
                                         .arg(last - first + 1));
        }
        const auto k = static_cast<size_t>(i);
        auto fixed = [&](int n, int d, double v, bool sg) {
            AppendFormatFixed(buf, n, d, v, sg, quote, ds, fs);
        };
        auto expo = [&](double v) { AppendFormatExponent(buf, v, quote, ds, fs); };
        if (on(BoxSats)) {
            int v = static_cast<int>(run.Get(ChSatellites, k));
            if (run.Get(ChSoundNote, k) == 1)
                v += 160;
            if (run.Get(ChBit7Flag, k) == 1 && !(v & 128))
                v += 128;
            if (run.Get(ChTriggerFlag, k) == 1)
                v += 64;
            if (run.Get(ChBit5Flag, k) == 1 && !(v & 32))
                v += 32;
            fixed(3, 0, v, false);
        }
        if (on(BoxTime))
            fixed(6, 2, run.Get(ChTime, k), false);
        if (on(BoxLat))
            fixed(5, fineLatLong ? 6 : 5, run.Get(ChLatitude, k), true);
        if (on(BoxLong))
            fixed(5, fineLatLong ? 6 : 5, run.Get(ChLongitude, k), true);
        if (on(BoxVel))
            fixed(3, 3, run.Get(ChSpeed, k), false);
        if (on(BoxHead))
            fixed(3, 2, run.Get(ChHeading, k), false);
        if (on(BoxHeight))
            fixed(5, 2, s.Units.DistanceToMetres(run.Get(ChHeight, k)), true);
        if (on(BoxZVel))
            fixed(3, 3, run.Get(ChVerticalVelocity, k), true);
        if (on(BoxGPSLongacc))
            fixed(2, 2, run.Get(ChGPSLongAcc, k), true);
        if (on(BoxGPSLatacc))
            fixed(2, 2, run.Get(ChGPSLatAcc, k), true);
        if (on(BoxGlonassSats))
            fixed(3, 0, run.Get(ChGlonassSats, k), false);
        if (on(BoxGPSSats))
            fixed(3, 0, run.Get(ChGPSSats, k), false);
        if (on(BoxVelQuality))
            fixed(3, 3, run.Get(ChSpeedQuality, k), false);
        if (on(BoxRMSErrPos))
            fixed(3, 3, run.Get(ChRMSError, k), false);
        if (on(BoxEvent1)) {
            if (fineEvent)
                fixed(1, 5, run.Get(ChEventTime, k), false);
            else
                fixed(5, 0, run.Get(ChEventTime, k), false);
        }
        if (on(BoxYaw))
            fixed(3, 1, run.Get(ChYawRate, k), true);
        if (on(BoxLataccYaw))
            fixed(1, 3, run.Get(ChLatAccYaw, k), true);
        if (on(BoxYaw2))
            fixed(3, 1, run.Get(ChYawRate2, k), true);
        if (on(BoxLataccYaw2))
            fixed(1, 3, run.Get(ChLatAccYaw2, k), true);
        if (on(BoxSlip)) {
            double v = run.Get(ChSlipAngle, k);
            if (v > 32767)
                v -= 65536;
            expo(v);
        }
        if (on(BoxTurnRadius))
            expo(run.Get(ChRadiusOfTurn, k));
        if (on(BoxCentreLineDeviation))
            expo(run.Get(ChCentreLineDeviation, k));
        if (on(BoxSolutionType))
            fixed(5, 0, run.Get(ChSolutionType, k), false);
        if (on(BoxAbsHead)) {
            double change = 0.0;
            if (i == 0)
                absHeading = 0.0;
            else {
                change = run.Get(ChHeading, k) - run.Get(ChHeading, k - 1);
                if (change > 180.0)
                    change -= 360.0;
                else if (change < -180.0)
                    change += 360.0;
            }
            absHeading += change;
            fixed(3, 2, absHeading, true);
        }
        if (on(BoxDist))
            fixed(7, 2, run.Get(ChDistance, k), false);

        // Position columns: every line gets its values, 0 until the first sample with a
        // position, so that each data line has as many fields as the header has names.
        double gpsDist = 0.0, x = 0.0, y = 0.0;
        if (needPosition) {
            const double lon = run.Get(ChLongitude, k), lat = run.Get(ChLatitude, k);
            if (lon != 0.0 && lat != 0.0) {
                if (!haveOrigin) {
                    haveOrigin = true;
                    originLong = lon;
                    originLat = lat;
                }
                gpsDist = GreatCircleDistance(originLong, originLat, lon, lat);
                x = GreatCircleDistance(lon, lat, originLong, lat);
                if (lon > originLong)
                    x = -x;
                y = GreatCircleDistance(lon, lat, lon, originLat);
                const bool north = lat > originLat;
                if (s.VideoExport ? !north : north)
                    y = -y;
                if (feet) {
                    gpsDist /= 0.3048;
                    x /= 0.3048;
                    y /= 0.3048;
                }
            }
        }
        if (on(BoxGPSDist))
            fixed(7, 2, gpsDist, true);
        if (on(BoxIncTime))
            fixed(5, 2, run.Get(ChRunTime, k), false);
        if (on(BoxLongG))
            fixed(2, 2, run.Get(ChLongAcc, k), true);
        if (on(BoxLatG))
            fixed(2, 2, run.Get(ChLatAcc, k), true);
        if (on(BoxXY)) {
            fixed(7, 2, x, true);
            fixed(7, 2, y, true);
        }
        if (on(BoxRelHeight))
            fixed(3, 3, run.Get(ChRelativeHeight, k), true);
        for (int e = 1; e <= ExtraChannels; ++e) {
            if (sel.Extra[static_cast<size_t>(e)]) {
                const auto &v = run.Extra[static_cast<size_t>(e)];
                expo(k < v.size() ? v[k] : 0.0);
            }
        }
        buf += "\r\n";
        if (buf.size() >= (1u << 20) && !flush())
            return TWriteStatus::WriteFailed;
    }
    if (!flush())
        return TWriteStatus::WriteFailed;
    return TWriteStatus::Ok;
}

} // namespace kvo
