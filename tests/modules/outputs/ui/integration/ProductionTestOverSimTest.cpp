// The production test's measuring chain against the simulators, without its window: the test
// windows' routines force each ideal reading (never shown), the bench meter on its own
// pseudo-terminal reads the simulated logger's analogue output through the meter driver, each
// reading is judged, and a unit whose readings all pass gets its calibration sheet. A
// miscalibrated output fails the point outside its tolerance and writes no sheet.
#include "../../../../setup/integration/ExchangeFixture.h"

#include "MultimeterSim.h"
#include "OutputWireBytes.h"
#include "modules/outputs/ProductionTest.h"
#include "modules/outputs/ui/MultimeterDriver.h"
#include "modules/outputs/ui/OutputTestWindows.h"
#include "platform/widgets/NumericalEdit.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <cstring>

namespace
{
class ProductionTestChain : public ExchangeFixture
{
protected:
    ProductionTestChain()
    {
        EXPECT_TRUE(Meter.Start(daxoTestHome() + QStringLiteral("/ttyMeter")));
        EXPECT_TRUE(Driver.Open(Meter.PortName()));
        // The simulated meter answers on this thread's event loop: on a loaded test machine a
        // whole reading can take longer than a real meter's second.
        Driver.SetReadTimeout(AnsweredReadMs);
        Meter.Probe = [this] { return Sim.Outputs().Volts(1); };
        const auto ini = ProductionTest::ParseIni(kProductionIni, QStringLiteral("DX-2"));
        EXPECT_TRUE(ini.Ini) << ini.Error.toStdString();
        if (ini.Ini)
            Requirements = ini.Ini->Analogue;
    }
    void Read(int family)
    {
        Sim.ApplyPersonality(TSimPersonality::ForFamily(family));
        MakeSetup();
        Setup->ReadSetup(ReadSetupForWindow);
        QCoreApplication::processEvents();
    }
    TOutputTestRequest Request(TOutputFamily family)
    {
        TOutputTestRequest request;
        request.Family = family;
        request.Dialog = &Dialog;
        return request;
    }

    // Forces each ideal reading with `force`, reads the meter and judges it; the sheet's rows.
    ProductionTest::TSheetResults Measure(const std::function<bool(double forced)> &force,
                                          ProductionTest::TWindow window, QList<bool> &passes)
    {
        ProductionTest::TSheetResults results;
        Driver.SelectDCVolts();
        Driver.SelectRange(2);
        for (double ideal : Requirements.Values) {
            EXPECT_TRUE(force(ProductionTest::ForcedValue(window, true, ideal))) << ideal;
            const auto reading = Driver.ReadValue();
            EXPECT_TRUE(reading) << ideal;
            passes << (reading && ProductionTest::Passes(ideal, Requirements.Tolerance, *reading));
            results.Ideal << QString::number(ideal, 'f', 1);
            results.Actual << QString::number(reading.value_or(0.0), 'f', 4);
        }
        return results;
    }

    static constexpr int AnsweredReadMs = 30000;
    TMultimeterSim Meter;
    TTTi1906 Driver;
    TProductionRequirements Requirements;
    QWidget Dialog;
};
} // namespace

TEST_F(ProductionTestChain, OlderLoggerPassesAndGetsItsSheet)
{
    Read(0);
    // 5 V at 400 km/h, as the dialog's fixed calibration settings write it.
    Sim.SetMemory(144, Le32(198859) + Le32(65536) + QByteArray::fromHex("01005E54"));
    TOPConfigTest_Form window(Request(TOutputFamily::Older), *Setup);
    window.EnterTestMode();
    window.SelectUnit(OutputTest::Kmh);
    QList<bool> passes;
    const auto results = Measure(
        [&window](double forced) {
            window.Edit1->setText(QString::number(forced));
            return window.SendVelocity();
        },
        ProductionTest::TWindow::Older, passes);
    window.LeaveTestMode();
    EXPECT_FALSE(Sim.Outputs().TestMode);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(Sim.Outputs().VelocityCommands, (QList<uint16_t>{0, 2160, 4320, 10799, 19438}));
    EXPECT_EQ(passes, (QList<bool>{true, true, true, true}));
    EXPECT_EQ(Meter.Commands().mid(0, 3), (QList<QByteArray>{"VDC", "RANGE 2", "READ?"}));

    ProductionTest::TSheet sheet;
    sheet.UnitType = QStringLiteral("DX");
    sheet.SerialNumber = Type.SerialNumber;
    sheet.Tested = QDateTime::currentDateTime();
    sheet.VoltMeter = QStringLiteral("TTi 1906");
    sheet.Analogue = {results};
    const QString path =
        QDir(daxoTestHome())
            .filePath(ProductionTest::SheetFileName(sheet.UnitType, sheet.SerialNumber));
    EXPECT_EQ(ProductionTest::WriteSheet(path, sheet), QString());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("[CALIBRATED VOLTAGES 1]\r\nIdeal         Actual\r\n"
                                             "0.5           0.500")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\r\n4.5           4.500"))) << text.toStdString();
}

TEST_F(ProductionTestChain, DX3OutputOffByThreePercentFailsItsTopPoint)
{
    Read(1);
    // Analogue 1 on velocity, 5 V at 400 km/h but 3 % too steep: the top point leaves the
    // tolerance, the bottom one does not.
    const float gain = float(1.03 * 5.0 / (400.0 / 1.852));
    Sim.SetMemory(3898, Single(gain) + Single(0.0f) + Single(0.0f) + char(4));
    Setup->Info.FSetupTabInfo.FAnalogueOutput1.FSource = 0;
    TDX3OPConfigTest window(Request(TOutputFamily::DX3), *Setup);
    ASSERT_TRUE(window.EnterTestMode());
    QList<bool> passes;
    const auto results = Measure(
        [&window](double forced) {
            window.Edit1->setText(QString::number(forced));
            return window.SendValue();
        },
        ProductionTest::TWindow::DX3, passes);
    EXPECT_EQ(passes, (QList<bool>{true, true, false, false}));
    EXPECT_EQ(results.Actual.last(), QStringLiteral("4.6350"));
    window.StopMessages();
    window.LeaveTestMode();
    EXPECT_FALSE(Sim.Outputs().TestMode);
    EXPECT_EQ(Sim.Memory(3906, 4), QByteArray(4, '\0'));
}

TEST_F(ProductionTestChain, MeterThatDoesNotAnswerAWholeReadingGivesNone)
{
    Meter.Probe = [] { return 1.0; };
    Driver.SelectDCVolts();
    EXPECT_EQ(Driver.ReadValue(), 1.0);
    Meter.ShortReplies = 1;
    EXPECT_EQ(Driver.ReadValue(), std::nullopt) << "17 characters";
    Meter.Silent = true;
    Driver.SetReadTimeout(TTTi1906::ReadTimeoutMs);
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(Driver.ReadValue(), std::nullopt);
    EXPECT_GE(t.elapsed(), TTTi1906::ReadTimeoutMs - 50);
    Driver.SetReadTimeout(AnsweredReadMs);
    Meter.Silent = false;
    EXPECT_EQ(Driver.ReadValue(), 1.0) << "the next reading is whole again";
}
