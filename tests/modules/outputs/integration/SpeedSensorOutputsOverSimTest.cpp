// The SX/SL outputs moved over the real command layer and serial port to the simulated logger:
// a unit's own records (only the output records are written), and a module's memory through
// the relay, one byte per message, with forced test values landing in their own fields.
#include "../../../link/integration/SimFixture.h"

#include "modules/outputs/SpeedSensorOutputTransfer.h"
#include "setup/OutputBlocks.h"

#include <QStringList>

using namespace SpeedSensorOutputs;

namespace
{
constexpr uint32_t OutputClock = 40000000;

// Speed at 400 pulses per metre up to 200 km/h and slip angle; analogue speed 0..100 km/h
// (-100 at -5 V) and pitch angle +-30 degrees.
TOutputImage OutputImageSample()
{
    TOutputImage image;
    image.Frequency[0] = {400, 0, 4294800000.0, 23860, 200, 0.50004, 0};
    image.Frequency[1] = {1000, 0, 4294944000.0, 59652, 90, 0.01, 3};
    image.Analogue[0] = {100, -100, 0};
    image.Analogue[1] = {30, -30, 4};
    return image;
}

QByteArray SampleBytes()
{
    return *EncodeImage(OutputImageSample());
}

class DeviceOutputsOverSim : public SimFixture
{
protected:
    DeviceOutputsOverSim()
    {
        Sim.SetStreaming(false);
        OutputBlocks::LocateOutputBlocks(Info, Kind, 1);
    }
    QStringList Trace() const
    {
        QStringList out;
        for (const TSimWrite &write : Sim.WriteTrace())
            out << QStringLiteral("%1/%2").arg(write.Address).arg(write.Length);
        return out;
    }

    TLoggerKind Kind{.Family = 0, .UnitType = 36};
    TUnitsOfMeasurement Units;
    TDAXO_Info Info;
    TCommsSetupLink Link{Comms};
};

TEST_F(DeviceOutputsOverSim, UnitWritesOnlyItsOutputRecordsAndReadsThemBack)
{
    TSpeedSensorDeviceOutputs outputs(Info, Link, Kind, Units);
    ASSERT_TRUE(outputs.Write(OutputImageSample()));
    EXPECT_EQ(Trace(), (QStringList{"448/16", "464/16", "480/48"}));
    EXPECT_EQ(Sim.Memory(448, ImageSize), SampleBytes());
    // The set-up model holds what the unit now has.
    const TSetupTabInfo &tab = Info.FSetupTabInfo;
    EXPECT_EQ(tab.FFrequencyOutput1.FDivisor, 4294800000.0);
    EXPECT_EQ(tab.FFrequencyOutput2.FSource, 3);
    EXPECT_FLOAT_EQ(tab.FAnalogueOutput1.FValueAt5V, 100.0f);
    EXPECT_EQ(tab.FAnalogueOutput2.FSource, 4u);
    const TOutputImage back = FromSetup(tab, Units);
    EXPECT_NEAR(back.Analogue[1].AtMinus5V, -30.0, 1e-4);
}

TEST_F(DeviceOutputsOverSim, AFailedWriteStopsTheSequence)
{
    Sim.Faults().Silent = true;
    TSpeedSensorDeviceOutputs outputs(Info, Link, Kind, Units);
    EXPECT_FALSE(outputs.Write(OutputImageSample()));
    Sim.Faults().Silent = false;
    // The command layer tried the first record again; nothing after it was sent.
    for (const QString &write : Trace())
        EXPECT_EQ(write, QStringLiteral("448/16"));
}

// Reads and writes follow the same places: records the set-up never placed are neither read
// (address 0 holds the firmware text) nor written over what the unit holds.
TEST_F(DeviceOutputsOverSim, RecordsNeverPlacedAreNeitherReadNorWritten)
{
    Sim.SetMemory(448, SampleBytes());
    TDAXO_Info unplaced;
    TSpeedSensorDeviceOutputs outputs(unplaced, Link, Kind, Units);
    EXPECT_FALSE(outputs.Read());
    TOutputImage changed = OutputImageSample();
    changed.Analogue[0] = {120, -120, 0};
    EXPECT_FALSE(outputs.Write(changed));
    EXPECT_TRUE(Sim.WriteTrace().isEmpty());
    EXPECT_EQ(Sim.Memory(448, ImageSize), SampleBytes());
}

class ModuleOutputsOverSim : public SimFixture
{
protected:
    static constexpr int Slot = 4;
    static constexpr uint32_t Serial = 5801;

    ModuleOutputsOverSim()
    {
        Sim.SetStreaming(false);
        TSimModule module = TSimModule::Make(58, Serial);
        module.OutputMemory.replace(448, ImageSize, SampleBytes());
        Sim.Setup().Modules.append(module);
        THalvernModule &m = *Info.Module(Slot);
        m.FModuleType = 58;
        m.FSerial = Serial;
        m.FPresent = 1;
        // The configuration bytes as the module scan received them.
        for (int i = 1; i <= 8; ++i)
            m.SetConfigByte(i, uint8_t(module.Blocks[{1, 7}][size_t(i - 1)]));
    }
    TSimModule &SimModule() { return Sim.Setup().Modules[0]; }

    TDAXO_Info Info;
    TCommsSetupLink Link{Comms};
    TModuleRelay Relay{Info, Link, 0x12345678};
    TSpeedSensorModuleMemory Memory{Relay, Info, Slot};
};

TEST_F(ModuleOutputsOverSim, ModuleImageIsReadAndWrittenOneBytePerMessage)
{
    const auto image = Memory.ReadImage(OutputClock);
    ASSERT_TRUE(image.has_value());
    EXPECT_NEAR(image->Frequency[0].PulsesPerMetre, 400.0, 1e-9);
    EXPECT_EQ(image->Frequency[1].Source, 3);
    EXPECT_NEAR(image->Analogue[0].AtMinus5V, -100.0, 1e-4);
    EXPECT_NEAR(image->Analogue[1].AtPlus5V, 30.0, 1e-4);

    TOutputImage changed = *image;
    changed.Frequency[0].Scale = 59652;
    changed.Frequency[0].Divisor = 4294944000.0;
    changed.Analogue[1] = {45, -45, 5};
    ASSERT_TRUE(Memory.WriteImage(changed));
    ASSERT_EQ(SimModule().OutputWrites.size(), ImageSize);
    for (qsizetype i = 0; i < SimModule().OutputWrites.size(); ++i)
        EXPECT_EQ(SimModule().OutputWrites[i].first, 448u + uint32_t(i));
    EXPECT_EQ(SimModule().OutputMemory.mid(448, ImageSize), *EncodeImage(changed));
    // Nothing else of the module was touched.
    EXPECT_EQ(SimModule().OutputMemory.left(448), QByteArray(448, '\0'));
    EXPECT_TRUE(SimModule().Writes.isEmpty());
    EXPECT_TRUE(Texts(TRecordingNotifier::TKind::Error).isEmpty());
}

TEST_F(ModuleOutputsOverSim, ForcedValuesInModuleMemoryLeaveTheCalibrationAlone)
{
    struct Case {
        TOutputKind Kind;
        int Output;
        uint32_t Field;
    };
    const Case cases[] = {{TOutputKind::Analogue, 1, 456},
                          {TOutputKind::Analogue, 2, 472},
                          {TOutputKind::Frequency, 1, 496},
                          {TOutputKind::Frequency, 2, 520}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Field);
        SimModule().OutputWrites.clear();
        ASSERT_TRUE(Memory.WriteForcedValue(c.Kind, c.Output, 2.5f));
        EXPECT_EQ(SimModule().OutputMemory.mid(int(c.Field), 4), ForcedValueBytes(2.5f));
        ASSERT_TRUE(Memory.WriteForcedValue(c.Kind, c.Output, 0.0f));
        ASSERT_EQ(SimModule().OutputWrites.size(), 8);
        for (const auto &[address, value] : SimModule().OutputWrites) {
            EXPECT_GE(address, c.Field);
            EXPECT_LT(address, c.Field + 4);
        }
    }
    // Gain, offset, divisor and scale are as they were: the test ended with the outputs
    // still calibrated.
    EXPECT_EQ(SimModule().OutputMemory.mid(448, ImageSize), SampleBytes());
}

TEST_F(ModuleOutputsOverSim, AModuleThatDoesNotAnswerFailsAtTheFirstMessage)
{
    SimModule().Answers = false;
    EXPECT_FALSE(Memory.ReadImage(OutputClock).has_value());
    EXPECT_FALSE(Memory.WriteImage(OutputImageSample()));
    // One message each (the relay reports each of its two tries), not one per byte.
    const QStringList errors = Texts(TRecordingNotifier::TKind::Error);
    EXPECT_EQ(errors.size(), 4) << errors.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(SimModule().OutputWrites.isEmpty());
}
} // namespace
