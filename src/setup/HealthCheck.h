#pragma once
// The health check of a logger: its RAM test, the facts of its memory card (command 20), and
// the report the set-up windows show, print and mail. Plain functions over replies and facts;
// the window runs the commands and shows the result.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// The card facts as report lines (the logger's TCFType).
struct TCFType {
    bool IncorrectFormat = false; // fewer than 4 sectors per cluster
    QString CardText1, CardText2, DataSectors, Clusters, FATLocations, Megabytes, BytesPerSector,
        BufferSize, RootDirSectors, RootDirSector, BPBAddress, FirstDataSector, SectorsPerCluster;
};

// The card-information reply (status byte, then 72 bytes numbered from 1); nothing when it
// is too short to read. FAT locations are known from firmware revision 21 on.
std::optional<TCFType> ReadCardFields(const QByteArray &reply, int firmwareRevision);
// The card fields of a logger that did not answer command 20.
TCFType UnansweredCardFields();
// "RAM passes test", "RAM test failure" or "No response from DAXO" for the test's reply.
QString RAMTestResultText(const QByteArray &reply);

struct THealthFacts {
    QString OSText;
    QString CPUSpeed;
    QString ProgramVersion;
    QString FirmwareVersion;
    int FirmwareRevision = 0;
    QString SerialNumber;
    double Supply = 0;
    QString RAMResult;
    QString GPSFirmware;
    double InternalBattery = 0;
    QString CardText;
    // Only when a card was found.
    std::optional<TCFType> Card;
    bool QORBox = false; // edition 3 names the logger differently
};

QStringList HealthReportLines(const THealthFacts &facts);
// The "mailto:" link of the report: each line percent-encoded and followed by an encoded
// line break, so no character of a logger text can end the body or start another field.
QString HealthMailUrl(const QString &address, const QStringList &lines);
