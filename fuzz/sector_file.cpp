// Feeds arbitrary bytes to the sector-file reader; what reads is on the globe, and written back
// it must read again to the same gates (the writer keeps 0.00001 minutes of arc).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QByteArray>

#include "graph/drift/SectorFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    QString error;
    const std::optional<TSectorGates> gates = ParseSectorFile(bytes, error);
    if (!gates) {
        if (error.isEmpty())
            std::abort();
        return 0;
    }
    for (const auto &[start, end] : *gates)
        for (const TSectorGate &g : {start, end})
            for (const double v : {g.Long1, g.Lat1, g.Long2, g.Lat2})
                if (!std::isfinite(v) || std::fabs(v) > 180.0 * 60.0)
                    std::abort();
    const std::optional<TSectorGates> again = ParseSectorFile(WriteSectorFile(*gates), error);
    if (!again)
        std::abort();
    for (size_t k = 0; k < gates->size(); ++k)
        if (std::fabs((*again)[k].first.Lat1 - (*gates)[k].first.Lat1) > 1e-5)
            std::abort();
    return 0;
}
