// Feeds arbitrary bytes to the logged-data text reader, into a fresh run and appended to a
// small one, and writes what it read back out.
#include <QBuffer>

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/files/KvoReader.h"
#include "core/files/KvoWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    kvo::TReadSettings settings;
    settings.Kind = kvo::TFileKind::Kvo;
    kvo::TReadCallbacks callbacks;
    callbacks.AskLogRate = [] { return 10.0; };
    callbacks.ConfirmAppendRate = [](double, double) { return true; };
    kvo::TReadResult result = kvo::ReadLoggedData(bytes, settings, callbacks);

    if (result.Status == kvo::TReadStatus::Ok) {
        kvo::TSaveSelection all;
        all.Box.fill(true);
        all.Extra.fill(true);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        kvo::WriteRunText(buffer, result.Run, all, {}, {});
    }

    kvo::TRunData existing;
    existing.SampleCount = 2;
    existing.LogRate = 10.0;
    existing.D[ChSpeed] = {1.0, 2.0};
    existing.D[ChTime] = {1.0, 2.0};
    settings.Slot = 2;
    kvo::ReadLoggedData(bytes, settings, callbacks, &existing);
    return 0;
}
