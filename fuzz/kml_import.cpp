// Feeds arbitrary bytes to the KML import; a document that reads gives a track on the globe
// whose values are finite, in metres and in feet, and a refused one gives its reason.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QBuffer>
#include <QByteArray>

#include "config/exports/KmlExport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    for (const double metresPerUnit : {1.0, 0.3048}) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        TKmlReadOptions options;
        options.MetresPerUnit = metresPerUnit;
        const TKmlReadResult r = ReadKml(buffer, options);
        if (!r.Ok) {
            if (r.Error.isEmpty() || r.Track.Size() != 0)
                std::abort();
            continue;
        }
        if (r.Track.Size() == 0)
            std::abort();
        for (size_t k = 0; k < r.Track.Size(); ++k) {
            const double lon = r.Track.Longitude(k), lat = r.Track.Latitude(k);
            if (!std::isfinite(lon) || !std::isfinite(lat) || std::fabs(lon) > 180.0 ||
                std::fabs(lat) > 90.0 || !std::isfinite(r.Track.Run.Get(ChHeight, k)))
                std::abort();
        }
    }
    return 0;
}
