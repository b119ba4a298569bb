// The summary of a connected logger, read from the simulated logger by the set-up engine,
// shown, printed and mailed; and the About window's support mail, which names the modules of
// the last read of the bus.
#include "../../../../setup/integration/ExchangeFixture.h"
#include "../FakeShell.h"

#include "config/exports/LoggerSummary.h"
#include "config/exports/ui/AboutForm.h"
#include "config/exports/ui/SummaryForm.h"
#include "core/model/GlobalVariables.h"
#include "core/model/HardwareTypes.h"

#include <QFile>
#include <QPrinter>
#include <QToolBox>
#include <QUrlQuery>

namespace
{
class LoggerSummaryOverSim : public ExchangeFixture
{
protected:
    LoggerSummaryOverSim()
    {
        TGlobalVariablesSetup setup;
        setup.CPUMeasureMilliseconds = 0;
        Model = CreateGlobalVariables(setup);
        Model->VersionInfo.ProgramVersion = QStringLiteral("3.2.1");
        // The engine and the command layer work on the program's logger facts.
        Comms.SetLoggerType(&Model->DAXOType);
        MakeModelSetup();
    }
    // A fresh set-up model on the program's logger facts, as each automatic read makes one.
    void MakeModelSetup()
    {
        ASSERT_TRUE(
            WaitUntil([this] { return !Sim.Setup().Rebooting; }, Sim.Setup().RebootMs + 10000));
        Seams.LoggerSetup = nullptr;
        Setup = std::make_unique<TLoggerSetup>(Comms, &Live, Model->DAXOType, Host);
        Seams.LoggerSetup = Setup.get();
    }
    ~LoggerSummaryOverSim() override
    {
        Setup.reset();
        DestroyGlobalVariables();
    }

    static QString Value(const std::vector<TSummarySection> &sections, const QString &label)
    {
        for (const auto &s : sections)
            for (const auto &l : s.Lines)
                if (l.Label == label)
                    return l.Value;
        return QStringLiteral("<absent>");
    }

    TGlobalVariables *Model = nullptr;
    TFakeShell Shell;
};
} // namespace

TEST_F(LoggerSummaryOverSim, ReadsTheLoggerShowsItsSectionsAndPrintsThem)
{
    Sim.ApplyPersonality(TSimPersonality::ForFamily(1));
    AddModule({1002, 17, 2, 5});
    Live.MemoryPosition = 980991.0 / 4;

    const std::optional<TSummaryFacts> facts = ReadLoggerSummaryFacts(Seams, *Model, &Live);
    ASSERT_TRUE(facts.has_value());
    EXPECT_TRUE(Setup->Closed()) << "the set-up model is let go once the facts are taken";
    EXPECT_FALSE(Live.CommandSession);
    EXPECT_FALSE(Blocked);
    EXPECT_FALSE(LogFile(ReadSetupForSummary).isEmpty());

    const std::vector<TSummarySection> sections = BuildLoggerSummary(*facts);
    ASSERT_EQ(sections.size(), 4u);
    EXPECT_EQ(Value(sections, QStringLiteral("Version")), QStringLiteral("DAXO3 V02.40 B0412"));
    EXPECT_EQ(Value(sections, QStringLiteral("Revision")), QStringLiteral("40"));
    ASSERT_EQ(Setup->Info.FSetupTabInfo.FLog.FLogRate, 4);
    EXPECT_EQ(Value(sections, QStringLiteral("Log Rate")), QStringLiteral("20.0 Hz"));
    EXPECT_EQ(Value(sections, QStringLiteral("Memory Free")), QStringLiteral("75.00 %"));
    EXPECT_EQ(Value(sections, QStringLiteral("GPS Version")), Model->DAXOType.GPSFirmware);
    EXPECT_EQ(Value(sections, QStringLiteral("Software Version")), QStringLiteral("3.2.1"));
    ASSERT_EQ(sections[1].Lines.size(), 1u);
    // The module list as the logger's bus table gives it.
    EXPECT_EQ(sections[1].Lines[0].Label,
              HardwareType(17).Name +
                  QStringLiteral(" Serial number - 001002 Firmware Revision - 02.05"));

    auto *form = new TSummaryForm(Shell);
    form->FillSections(*facts);
    EXPECT_EQ(form->SectionListBox2->count(), 4);
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(daxoTestHome() + QStringLiteral("/summary.pdf"));
    form->PrintTo(printer);
    QFile pdf(daxoTestHome() + QStringLiteral("/summary.pdf"));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_EQ(pdf.read(5), QByteArray("%PDF-"));
    form->Email_ItemClick();
    ASSERT_EQ(Shell.Opened.size(), 1);
    const QString body =
        QUrlQuery(Shell.Opened[0]).queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded);
    EXPECT_TRUE(body.contains(QStringLiteral("DAXO3 V02.40 B0412")));
    form->close();
}

// The names read that follows the first stream packets lets its set-up model go at once; the
// module list it read must stay with the logger facts for the About mail.
TEST_F(LoggerSummaryOverSim, AboutMailListsTheModulesOfTheLastBusRead)
{
    AddModule({1234, 17, 1, 50});
    const QString moduleLine =
        HardwareType(17).Name + QStringLiteral(" Serial Number - 001234 Firmware Revision - 01.50");
    const struct {
        int Family;
        QString Modules;
    } cases[] = {
        {1, QStringLiteral("\r\nModules -\r\n") + moduleLine + QStringLiteral("\r\n\r\n")},
        // A speed sensor has no bus: the modules of the logger read before are not its own.
        {5, QStringLiteral("\r\nModules -\r\n\r\n")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Family);
        Sim.ApplyPersonality(TSimPersonality::ForFamily(c.Family));
        MakeModelSetup();
        Sim.SetStreaming(true);
        Setup->ReadSetup(ReadSetupCANNames);
        ASSERT_TRUE(Setup->Closed());
        ASSERT_EQ(Model->DAXOType.LoggerFamily, c.Family);

        Shell.Opened.clear();
        auto *about = new TAboutForm(Shell);
        about->MailLinkClick();
        about->close();
        ASSERT_EQ(Shell.Opened.size(), 1);
        const QString body =
            QUrlQuery(Shell.Opened[0]).queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded);
        EXPECT_TRUE(body.contains(c.Modules)) << body.toStdString();
    }
}

TEST_F(LoggerSummaryOverSim, NoSummaryWhenTheLoggerDoesNotAnswer)
{
    Sim.Faults().Silent = true;
    Comms.SetReplyTimeout(50);
    EXPECT_FALSE(ReadLoggerSummaryFacts(Seams, *Model, &Live).has_value());
    EXPECT_TRUE(Setup->Closed());
    EXPECT_FALSE(Live.CommandSession);
}
