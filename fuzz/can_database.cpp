// Feeds arbitrary bytes to both CAN signal file readers, checking what they promise: every
// signal read belongs to a message that exists (DBC), data lengths stay within 8, and a
// reading that stops names the line it stopped on.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "modules/CanDatabase.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const TCanDatabase vci = ReadVCIFile(bytes);
    const TCanDatabase dbc = ReadDBCFile(bytes);
    for (const TCanDatabase *db : {&vci, &dbc}) {
        if (!db->Complete && db->FailedLine < 1)
            std::abort();
        for (const TDataBaseInfo &s : db->Signals) {
            if (s.DataLength > 8)
                std::abort();
            if (s.Message >= int(db->Messages.size()))
                std::abort();
        }
    }
    for (const TDataBaseInfo &s : dbc.Signals)
        if (s.Message < 0)
            std::abort();
    return 0;
}
