/*
 * Turns the logger's health-check replies into report text and assembles and mails the report.
 * Number reads big-endian fields out of the card-information reply, and ReadCardFields labels each
 * one. RAMTestResultText judges the RAM test's status byte. HealthReportLines lays out the
 * collected facts and, when present, the card lines, and HealthMailUrl packs those lines into a
 * mailto link.
 */
#include "setup/HealthCheck.h"

#include <QUrl>

namespace
{
// Reads `count` bytes from `first` as a big-endian unsigned number: bytes 0x01 0x02 give 258. The
// caller keeps first + count within the reply, and count at most 4 so the value fits.
uint32_t Number(const QByteArray &reply, int first, int count)
{
    uint32_t value = 0;
    for (int i = 0; i < count; ++i)
        value = (value << 8) | uint8_t(reply[first + i]);
    return value;
}
} // namespace

std::optional<TCFType> ReadCardFields(const QByteArray &reply, int firmwareRevision)
{
    // 73 bytes are the status byte plus 72 field bytes; the highest byte read is at offset 72, the
    // second byte of the FAT-location field.
    if (reply.size() < 73)
        return std::nullopt;
    auto n = [&](int first, int count) { return QString::number(Number(reply, first, count)); };
    TCFType card;
    card.CardText1 = QString::fromLatin1(reply.mid(1, 41));
    card.CardText2 = QString::fromLatin1(reply.mid(42, 9));
    // Each n(first, count) field is rendered in decimal, so bytes 0x02 0x00 at 51 give "512 bytes
    // per sector".
    card.BytesPerSector = n(51, 2) + QStringLiteral(" bytes per sector");
    card.BufferSize = QStringLiteral("buffer size = ") + n(53, 2);
    card.BPBAddress = QStringLiteral("BPB Address = ") + n(55, 4);
    card.RootDirSectors = n(59, 2) + QStringLiteral(" Root directory sectors");
    card.RootDirSector = QStringLiteral("Root directory sector = ") + n(61, 2);
    card.FirstDataSector = QStringLiteral("First data sector = ") + n(63, 2);
    const uint32_t sectorsPerCluster = Number(reply, 65, 1);
    card.SectorsPerCluster =
        QString::number(sectorsPerCluster) + QStringLiteral(" BPB sectors per cluster");
    // Judged from the raw single byte: a value of 2 marks the card as incorrectly formatted.
    card.IncorrectFormat = sectorsPerCluster < 4;
    card.DataSectors = n(66, 2) + QStringLiteral(" Data sectors");
    card.Clusters = n(68, 2) + QStringLiteral(" clusters");
    card.Megabytes = n(70, 2) + QStringLiteral(" Mbytes");
    // Below revision 21 (for example 20) the field is not read and reads "Unknown FAT Locations".
    card.FATLocations = firmwareRevision >= 21 ? n(71, 2) + QStringLiteral(" FAT Locations")
                                               : QStringLiteral("Unknown FAT Locations");
    return card;
}

TCFType UnansweredCardFields()
{
    TCFType card;
    card.CardText1 = QStringLiteral("Incorrect response from DAXO");
    return card;
}

QString RAMTestResultText(const QByteArray &reply)
{
    if (reply.isEmpty())
        return QStringLiteral("No response from DAXO");
    // Only a first byte of exactly 1 passes; any other value, including 0, is a failure.
    return uint8_t(reply[0]) == 1 ? QStringLiteral("RAM passes test")
                                  : QStringLiteral("RAM test failure");
}

QStringList HealthReportLines(const THealthFacts &f)
{
    // Two decimals: 12.3456 volts prints as "12.35".
    auto fixed = [](double value) { return QString::number(value, 'f', 2); };
    QStringList lines{
        QStringLiteral("Operating System :"),
        f.OSText,
        QStringLiteral("Processor Speed (Approx) : "),
        f.CPUSpeed,
        QString(),
        f.QORBox ? QStringLiteral("QOR Box Info :") : QStringLiteral("DAXO Info :"),
        QStringLiteral("Software Version :- ") + f.ProgramVersion,
        f.FirmwareVersion,
        QStringLiteral("Revision : ") + QString::number(f.FirmwareRevision),
        QStringLiteral("Serial number : ") + f.SerialNumber,
        QStringLiteral("Power Supply : ") + fixed(f.Supply) + QStringLiteral(" volts"),
        f.RAMResult,
        QString(),
        QStringLiteral("GPS Info :"),
        QStringLiteral("Revision : ") + f.GPSFirmware,
        QStringLiteral("Internal Battery Voltage : ") + fixed(f.InternalBattery) +
            QStringLiteral(" volts"),
        QString(),
        QStringLiteral("CF Info :"),
        f.CardText,
    };
    // The card's lines follow the card text only when a card was found; otherwise the report ends
    // at the card text.
    if (f.Card) {
        const TCFType &c = *f.Card;
        lines << c.CardText1 << c.CardText2 << c.BytesPerSector << c.BufferSize << c.BPBAddress
              << c.RootDirSectors << c.RootDirSector << c.FirstDataSector << c.SectorsPerCluster
              << c.DataSectors << c.Clusters << c.Megabytes << c.FATLocations;
    }
    return lines;
}

QString HealthMailUrl(const QString &address, const QStringList &lines)
{
    QString body;
    for (const QString &line : lines)
        body += QString::fromLatin1(QUrl::toPercentEncoding(line)) + QStringLiteral("%0D%0A");
    return QStringLiteral("mailto:") + address +
           QStringLiteral("?subject=DAXO%20Test%20Results&Body=") + body;
}
