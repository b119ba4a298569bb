#include "core/files/KvoWriter.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <numbers>
#include <system_error>
#include <thread>

#include "core/files/BlockWriter.h"
#include "core/model/LoggerGroups.h"
#include "core/numeric/Crc16.h"
#include "platform/Progress.h"
#include "platform/Win1252.h"

namespace kvo
{

namespace
{

constexpr double EarthRadiusKm = 6371.315;

// Exact powers of ten, 10^0 to 10^22.
constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
// 10^-16 to 10^28 (the negative ones rounded; only compared with).
constexpr double kPowers[] = {1e-16, 1e-15, 1e-14, 1e-13, 1e-12, 1e-11, 1e-10, 1e-9, 1e-8,
                              1e-7,  1e-6,  1e-5,  1e-4,  1e-3,  1e-2,  1e-1,  1e0,  1e1,
                              1e2,   1e3,   1e4,   1e5,   1e6,   1e7,   1e8,   1e9,  1e10,
                              1e11,  1e12,  1e13,  1e14,  1e15,  1e16,  1e17,  1e18, 1e19,
                              1e20,  1e21,  1e22,  1e23,  1e24,  1e25,  1e26,  1e27, 1e28};

// The largest values that still read back once written with six significant digits: one
// more in the last digit, or a rounding up, would be beyond what the storage holds.
constexpr double LargestExponentDouble = 1.79769e308;
constexpr double LargestExponentSingle = 3.40282e38;

// No field of either form is longer: the general form's exponent text of a 13-digit column
// with sign and quotes.
constexpr size_t MaxFieldBytes = 48;

struct TFixedFormat {
    int IntDigits = 1, Decimals = 0;
    bool Signed = false, Quote = false;
    char DecimalSeparator = '.', FieldSeparator = ' ';
    double Largest = 0.0; // what an infinity is written as
    double Limit = 0.0;
};

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233"
    "34353637383940414243444546474849505152535455565758596061626364656667"
    "6869707172737475767778798081828384858687888990919293949596979899";

// The last `count` decimal digits of v, zero-padded, ending just before `end`.
inline void PutDigits(char *end, uint32_t v, int count)
{
    for (; count >= 2; count -= 2) {
        end -= 2;
        std::memcpy(end, kDigitPairs + 2 * (v % 100), 2);
        v /= 100;
    }
    if (count > 0)
        end[-1] = static_cast<char>('0' + v % 10);
}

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
    // Rounding may carry past the largest double (1.7977E+308 from 1.79769313E+308 with five
    // digits), a text no reader converts back: the largest value of these digits instead.
    double back = 0.0;
    if (std::from_chars(s.data(), s.data() + s.size(), back).ec == std::errc::result_out_of_range) {
        std::string largest;
        AppendChars(largest, std::numeric_limits<double>::max(), std::chars_format::scientific, 16);
        const size_t mantissa = precision <= 1 ? 1 : static_cast<size_t>(precision) + 1;
        s = largest.substr(0, std::min(mantissa, largest.find('e'))) +
            largest.substr(largest.find('e'));
    }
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

namespace
{

// The fixed form of every value the usual case below does not take: integer parts too long
// for their column, and the rounding of significant digits.
void AppendFixedGeneral(std::string &out, int intDigits, int decimals, double value, bool isSigned,
                        bool quote, char decimalSeparator, char fieldSeparator)
{
    const size_t start = out.size();
    const bool negative = value < 0.0;
    const double v = std::fabs(value);
    const int total = intDigits + decimals;

    char buf[400];
    std::string_view text;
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

// Decimals is a template argument so that splitting whole and fraction is a multiplication,
// not a division, in the loop over every value.
template <int Decimals> char *PutFixed(char *p, double value, const TFixedFormat &f)
{
    constexpr uint64_t Divisor = static_cast<uint64_t>(kPow10[Decimals]);
    if (std::isnan(value))
        value = 0.0;
    else if (std::isinf(value))
        value = std::copysign(f.Largest, value);
    const bool negative = value < 0.0;
    const double scaled = std::fabs(value) * kPow10[Decimals];
    if (!(scaled < f.Limit)) {
        // Rare: written by the general path, whose text is never longer than MaxFieldBytes.
        thread_local std::string text;
        text.clear();
        AppendFixedGeneral(text, f.IntDigits, f.Decimals, value, f.Signed, f.Quote,
                           f.DecimalSeparator, f.FieldSeparator);
        std::memcpy(p, text.data(), text.size());
        return p + text.size();
    }
    // Rounded half away from zero, as llround does: the fraction of a value below 2^53 is
    // exact, so this is the same integer without the call.
    uint64_t r = static_cast<uint64_t>(scaled);
    if (scaled - static_cast<double>(r) >= 0.5)
        ++r;
    if (f.Quote)
        *p++ = '"';
    // A negative value in an unsigned column keeps its sign in front.
    if (f.Signed || negative)
        *p++ = negative ? '-' : '+';
    const uint64_t whole = r / Divisor;
    char *const end = p + f.IntDigits + Decimals + (Decimals > 0 ? 1 : 0);
    if constexpr (Decimals > 0) {
        PutDigits(end, static_cast<uint32_t>(r - whole * Divisor), Decimals);
        end[-Decimals - 1] = f.DecimalSeparator;
    }
    PutDigits(p + f.IntDigits, static_cast<uint32_t>(whole), f.IntDigits);
    p = end;
    if (f.Quote)
        *p++ = '"';
    *p++ = f.FieldSeparator;
    return p;
}

char *PutFixed(char *p, double value, const TFixedFormat &f)
{
    switch (f.Decimals) {
    case 0:
        return PutFixed<0>(p, value, f);
    case 1:
        return PutFixed<1>(p, value, f);
    case 2:
        return PutFixed<2>(p, value, f);
    case 3:
        return PutFixed<3>(p, value, f);
    case 4:
        return PutFixed<4>(p, value, f);
    case 5:
        return PutFixed<5>(p, value, f);
    case 6:
        return PutFixed<6>(p, value, f);
    case 7:
        return PutFixed<7>(p, value, f);
    case 8:
        return PutFixed<8>(p, value, f);
    default:
        return PutFixed<9>(p, value, f);
    }
}

TFixedFormat FixedFormat(int intDigits, int decimals, bool isSigned, bool quote,
                         char decimalSeparator, char fieldSeparator, double largest)
{
    TFixedFormat f;
    f.IntDigits = std::clamp(intDigits, 1, 12);
    f.Decimals = std::clamp(decimals, 0, 9);
    f.Signed = isSigned;
    f.Quote = quote;
    f.DecimalSeparator = decimalSeparator;
    f.FieldSeparator = fieldSeparator;
    f.Largest = largest;
    // Below this the rounded value has at most intDigits + decimals digits, the integer part
    // fits 32 bits.
    f.Limit = f.IntDigits <= 9 ? kPow10[f.IntDigits + f.Decimals] - 0.5 : 0.0;
    return f;
}

} // namespace

void AppendFormatFixed(std::string &out, int intDigits, int decimals, double value, bool isSigned,
                       bool quote, char decimalSeparator, char fieldSeparator)
{
    if (intDigits < 1 || intDigits > 12 || decimals < 0 || decimals > 9) {
        AppendFixedGeneral(out, intDigits, decimals, std::isfinite(value) ? value : 0.0, isSigned,
                           quote, decimalSeparator, fieldSeparator);
        return;
    }
    char buf[MaxFieldBytes];
    const TFixedFormat f = FixedFormat(intDigits, decimals, isSigned, quote, decimalSeparator,
                                       fieldSeparator, std::numeric_limits<double>::max());
    out.append(buf, PutFixed(buf, value, f));
}

namespace
{

// The correctly rounded six significant digits of to_chars, and its exponent, for the value
// v (finite, above 0); false when the value lies too near a rounding tie or outside the
// powers of ten a double holds exactly, which to_chars then settles.
bool SixDigits(double v, uint32_t &digits, int &exponent)
{
    // floor(log2(v) x log10(2)), or one below; subnormals are left to to_chars.
    const int binary = static_cast<int>((std::bit_cast<uint64_t>(v) >> 52) & 0x7FF) - 1023;
    if (binary < -1000)
        return false;
    int e = (binary * 78913) >> 18;
    if (e < -16 || e > 27)
        return false;
    if (v >= kPowers[e + 1 + 16])
        ++e;
    int n = 5 - e;
    if (n > 22 || n < -22)
        return false;
    double m = n >= 0 ? v * kPow10[n] : v / kPow10[-n];
    if (m < 99999.5) {
        ++n;
        --e;
        if (n > 22 || n < -22)
            return false;
        m = n >= 0 ? v * kPow10[n] : v / kPow10[-n];
    }
    // m carries one rounding of at most half an ulp (1.2e-10 at 1e6): a fraction this far
    // from one half rounds the same way as the exact value.
    auto r = static_cast<uint32_t>(m);
    const double fraction = m - r;
    if (std::fabs(fraction - 0.5) < 1e-6)
        return false;
    if (fraction > 0.5)
        ++r;
    if (r >= 1000000) {
        r /= 10;
        ++e;
    }
    if (r < 100000)
        return false;
    digits = r;
    exponent = e;
    return true;
}

char *PutExponent(char *p, double value, double largest, bool quote, char decimalSeparator,
                  char fieldSeparator)
{
    // NaN is written as 0, and so is -0: its "-" after the "+" would make "+-0.00000E+00",
    // which no reader converts. Beyond the largest value that reads back, that value.
    if (std::isnan(value) || value == 0.0)
        value = 0.0;
    else if (!(std::fabs(value) <= largest))
        value = std::copysign(largest, value);
    if (quote)
        *p++ = '"';
    *p++ = value < 0.0 ? '-' : '+';
    uint32_t digits = 0;
    int exponent = 0;
    if (value == 0.0 || SixDigits(std::fabs(value), digits, exponent)) {
        PutDigits(p + 7, digits, 5);
        p[0] = static_cast<char>('0' + digits / 100000);
        p[1] = decimalSeparator;
        p += 7;
        *p++ = 'E';
        *p++ = exponent < 0 ? '-' : '+';
        const int a = std::abs(exponent);
        if (a >= 100)
            *p++ = static_cast<char>('0' + a / 100);
        std::memcpy(p, kDigitPairs + 2 * (a % 100), 2);
        p += 2;
    } else {
        char buf[32];
        const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, std::fabs(value),
                                             std::chars_format::scientific, 5);
        for (const char *c = buf; c < end; ++c)
            *p++ = *c == 'e' ? 'E' : *c == '.' ? decimalSeparator : *c;
        (void)ec;
    }
    if (quote)
        *p++ = '"';
    *p++ = fieldSeparator;
    return p;
}

} // namespace

void AppendFormatExponent(std::string &out, double value, bool quote, char decimalSeparator,
                          char fieldSeparator)
{
    char buf[MaxFieldBytes];
    out.append(buf, PutExponent(buf, value, LargestExponentDouble, quote, decimalSeparator,
                                fieldSeparator));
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
    // The angle the chord subtends, arccos((2R^2 - c^2) / 2R^2), taken through the half chord:
    // for a chord of a few metres that cosine lies within a few rounding steps of 1, which
    // would put a point 5 cm from the origin at 0 and one 10 cm away at 13 cm.
    const double halfChord = std::min(std::sqrt(c2) / (2.0 * R), 1.0);
    return 2.0 * R * std::asin(halfChord) * 1000.0;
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
    const QString trackLine =
        TrackOffsetComment(distanceUnitName, trackOffsetX, trackOffsetY, decimalSeparator);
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

// One channel array of the run as the model stores it.
struct TArrayView {
    const void *Data = nullptr;
    size_t Size = 0;
    TStorage Storage = TStorage::None;
};

TArrayView ArrayOf(const TRunData &run, int id)
{
    const auto i = static_cast<size_t>(id);
    switch (StorageOf(id)) {
    case TStorage::Double:
        return {run.D[i].data(), run.D[i].size(), TStorage::Double};
    case TStorage::Single:
        return {run.F[i].data(), run.F[i].size(), TStorage::Single};
    case TStorage::Byte:
        return {run.B[i].data(), run.B[i].size(), TStorage::Byte};
    case TStorage::None:
        break;
    }
    return {};
}

// A channel of a known storage type, 0 outside its array (as TRunData::Get).
template <typename T> struct TTyped {
    const T *Data = nullptr;
    size_t Size = 0;
    TTyped(const TArrayView &a, TStorage expected)
    {
        if (a.Storage == expected) {
            Data = static_cast<const T *>(a.Data);
            Size = a.Size;
        }
    }
    double operator[](size_t k) const { return k < Size ? static_cast<double>(Data[k]) : 0.0; }
};

// Whether an event time from `first` to `last` holds a fraction. Clock counts are whole, so a
// fraction is a time in seconds, whatever logger the program takes the run for now: a run
// loaded from a file has forgotten its logger's unit type.
bool HasFractionalEventTime(const TRunData &run, int first, int last)
{
    const TTyped<double> events(ArrayOf(run, ChEventTime), TStorage::Double);
    for (int k = std::max(first, 0); k <= last; ++k) {
        const double v = events[static_cast<size_t>(k)];
        if (std::isfinite(v) && v != std::trunc(v))
            return true;
    }
    return false;
}

// The data lines of one save. Every column's source array, storage type and format are
// resolved once, so writing a row is one call per column through a pointer that already knows
// its type, with no look-up of the channel or its storage per value. Columns computed from
// several channels (satellites with flags, absolute heading, GPS distance and x/y) are worked
// out once per row before the columns are written.
class TRowPlan
{
public:
    // `first` and `last`: the rows to be written.
    TRowPlan(const TRunData &run, const TSaveSelection &sel, const TWriteSettings &s, int first,
             int last);
    size_t MaxRowBytes() const { return FColumns.size() * MaxFieldBytes + 2; }

    // What carries from row to row: the running absolute heading and the origin of the
    // position columns. Rows can be written in pieces, each from the state at its start.
    struct TRowState {
        double AbsHeading = 0.0;
        bool HaveOrigin = false;
        double OriginLong = 0.0, OriginLat = 0.0;
    };
    // The state at the start of each piece of `rows` rows from `first` to `last`, as writing
    // them one after the other would have it: one quick pass over the heading and positions.
    std::vector<TRowState> StatesAt(size_t first, size_t last, size_t rows) const;
    // Writes rows `from` to `to` (inclusive) at `out`, which holds MaxRowBytes() for each;
    // returns the end of the text.
    char *WriteRows(char *out, size_t from, size_t to, TRowState state) const;
    char *WriteRow(char *p, size_t k, TRowState &state) const;

private:
    enum TDerived { DSats, DAbsHead, DGPSDist, DX, DY, DerivedCount };
    struct TColumn;
    using TDerivedRow = std::array<double, DerivedCount>;
    using TWrite = char *(*)(char *p, const TColumn &c, const TDerivedRow &row, size_t k);
    struct TColumn {
        TWrite Write = nullptr;
        const void *Data = nullptr;
        size_t Size = 0;
        double Scale = 1.0;
        TFixedFormat Fixed;
        double Largest = LargestExponentDouble; // exponent columns
        TDerived Derived = DSats;
        bool Quote = false; // exponent columns
        char Decimal = '.', Field = ' ';
    };

    template <typename T, int Decimals>
    static char *FixedColumn(char *p, const TColumn &c, const TDerivedRow &, size_t k)
    {
        const double v = k < c.Size ? static_cast<double>(static_cast<const T *>(c.Data)[k]) : 0.0;
        return PutFixed<Decimals>(p, v * c.Scale, c.Fixed);
    }
    // The column writer of a storage type for a count of decimals.
    template <typename T> static TWrite FixedWriter(int decimals)
    {
        static constexpr TWrite writers[] = {
            &FixedColumn<T, 0>, &FixedColumn<T, 1>, &FixedColumn<T, 2>, &FixedColumn<T, 3>,
            &FixedColumn<T, 4>, &FixedColumn<T, 5>, &FixedColumn<T, 6>, &FixedColumn<T, 7>,
            &FixedColumn<T, 8>, &FixedColumn<T, 9>};
        return writers[std::clamp(decimals, 0, 9)];
    }
    template <typename T>
    static char *ExponentColumn(char *p, const TColumn &c, const TDerivedRow &, size_t k)
    {
        const double v = k < c.Size ? static_cast<double>(static_cast<const T *>(c.Data)[k]) : 0.0;
        return PutExponent(p, v, c.Largest, c.Quote, c.Decimal, c.Field);
    }
    template <typename T>
    static char *SlipColumn(char *p, const TColumn &c, const TDerivedRow &, size_t k)
    {
        double v = k < c.Size ? static_cast<double>(static_cast<const T *>(c.Data)[k]) : 0.0;
        if (v > 32767)
            v -= 65536;
        return PutExponent(p, v, c.Largest, c.Quote, c.Decimal, c.Field);
    }
    static char *DerivedColumn(char *p, const TColumn &c, const TDerivedRow &row, size_t)
    {
        return PutFixed(p, row[c.Derived], c.Fixed);
    }

    void AddFixed(int id, int intDigits, int decimals, bool isSigned, double scale = 1.0);
    void AddExponent(int id, bool slip = false);
    void AddDerived(TDerived which, int intDigits, int decimals, bool isSigned);
    TFixedFormat Format(int intDigits, int decimals, bool isSigned, double largest) const;
    void ComputeRow(size_t k, TRowState &state, TDerivedRow &row) const;

    const TRunData &FRun;
    bool FQuote;
    char FDecimal, FField;
    bool FVideoExport, FFeet;
    std::vector<TColumn> FColumns;
    bool FSats = false, FAbsHead = false, FPosition = false;
    TTyped<uint8_t> FSatellites, FSoundNote, FBit7, FTrigger, FBit5;
    TTyped<double> FHeading, FLatitude, FLongitude;
};

TRowPlan::TRowPlan(const TRunData &run, const TSaveSelection &sel, const TWriteSettings &s,
                   int first, int last)
    : FRun(run), FQuote(s.Kind == TFileKind::Csv), FDecimal(s.DecimalSeparator),
      FField(s.Kind == TFileKind::Csv ? ',' : ' '), FVideoExport(s.VideoExport),
      FFeet(s.Units.DistanceUnit == 1), FSatellites(ArrayOf(run, ChSatellites), TStorage::Byte),
      FSoundNote(ArrayOf(run, ChSoundNote), TStorage::Byte),
      FBit7(ArrayOf(run, ChBit7Flag), TStorage::Byte),
      FTrigger(ArrayOf(run, ChTriggerFlag), TStorage::Byte),
      FBit5(ArrayOf(run, ChBit5Flag), TStorage::Byte),
      FHeading(ArrayOf(run, ChHeading), TStorage::Double),
      FLatitude(ArrayOf(run, ChLatitude), TStorage::Double),
      FLongitude(ArrayOf(run, ChLongitude), TStorage::Double)
{
    auto on = [&](TSaveBox b) { return sel.Box[static_cast<size_t>(b)]; };
    const bool fineLatLong = s.LoggerFamily == 1;
    // Seconds need the decimals; clock counts keep the whole-number form of earlier saves.
    const bool fineEvent = on(BoxEvent1) && (EventTimeInSeconds(s.LoggerFamily, s.UnitType) ||
                                             HasFractionalEventTime(run, first, last));
    FSats = on(BoxSats);
    FAbsHead = on(BoxAbsHead);
    FPosition = on(BoxGPSDist) || on(BoxXY);
    if (on(BoxSats))
        AddDerived(DSats, 3, 0, false);
    if (on(BoxTime))
        AddFixed(ChTime, 6, 2, false);
    if (on(BoxLat))
        AddFixed(ChLatitude, 5, fineLatLong ? 6 : 5, true);
    if (on(BoxLong))
        AddFixed(ChLongitude, 5, fineLatLong ? 6 : 5, true);
    if (on(BoxVel))
        AddFixed(ChSpeed, 3, 3, false);
    if (on(BoxHead))
        AddFixed(ChHeading, 3, 2, false);
    // Heights are always written in metres.
    if (on(BoxHeight))
        AddFixed(ChHeight, 5, 2, true, FFeet ? 0.3048 : 1.0);
    if (on(BoxZVel))
        AddFixed(ChVerticalVelocity, 3, 3, true);
    if (on(BoxGPSLongacc))
        AddFixed(ChGPSLongAcc, 2, 2, true);
    if (on(BoxGPSLatacc))
        AddFixed(ChGPSLatAcc, 2, 2, true);
    if (on(BoxGlonassSats))
        AddFixed(ChGlonassSats, 3, 0, false);
    if (on(BoxGPSSats))
        AddFixed(ChGPSSats, 3, 0, false);
    if (on(BoxVelQuality))
        AddFixed(ChSpeedQuality, 3, 3, false);
    if (on(BoxRMSErrPos))
        AddFixed(ChRMSError, 3, 3, false);
    if (on(BoxEvent1))
        AddFixed(ChEventTime, fineEvent ? 1 : 5, fineEvent ? 5 : 0, false);
    if (on(BoxYaw))
        AddFixed(ChYawRate, 3, 1, true);
    if (on(BoxLataccYaw))
        AddFixed(ChLatAccYaw, 1, 3, true);
    if (on(BoxYaw2))
        AddFixed(ChYawRate2, 3, 1, true);
    if (on(BoxLataccYaw2))
        AddFixed(ChLatAccYaw2, 1, 3, true);
    if (on(BoxSlip))
        AddExponent(ChSlipAngle, true);
    if (on(BoxTurnRadius))
        AddExponent(ChRadiusOfTurn);
    if (on(BoxCentreLineDeviation))
        AddExponent(ChCentreLineDeviation);
    if (on(BoxSolutionType))
        AddFixed(ChSolutionType, 5, 0, false);
    if (on(BoxAbsHead))
        AddDerived(DAbsHead, 3, 2, true);
    if (on(BoxDist))
        AddFixed(ChDistance, 7, 2, false);
    if (on(BoxGPSDist))
        AddDerived(DGPSDist, 7, 2, true);
    if (on(BoxIncTime))
        AddFixed(ChRunTime, 5, 2, false);
    if (on(BoxLongG))
        AddFixed(ChLongAcc, 2, 2, true);
    if (on(BoxLatG))
        AddFixed(ChLatAcc, 2, 2, true);
    if (on(BoxXY)) {
        AddDerived(DX, 7, 2, true);
        AddDerived(DY, 7, 2, true);
    }
    if (on(BoxRelHeight))
        AddFixed(ChRelativeHeight, 3, 3, true);
    for (int e = 1; e <= ExtraChannels; ++e) {
        if (!sel.Extra[static_cast<size_t>(e)])
            continue;
        const auto &v = run.Extra[static_cast<size_t>(e)];
        TColumn c;
        c.Quote = FQuote;
        c.Decimal = FDecimal;
        c.Field = FField;
        c.Write = &ExponentColumn<float>;
        c.Data = v.data();
        c.Size = v.size();
        c.Largest = LargestExponentSingle;
        FColumns.push_back(c);
    }
}

TFixedFormat TRowPlan::Format(int intDigits, int decimals, bool isSigned, double largest) const
{
    return FixedFormat(intDigits, decimals, isSigned, FQuote, FDecimal, FField, largest);
}

void TRowPlan::AddFixed(int id, int intDigits, int decimals, bool isSigned, double scale)
{
    const TArrayView a = ArrayOf(FRun, id);
    TColumn c;
    c.Data = a.Data;
    c.Size = a.Size;
    c.Scale = scale;
    switch (a.Storage) {
    case TStorage::Single:
        c.Write = FixedWriter<float>(decimals);
        c.Fixed = Format(intDigits, decimals, isSigned, std::numeric_limits<float>::max());
        break;
    case TStorage::Byte:
        c.Write = FixedWriter<uint8_t>(decimals);
        c.Fixed = Format(intDigits, decimals, isSigned, 255.0);
        break;
    case TStorage::Double:
    case TStorage::None: // no array: Size 0 writes zeros
        c.Write = FixedWriter<double>(decimals);
        c.Fixed = Format(intDigits, decimals, isSigned, std::numeric_limits<double>::max());
        break;
    }
    FColumns.push_back(c);
}

void TRowPlan::AddExponent(int id, bool slip)
{
    const TArrayView a = ArrayOf(FRun, id);
    TColumn c;
    c.Quote = FQuote;
    c.Decimal = FDecimal;
    c.Field = FField;
    c.Data = a.Data;
    c.Size = a.Size;
    if (a.Storage == TStorage::Single) {
        c.Write = slip ? &SlipColumn<float> : &ExponentColumn<float>;
        c.Largest = LargestExponentSingle;
    } else if (a.Storage == TStorage::Byte) {
        c.Write = slip ? &SlipColumn<uint8_t> : &ExponentColumn<uint8_t>;
    } else {
        c.Write = slip ? &SlipColumn<double> : &ExponentColumn<double>;
    }
    FColumns.push_back(c);
}

void TRowPlan::AddDerived(TDerived which, int intDigits, int decimals, bool isSigned)
{
    TColumn c;
    c.Write = &DerivedColumn;
    c.Derived = which;
    c.Fixed = Format(intDigits, decimals, isSigned, std::numeric_limits<double>::max());
    FColumns.push_back(c);
}

void TRowPlan::ComputeRow(size_t k, TRowState &state, TDerivedRow &row) const
{
    if (FSats) {
        row[DSats] = LoggedSatellites(static_cast<int>(FSatellites[k]), FSoundNote[k] == 1,
                                      FBit7[k] == 1, FTrigger[k] == 1, FBit5[k] == 1);
    }
    if (FAbsHead) {
        // A running total of heading changes from the run's first sample, each brought into
        // -180 .. 180.
        double change = 0.0;
        if (k == 0) {
            state.AbsHeading = 0.0;
        } else {
            change = FHeading[k] - FHeading[k - 1];
            if (change > 180.0)
                change -= 360.0;
            else if (change < -180.0)
                change += 360.0;
        }
        state.AbsHeading += change;
        row[DAbsHead] = state.AbsHeading;
    }
    if (FPosition) {
        // Every line gets its values, 0 until the first sample with a position, so that each
        // data line has as many fields as the header has names.
        double gpsDist = 0.0, x = 0.0, y = 0.0;
        const double lon = FLongitude[k], lat = FLatitude[k];
        if (lon != 0.0 && lat != 0.0) {
            if (!state.HaveOrigin) {
                state.HaveOrigin = true;
                state.OriginLong = lon;
                state.OriginLat = lat;
            }
            gpsDist = GreatCircleDistance(state.OriginLong, state.OriginLat, lon, lat);
            x = GreatCircleDistance(lon, lat, state.OriginLong, lat);
            if (lon > state.OriginLong)
                x = -x;
            y = GreatCircleDistance(lon, lat, lon, state.OriginLat);
            const bool north = lat > state.OriginLat;
            if (FVideoExport ? !north : north)
                y = -y;
            if (FFeet) {
                gpsDist /= 0.3048;
                x /= 0.3048;
                y /= 0.3048;
            }
        }
        row[DGPSDist] = gpsDist;
        row[DX] = x;
        row[DY] = y;
    }
}

char *TRowPlan::WriteRow(char *p, size_t k, TRowState &state) const
{
    TDerivedRow row;
    ComputeRow(k, state, row);
    for (const TColumn &c : FColumns)
        p = c.Write(p, c, row, k);
    *p++ = '\r';
    *p++ = '\n';
    return p;
}

char *TRowPlan::WriteRows(char *out, size_t from, size_t to, TRowState state) const
{
    for (size_t k = from; k <= to; ++k)
        out = WriteRow(out, k, state);
    return out;
}

std::vector<TRowPlan::TRowState> TRowPlan::StatesAt(size_t first, size_t last, size_t rows) const
{
    std::vector<TRowState> states;
    TRowState state;
    const bool carries = FAbsHead || FPosition;
    for (size_t k = first; k <= last; ++k) {
        if ((k - first) % rows == 0)
            states.push_back(state);
        if (!carries) {
            k += rows - 1; // nothing to carry: only the piece starts matter
            continue;
        }
        if (FAbsHead) {
            double change = 0.0;
            if (k == 0)
                state.AbsHeading = 0.0;
            else {
                change = FHeading[k] - FHeading[k - 1];
                if (change > 180.0)
                    change -= 360.0;
                else if (change < -180.0)
                    change += 360.0;
            }
            state.AbsHeading += change;
        }
        if (FPosition && !state.HaveOrigin) {
            const double lon = FLongitude[k], lat = FLatitude[k];
            if (lon != 0.0 && lat != 0.0) {
                state.HaveOrigin = true;
                state.OriginLong = lon;
                state.OriginLat = lat;
            }
        }
    }
    return states;
}

} // namespace

TWriteStatus WriteRunText(QIODevice &device, const TRunData &run, const TSaveSelection &sel,
                          const TWriteSettings &s, const TWriteCallbacks &callbacks)
{
    TNullProgress noProgress;
    TProgress &progress = callbacks.Progress ? *callbacks.Progress : noProgress;
    const bool csv = s.Kind == TFileKind::Csv;
    const char fs = csv ? ',' : ' ';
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
            headers.append(Latin(UserLine(s.ExtraNames[static_cast<size_t>(e)])));
            shorts.append(Latin(UserLine(s.ExtraNames[static_cast<size_t>(e)])));
        }
    }
    for (const QByteArray &h : headers)
        head += h + "\r\n";
    head += "\r\n[channel units]\r\n";
    if (on(BoxSlip))
        head += Latin(s.DegreesText) + "\r\n";
    for (int e = 1; e <= ExtraChannels; ++e) {
        if (sel.Extra[static_cast<size_t>(e)])
            head += Latin(UserLine(s.ExtraUnits[static_cast<size_t>(e)])) + "\r\n";
    }
    head += "\r\n[comments]\r\n";
    for (const QString &c : s.Comments)
        head += Latin(UserLine(c)) + "\r\n";
    head += "\r\n[column names]\r\n";
    for (const QByteArray &n : shorts)
        head += n + fs;
    head += "\r\n[data]\r\n";

    int first = s.First, last = s.Last;
    if (first < 0 || last < 0 || s.VideoExport) {
        first = 0;
        last = run.SampleCount - 1;
    }
    last = std::min(last, run.SampleCount - 1);

    const TRowPlan plan(run, sel, s, first, last);
    TBlockWriter out(device, static_cast<qint64>(plan.MaxRowBytes()));
    out.Append(head.constData(), head.size());
    const qint64 total = std::max<qint64>(0, last - first + 1);
    TProgressScope scope(progress, callbacks.ProgressLabel, total);
    if (total == 0)
        return out.Finish() ? TWriteStatus::Ok : TWriteStatus::WriteFailed;

    constexpr size_t PieceRows = 1024; // progress lines fall on pieces
    const size_t threads = s.Threads > 0
                               ? static_cast<size_t>(s.Threads)
                               : std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 4);
    const auto from = static_cast<size_t>(first), to = static_cast<size_t>(last);
    const std::vector<TRowPlan::TRowState> states = plan.StatesAt(from, to, PieceRows);
    const size_t pieces = states.size();
    auto rowsOf = [&](size_t piece) {
        const size_t a = from + piece * PieceRows;
        return std::pair{a, std::min(to, a + PieceRows - 1)};
    };
    // Cancel and the progress display at every 1024th line, before its piece is written.
    auto goOn = [&](size_t piece) {
        const qint64 line = static_cast<qint64>(piece * PieceRows);
        if (progress.Cancelled()) {
            if (!callbacks.ConfirmCancel || callbacks.ConfirmCancel())
                return false;
            progress.Begin(callbacks.ProgressLabel, total);
        }
        progress.Step(line,
                      QStringLiteral("%1 %2 / %3").arg(callbacks.LinesSaved).arg(line).arg(total));
        return true;
    };

    // Formatting costs more than writing the bytes, so pieces of rows are formatted on a few
    // threads while this one writes the finished pieces in order. Each piece starts from the
    // state (absolute heading, position origin) that writing every row before it would have
    // left, so the file is the same as one written row by row. The threads only read the run,
    // and they have ended before this function returns, so nothing changes the run meanwhile.
    //
    // The pieces are small and go round a few buffers kept for the whole save: where the first
    // touch of a memory page is expensive (virtual machines), buffers as large as the text the
    // threads make in one round cost more than formatting it.
    struct TSlot {
        std::unique_ptr<char[]> Text;
        size_t Bytes = 0;
        bool Ready = false;
    };
    const size_t slotCount = 2 * threads;
    std::vector<TSlot> ring;
    std::mutex mutex;
    std::condition_variable pieceReady, slotFree;
    size_t claimed = 0, written = 0;
    bool stop = false;
    auto canClaim = [&] { return claimed < pieces && claimed < written + slotCount; };
    // Formats the next piece into its buffer; called and returns with the lock held.
    auto formatNext = [&](std::unique_lock<std::mutex> &lock) {
        const size_t piece = claimed++;
        TSlot &slot = ring[piece % slotCount];
        lock.unlock();
        const auto [a, b] = rowsOf(piece);
        char *const end = plan.WriteRows(slot.Text.get(), a, b, states[piece]);
        lock.lock();
        slot.Bytes = static_cast<size_t>(end - slot.Text.get());
        slot.Ready = true;
    };
    auto work = [&] {
        std::unique_lock lock(mutex);
        for (;;) {
            slotFree.wait(lock, [&] { return stop || claimed >= pieces || canClaim(); });
            if (stop || claimed >= pieces)
                return;
            formatNext(lock);
            pieceReady.notify_one();
        }
    };
    std::vector<std::thread> workers;
    struct TJoin {
        std::mutex &Mutex;
        std::condition_variable &SlotFree;
        bool &Stop;
        std::vector<std::thread> &Workers;
        ~TJoin()
        {
            {
                const std::lock_guard lock(Mutex);
                Stop = true;
            }
            SlotFree.notify_all();
            for (std::thread &t : Workers)
                t.join();
        }
    } join{mutex, slotFree, stop, workers};
    if (threads > 1 && pieces > 1) {
        const size_t slotBytes = PieceRows * plan.MaxRowBytes();
        ring.resize(slotCount);
        for (TSlot &slot : ring)
            slot.Text.reset(new char[slotBytes]); // not filled: only what is written is touched
        try {
            for (size_t n = 0; n < threads; ++n)
                workers.emplace_back(work);
        } catch (const std::system_error &) {
            // Out of threads: the ones that started do the work, or this one alone.
        }
    }

    if (workers.empty()) {
        for (size_t piece = 0; piece < pieces; ++piece) {
            if (!goOn(piece))
                return TWriteStatus::Cancelled;
            auto [k, b] = rowsOf(piece);
            TRowPlan::TRowState state = states[piece];
            for (; k <= b; ++k) {
                if (!out.Advance(plan.WriteRow(out.Cursor(), k, state)))
                    return TWriteStatus::WriteFailed;
            }
        }
        return out.Finish() ? TWriteStatus::Ok : TWriteStatus::WriteFailed;
    }
    for (size_t piece = 0; piece < pieces; ++piece) {
        if (!goOn(piece))
            return TWriteStatus::Cancelled;
        TSlot &slot = ring[piece % slotCount];
        {
            // Rather than wait, this thread makes a piece itself while one is free to make.
            std::unique_lock lock(mutex);
            while (!slot.Ready) {
                if (canClaim())
                    formatNext(lock);
                else
                    pieceReady.wait(lock);
            }
        }
        if (!out.Write(slot.Text.get(), static_cast<qint64>(slot.Bytes)))
            return TWriteStatus::WriteFailed;
        {
            const std::lock_guard lock(mutex);
            slot.Ready = false;
            ++written;
        }
        slotFree.notify_one();
    }
    return out.Finish() ? TWriteStatus::Ok : TWriteStatus::WriteFailed;
}

} // namespace kvo
