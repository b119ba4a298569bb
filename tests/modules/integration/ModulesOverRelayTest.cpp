// The display and file-manager modules through the logger's relay: the real command layer and
// serial port to the simulated logger, whose module bus carries the simulated memory modules.
#include "../../link/integration/SimFixture.h"

#include "MemoryModuleSim.h"
#include "modules/DisplayModule.h"
#include "modules/FileManagerModule.h"
#include "modules/ModuleMemory.h"
#include "modules/RelayModuleMessenger.h"
#include "setup/ModuleRelay.h"
#include "setup/NumberedCommands.h"
#include "setup/SetupLink.h"
#include "setup/SetupModel.h"

#include <functional>
#include <memory>
#include <optional>

namespace
{

class ModulesOverRelay : public SimFixture
{
protected:
    ModulesOverRelay()
    {
        Sim.SetStreaming(false);
        Attach(3, 18, 4711, Display);
        Attach(5, FileManagerModuleType, 4712, FileManager);
    }

    void Attach(int slot, uint8_t type, uint32_t serial, std::shared_ptr<TMemoryModuleSim> memory)
    {
        TSimModule m = TSimModule::Make(type, serial);
        m.Memory = std::move(memory);
        Sim.Setup().Modules.append(m);
        Info.Module(slot)->FModuleType = type;
        Info.Module(slot)->FSerial = serial;
        Info.Module(slot)->FPresent = 1;
    }

    std::shared_ptr<TMemoryModuleSim> Display =
        std::make_shared<TMemoryModuleSim>(TMemoryModuleSim::Display(18));
    std::shared_ptr<TMemoryModuleSim> FileManager =
        std::make_shared<TMemoryModuleSim>(FileManagerModuleType);
    TDAXO_Info Info;
    TCommsSetupLink Link{Comms};
    TModuleRelay Relay{Info, Link, 0x12345678};
    TRelayModuleMessenger Messenger{Relay, Link};
};

TEST_F(ModulesOverRelay, TheDisplayModuleIsReadEditedAndCommittedThroughTheLogger)
{
    TMFDInfo info;
    info.Slot = 3;
    TDisplayModule display(info, Messenger);
    ASSERT_TRUE(display.ReadModule());
    EXPECT_TRUE(Display->AccessGranted());
    EXPECT_EQ(info.Firmware, 18);
    EXPECT_EQ(info.ParamNames[3], QByteArray("HEADING   "));
    EXPECT_EQ(QByteArray(info.BeepVelocity.data(), 3), QByteArray("080"));

    info.Contrast.Value = 4;
    info.PresetTests[0] = 'Z';
    info.PresetsChanged = true;
    ASSERT_TRUE(display.WriteChanges());
    EXPECT_EQ(Display->Commits(), 1);
    EXPECT_EQ(Display->Committed(225, 1), QByteArray(1, 4));
    EXPECT_EQ(Display->Committed(1752, 1), QByteArray("Z"));
    // The other module on the bus heard nothing.
    EXPECT_TRUE(FileManager->Messages().isEmpty());
    EXPECT_TRUE(Texts(TRecordingNotifier::TKind::Error).isEmpty());
}

TEST_F(ModulesOverRelay, TheFileManagerReadsAndWritesThroughTheLogger)
{
    FileManager->SetMemory(256, QByteArray::fromHex("0103020100"));
    TFileManagerModule fm(Messenger, 5);
    EXPECT_EQ(fm.ReadFromModule(), (TFileManagerSettings{1, 3, 2, 1, 0}));
    ASSERT_TRUE(fm.Write({0, 1, 1, 0, 1}));
    EXPECT_EQ(FileManager->Committed(256, 5), QByteArray::fromHex("0001010001"));
}

TEST_F(ModulesOverRelay, AModuleThatDoesNotAnswerFailsTheRead)
{
    Sim.Setup().ModuleBySerial(4711)->Answers = false;
    TMFDInfo info;
    info.Slot = 3;
    TDisplayModule display(info, Messenger);
    EXPECT_FALSE(display.ReadModule());
    EXPECT_TRUE(Display->Messages().isEmpty());
}

// A memory module takes each data message it receives, and each moves its address on; a logger
// answer that comes back garbled does not say whether the module took the message. Every
// transfer below meets a garbled answer to one of its data messages: once, or from there on.
enum class TGarbled { Once, FromThereOn };

struct TGarbledTransfer {
    const char *Name;
    bool Display; // else the file manager
    uint32_t Address;
    // The module's memory from Address: what the transfer covers and a few bytes after it.
    QByteArray Before;
    int Count;       // the bytes the transfer covers
    QByteArray Sent; // a write's bytes; empty for a read
    // The relay answers that come back clean before the garbled one.
    int CleanAnswers;
    // The bytes a write has put in place when the garbled message is its last.
    int WrittenBeforeFailure;
    // The bytes read or written; nothing when the transfer failed.
    std::function<std::optional<QByteArray>(TModuleMessenger &)> Run;
};

void PrintTo(const TGarbledTransfer &c, std::ostream *os)
{
    *os << c.Name;
}

void PrintTo(TGarbled garbled, std::ostream *os)
{
    *os << (garbled == TGarbled::Once ? "once" : "from there on");
}

std::string HexText(const QByteArray &bytes)
{
    return bytes.toHex(' ').toStdString();
}

QByteArray Pattern(int count, char first)
{
    QByteArray bytes(count, 0);
    for (int i = 0; i < count; ++i)
        bytes[i] = char(first + i % 23);
    return bytes;
}

const QByteArray kPresetBlock = Pattern(190, 'A');

const TGarbledTransfer kGarbledTransfers[] = {
    {"FileManagerRead",
     false,
     256,
     QByteArray::fromHex("0103020100 0000000101"),
     5,
     {},
     3, // access request, access answer, address
     0,
     [](TModuleMessenger &m) -> std::optional<QByteArray> {
         const auto s = TFileManagerModule(m, 5).ReadFromModule();
         if (!s)
             return std::nullopt;
         QByteArray bytes;
         for (int v : {s->Direction, s->TimeBase, s->VelocityRange, s->Mode, s->Units})
             bytes += char(v);
         return bytes;
     }},
    {"FileManagerWrite", false, 256, QByteArray::fromHex("0103020100 0000000101"), 5,
     QByteArray::fromHex("0001010001"),
     5, // the read before it (access request, access answer, address, data), the address
     5,
     [](TModuleMessenger &m) -> std::optional<QByteArray> {
         // The tab reads the settings before it lets them be changed.
         TFileManagerModule fm(m, 5);
         if (!fm.ReadFromModule() || !fm.Write({0, 1, 1, 0, 1}))
             return std::nullopt;
         return QByteArray::fromHex("0001010001");
     }},
    {"DisplayPresetBlockWrite", true, 1752, Pattern(196, 'a'), 190, kPresetBlock,
     4, // access request, access answer, address, the first 6 bytes
     12,
     [](TModuleMessenger &m) -> std::optional<QByteArray> {
         TModuleMemory memory(m, 3);
         if (!memory.Access() || !memory.WriteBlock(1752, kPresetBlock) || !memory.Commit())
             return std::nullopt;
         return kPresetBlock;
     }},
    {"DisplayReadChain",
     true,
     200,
     Pattern(28, 0x10),
     21,
     {},
     4, // access request, access answer, address, the first 7 bytes
     0,
     [](TModuleMessenger &m) -> std::optional<QByteArray> {
         TModuleMemory memory(m, 3);
         if (!memory.Access())
             return std::nullopt;
         const QByteArray first = memory.ReadAt(200, 7);
         const QByteArray second = first.isEmpty() ? QByteArray() : memory.ReadNext(7);
         const QByteArray third = second.isEmpty() ? QByteArray() : memory.ReadNext(7);
         if (third.isEmpty())
             return std::nullopt;
         return first + second + third;
     }},
};

class GarbledModuleAnswer
    : public ModulesOverRelay,
      public ::testing::WithParamInterface<std::tuple<TGarbledTransfer, TGarbled>>
{
};

TEST_P(GarbledModuleAnswer, MovesNoDataToAnotherAddress)
{
    const auto &[c, garbled] = GetParam();
    TMemoryModuleSim &module = c.Display ? *Display : *FileManager;
    module.SetMemory(c.Address, c.Before);
    Sim.Setup().SetCommandFault(NumberedCommands::RelaySend, TSimCommandFault::BadCRC,
                                garbled == TGarbled::Once ? 1 : -1, c.CleanAnswers);
    const std::optional<QByteArray> result = c.Run(Messenger);
    const QByteArray region = module.Memory(c.Address, int(c.Before.size()));
    if (garbled == TGarbled::Once) {
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(HexText(*result), HexText(c.Sent.isEmpty() ? c.Before.left(c.Count) : c.Sent));
        const QByteArray after = c.Sent + c.Before.mid(c.Sent.size());
        EXPECT_EQ(HexText(region), HexText(after)) << "nothing written twice or shifted";
        if (!c.Sent.isEmpty()) {
            EXPECT_EQ(HexText(module.Committed(c.Address, int(c.Before.size()))), HexText(after));
        }
        EXPECT_TRUE(Texts(TRecordingNotifier::TKind::Error).isEmpty());
    } else {
        EXPECT_FALSE(result.has_value());
        const QByteArray after =
            c.Sent.left(c.WrittenBeforeFailure) + c.Before.mid(c.WrittenBeforeFailure);
        EXPECT_EQ(HexText(region), HexText(after)) << "nothing written past what went through";
        EXPECT_EQ(module.Commits(), 0);
        EXPECT_FALSE(Texts(TRecordingNotifier::TKind::Error).isEmpty()) << "the failure is shown";
    }
}

INSTANTIATE_TEST_SUITE_P(Transfers, GarbledModuleAnswer,
                         ::testing::Combine(::testing::ValuesIn(kGarbledTransfers),
                                            ::testing::Values(TGarbled::Once,
                                                              TGarbled::FromThereOn)),
                         [](const auto &info) {
                             return std::string(std::get<0>(info.param).Name) +
                                    (std::get<1>(info.param) == TGarbled::Once ? "Once"
                                                                               : "FromThereOn");
                         });

} // namespace
