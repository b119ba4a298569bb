#pragma once
// What the About window shows of the PC and sends in its support mail.
#include <QString>

#include <array>
#include <cstdint>

#include "config/exports/LoggerSummary.h"

struct TAboutFacts {
    QString UserName;
    uint8_t LoggerFamily = 0;
    QString SerialNumber;
    QString FirmwareVersion;
    int32_t FirmwareRevision = 0;
    int HardwareRevision = 0;
    QString GPSFirmware;
    std::array<TSummaryModule, 16> Modules;
    QString ProgramVersion;
    QString OSText;
    QString CPUType;
    QString CPUSpeed;
};

// "DAXOII ", "VUREDED ", ... by logger family; empty for an unknown family.
QString LoggerFamilyWord(uint8_t family);
// The support mail: "mailto:" address and a percent-encoded body with the logger and PC facts.
QString AboutMailUrl(const QString &address, const TAboutFacts &facts);
