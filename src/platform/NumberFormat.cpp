/*
 * Reads and writes numbers as plain ASCII without any locale. The decimal separator comes from the
 * caller or from one process-wide atomic setting. Parsing trims blanks and checks the sign by
 * hand, then lets std::from_chars read the rest; a separator other than "." is first swapped into
 * a copy, and the integer and Qt-string forms use the same helpers. Formatting splits a finite
 * double into its shortest digits and a decimal exponent (TDecimal), rounds those digits, and
 * writes fixed, exponent or general notation into a stack buffer that the Append and Format
 * overloads copy out.
 */
#include "platform/NumberFormat.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <limits>

namespace
{

// Atomic so that a thread reading the default separator while another sets it gets either the old
// char or the new one; relaxed order means no other memory is ordered with it.
std::atomic<char> gDecimalSeparator{'.'};

constexpr bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

constexpr bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// Strips a leading "+", and checks that a digit or the separator follows the sign, which keeps
// out "+-1", "inf", "nan" and blanks between sign and digits.
bool StripSign(std::string_view &s, char separator)
{
    if (s.empty())
        return false;
    std::size_t first = 0;
    if (s.front() == '+')
        s.remove_prefix(1);
    else if (s.front() == '-')
        first = 1; // from_chars reads the minus itself
    // For "-" the check looks past the minus, which stays in s for from_chars; a lone "+" or "-"
    // leaves too short a text and fails.
    return s.size() > first && (IsDigit(s[first]) || s[first] == separator);
}

template <class T> std::optional<T> FromChars(const char *begin, const char *end)
{
    T value{};
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    // Requiring ptr == end refuses trailing text such as "1.5x"; an out-of-range value sets ec to
    // result_out_of_range and is refused as well.
    if (ec != std::errc() || ptr != end)
        return std::nullopt;
    return value;
}

template <class T> std::optional<T> ParseFloating(std::string_view text, char separator)
{
    text = Trim(text);
    if (!StripSign(text, separator))
        return std::nullopt;
    if (separator == '.')
        return FromChars<T>(text.data(), text.data() + text.size());

    // from_chars knows only '.': swap the separators in a copy, refusing a '.' of the text.
    char local[64];
    std::string heap;
    char *buffer = local;
    // Up to 64 chars fit the stack array, so only longer texts allocate.
    if (text.size() > sizeof local) {
        heap.resize(text.size());
        buffer = heap.data();
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // With separator ",", "1,5" becomes "1.5" for from_chars, while "1.5" is refused here.
        if (c == '.')
            return std::nullopt;
        buffer[i] = (c == separator) ? '.' : c;
    }
    return FromChars<T>(buffer, buffer + text.size());
}

template <class T> std::optional<T> ParseInteger(std::string_view text)
{
    text = Trim(text);
    if (!StripSign(text, '0')) // a digit: no separator may lead an integer
        return std::nullopt;
    return FromChars<T>(text.data(), text.data() + text.size());
}

// Latin-1 copy of a user-interface text; false when it holds anything else.
bool ToLatin1(QStringView text, std::string &out)
{
    // Sized up front to one byte per UTF-16 code unit; on failure out holds a partial copy, which
    // both callers discard.
    out.resize(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // Any unit above 0xFF fails the whole text, each half of a surrogate pair included.
        if (c > 0xFF)
            return false;
        out[i] = static_cast<char>(c);
    }
    return true;
}

// ---- Formatting into a stack buffer ----

// Wide enough for fixed notation of the largest double with 30 decimals.
constexpr int kBufferSize = 400;

int WriteNonFinite(char *buf, double value)
{
    if (std::isnan(value)) {
        std::copy_n("NAN", 3, buf);
        return 3;
    }
    if (value < 0) {
        std::copy_n("-INF", 4, buf);
        return 4;
    }
    std::copy_n("INF", 3, buf);
    return 3;
}

// A finite value as decimal digits: |value| = 0.Digits x 10^Exponent, no trailing zeros (zero
// has no digits). Starting from the shortest text that reads back as the value, rounding then
// works on the digits the user would see, half away from zero: 2.25 to one decimal gives 2.3 and
// 0.15 gives 0.2, as a person rounding the printed number would, not as the binary value's
// exact expansion would.
struct TDecimal {
    // The shortest round-trip text of a double has at most 17 significant digits, so 24 leave
    // room.
    char Digits[24];
    int Count = 0;
    int Exponent = 0;
    bool Negative = false;
};

// Uses to_chars' shortest scientific form: 123.45 gives "1.2345e+02", the digits "12345" are
// gathered past the point, the 2 after the 'e' is read, and Exponent becomes 3, so the value is
// 0.12345 x 10^3. Zero returns no digits but keeps the sign of -0.0 in Negative, which WriteSign
// then ignores.
TDecimal Decompose(double value)
{
    TDecimal d;
    d.Negative = std::signbit(value);
    value = std::fabs(value);
    if (value == 0)
        return d;
    char buf[40];
    const auto result = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    const char *p = buf;
    for (; p < result.ptr && *p != 'e'; ++p) {
        if (IsDigit(*p))
            d.Digits[d.Count++] = *p;
    }
    int exponent = 0;
    // A '+' is stepped over because integer from_chars does not accept it; a '-' is left for it to
    // read.
    std::from_chars(*(p + 1) == '+' ? p + 2 : p + 1, result.ptr, exponent);
    d.Exponent = exponent + 1;
    while (d.Count > 0 && d.Digits[d.Count - 1] == '0')
        --d.Count;
    return d;
}

// Keeps the first `keep` digits, rounding half away from zero.
void RoundTo(TDecimal &d, int keep)
{
    if (keep >= d.Count)
        return;
    // A negative keep means the value is below a tenth of the last kept place: 0.006 (digits "6",
    // Exponent -2) to one decimal asks for keep -1 and becomes zero.
    if (keep < 0) {
        d.Count = 0;
        return;
    }
    // Only the first dropped digit decides, and the sign is kept apart, so this rounds half away
    // from zero; even keep 0 can round up, as 0.6 to no decimals does.
    const bool up = d.Digits[keep] >= '5';
    d.Count = keep;
    if (up) {
        int i = keep - 1;
        while (i >= 0 && d.Digits[i] == '9')
            --i;
        // Every kept digit was 9, or none was kept, so the result is a 1 one place higher: 9.96
        // (digits "996", Exponent 1) kept to 2 gives "1" with Exponent 2, which is 10.
        if (i < 0) {
            d.Digits[0] = '1';
            d.Count = 1;
            ++d.Exponent;
        } else {
            // The raised digit becomes the last one, since the 9s after it would all turn to
            // dropped zeros.
            ++d.Digits[i];
            d.Count = i + 1;
        }
    }
    // Drops zeros that cutting exposed: "1204" kept to 3 leaves "12".
    while (d.Count > 0 && d.Digits[d.Count - 1] == '0')
        --d.Count;
}

char DigitAt(const TDecimal &d, int index)
{
    // Places before the first digit or past the last read as '0', so writers can pad integer parts
    // and decimals without bounds checks.
    return (index >= 0 && index < d.Count) ? d.Digits[index] : '0';
}

// A rounding that carries past the largest double gives a text that reads back as out of
// range ("2E+308" from 1.7777E+308 with no decimals): such a value becomes the largest one
// that `keep` digits can show, the largest double's digits cut, not rounded.
void ClampToLargest(TDecimal &d, int keep)
{
    // Computed once, at first use: digits "17976931348623157", Exponent 309.
    static const TDecimal largest = Decompose(std::numeric_limits<double>::max());
    if (d.Exponent < largest.Exponent)
        return;
    if (d.Exponent == largest.Exponent) {
        for (int i = 0; i < std::max(d.Count, largest.Count); ++i) {
            if (DigitAt(d, i) != DigitAt(largest, i)) {
                if (DigitAt(d, i) < DigitAt(largest, i))
                    return;
                break;
            }
        }
    }
    const bool negative = d.Negative;
    d = largest;
    d.Negative = negative;
    // The largest double's digits are cut to keep, at least one: with keep 1, "2E+308" becomes
    // "1E+308".
    d.Count = std::max(std::min(keep, largest.Count), 1);
    std::copy_n(largest.Digits, d.Count, d.Digits);
    while (d.Count > 1 && d.Digits[d.Count - 1] == '0')
        --d.Count;
}

// Sign of a value that did not round to zero.
int WriteSign(char *buf, const TDecimal &d)
{
    // Count 0 means the value rounded to zero and is written without "-": -0.04 with one decimal
    // gives "0.0".
    if (d.Negative && d.Count > 0) {
        buf[0] = '-';
        return 1;
    }
    return 0;
}

// Writes the exponent with an optional "+" and zeros up to minDigits: 1 with forceSign and 2
// digits gives "+01", and -12 gives "-12".
int WriteExponentDigits(char *buf, int exponent, bool forceSign, int minDigits)
{
    int pos = 0;
    if (exponent < 0)
        buf[pos++] = '-';
    else if (forceSign)
        buf[pos++] = '+';
    char digits[12];
    const auto result = std::to_chars(digits, digits + sizeof digits, std::abs(exponent));
    const int count = static_cast<int>(result.ptr - digits);
    for (int i = count; i < minDigits; ++i)
        buf[pos++] = '0';
    std::copy(digits, result.ptr, buf + pos);
    return pos + count;
}

int WriteFixed(char *buf, double value, int decimals, char separator)
{
    if (!std::isfinite(value))
        return WriteNonFinite(buf, value);
    // The clamp bounds the output: at most 309 integer digits, a sign, the separator and 30
    // decimals fit kBufferSize.
    decimals = std::clamp(decimals, 0, 30);
    TDecimal d = Decompose(value);
    // Keeps the digits up to the last shown decimal: 2.25 (digits "225", Exponent 1) with one
    // decimal keeps 2 digits, rounds to "23" and is written "2.3".
    RoundTo(d, d.Exponent + decimals);
    int pos = WriteSign(buf, d);
    if (d.Count == 0 || d.Exponent <= 0) {
        buf[pos++] = '0';
    } else {
        for (int i = 0; i < d.Exponent; ++i)
            buf[pos++] = DigitAt(d, i);
    }
    if (decimals > 0) {
        buf[pos++] = separator;
        for (int i = 0; i < decimals; ++i)
            buf[pos++] = d.Count == 0 ? '0' : DigitAt(d, d.Exponent + i);
    }
    return pos;
}

int WriteExponent(char *buf, double value, int decimals, int exponentDigits, char separator)
{
    if (!std::isfinite(value))
        return WriteNonFinite(buf, value);
    decimals = std::clamp(decimals, 0, 30);
    exponentDigits = std::clamp(exponentDigits, 1, 4);
    TDecimal d = Decompose(value);
    // decimals + 1 significant digits: one before the separator and the decimals after it.
    RoundTo(d, decimals + 1);
    ClampToLargest(d, decimals + 1);
    int pos = WriteSign(buf, d);
    buf[pos++] = DigitAt(d, 0);
    if (decimals > 0) {
        buf[pos++] = separator;
        for (int i = 1; i <= decimals; ++i)
            buf[pos++] = DigitAt(d, i);
    }
    buf[pos++] = 'E';
    // A carry moves the exponent: 9.96 with one decimal rounds to "1" with Exponent 2 and is
    // written "1.0E+01" with two exponent digits.
    return pos +
           WriteExponentDigits(buf + pos, d.Count == 0 ? 0 : d.Exponent - 1, true, exponentDigits);
}

int WriteGeneral(char *buf, double value, int precision, char separator)
{
    if (!std::isfinite(value))
        return WriteNonFinite(buf, value);
    precision = std::clamp(precision, 1, 17);
    TDecimal d = Decompose(value);
    RoundTo(d, precision);
    ClampToLargest(d, precision);
    int pos = WriteSign(buf, d);
    if (d.Count == 0) {
        buf[pos++] = '0';
        return pos;
    }
    const int exponent = d.Exponent - 1; // of the first digit
    // 1234.5 at precision 3 rounds to "123" with exponent 3, which is not below 3, so it is
    // written "1.23E3"; at precision 15 it stays "1234.5".
    if (exponent > -5 && exponent < precision) {
        // 0.00015 has digits "15" and Exponent -3, so it is written as "0.", then three zeros,
        // then "15".
        if (d.Exponent <= 0) {
            buf[pos++] = '0';
            buf[pos++] = separator;
            for (int i = d.Exponent; i < 0; ++i)
                buf[pos++] = '0';
            for (int i = 0; i < d.Count; ++i)
                buf[pos++] = d.Digits[i];
        } else {
            // DigitAt supplies zeros when fewer digits than integer places remain, as for 1200 at
            // precision 15 (digits "12", Exponent 4).
            for (int i = 0; i < d.Exponent; ++i)
                buf[pos++] = DigitAt(d, i);
            if (d.Count > d.Exponent) {
                buf[pos++] = separator;
                for (int i = d.Exponent; i < d.Count; ++i)
                    buf[pos++] = d.Digits[i];
            }
        }
        return pos;
    }
    buf[pos++] = d.Digits[0];
    if (d.Count > 1) {
        buf[pos++] = separator;
        for (int i = 1; i < d.Count; ++i)
            buf[pos++] = d.Digits[i];
    }
    buf[pos++] = 'E';
    return pos + WriteExponentDigits(buf + pos, exponent, false, 1);
}

} // namespace

char DecimalSeparator()
{
    return gDecimalSeparator.load(std::memory_order_relaxed);
}

bool SetDecimalSeparator(char separator)
{
    // These are the characters the parsers would read as part of a number, so accepting one as the
    // separator would make texts ambiguous.
    if (IsDigit(separator) || IsBlank(separator) || separator == '\0' || separator == '+' ||
        separator == '-' || separator == 'e' || separator == 'E')
        return false;
    gDecimalSeparator.store(separator, std::memory_order_relaxed);
    return true;
}

std::optional<double> ParseDouble(std::string_view text, char separator)
{
    return ParseFloating<double>(text, separator);
}

std::optional<long double> ParseLongDouble(std::string_view text, char separator)
{
    return ParseFloating<long double>(text, separator);
}

std::optional<std::int64_t> ParseInt64(std::string_view text)
{
    return ParseInteger<std::int64_t>(text);
}

std::optional<int> ParseInt(std::string_view text)
{
    return ParseInteger<int>(text);
}

std::optional<double> ParseDouble(QStringView text, char separator)
{
    std::string latin1;
    if (!ToLatin1(text, latin1))
        return std::nullopt;
    return ParseDouble(std::string_view(latin1), separator);
}

std::optional<int> ParseInt(QStringView text)
{
    std::string latin1;
    if (!ToLatin1(text, latin1))
        return std::nullopt;
    return ParseInt(std::string_view(latin1));
}

void AppendFixed(std::string &out, double value, int decimals, char separator)
{
    char buf[kBufferSize];
    out.append(buf, WriteFixed(buf, value, decimals, separator));
}

void AppendFixed(QByteArray &out, double value, int decimals, char separator)
{
    char buf[kBufferSize];
    out.append(buf, WriteFixed(buf, value, decimals, separator));
}

void AppendExponent(std::string &out, double value, int decimals, int exponentDigits,
                    char separator)
{
    char buf[kBufferSize];
    out.append(buf, WriteExponent(buf, value, decimals, exponentDigits, separator));
}

void AppendExponent(QByteArray &out, double value, int decimals, int exponentDigits, char separator)
{
    char buf[kBufferSize];
    out.append(buf, WriteExponent(buf, value, decimals, exponentDigits, separator));
}

void AppendGeneral(std::string &out, double value, int precision, char separator)
{
    char buf[kBufferSize];
    out.append(buf, WriteGeneral(buf, value, precision, separator));
}

void AppendGeneral(QByteArray &out, double value, int precision, char separator)
{
    char buf[kBufferSize];
    out.append(buf, WriteGeneral(buf, value, precision, separator));
}

void AppendInt(std::string &out, std::int64_t value)
{
    // 24 chars hold any int64; the longest needs 20, minus included.
    char buf[24];
    const auto result = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, result.ptr);
}

void AppendInt(QByteArray &out, std::int64_t value)
{
    char buf[24];
    const auto result = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, result.ptr - buf);
}

QString FormatFixed(double value, int decimals, char separator)
{
    char buf[kBufferSize];
    return QString::fromLatin1(buf, WriteFixed(buf, value, decimals, separator));
}

QString FormatExponent(double value, int decimals, int exponentDigits, char separator)
{
    char buf[kBufferSize];
    return QString::fromLatin1(buf, WriteExponent(buf, value, decimals, exponentDigits, separator));
}

QString FormatGeneral(double value, int precision, char separator)
{
    char buf[kBufferSize];
    return QString::fromLatin1(buf, WriteGeneral(buf, value, precision, separator));
}
