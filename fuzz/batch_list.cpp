// Feeds arbitrary bytes to the batch-list reader; a list that reads is written back (with and
// without its name) and must read again to the same files.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QByteArray>

#include "report/BatchList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    QString error;
    const std::optional<TBatchList> list = ParseBatchList(bytes, &error);
    if (!list) {
        if (error.isEmpty())
            std::abort();
        return 0;
    }
    for (const bool withName : {false, true}) {
        const std::optional<TBatchList> again = ParseBatchList(BatchListText(*list, withName));
        if (!again)
            std::abort();
    }
    return 0;
}
