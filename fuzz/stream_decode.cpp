// Fuzz target: arbitrary bytes from a "logger" through the stream receiver's entry point.
//
// Input: byte 0 picks the chunk size the bytes arrive in (1..64) and, in its top bit, whether
// the CRC of every whole packet found in the rest is set right before feeding. Without that, a
// mutated packet would almost never pass its CRC and the decoders would go untested; with it,
// masks, lengths and fields of any value reach them.
#include <memory>
#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

#include "core/model/GlobalVariables.h"
#include "link/LiveValues.h"
#include "link/StreamPackets.h"
#include "link/StreamReceiver.h"

namespace
{

struct TTarget {
    TTarget()
    {
        // The data model reads and writes settings: keep them out of the user's home.
        qputenv("HOME", home.path().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
        TGlobalVariablesSetup setup;
        setup.CPUMeasureMilliseconds = 0;
        CreateGlobalVariables(setup);
        GlobalVariables->SetRealTimeMode(1);
        comms.SetModel(GlobalVariables);
        comms.SetPortKind(0);
        comms.StreamReady = 1;
        receiverOwned = std::make_unique<TStreamReceiver>(comms, *GlobalVariables);
    }
    QTemporaryDir home{QDir::tempPath() + QStringLiteral("/daxo-fuzz-XXXXXX")};
    TComms comms;
    // Made once the model exists (the constructor's body makes it).
    std::unique_ptr<TStreamReceiver> receiverOwned;
    TStreamReceiver &receiver() { return *receiverOwned; }
};

void FixCRCs(QByteArray &bytes)
{
    const TStreamCRC crc(static_cast<uint16_t>(GlobalVariables->Constants.CRCPolynomial));
    auto *p = reinterpret_cast<uint8_t *>(bytes.data());
    const qsizetype size = bytes.size();
    for (qsizetype i = 0; i + StreamHeaderLength <= size; ++i) {
        const TStreamHeader *h = MatchStreamHeader(p + i);
        if (!h)
            continue;
        int length = 0;
        if (h->Kind == TStreamPacketKind::Main && i + 16 <= size)
            length = MainPacketLength(ReadBigEndian(p + i + 8, 4), ReadBigEndian(p + i + 12, 4),
                                      h->LoggerFamily, h->UnitType);
        else if (h->Kind == TStreamPacketKind::CAN && i + 12 <= size)
            length = CANPacketLength(ReadBigEndian(p + i + 8, 4));
        else if (h->Kind == TStreamPacketKind::Position && i + 9 <= size)
            length = PositionPacketLength(p[i + 8]);
        if (length == 0 || i + length > size)
            continue;
        const uint16_t value = crc.Compute(p + i, length - 2);
        p[i + length - 2] = uint8_t(value >> 8);
        p[i + length - 1] = uint8_t(value);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static TTarget target;
    if (size < 1)
        return 0;
    const int chunk = 1 + (data[0] & 0x3F);
    QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    if (data[0] & 0x80)
        FixCRCs(bytes);
    target.receiver().PortStateChanged();
    for (qsizetype at = 0; at < bytes.size(); at += chunk)
        target.receiver().ReceiveData(bytes.constData() + at,
                                    std::min<qsizetype>(chunk, bytes.size() - at));
    return 0;
}
