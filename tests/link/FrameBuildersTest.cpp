// Byte-exact frames of every command the command layer sends. The expected CRCs were computed
// apart from the program's CRC routine; the routine itself is first checked against the
// published check value.
#include "link/FrameBuilders.h"
#include "CommsFixture.h"

#include <functional>
#include <set>

// CRC of "123456789" under 0x1021 must equal the check value, and an empty input gives 0. CheckCRC
// reads the last two bytes as the CRC of the bytes before them, so a changed body byte fails, as
// does a frame made of the CRC bytes alone.
TEST(FrameCRC, MatchesThePublishedCheckValue)
{
    EXPECT_EQ(DaxoFrames::CRC("123456789", 0x1021), 0x31C3);
    EXPECT_EQ(DaxoFrames::CRC("", 0x1021), 0);
    EXPECT_TRUE(DaxoFrames::CheckCRC(Hex("FF 01 13 DE"), 0x1021));
    EXPECT_FALSE(DaxoFrames::CheckCRC(Hex("FF 01 12 DE"), 0x1021)); // high byte differs
    EXPECT_FALSE(DaxoFrames::CheckCRC(Hex("13 DE"), 0x1021));
}

// Each case holds a label for failure messages, a call that makes Comms send one frame, and the
// expected frame as spaced hex.
struct TFrameCase {
    const char *Name;
    std::function<void(TDAXO_Comms &)> Run;
    const char *Frame;
};

// An empty subclass that only names these tests; the fake port and Comms come from CommsFixture.
class SentFrames : public CommsFixture
{
};

// Only the first frame written per case is compared, and both frames are turned into upper-case
// spaced hex so a failure prints them in a readable form.
TEST_F(SentFrames, EveryCommandSendsItsFrameByteForByte)
{
    const TFrameCase cases[] = {
        {"quiet", [](TDAXO_Comms &c) { c.SetCommandMode(1); }, "07 06 02 FF 9B 1F"},
        {"noise", [](TDAXO_Comms &c) { c.SetCommandMode(0); }, "07 06 02 00 85 EF"},
        {"close card file", [](TDAXO_Comms &c) { c.CloseCFCard(1); }, "07 06 08 FF 74 D4"},
        {"reopen card file", [](TDAXO_Comms &c) { c.CloseCFCard(0); }, "07 06 08 00 6A 24"},
        {"identity", [](TDAXO_Comms &c) { c.GetSerialNumber(); }, "07 05 06 1A A3"},
        {"seed request", [](TDAXO_Comms &c) { c.GetUnlockSeed(); }, "12 04 25 95"},
        {"RAM test", [](TDAXO_Comms &c) { c.RunRAMTest(); }, "07 05 09 EB 4C"},
        {"card detect",
         [](TDAXO_Comms &c) {
             // DetectCFCard needs a QString to write into. Only the frame it sends is checked
             // here, not the text.
             QString t;
             c.DetectCFCard(t);
         },
         "07 05 13 58 37"},
        {"clock", [](TDAXO_Comms &c) { c.SetRealTimeClock(Hex("0C 0C 1A 0E 1E")); },
         "07 0A 03 0C 0C 1A 0E 1E 6A FD"},
        {"module-bus scan", [](TDAXO_Comms &c) { c.ScanCAN(); }, "07 05 0A DB 2F"},
        {"cold start", [](TDAXO_Comms &c) { c.SendColdStart(); }, "07 05 01 6A 44"},
        {"CAN re-initialisation", [](TDAXO_Comms &c) { c.ReinitialiseCAN(); }, "07 05 16 08 92"},
        {"block write of 4 bytes",
         [](TDAXO_Comms &c) { c.WriteMemory(Hex("01 23 45"), Hex("DE AD BE EF"), 4); },
         "03 04 01 23 45 DE AD BE EF 97 C8"},
        {"block read of 256 bytes", [](TDAXO_Comms &c) { c.ReadMemory(Hex("00 A0 00"), 256); },
         "04 08 00 A0 00 00 B9 10"},
        {"block read of 16 bytes", [](TDAXO_Comms &c) { c.ReadMemory(Hex("00 00 10"), 16); },
         "04 08 00 00 10 10 15 CE"},
        {"engine dynamics", [](TDAXO_Comms &c) { c.SetGPSDynamics(); },
         "06 0C 24 50 41 53 48 53 2C 44 59 4E 2C 36 A2 54"},
        {"engine save, dollar-PASH", [](TDAXO_Comms &c) { c.SaveGPSSettings(0); },
         "06 0C 24 50 41 53 48 53 2C 53 41 56 2C 59 28 35"},
        {"text for the logger itself",
         [](TDAXO_Comms &c) { c.SendEscapedText(QStringLiteral("ver"), 1); },
         "08 03 76 65 72 59 53"},
    };
    // Written is cleared on each pass, so first() is always this case's frame.
    for (const TFrameCase &c : cases) {
        Port.Written.clear();
        c.Run(Comms);
        ASSERT_FALSE(Port.Written.isEmpty()) << c.Name;
        EXPECT_EQ(Port.Written.first().toHex(' ').toUpper(), Hex(c.Frame).toHex(' ').toUpper())
            << c.Name;
    }
}

TEST_F(SentFrames, EngineFramesOfEachLanguageByteForByte)
{
    // Expected bytes written out by hand from the frame layout, CRCs computed apart.
    struct TCase {
        const char *Name;
        uint8_t Family, Engine;
        int UnitType;
        std::function<void(TDAXO_Comms &)> Run;
        const char *Frame;
    };
    const TCase cases[] = {
        {"position output off", 0, 0, 0, [](TDAXO_Comms &c) { c.SetGPSPositionOutput(1); },
         "06 14 24 50 41 53 48 53 2C 4E 4D 45 2C 50 4F 53 2C 41 2C 4F 46 46 FE 39"},
        {"satellite corrections off, UBX", 3, 3, 0, [](TDAXO_Comms &c) { c.DisableWAAS(0); },
         "06 10 B5 62 06 16 08 00 00 00 01 00 00 00 00 00 25 90 15 D1"},
        {"save settings, UBX", 3, 3, 0, [](TDAXO_Comms &c) { c.SaveGPSSettings(1); },
         "06 14 B5 62 06 09 0C 00 00 00 00 00 FF FF 00 00 00 00 00 00 19 80 63 3C"},
        {"optimisation read, percent", 1, 1, 0, [](TDAXO_Comms &c) { c.TransferSMISettings(1, 0); },
         "06 14 25 25 70 72 69 6E 74 2C 72 61 77 2F 64 6F 70 70 2F 73 6D 69 03 D9"},
        {"applications query with the J line end", 0, 4, 39,
         [](TDAXO_Comms &c) { c.SetJCorrectionMode(0); }, "06 06 24 4A 41 50 50 0D DC 75"},
    };
    for (const TCase &c : cases) {
        // The logger type the fixture gave Comms is changed before each call, because these
        // commands build a different frame depending on family, engine and unit type.
        Type.LoggerFamily = c.Family;
        Type.GPSEngine = c.Engine;
        Type.UnitType = c.UnitType;
        Port.Written.clear();
        c.Run(Comms);
        ASSERT_FALSE(Port.Written.isEmpty()) << c.Name;
        EXPECT_EQ(Port.Written.first().toHex(' ').toUpper(), Hex(c.Frame).toHex(' ').toUpper())
            << c.Name;
    }
}

TEST_F(SentFrames, LengthByteCountsTheBytesActuallySentSaveTheEngineSave)
{
    // "$JSAVE" keeps the length byte 6 when the J line end follows it: the loggers take that
    // frame and no other. The CRC still covers every byte before it, the CR included.
    Type.GPSEngine = 4;
    // With unit type 39 the line end follows the text. With unit type 2 below, the expected frame
    // is the same but without that byte, and it has its own CRC.
    Type.UnitType = 39;
    Comms.SaveGPSSettings(0);
    ASSERT_EQ(Port.Written.size(), 1);
    EXPECT_EQ(Port.Written[0], Hex("06 06 24 4A 53 41 56 45 0D B5 53"));
    // Without the line end the length byte is the text's own length anyway.
    Port.Written.clear();
    Type.UnitType = 2;
    Comms.SaveGPSSettings(0);
    EXPECT_EQ(Port.Written.value(0), Hex("06 06 24 4A 53 41 56 45 3D 83"));

    // An engine without a text command still sends a well-formed, empty pass-through frame.
    Port.Written.clear();
    Type.GPSEngine = 3;
    Comms.SaveGPSSettings(0);
    EXPECT_EQ(Port.Written.value(0), Hex("06 00 AA A6"));

    // Whatever length the caller believes in, the frame carries its own.
    Port.Written.clear();
    Comms.SendCommand(0x0A, 9, 4, 1, QByteArray());
    // Whatever length the caller passes, the second byte must equal the frame's real size, 5, and
    // exactly five bytes go out.
    EXPECT_EQ(uint8_t(Port.Written.value(0).at(1)), 5);
    EXPECT_EQ(Port.Written.value(0).size(), 5);
}

TEST_F(SentFrames, KeyAnswerCarriesTheKeyOfTheSeed)
{
    // For seed 0x1234 the frame must be 6 bytes long, carry WriteLockKey(0x1234) high byte first
    // in bytes 2 and 3, and end in a valid CRC.
    Comms.SendUnlockKey(0x1234);
    ASSERT_FALSE(Port.Written.isEmpty());
    const QByteArray frame = Port.Written.first();
    ASSERT_EQ(frame.size(), 6);
    EXPECT_EQ(uint8_t(frame[0]), 0x13);
    EXPECT_EQ(uint8_t(frame[1]), 6);
    EXPECT_EQ((uint8_t(frame[2]) << 8) | uint8_t(frame[3]), WriteLockKey(0x1234));
    EXPECT_TRUE(DaxoFrames::CheckCRC(frame, 0x1021));
}

TEST_F(SentFrames, EditionPolynomialIsUsed)
{
    // Only the polynomial changes, so the frame keeps the "quiet" case's body and only its last
    // two bytes differ.
    Comms.SetCRCPolynomial(0x8005);
    Comms.SetCommandMode(1);
    EXPECT_EQ(Port.Written.value(0), Hex("07 06 02 FF 62 7A"));
}

TEST_F(SentFrames, BlockRequestsOutsideTheirBoundsSendNothing)
{
    // Each call is refused before anything is written, returning 0 or an empty array. The refused
    // calls are a count of 0 or 257, fewer data bytes than the count, a two-byte address, and
    // reads of 0 or 257. The final check proves the port saw nothing.
    EXPECT_EQ(Comms.WriteMemory(Hex("00 00 00"), Hex("01 02"), 0), 0);
    EXPECT_EQ(Comms.WriteMemory(Hex("00 00 00"), QByteArray(257, 'x'), 257), 0);
    EXPECT_EQ(Comms.WriteMemory(Hex("00 00 00"), Hex("01 02"), 3), 0); // fewer bytes than count
    EXPECT_EQ(Comms.WriteMemory(Hex("00 00"), Hex("01"), 1), 0);       // two-byte address
    EXPECT_TRUE(Comms.ReadMemory(Hex("00 00 00"), 0).isEmpty());
    EXPECT_TRUE(Comms.ReadMemory(Hex("00 00 00"), 257).isEmpty());
    EXPECT_TRUE(Port.Written.isEmpty());
}

TEST(WriteLock, KeyIsAPermutationOfTheSeeds)
{
    std::set<uint16_t> keys;
    int fixedPoints = 0;
    // All 65536 seeds are fed through WriteLockKey. A key set of 65536 members means no two seeds
    // share a key, and fewer than four seeds may map to themselves.
    for (uint32_t seed = 0; seed <= 0xFFFF; ++seed) {
        const uint16_t key = WriteLockKey(uint16_t(seed));
        keys.insert(key);
        fixedPoints += key == seed;
    }
    EXPECT_EQ(keys.size(), 65536u); // every key answers exactly one seed
    EXPECT_LT(fixedPoints, 4);
}

TEST(HexDumpText, EachByteAsDollarTwoDigitsAndABlank)
{
    // Each byte becomes "$", two upper-case digits and a blank, with the trailing blank included,
    // and an empty input gives an empty string. The TDAXO_Comms form stops after the given count,
    // here 2 of 3 bytes.
    EXPECT_EQ(DaxoFrames::HexDump(Hex("07 0a ff")), QStringLiteral("$07 $0A $FF "));
    EXPECT_EQ(DaxoFrames::HexDump(QByteArray()), QString());
    EXPECT_EQ(TDAXO_Comms::HexDump(Hex("01 02 03"), 2), QStringLiteral("$01 $02 "));
}
