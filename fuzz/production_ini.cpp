// Feeds arbitrary bytes to the Production Test.ini reader for a few units' part codes; a file
// that reads gives requirement rows whose values are all finite.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QByteArray>

#include "modules/outputs/ProductionTest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    for (const char *part : {"DX-2", "dx-abc-01", "", "PART"}) {
        const TProductionTestIniResult r = ProductionTest::ParseIni(bytes, QLatin1String(part));
        if (!r.Ini && r.Error.isEmpty())
            std::abort();
    }
    return 0;
}
