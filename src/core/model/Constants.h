#pragma once
// TConstants: conversion factors, protocol constants, the edition of this build and the program
// title. The edition is decided once, from words of the application title, when the data model
// is created; everything that differs between editions asks Edition.
#include <QRect>
#include <QString>
#include <QStringView>

#include <bit>
#include <cstdint>
#include <vector>

// One monitor as captured at start-up (the shell fills these through the data model's set-up).
struct TMonitorRecord {
    QRect Monitor;
    QRect WorkArea;
    bool Primary = false;
    QString DeviceName;
};

// Command-frame CRC polynomial of the loggers of editions 0, 2 and 3.
inline constexpr int32_t StandardCRCPolynomial = 0x1021;
// The polynomial of the loggers of editions 1 and 4, also used for the drift logger's records.
inline constexpr int32_t AlternateCRCPolynomial = 0x8005;

class TConstants
{
public:
    QString LineBreak = QStringLiteral("\r\n");
    double KmhPerMph = 1.609344;
    double KmhPerKnot = 1.852;
    double KmhPerMps = 3.6;
    double MetresPerFoot = 0.3048;
    double MaxSpeedKmh = 1800.0;
    double FpsPerMph = 1.466666667;
    double GravityMps2 = 9.8065;
    double GravityFtps2 = 32.17404856;
    double FeetPerMetre = 3.280839895;
    double NaNValue = std::bit_cast<double>(0xFFF8000000000000ULL);
    int32_t CRCPolynomial = StandardCRCPolynomial;
    int32_t RecordPolynomial = AlternateCRCPolynomial;
    int32_t WriteGuard = 0x48564C4E;
    uint8_t NumberOfSplits = 0;
    double MovingSpeedThreshold = 0.27;
    int32_t StampIdentification = 0x00000A5D;
    uint8_t Edition = 0;
    int32_t MinFirmwareRevision = 31;
    std::vector<TMonitorRecord> Monitors;
    QString ProgramTitle;

    // Edition and polynomial from the application title; the number of splits is the data
    // model's to set (it reads the settings store for editions 0 and 3).
    void SetEdition(uint8_t edition);

    // Monitor Index, or monitor 0 when Index is not below the number captured. False (Info
    // cleared) only when no monitor was captured at all.
    bool GetMonitorInfo(int index, TMonitorRecord &info) const;
    void SetProgramTitle(const QString &text) { ProgramTitle = text; }

    // "Tarvik" 1, else "Veloran" 2, else "NESK" 3, else "Pro" 4, else 0; case-sensitive.
    static uint8_t EditionFromTitle(QStringView applicationTitle);
    static int32_t CRCPolynomialForEdition(uint8_t edition);
    // Editions 1, 2 and 4 have a fixed six splits; 0 and 3 keep the number in the settings.
    static bool FixedSplitCount(uint8_t edition);
    // Editions 0 and 3 offer the memory stores M1..M10 to formulas.
    static bool HasMemoryStoreIdentifiers(uint8_t edition);
};
