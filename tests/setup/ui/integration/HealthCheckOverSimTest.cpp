// The information page's health check against the simulated logger: the RAM test when the
// user agrees, the card facts when a card is found, the report window with every line, its
// PDF print, and its mail link through the shell with nothing of the report lost.
#include "PlacedSetupWindowFixture.h"

#include "setup/ui/DAXOLiteSetup.h"

#include <QFile>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QUrlQuery>

namespace
{

// The person at the logger: takes the card out and puts it back when asked.
class TCardHandler : public TRecordingNotifier
{
public:
    explicit TCardHandler(TLoggerSim &sim) : FSim(sim) {}
    void ShowInfo(const QString &text) override
    {
        TRecordingNotifier::ShowInfo(text);
        if (text == QStringLiteral("Please remove compact flash card"))
            FSim.SetCardPresent(false);
        else if (text == QStringLiteral("Please insert compact flash card"))
            FSim.SetCardPresent(true);
    }

private:
    TLoggerSim &FSim;
};

class HealthCheckTest : public PlacedSetupWindowTest
{
protected:
    TDAXOSetupBase *OpenFamily(int family)
    {
        Sim.ApplyPersonality(TSimPersonality::ForFamily(family));
        // Firmware text with the characters a mail link must not take as its own (the Lite
        // family tells its DadOrud loggers by their own text).
        if (family == 0)
            SetFirmwareText("DX2 R&D V2.1a?x=1");
        MakeSetup();
        Setup->ReadSetup(ReadSetupForWindow);
        QCoreApplication::processEvents();
        return OpenSetupWindow();
    }
};

TEST_F(HealthCheckTest, ReportShowsTheRAMTestAndTheCardAndPrintsAndMailsIt)
{
    TDAXOSetupBase *window = OpenFamily(0);
    ASSERT_NE(window, nullptr);
    TCardHandler person(Sim);
    const TNotifierScope scope(person);
    person.Answers = {TAnswer::Yes}; // run the RAM test
    Sim.ClearFrames();
    Find<QPushButton>(window, "Health_Item")->click();

    // RAM test, card out and in, card information.
    const std::string tokens = Tokens(Sim.Frames());
    EXPECT_NE(tokens.find("C9"), std::string::npos) << tokens;
    EXPECT_NE(tokens.find("C20"), std::string::npos) << tokens;
    TResults_Form *report = TResults_Form::Current();
    ASSERT_NE(report, nullptr);
    EXPECT_TRUE(report->isVisible());
    EXPECT_FALSE(window->isVisible()) << "the set-up window waits behind the report";
    const QStringList lines = report->Lines();
    ASSERT_EQ(lines.size(), 19 + 13);
    EXPECT_EQ(lines[5], QStringLiteral("DAXO Info :"));
    EXPECT_EQ(lines[7], QStringLiteral("DX2 R&D V2.1a?x=1"));
    EXPECT_EQ(lines[11], QStringLiteral("RAM passes test"));
    EXPECT_EQ(lines[18], QStringLiteral("Card fitted"));
    EXPECT_EQ(lines[19], QString::fromLatin1(Sim.CardInfo().Text1));
    EXPECT_EQ(lines[23], QStringLiteral("BPB Address = 32"));
    EXPECT_EQ(lines.last(), QStringLiteral("62736 FAT Locations"));
    EXPECT_TRUE(person.Texts(TRecordingNotifier::TKind::Warning).isEmpty());

    // Printed to PDF under the report's name.
    QTemporaryDir dir;
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("report.pdf")));
    report->PrintTo(printer);
    EXPECT_EQ(printer.docName(), QStringLiteral("DAXO Test Report"));
    QFile pdf(printer.outputFileName());
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.readAll().startsWith("%PDF"));

    // Mailed through the shell, every line whole.
    Find<QAction>(report, "TBItem3")->trigger();
    ASSERT_EQ(Shell.Opened.size(), 1);
    const QUrl url = Shell.Opened.first();
    EXPECT_EQ(url.scheme(), QStringLiteral("mailto"));
    const QUrlQuery query(url);
    EXPECT_EQ(query.queryItems().size(), 2);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("Body"), QUrl::FullyDecoded),
              lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));

    // Closing the report brings the set-up window back.
    Find<QAction>(report, "TBItem1")->trigger();
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->isVisible());
}

TEST_F(HealthCheckTest, RAMTestDeclinedNoCardAndWindowsFormattedCardAreReported)
{
    const struct {
        const char *What;
        int Family;
        uint8_t SectorsPerCluster;
        QString RAMLine;
        QString CardLine;
        int Lines;
        bool FormatWarning;
    } cases[] = {
        {"card of 3 sectors per cluster", 0, 3, QStringLiteral("RAM Not Tested"),
         QStringLiteral("Card fitted"), 32, true},
        {"DadOrud logger: no card examined", 4, 8, QStringLiteral("RAM Not Tested"),
         QStringLiteral("N/A"), 19, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        TDAXOSetupBase *window = OpenFamily(c.Family);
        ASSERT_NE(window, nullptr);
        Sim.CardInfo().SectorsPerCluster = c.SectorsPerCluster;
        TCardHandler person(Sim);
        const TNotifierScope scope(person);
        person.Answers = {TAnswer::No};
        Sim.ClearFrames();
        Find<QPushButton>(window, "Health_Item")->click();
        const std::string tokens = Tokens(Sim.Frames());
        EXPECT_EQ(tokens.find("C9"), std::string::npos) << "no RAM test: " << tokens;
        EXPECT_EQ(tokens.find("C20") != std::string::npos, c.Family != 4) << tokens;
        TResults_Form *report = TResults_Form::Current();
        ASSERT_NE(report, nullptr);
        const QStringList lines = report->Lines();
        EXPECT_EQ(lines.size(), c.Lines);
        EXPECT_EQ(lines.value(11), c.RAMLine);
        EXPECT_EQ(lines.value(18), c.CardLine);
        EXPECT_EQ(person.Texts(TRecordingNotifier::TKind::Warning).size(), c.FormatWarning ? 1 : 0);
        report->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete window;
        Setup->Close();
    }
}

} // namespace
