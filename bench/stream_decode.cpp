// Decoding a recorded live stream from memory, through the receiver's own entry point, in the
// chunk size a port read delivers. One item is one sample: a main packet and its CAN packet.
//
// The recording is a family-0 logger with the usual channels and eight CAN channels in the
// packed decimal form, the dearest case: every CAN value is converted, every packet CRC-checked.
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QCoreApplication>

#include <cmath>

#include "core/model/GlobalVariables.h"
#include "core/numeric/MathsFunctions.h"
#include "link/LiveValues.h"
#include "link/StreamReceiver.h"

namespace
{

void Put(QByteArray &out, uint32_t value, int width)
{
    for (int i = width - 1; i >= 0; --i)
        out.append(char((value >> (8 * i)) & 0xFF));
}

void PutCRC(QByteArray &packet)
{
    const uint16_t crc = TMathsFunctions::CRC16(
        reinterpret_cast<const uint8_t *>(packet.constData()), int(packet.size()), 0x1021);
    Put(packet, crc, 2);
}

QByteArray Recording(int samples)
{
    // Satellites, time, position, speed, heading, height, vertical velocity, both
    // accelerations, the satellite counts, solution type, velocity quality, card buffer and
    // memory address.
    const uint32_t mask =
        0x3FF | (1u << 16) | (1u << 17) | (1u << 23) | (1u << 24) | (1u << 26) | (1u << 27);
    QByteArray out;
    for (int i = 0; i < samples; ++i) {
        QByteArray main("$DAXOII", 7);
        main.append('\0');
        Put(main, mask, 4);
        Put(main, 0, 4);
        main.append('\0');
        Put(main, 0x89, 1);
        Put(main, 4320000 + uint32_t(i), 3);
        Put(main, 513012345u + uint32_t(i % 1000), 4);
        Put(main, 0x80000000u | (100000000u + uint32_t(i % 777)), 4);
        Put(main, uint32_t(3000 + 500 * std::sin(i / 50.0)), 2);
        Put(main, uint32_t(i * 7 % 36000), 2);
        Put(main, 8550, 3);
        Put(main, uint16_t(int16_t(-20 + i % 40)), 2);
        Put(main, uint16_t(int16_t(i % 60 - 30)), 2);
        Put(main, uint16_t(int16_t(-90)), 2);
        Put(main, 5, 1);
        Put(main, 9, 1);
        Put(main, 4, 2);
        Put(main, 42, 4);
        Put(main, 512, 2);
        Put(main, uint32_t(i * 64) & 0xFFFFFF, 3);
        PutCRC(main);
        QByteArray can("$NEWCAN", 7);
        can.append('\0');
        Put(can, 0xFF, 4);
        can.append('\0');
        for (int ch = 0; ch < 8; ++ch) // mantissas of up to six digits, exponents -3..2
            Put(can,
                (uint32_t(uint8_t(int8_t(ch % 6 - 3))) << 24) | uint32_t(12345 + 97 * i % 800000),
                4);
        PutCRC(can);
        out += main;
        out += can;
    }
    return out;
}

void BM_StreamDecode(benchmark::State &state)
{
    static int argc = 1;
    static char name[] = "bench_stream_decode";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);

    TGlobalVariablesSetup setup;
    setup.CPUMeasureMilliseconds = 0;
    CreateGlobalVariables(setup);
    GlobalVariables->SetRealTimeMode(1);
    TComms comms;
    comms.SetPortKind(0);
    comms.StreamReady = 1;
    TStreamReceiver receiver(comms, *GlobalVariables);

    constexpr int Samples = 10000;
    const QByteArray recording = Recording(Samples);
    const qsizetype chunk = state.range(0);
    for (auto _ : state) {
        for (qsizetype at = 0; at < recording.size(); at += chunk)
            receiver.ReceiveData(recording.constData() + at,
                                 std::min(chunk, recording.size() - at));
        benchmark::DoNotOptimize(comms.ChannelValues[8]);
    }
    if (comms.MainCRCErrors || comms.CANCRCErrors)
        state.SkipWithError("the recording did not decode cleanly");
    state.SetItemsProcessed(state.iterations() * Samples);
    state.SetBytesProcessed(state.iterations() * recording.size());
    DestroyGlobalVariables();
}

} // namespace

BENCHMARK(BM_StreamDecode)->Arg(64)->Arg(4096)->UseRealTime();
