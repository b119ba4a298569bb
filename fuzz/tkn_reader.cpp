// Feeds arbitrary bytes to the drift-logger reader (text part, framed records, decoder) and
// writes what it read back in the same format.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/files/KvoReader.h"
#include "core/files/TknFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    kvo::TReadSettings settings;
    settings.Kind = kvo::TFileKind::Tkn;
    kvo::TReadCallbacks callbacks;
    callbacks.AskLogRate = [] { return 10.0; };
    kvo::TReadResult result = kvo::ReadLoggedData(bytes, settings, callbacks);
    if (result.Status == kvo::TReadStatus::Ok) {
        kvo::tkn::TTarvikWriteInput in;
        in.Run = &result.Run;
        in.Layout = &result.Layout;
        in.WriteVertSpeed = true;
        kvo::tkn::BuildTarvikFile(in);
    }
    return 0;
}
