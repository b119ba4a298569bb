/*
 * Keeps the registered openers. There is one dialog opener per output family, stored in a fixed
 * array indexed by the family's value, and one test-window opener. The setters replace the stored
 * function; the getters return a reference, which holds an empty function until something is
 * registered.
 */
#include "modules/outputs/ui/OutputWindows.h"

#include <array>

namespace
{
std::array<TOutputDialogOpener, 3> &DialogOpeners()
{
    static std::array<TOutputDialogOpener, 3> openers;
    return openers;
}

TOutputTestOpener &TestOpener()
{
    static TOutputTestOpener opener;
    return opener;
}
} // namespace

void SetOutputDialogOpener(TOutputFamily family, TOutputDialogOpener opener)
{
    DialogOpeners()[static_cast<size_t>(family)] = std::move(opener);
}

const TOutputDialogOpener &OutputDialogOpener(TOutputFamily family)
{
    return DialogOpeners()[static_cast<size_t>(family)];
}

void SetOutputTestOpener(TOutputTestOpener opener)
{
    TestOpener() = std::move(opener);
}

const TOutputTestOpener &OutputTestOpener()
{
    return TestOpener();
}

QString TestCaption(const QString &source, const QString &unit)
{
    return source + QStringLiteral(" (") + unit + QLatin1Char(')');
}
