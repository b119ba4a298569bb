// Feeds arbitrary bytes to the display module's settings-file reader, then writes what it
// read back and reads that again.
#include <cstddef>
#include <cstdint>

#include "config/ConfigFormat.h"
#include "modules/DisplaySettingsFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    TMFDInfo info;
    info.ParamCount = 12;
    info.ListBounds = {0, 3, 4, 7, 8, 9, 10, 11};
    const TDisplayFileResult first = ReadDisplaySettings(ConfigLinesFromBytes(bytes), info);
    if (first.Loaded) {
        TMFDInfo again = info;
        ReadDisplaySettings(DisplaySettingsLines(info), again);
    }
    return 0;
}
