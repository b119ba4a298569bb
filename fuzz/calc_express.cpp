// Formulas come from the user and from configuration files: whatever the text, parsing must end
// in a program or in "Error in formula." with the formula "0", and evaluation must neither
// crash nor read outside its arguments, whatever the values.
#include "core/numeric/CalcExpress.h"
#include "platform/NumberFormat.h"

#include <QString>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    // First byte: degrees, separator, and how many arguments the caller passes.
    const uint8_t options = data[0];
    TDecimalSeparatorScope separator((options & 2) ? ',' : '.');
    TCalcExpress calc;
    int errors = 0;
    calc.SetErrorHandler([&](const QString &) { ++errors; });
    calc.SetUseDegrees(options & 1);
    calc.SetVariables({"A", "b", "Speed", "pi"});

    const QString formula = QString::fromLatin1(reinterpret_cast<const char *>(data + 1),
                                                static_cast<qsizetype>(size - 1));
    const bool accepted = calc.SetFormula(formula);
    if (accepted != (errors == 0) || (!accepted && calc.Formula() != QStringLiteral("0")))
        std::abort();

    const long double special[] = {0, -1, 1e4000L, std::numeric_limits<long double>::quiet_NaN(),
                                   -std::numeric_limits<long double>::infinity()};
    // An exactly sized argument list, so that a read past it trips the address sanitizer.
    std::vector<long double> args((options >> 2) % 5);
    for (std::size_t i = 0; i < args.size(); ++i)
        args[i] =
            (options & 0x80) ? special[(i + options) % 5] : static_cast<long double>(i) * 7.5L - 3;
    const long double value = calc.Calc(args);
    // A fault is NaN with the flag; anything else a finite number.
    if (calc.LastCalcFailed() ? !std::isnan(value) : !std::isfinite(value))
        std::abort();
    return 0;
}
