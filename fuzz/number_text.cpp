// Number and code-page texts from files: parsing takes any bytes, and whatever it accepts must
// come back unchanged through the formatters; every byte string survives the code page.
#include "platform/NumberFormat.h"
#include "platform/Win1252.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(data, static_cast<qsizetype>(size));
    if (ToWin1252(FromWin1252(bytes)) != bytes)
        std::abort();
    if (size < 1)
        return 0;

    const char separator = (data[0] & 1) ? ',' : '.';
    const int decimals = (data[0] >> 1) % 31;
    const std::string_view text(reinterpret_cast<const char *>(data + 1), size - 1);
    ParseInt64(text);
    const auto value = ParseDouble(text, separator);
    if (!value)
        return 0;
    if (!std::isfinite(*value))
        std::abort();

    std::string general;
    AppendGeneral(general, *value, 17, separator);
    if (ParseDouble(std::string_view(general), separator) != *value)
        std::abort();

    std::string fixed;
    AppendFixed(fixed, *value, decimals, separator);
    const auto fixedBack = ParseDouble(std::string_view(fixed), separator);
    if (!fixedBack ||
        std::fabs(*fixedBack - *value) >
            0.51 * std::pow(10.0, -decimals) * (1 + 1e-15) + std::fabs(*value) * 1e-15)
        std::abort();

    std::string exponent;
    AppendExponent(exponent, *value, decimals, 2, separator);
    const auto exponentBack = ParseDouble(std::string_view(exponent), separator);
    // Half a unit of the last digit shown; at the top of the range the writer cuts the digits
    // instead of rounding past the largest double (a text that would not read back), which
    // costs up to a whole unit.
    const double lastDigit = std::pow(10.0, -decimals);
    const double units = std::fabs(*value) > 1e308 ? 1.0 : 0.51;
    if (!exponentBack ||
        std::fabs(*exponentBack - *value) > std::fabs(*value) * (units * lastDigit + 1e-15))
        std::abort();
    return 0;
}
