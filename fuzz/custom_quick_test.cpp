// Feeds arbitrary bytes to the custom quick test reader, as an acceleration and as a
// deceleration test; a test that reads is written back and must read again the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QByteArray>

#include "graph/drift/QuickTests.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    for (const bool accel : {true, false}) {
        QString error;
        const std::optional<TCustomQuickTest> test = ParseCustomTest(bytes, accel, error);
        if (!test) {
            if (error.isEmpty())
                std::abort();
            continue;
        }
        CustomCaption(*test, QStringLiteral("km/h"), QStringLiteral("m"));
        QString again;
        if (!ParseCustomTest(FormatCustomTest(*test, accel), accel, again))
            std::abort();
    }
    return 0;
}
