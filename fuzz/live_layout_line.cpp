// Desktop "Live Data - {...}" lines from configuration files: the reader takes any text
// without failing, and whatever it reads is written back in a form that reads back the same.
#include "live/LiveWindowRecord.h"

#include <QString>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const int version = data[0] % 7; // 0 and 5..6 must be refused
    const QString line =
        QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const TLayoutLineResult first = ReadLayoutLine(line, version);
    if ((version < 1 || version > 4) && (first.Record || first.Error.isEmpty()))
        std::abort();
    if (!first.Record)
        return 0;
    const QString written = WriteLayoutLine(*first.Record);
    const TLayoutLineResult second = ReadLayoutLine(written, LayoutLineVersion);
    if (!second.Record || WriteLayoutLine(*second.Record) != written)
        std::abort();
    return 0;
}
