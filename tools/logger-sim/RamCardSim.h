#pragma once
// What the simulated logger keeps of its internal RAM and its memory card: sample records in
// the layout the log masks give (built from deterministic samples, so a test knows every
// value the program should decode), and the card-information reply of command 20.
#include <QByteArray>

#include <array>
#include <cstdint>

// One sample in the logger's own units.
struct TSimRamSample {
    uint8_t Satellites = 0; // 0..127
    bool DGPS = false;
    uint32_t TimeHundredths = 0;      // of the day
    int32_t Latitude = 0;             // dddmm.mmmmm x 100000, signed
    int32_t Longitude = 0;            // the same
    uint16_t SpeedHundredthKnots = 0; //
    uint16_t HeadingHundredths = 0;   // degrees x 100
    int32_t HeightCm = 0;             // 24-bit range
    int16_t VerticalCmPerS = 0;
    int16_t LongAcc100 = 0;
    int16_t LatAcc100 = 0;
    uint8_t GlonassSats = 0;
    uint8_t GPSSats = 0;
    uint16_t YawRaw = 0;
    uint16_t LatAccYawRaw = 0;
    uint16_t EventTime = 0;
    // Per CAN slot: exponent byte and 24-bit mantissa, as the logger packs them.
    std::array<int8_t, 32> CANExponent{};
    std::array<int32_t, 32> CANMantissa{};
};

// The sample the simulator logs as record r.
TSimRamSample SimRamSampleAt(int record);
// One record of the sample for the masks.
QByteArray SimRamRecord(uint32_t logMask, uint32_t canMask, const TSimRamSample &sample);
// `records` records of SimRamSampleAt(0..records-1).
QByteArray SimRamImage(uint32_t logMask, uint32_t canMask, int records);

// The card facts command 20 reports.
struct TSimCardInfo {
    QByteArray Text1 = "SanDisk SDCFB-256 Rev 0.00 Serial 1234567"; // 41 characters
    QByteArray Text2 = "FAT16 OK ";                                 // 9 characters
    uint16_t BytesPerSector = 512;
    uint16_t BufferSize = 4096;
    uint32_t BPBAddress = 32;
    uint16_t RootDirSectors = 32;
    uint16_t RootDirSector = 521;
    uint16_t FirstDataSector = 553;
    uint8_t SectorsPerCluster = 8;
    uint16_t DataSectors = 61440;
    uint16_t Clusters = 7680;
    // The Mbytes and the FAT locations share their middle byte (70-71 and 71-72).
    uint8_t Bytes70 = 0;
    uint8_t Bytes71 = 245;
    uint8_t Bytes72 = 16;
    // The 72 data bytes after the status byte (numbered from 1 in the reply).
    QByteArray Bytes() const;
};
