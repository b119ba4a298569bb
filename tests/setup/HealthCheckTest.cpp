// The health check's card facts, report and mail link.
#include "setup/HealthCheck.h"
#include "RamCardSim.h"

#include <QUrl>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace
{

// Prefixes the simulated card's bytes with a leading 0x01 byte, the shape ReadCardFields takes as
// a card reply.
QByteArray CardReply(const TSimCardInfo &card)
{
    return QByteArray(1, char(0x01)) + card.Bytes();
}

TEST(HealthCheck, CardReplyReadsIntoTheReportFields)
{
    TSimCardInfo card;
    card.BytesPerSector = 512;
    card.BPBAddress = 0x00010020;
    card.Bytes70 = 0x01;
    card.Bytes71 = 0x02;
    card.Bytes72 = 0x03;
    // Revision 21 is passed because revision 20 reports the FAT locations as unknown (next test).
    const auto fields = ReadCardFields(CardReply(card), 21);
    ASSERT_TRUE(fields);
    EXPECT_EQ(fields->CardText1, QString::fromLatin1(card.Text1));
    EXPECT_EQ(fields->CardText2, QString::fromLatin1(card.Text2));
    EXPECT_EQ(fields->BytesPerSector, QStringLiteral("512 bytes per sector"));
    EXPECT_EQ(fields->BufferSize, QStringLiteral("buffer size = 4096"));
    // 0x00010020 is 65536 + 32 = 65568, printed in decimal.
    EXPECT_EQ(fields->BPBAddress, QStringLiteral("BPB Address = 65568"));
    EXPECT_EQ(fields->RootDirSectors, QStringLiteral("32 Root directory sectors"));
    EXPECT_EQ(fields->RootDirSector, QStringLiteral("Root directory sector = 521"));
    // The first data sector is the root directory sector plus the root directory's sectors: 521 +
    // 32 = 553.
    EXPECT_EQ(fields->FirstDataSector, QStringLiteral("First data sector = 553"));
    EXPECT_EQ(fields->SectorsPerCluster, QStringLiteral("8 BPB sectors per cluster"));
    // The clusters are the data sectors divided by the sectors per cluster: 61440 / 8 = 7680.
    EXPECT_EQ(fields->DataSectors, QStringLiteral("61440 Data sectors"));
    EXPECT_EQ(fields->Clusters, QStringLiteral("7680 clusters"));
    // The Mbytes and the FAT locations share their middle byte.
    EXPECT_EQ(fields->Megabytes, QStringLiteral("258 Mbytes"));
    // Bytes70..72 are 1, 2, 3: 258 is 0x0102 (bytes 70 and 71) and 515 is 0x0203 (bytes 71 and
    // 72).
    EXPECT_EQ(fields->FATLocations, QStringLiteral("515 FAT Locations"));
    EXPECT_FALSE(fields->IncorrectFormat);

    // Cutting the reply to 72 bytes drops card bytes 71 and 72, which the FAT locations need, so
    // the whole read fails rather than giving partial fields.
    EXPECT_FALSE(ReadCardFields(CardReply(card).left(72), 21)) << "a short reply reads nothing";
}

TEST(HealthCheck, FormatWarningAndFATLocationsFollowTheirThresholds)
{
    const struct {
        uint8_t SectorsPerCluster;
        int Revision;
        bool Incorrect;
        bool FATKnown;
    } cases[] = {{3, 21, true, true}, {4, 21, false, true}, {8, 20, false, false}};
    for (const auto &c : cases) {
        TSimCardInfo card;
        card.SectorsPerCluster = c.SectorsPerCluster;
        const auto fields = ReadCardFields(CardReply(card), c.Revision);
        ASSERT_TRUE(fields);
        EXPECT_EQ(fields->IncorrectFormat, c.Incorrect) << int(c.SectorsPerCluster);
        EXPECT_EQ(fields->FATLocations == QStringLiteral("Unknown FAT Locations"), !c.FATKnown)
            << c.Revision;
    }
}

TEST(HealthCheck, RAMTestRepliesReadAsTheirResults)
{
    // An empty reply means no answer; the first byte 1 means a pass and 2 a failure.
    EXPECT_EQ(RAMTestResultText(QByteArray()), QStringLiteral("No response from DAXO"));
    EXPECT_EQ(RAMTestResultText(QByteArray(1, char(1))), QStringLiteral("RAM passes test"));
    EXPECT_EQ(RAMTestResultText(QByteArray(1, char(2))), QStringLiteral("RAM test failure"));
}

// Baseline facts with no card fields and no QOR box, which give the 19-line report.
THealthFacts Facts()
{
    THealthFacts f;
    f.OSText = QStringLiteral("Linux 6.1");
    f.CPUSpeed = QStringLiteral("2400 MHz");
    f.ProgramVersion = QStringLiteral("3.2.1 (Build 7)");
    f.FirmwareVersion = QStringLiteral("DX2 V2.1a");
    f.FirmwareRevision = 40;
    f.SerialNumber = QStringLiteral("012345");
    f.Supply = 12.0;
    f.RAMResult = QStringLiteral("RAM passes test");
    f.GPSFirmware = QStringLiteral("DA12");
    f.InternalBattery = 3.3;
    f.CardText = QStringLiteral("Card fitted");
    return f;
}

TEST(HealthCheck, ReportListsTheFactsAndTheCardLinesOnlyForAFoundCard)
{
    THealthFacts facts = Facts();
    QStringList lines = HealthReportLines(facts);
    ASSERT_EQ(lines.size(), 19);
    EXPECT_EQ(lines[0], QStringLiteral("Operating System :"));
    EXPECT_EQ(lines[5], QStringLiteral("DAXO Info :"));
    EXPECT_EQ(lines[6], QStringLiteral("Software Version :- 3.2.1 (Build 7)"));
    EXPECT_EQ(lines[10], QStringLiteral("Power Supply : 12.00 volts"));
    EXPECT_EQ(lines[15], QStringLiteral("Internal Battery Voltage : 3.30 volts"));
    // Without card fields the report ends with the card text.
    EXPECT_EQ(lines.last(), QStringLiteral("Card fitted"));

    // Adding card fields and setting QOR box together changes the header at index 5 and appends
    // the 13 card lines after the 19 base lines.
    facts.Card = ReadCardFields(CardReply(TSimCardInfo{}), 21);
    facts.QORBox = true;
    lines = HealthReportLines(facts);
    ASSERT_EQ(lines.size(), 19 + 13);
    EXPECT_EQ(lines[5], QStringLiteral("QOR Box Info :"));
    EXPECT_EQ(lines[19], facts.Card->CardText1);
    EXPECT_EQ(lines.last(), facts.Card->FATLocations);
}

TEST(HealthCheck, MailBodyKeepsEveryCharacterOfTheReport)
{
    // These lines hold &, ?, =, #, + and %, all of which have a meaning in a URL, and an empty
    // line, to show that each one survives the encoding.
    const QStringList lines{QStringLiteral("DX2 V2.1a & co?x=1"), QString(),
                            QStringLiteral("100% #1 + \"a\"")};
    const QString url = HealthMailUrl(QStringLiteral("support@example.org"), lines);
    EXPECT_TRUE(url.startsWith(
        QStringLiteral("mailto:support@example.org?subject=DAXO%20Test%20Results&Body=")));
    const QUrl parsed(url, QUrl::StrictMode);
    ASSERT_TRUE(parsed.isValid());
    const QUrlQuery query(parsed);
    EXPECT_EQ(query.queryItems().size(), 2) << "no report character starts another field";
    EXPECT_EQ(query.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded),
              QStringLiteral("DAXO Test Results"));
    // The body is every line followed by CRLF, so the empty line and a final CRLF must both come
    // back.
    EXPECT_EQ(query.queryItemValue(QStringLiteral("Body"), QUrl::FullyDecoded),
              lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

} // namespace
