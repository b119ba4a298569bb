// The display module's read and write sequences against the simulated module: the access
// step, what each firmware reads, which groups a write sends, and what the commit leaves in
// the module.
#include <gtest/gtest.h>

#include "MemoryModuleSim.h"
#include "core/model/GlobalVariables.h"
#include "modules/DisplayGateLines.h"
#include "modules/DisplayModule.h"
#include "platform/Notifier.h"

namespace
{

using TWrite = TMemoryModuleSim::TWrite;

// The fixture holds a simulated display, on firmware 18 unless Use picks another, and a messenger
// built on it. A recording notifier collects warnings and errors while the fixture lives.
class DisplayModuleTest : public ::testing::Test
{
protected:
    // Module is assigned in place rather than rebuilt, so the messenger built on it at
    // construction keeps talking to this object.
    void Use(uint8_t firmware) { Module = TMemoryModuleSim::Display(firmware); }

    // Read fixes the slot at 3, builds a display on Info and runs the whole read sequence; it
    // returns false when access is refused or the firmware is not read.
    bool Read()
    {
        Info.Slot = 3;
        TDisplayModule display(Info, Messenger);
        return display.ReadModule();
    }

    // Members are built in declaration order, so Module must precede Messenger, and Notices must
    // precede Scope.
    TMemoryModuleSim Module = TMemoryModuleSim::Display(18);
    TSimModuleMessenger Messenger{Module};
    TMFDInfo Info;
    TRecordingNotifier Notices;
    TNotifierScope Scope{Notices};
};

TEST_F(DisplayModuleTest, ReadsEverySettingAfterAnsweringTheChallenge)
{
    // This fixes the challenge the module hands out next, so the answer sent can be checked
    // against ModuleAccessAnswer.
    Module.SetNextChallenge(0xBEEF);
    ASSERT_TRUE(Read());
    EXPECT_EQ(Info.Challenge, 0xBEEF);
    // The first message is the single byte 18. The second is 19 followed by the 16-bit answer,
    // high byte first.
    EXPECT_EQ(Module.Messages()[0], QByteArray(1, char(18)));
    const uint16_t answer = ModuleAccessAnswer(0xBEEF);
    EXPECT_EQ(Module.Messages()[1],
              QByteArray(1, char(19)) + char(answer >> 8) + char(answer & 0xFF));

    EXPECT_EQ(Info.Firmware, 18);
    EXPECT_EQ(Info.SecondLanguage, 2);
    // The simulated module's list yields 13 names, indexed by parameter code.
    ASSERT_EQ(Info.ParamNames.size(), 13u);
    EXPECT_EQ(Info.ParamNames[2], QByteArray("VELOCITY  "));
    EXPECT_EQ(Info.ListBounds, (std::array<int32_t, 8>{0, 3, 4, 7, 8, 9, 10, 11}));
    // Main1 and Main2 each hold four indicator slots as code and flag pairs. Main2's third pair
    // (0, 1) is CAN entry 0.
    EXPECT_EQ(Info.Main1.Bytes, (std::array<uint8_t, 8>{0, 0, 1, 0, 2, 0, 3, 0}));
    EXPECT_EQ(Info.Main2.Bytes, (std::array<uint8_t, 8>{4, 0, 5, 0, 0, 1, 2, 0}));
    // IndicatorName takes a code and a flag: (0, 1) names CAN entry 0 from the CAN names, and (3,
    // 0) names parameter 3.
    EXPECT_EQ(Info.IndicatorName(0, 1), QStringLiteral("OIL TEMP   "));
    EXPECT_EQ(Info.IndicatorName(3, 0), QStringLiteral("HEADING   "));
    EXPECT_EQ(Info.Target.Code, 4);
    EXPECT_EQ(Info.LapCodes, (std::array<uint8_t, 4>{10, 11, 0, 1}));
    EXPECT_EQ(Info.Brightness.Value, 12);
    EXPECT_EQ(Info.Contrast.Value, 9);
    EXPECT_EQ(Info.DistanceUnit.Value, 255);
    EXPECT_EQ(Info.DigitalOutput.Value, 255);
    EXPECT_EQ(Info.Spare, 7);
    EXPECT_EQ(Info.CANCount, 2);
    EXPECT_EQ(Info.CANNames[1], QByteArray("WATER TEMP "));
    EXPECT_EQ(Info.Target.Buzzer, 255);
    EXPECT_FLOAT_EQ(Info.Target.Min, 0.5f);
    EXPECT_FLOAT_EQ(Info.Target.Value, -1.5f);
    EXPECT_FLOAT_EQ(Info.LapTimes[0], 123.45f); // 0x39 0x30 0x00 0x00
    EXPECT_FLOAT_EQ(Info.LapTimes[1], 100.0f);
    EXPECT_EQ(Info.Accel[0].End, 100);
    EXPECT_EQ(Info.Accel[0].Start, 0);
    EXPECT_EQ(Info.Decel[0].End, 60);
    EXPECT_EQ(Info.Decel[0].Start, 100);
    EXPECT_EQ(Info.Accel[0].Distance, 402);
    // The first preset record's name: ten characters and a zero byte.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(Info.PresetTests.data()), 11),
              QByteArray("TEST 1    \0", 11));
    EXPECT_EQ(QByteArray(Info.BeepVelocity.data(), 3), QByteArray("080"));
    // Everything read is the as-read state: nothing differs.
    EXPECT_EQ(Info.Main1.Read, Info.Main1.Bytes);
    EXPECT_FALSE(Info.Contrast.Changed());
}

TEST_F(DisplayModuleTest, WhatIsReadFollowsTheFirmware)
{
    // For each firmware the case says whether the read succeeds, and whether the preset and
    // second-language reads are sent.
    struct TCase {
        uint8_t Firmware;
        bool Ok;
        bool PresetsRead;
        bool LanguageRead;
    } cases[] = {{15, false, false, false},
                 {16, true, false, false},
                 {17, true, true, false},
                 {18, true, true, true}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(int(c.Firmware));
        // Each case starts from a fresh module, notices and info, so messages and warnings from
        // the previous firmware do not count.
        Use(c.Firmware);
        Notices.Notices.clear();
        Info = TMFDInfo();
        EXPECT_EQ(Read(), c.Ok);
        bool presets = false, language = false;
        // A read counts as sent when its exact request message appears anywhere among the
        // messages.
        for (const QByteArray &m : Module.Messages()) {
            presets = presets || m == QByteArray::fromHex("040006d8");
            language = language || m == QByteArray::fromHex("0400016f");
        }
        EXPECT_EQ(presets, c.PresetsRead);
        EXPECT_EQ(language, c.LanguageRead);
        // Firmware 15 is refused with exactly one warning; firmware 16 to 18 raise none.
        EXPECT_EQ(Notices.Texts(TRecordingNotifier::TKind::Warning).size(), c.Ok ? 0 : 1);
    }
}

TEST_F(DisplayModuleTest, ARefusedAccessReadsNothing)
{
    Module.SetRefuseAccess(true);
    EXPECT_FALSE(Read());
    // Only the access request goes out, and nothing is read after the refusal.
    EXPECT_EQ(Module.Messages().size(), 1);
    // A wrong answer is refused by the module too.
    Module.SetRefuseAccess(false);
    // The access exchange is driven by hand, with lengths 1 and 3 as the normal read's first two
    // messages have. The answer of zeros leaves access not granted.
    TModuleMemory memory(Messenger, 1);
    TModuleData8 request{ModuleAccessRequest};
    ASSERT_TRUE(memory.Message(request, 1));
    TModuleData8 wrong{ModuleAccessAnswerCmd, 0, 0};
    ASSERT_TRUE(memory.Message(wrong, 3));
    EXPECT_FALSE(Module.AccessGranted());
}

TEST_F(DisplayModuleTest, AModuleWithMoreThan32CANEntriesKeepsTheFirst32)
{
    // Setting the byte at 400 to 40 makes the module report 40 CAN entries, which is more than the
    // 32 the read takes.
    Module.SetMemory(400, QByteArray(1, char(40)));
    ASSERT_TRUE(Read());
    EXPECT_EQ(Info.CANCount, 32);
    const QList<QByteArray> &sent = Module.Messages();
    EXPECT_TRUE(sent.contains(QByteArray::fromHex("040004bb")));  // entry 32 at 379 + 26 x 32
    EXPECT_FALSE(sent.contains(QByteArray::fromHex("040004d5"))); // entry 33
}

TEST_F(DisplayModuleTest, AWriteWithoutChangesSendsOnlyTheCommit)
{
    ASSERT_TRUE(Read());
    Module.ClearMessages();
    TDisplayModule display(Info, Messenger);
    // After a read each as-read copy equals its value, so no group differs and only the single
    // commit byte 21 goes out.
    ASSERT_TRUE(display.WriteChanges());
    EXPECT_EQ(Module.Messages(), QList<QByteArray>{QByteArray(1, char(21))});
    EXPECT_EQ(Module.Commits(), 1);
}

TEST_F(DisplayModuleTest, OnlyChangedGroupsAreWrittenAndTheModuleTakesThemOnCommit)
{
    ASSERT_TRUE(Read());
    Info.Main1.Bytes[7] = 1; // bottom right becomes a CAN entry
    Info.Target.Value = 12.345f;
    Info.Contrast.Value = 14;
    Info.Accel[0].Start = 5;
    Info.LapCodes[3] = 2;
    TDisplayModule display(Info, Messenger);
    ASSERT_TRUE(display.WriteChanges());
    // The list is exact, and no write is longer than six bytes. The order is Main1 (8 bytes from
    // 200), the target (11 from 368), the lap codes at 218, the setting bytes at 223, then the
    // accel speeds at 381 and distance at 393.
    EXPECT_EQ(Module.Writes(),
              (QList<TWrite>{
                  {200, 6}, {206, 2}, {368, 6}, {374, 5}, {218, 4}, {223, 3}, {381, 6}, {393, 5}}));
    // Bytes 206 and 207 are Main1's last pair: code 3 with the CAN flag 1.
    EXPECT_EQ(Module.Committed(206, 2), QByteArray::fromHex("0301"));
    // The target block is the buzzer byte, then the minimum "000.5", then the value, where 12.345
    // is cut to "12.34".
    EXPECT_EQ(Module.Committed(368, 11), QByteArray(1, char(0xFF)) + "000.5" + "12.34");
    // Brightness 12 at 223 and the new contrast 14 at 225, around the unchanged middle byte.
    EXPECT_EQ(Module.Committed(223, 3), QByteArray::fromHex("0c050e"));
    // The accel speeds go as three digits each, end first: 100 then 005.
    EXPECT_EQ(Module.Committed(381, 6), QByteArray("100005"));
    EXPECT_EQ(Module.Committed(393, 5), QByteArray("00402"));
    // The commit brings the as-read copy up to the written bytes, so another write would send
    // nothing for Main1.
    EXPECT_EQ(Info.Main1.Read, Info.Main1.Bytes);
}

// The module reads its five target characters as a plain number: "9.999" from an exponent
// form would be 100,000 times the target.
TEST_F(DisplayModuleTest, TargetNumbersNeverGoOutInExponentForm)
{
    ASSERT_TRUE(Read());
    const struct {
        float Min, Value;
        const char *Bytes; // 369..378
    } cases[] = {
        {0.0001f, -0.00005f, "0.000-0.00"},
        {0.00005f, 1e-10f, "0.0000.000"},
        {0.5f, 12.345f, "000.512.34"},
        {-1.5f, 0.25f, "-01.500.25"},
    };
    // Each case checks bytes 369 to 378: the minimum's five characters, then the value's. For
    // example, -0.00005 goes out as "-0.00" and 1e-10 as "0.000".
    for (const auto &c : cases) {
        Info.Target.Min = c.Min;
        Info.Target.Value = c.Value;
        // A new display object per write, while Info carries over from case to case.
        TDisplayModule display(Info, Messenger);
        ASSERT_TRUE(display.WriteChanges());
        EXPECT_EQ(Module.Committed(369, 10), QByteArray(c.Bytes)) << c.Min << " " << c.Value;
    }
}

// A float such as 1.9 sits just below the typed number (1.89999997...), so its digits cut
// to five would send "1.899"; what goes out must read back as the same float.
TEST_F(DisplayModuleTest, TargetNumbersGoOutAsTyped)
{
    ASSERT_TRUE(Read());
    const struct {
        float Min, Value;
        const char *Bytes; // 369..378
    } cases[] = {
        {1.9f, 9.9f, "001.9009.9"},
        {-0.7f, 5.1f, "-00.7005.1"},
        {0.7f, 99.99f, "000.799.99"},
    };
    for (const auto &c : cases) {
        Info.Target.Min = c.Min;
        Info.Target.Value = c.Value;
        TDisplayModule display(Info, Messenger);
        ASSERT_TRUE(display.WriteChanges());
        EXPECT_EQ(Module.Committed(369, 10), QByteArray(c.Bytes)) << c.Min << " " << c.Value;

        // A read back into a fresh info shows the characters parse to the float that was set, for
        // example "001.9" back to 1.9f.
        TMFDInfo back;
        back.Slot = Info.Slot;
        ASSERT_TRUE(TDisplayModule(back, Messenger).ReadModule());
        // EXPECT_EQ rather than EXPECT_FLOAT_EQ, because the float must come back identical, not
        // just within a few units in the last place.
        EXPECT_EQ(back.Target.Min, c.Min);
        EXPECT_EQ(back.Target.Value, c.Value);
    }
}

TEST_F(DisplayModuleTest, AFailedWriteCommitsNothingAndTheNextWriteSendsWhatIsPending)
{
    ASSERT_TRUE(Read());
    Info.Main1.Bytes[0] = 3;
    Info.Contrast.Value = 1;
    // A copy of the whole committed memory, to show the failed write leaves none of it changed.
    const QByteArray committed = Module.Committed(0, TMemoryModuleSim::MemorySize);
    // Screen 1 goes through (address + two data messages); the contrast's address is lost.
    Module.FailMessage(4);
    TDisplayModule display(Info, Messenger);
    // The failed write returns false and raises one error notice. With no commit sent, the
    // module's committed memory is unchanged.
    EXPECT_FALSE(display.WriteChanges());
    EXPECT_EQ(Notices.Texts(TRecordingNotifier::TKind::Error),
              QStringList{"An erroror occurred whilst downloading DUV settings"});
    EXPECT_EQ(Module.Commits(), 0);
    EXPECT_EQ(Module.Committed(0, TMemoryModuleSim::MemorySize), committed);

    // Only the writes from the retry onwards are compared.
    const qsizetype before = Module.Writes().size();
    ASSERT_TRUE(display.WriteChanges());
    // The retry sends only the setting bytes at 223. Main1's bytes were written before the
    // failure, are held by the module, and are taken by this commit too.
    EXPECT_EQ(Module.Writes().mid(before), (QList<TWrite>{{223, 3}}));
    EXPECT_EQ(Module.Committed(200, 1), QByteArray(1, 3));
    EXPECT_EQ(Module.Committed(225, 1), QByteArray(1, 1));
}

TEST_F(DisplayModuleTest, PresetsTravelAsOneBlockOfSixByteWrites)
{
    ASSERT_TRUE(Read());
    Info.PresetTests[0] = 'X';
    Info.PresetsChanged = true;
    Info.BeepVelocity = {'1', '2', '0'};
    Info.BeepVelocityChanged = true;
    Module.ClearMessages();
    TDisplayModule display(Info, Messenger);
    ASSERT_TRUE(display.WriteChanges());
    QList<int> sizes;
    for (const TWrite &w : Module.Writes())
        sizes << w.Length;
    QList<int> expected{6};
    // Ahead of the beep speed's three bytes at 1936 come thirty six-byte writes and a four-byte
    // one. These are the 184 preset bytes from 1752: 30 × 6 + 4 = 184.
    expected << QList<int>(30, 6) << 4 << 3;
    EXPECT_EQ(sizes, expected);
    EXPECT_EQ(Module.Writes().back(), (TWrite{1936, 3}));
    EXPECT_EQ(Module.Committed(1752, 1), QByteArray("X"));
    EXPECT_EQ(Module.Committed(1936, 3), QByteArray("120"));
    // Both pending flags are cleared once the write is committed.
    EXPECT_FALSE(Info.PresetsChanged);
    EXPECT_FALSE(Info.BeepVelocityChanged);
}

// Firmware 16 has no preset tests or beep speed at those addresses: whatever is pending for
// them stays off the module.
TEST_F(DisplayModuleTest, NothingGoesToThePresetAddressesBelowFirmware17)
{
    Use(16);
    ASSERT_TRUE(Read());
    Info.PresetTests[0] = 'X';
    Info.PresetsChanged = true;
    Info.BeepVelocity = {'1', '2', '0'};
    Info.BeepVelocityChanged = true;
    Module.ClearMessages();
    TDisplayModule display(Info, Messenger);
    ASSERT_TRUE(display.WriteChanges());
    // Under firmware 16 not one write goes out for the pending presets or beep speed, yet the
    // commit is still sent.
    EXPECT_EQ(Module.Writes(), QList<TWrite>());
    EXPECT_EQ(Module.Commits(), 1);
}

TEST_F(DisplayModuleTest, GateLinesKeepNegativeCoordinatesThroughUploadAndDownload)
{
    // Each coordinate becomes four bytes, and a negative value keeps its sign.
    EXPECT_EQ(GateCoordinateBytes(-1.5), QByteArray::fromHex("10b6fdff"));
    EXPECT_EQ(GateCoordinateBytes(1.5), QByteArray::fromHex("f0490200"));
    // A value this close to zero yields the same four bytes that clearing the splits fills the
    // range with.
    EXPECT_EQ(GateCoordinateBytes(-0.000005), QByteArray::fromHex("ffffffff"));

    ASSERT_TRUE(Read());
    std::array<TSplitPositions, 7> lines{};
    for (int l = 0; l < 7; ++l)
        lines[size_t(l)].Coords = {3090.5 + l, -75.25, 3090.50012, -75.24987 - l};
    std::array<TSplitPositions, 7> downloaded{};
    // GateLines supplies the lines on upload, and SetGateLines receives them on download.
    TDisplayModule::TFeedback feedback;
    feedback.GateLines = [&lines] { return lines; };
    feedback.SetGateLines = [&downloaded](const auto &l) { downloaded = l; };
    TDisplayModule display(Info, Messenger, feedback);
    display.SplitSync = SplitSyncUpload;
    ASSERT_TRUE(display.WriteChanges());
    // An upload resets SplitSync to None, so the next write does not upload again.
    EXPECT_EQ(display.SplitSync, SplitSyncNone);
    EXPECT_EQ(Module.Committed(234 + 4, 4), GateCoordinateBytes(-75.25));

    // A download is another WriteChanges, run with the sync set the other way.
    display.SplitSync = SplitSyncDownload;
    ASSERT_TRUE(display.WriteChanges());
    for (int l = 0; l < 7; ++l) {
        for (int c = 0; c < 4; ++c)
            EXPECT_DOUBLE_EQ(downloaded[size_t(l)].Coords[size_t(c)],
                             lines[size_t(l)].Coords[size_t(c)]);
    }
}

TEST_F(DisplayModuleTest, ClearingLapTimesAndSplitsFillsTheirRanges)
{
    ASSERT_TRUE(Read());
    TDisplayModule display(Info, Messenger);
    display.ClearLapTimes = true;
    display.ClearSplits = true;
    ASSERT_TRUE(display.WriteChanges());
    // Clearing lap times zeroes the 80 bytes from 1328 and the info's own lap times.
    EXPECT_EQ(Module.Committed(1328, 80), QByteArray(80, 0));
    // Clearing splits fills the 128 bytes from 234 with 0xFF, eight lines of 16 bytes.
    EXPECT_EQ(Module.Committed(234, 128), QByteArray(128, char(0xFF)));
    EXPECT_EQ(Module.Committed(362, 5), QByteArray(5, 0)); // the range ends at 361
    EXPECT_EQ(Info.LapTimes[0], 0.0f);
    // The clear request is reset once it has been carried out.
    EXPECT_FALSE(display.ClearLapTimes);
    QList<int> splitWrites;
    for (const TWrite &w : Module.Writes())
        if (w.Address >= 234 && w.Address < 362)
            splitWrites << w.Length;
    // The 128 split bytes go as twenty-one six-byte writes and one of two bytes: 21 × 6 + 2 = 128.
    QList<int> expected(21, 6);
    expected << 2;
    EXPECT_EQ(splitWrites, expected);
}

TEST(PadNumber, ZerosGoAfterTheSign)
{
    struct TCase {
        const char *Text;
        int Width;
        const char *Padded;
    } cases[] = {{"-1.5", 5, "-01.5"}, {"7", 3, "007"}, {"12.345", 5, "12.345"}, {"", 3, "000"}};
    for (const TCase &c : cases)
        EXPECT_EQ(PadNumber(QString::fromLatin1(c.Text), c.Width), QString::fromLatin1(c.Padded));
}

} // namespace

namespace
{
TEST_F(DisplayModuleTest, TheProgramsGateLinesGoUpAndComeBack)
{
    // Start/finish plus nine split slots, where slot 0 stays unset and slots 1 to 8 are filled.
    TSplitInfo lines;
    lines.StartFinish = {3090.5, -75.25, 3090.6, -75.26, {}};
    lines.Splits.resize(9); // eight splits: the module holds six
    // Split k holds k, -k, 1.5k and -1.5k, so each split can be told apart.
    for (size_t k = 1; k < lines.Splits.size(); ++k)
        lines.Splits[k] = {double(k), -double(k), 1.5 * k, -1.5 * k, {}};
    int redraws = 0;
    ASSERT_TRUE(Read());
    // GateLineFeedback links the display's feedback to a TSplitInfo and a redraw callback.
    TDisplayModule display(Info, Messenger, GateLineFeedback(lines, [&redraws] { ++redraws; }));
    display.SplitSync = SplitSyncUpload;
    ASSERT_TRUE(display.WriteChanges());
    EXPECT_EQ(Module.Committed(234 + 16 * 6 + 12, 4), GateCoordinateBytes(-9.0)); // split 6

    TSplitInfo read;
    read.Splits.resize(9);
    // Split 7 is set beforehand so that its clearing by the download can be seen.
    read.Splits[7] = {1, 1, 1, 1, {}};
    TDisplayModule back(Info, Messenger, GateLineFeedback(read, [&redraws] { ++redraws; }));
    back.SplitSync = SplitSyncDownload;
    ASSERT_TRUE(back.WriteChanges());
    // The download triggers exactly one redraw.
    EXPECT_EQ(redraws, 1);
    // Coordinates go in the order Long1, Lat1, Long2, Lat2, so the fourth coordinate -75.26 comes
    // back as Lat2.
    EXPECT_DOUBLE_EQ(read.StartFinish.Lat2, -75.26);
    EXPECT_DOUBLE_EQ(read.Splits[6].Long2, 9.0);
    EXPECT_FALSE(read.Splits[7].IsSet()); // beyond the module's six: cleared

    // A program with fewer splits than the module sends zeros for the rest.
    TSplitInfo few;
    few.Splits.resize(3);
    few.Splits[1] = {5, 5, 5, 5, {}};
    TDisplayModule up(Info, Messenger, GateLineFeedback(few));
    up.SplitSync = SplitSyncUpload;
    ASSERT_TRUE(up.WriteChanges());
    // Split 1 sits 16 bytes after start/finish.
    EXPECT_EQ(Module.Committed(234 + 16, 4), GateCoordinateBytes(5.0));
    // Split 3 lies past the program's two split slots, so it goes up as sixteen zero bytes.
    EXPECT_EQ(Module.Committed(234 + 16 * 3, 16), QByteArray(16, 0));
}

TEST_F(DisplayModuleTest, GateLinesClearedInTheModuleComeBackNotSet)
{
    TSplitInfo lines;
    lines.Splits.resize(7);
    ASSERT_TRUE(Read());
    TDisplayModule clear(Info, Messenger);
    clear.ClearSplits = true;
    // After clearing, every line in the module holds 0xFF bytes.
    ASSERT_TRUE(clear.WriteChanges());

    // One coordinate of split 2 holding the same bytes among real ones is a real -0.00001'.
    const QByteArray allFF(4, char(0xFF));
    // Split 2, at 234 + 32, gets three real coordinates and one all-0xFF coordinate.
    Module.SetMemory(234 + 32, GateCoordinateBytes(3090.5) + allFF + GateCoordinateBytes(3090.6) +
                                   GateCoordinateBytes(-75.25));
    TDisplayModule back(Info, Messenger, GateLineFeedback(lines));
    back.SplitSync = SplitSyncDownload;
    ASSERT_TRUE(back.WriteChanges());

    // A line whose four coordinates are all 0xFF comes back as not set.
    EXPECT_FALSE(lines.StartFinish.IsSet());
    for (size_t k : {1, 3, 4, 5, 6})
        EXPECT_FALSE(lines.Splits[k].IsSet()) << "split " << k;
    // Split 2 comes back whole, including its 0xFF coordinate.
    EXPECT_DOUBLE_EQ(lines.Splits[2].Long1, 3090.5);
    EXPECT_DOUBLE_EQ(lines.Splits[2].Lat1, -0.00001);
    EXPECT_DOUBLE_EQ(lines.Splits[2].Lat2, -75.25);
    // The module's copy, which a saved settings file records, still says cleared.
    EXPECT_EQ(GateCoordinateBytes(Info.Splits[3].Coords[0]), allFF);
}
} // namespace
