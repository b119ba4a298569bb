#pragma once
// Locale-free number texts with an explicit decimal separator.
//
// Every reader and writer of the program's text files goes through these, never through the C
// or Qt locale: the files carry "." or "," as the logger or the user's machine wrote them, and
// the separator is a value passed in (or the program-wide setting below), so the process locale
// is never touched. Parsing works on byte ranges so a reader can convert fields in place in
// its line buffer without allocating.
#include <QByteArray>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// ---- The program-wide decimal separator ("." unless the user's settings say otherwise) ----

char DecimalSeparator();

// Characters that could be read as part of a number (digits, signs, "e", blanks, NUL) are
// refused: the setting stays as it was and the answer is false.
bool SetDecimalSeparator(char separator);

// Sets the separator for a scope (a file load) and restores the previous one on every way out,
// exceptions included.
class TDecimalSeparatorScope
{
public:
    explicit TDecimalSeparatorScope(char separator) : FSaved(DecimalSeparator())
    {
        SetDecimalSeparator(separator);
    }
    ~TDecimalSeparatorScope() { SetDecimalSeparator(FSaved); }
    TDecimalSeparatorScope(const TDecimalSeparatorScope &) = delete;
    TDecimalSeparatorScope &operator=(const TDecimalSeparatorScope &) = delete;

private:
    char FSaved;
};

// ---- Parsing ----
// The whole text must be the number: blanks (space, tab, CR, LF) may surround it and a single
// "+" or "-" may lead it; anything else (a second separator, the other separator, a trailing
// letter, an empty text, "inf", "nan", hexadecimal) is refused. Out-of-range values are refused.

std::optional<double> ParseDouble(std::string_view text, char separator = DecimalSeparator());
std::optional<long double> ParseLongDouble(std::string_view text,
                                           char separator = DecimalSeparator());
std::optional<std::int64_t> ParseInt64(std::string_view text);
std::optional<int> ParseInt(std::string_view text);

// Texts from the user interface; characters outside Latin-1 make the text not a number.
std::optional<double> ParseDouble(QStringView text, char separator = DecimalSeparator());
std::optional<int> ParseInt(QStringView text);

// ---- Formatting ----
// NaN and infinities are written "NAN", "INF" and "-INF". Rounding is half away from zero on the
// shortest decimal text of the value (2.25 and 0.15 to one decimal give 2.3 and 0.2). A result
// that rounds to zero is written without a minus sign.

// Fixed notation with exactly `decimals` decimals (0..30).
void AppendFixed(std::string &out, double value, int decimals, char separator = DecimalSeparator());
void AppendFixed(QByteArray &out, double value, int decimals, char separator = DecimalSeparator());

// Exponent notation: one digit, `decimals` decimals (0..30), "E", the exponent's sign always,
// at least `exponentDigits` digits (1..4): 12.5 with 5 and 2 gives "1.25000E+01".
void AppendExponent(std::string &out, double value, int decimals, int exponentDigits,
                    char separator = DecimalSeparator());
void AppendExponent(QByteArray &out, double value, int decimals, int exponentDigits,
                    char separator = DecimalSeparator());

// The general form with `precision` significant digits (1..17): fixed notation without trailing
// zeros while the exponent lies in -5 < e < precision, otherwise "1.5E-5" / "1E20" (no "+", no
// leading exponent zeros).
void AppendGeneral(std::string &out, double value, int precision = 15,
                   char separator = DecimalSeparator());
void AppendGeneral(QByteArray &out, double value, int precision = 15,
                   char separator = DecimalSeparator());

void AppendInt(std::string &out, std::int64_t value);
void AppendInt(QByteArray &out, std::int64_t value);

// Convenience forms for the user interface.
QString FormatFixed(double value, int decimals, char separator = DecimalSeparator());
QString FormatExponent(double value, int decimals, int exponentDigits,
                       char separator = DecimalSeparator());
QString FormatGeneral(double value, int precision = 15, char separator = DecimalSeparator());
