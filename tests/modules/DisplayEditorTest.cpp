// What the display editor's controls do to the module's settings: the parameter picker's
// codes, the option cycles, the test entries' checks and the preset fields.
#include <gtest/gtest.h>

#include "modules/DisplayEditor.h"
#include "modules/DisplayModule.h"

#include <cstring>

namespace
{

// Builds a module description with 41 parameter names, one per code from 0 to 40, while ParamCount
// is 40. It also gives three CAN names, so the picker has every list to work from.
TMFDInfo ListedInfo()
{
    TMFDInfo info;
    info.ParamCount = 40;
    info.ParamNames.assign(41, QByteArray());
    for (int c = 0; c < 41; ++c)
        info.ParamNames[size_t(c)] = QByteArray("PARAM ") + QByteArray::number(c);
    // The bounds pair up as first and last codes of each list: general 0 to 19, accel 20 to 29,
    // brake 30 to 34, lap 35 to 39. The picker cases below depend on exactly these ranges.
    info.ListBounds = {0, 19, 20, 29, 30, 34, 35, 39};
    info.CANCount = 3;
    // The CAN names keep their trailing blanks, and IndicatorText and ListNames return them padded
    // as stored.
    info.CANNames = {"CAN ONE    ", "CAN TWO    ", "CAN THREE  "};
    return info;
}

TEST(DisplayEditor, ThePickerStoresCodesFromTheListsBounds)
{
    TMFDInfo info = ListedInfo();
    TDisplayEditor editor(info);
    // Each case names an indicator slot, a list and a position in that list. It also gives the
    // code the picker must yield, or nullopt when the position lies past the list's last code.
    struct TCase {
        int Indicator;
        TParamList List;
        int Position;
        std::optional<uint8_t> Code;
    } cases[] = {
        {1, ListAccel, 2, 22}, // the 3rd accel name when accel first is 20
        {4, ListCAN, 1, 0x81}, // CAN entry 2
        {5, ListGeneral, 19, 19},
        {5, ListGeneral, 20, std::nullopt}, // beyond the general list
        {9, ListLap, 4, 39},
        {11, ListLap, 1, 36}, // the lap screen counts from the lap list
        {12, ListBrake, 5, std::nullopt},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Indicator << " " << c.List << " " << c.Position);
        // ChosenCode adds the position to the list's first code, so accel 20 + 2 = 22 and lap 35 +
        // 4 = 39. A CAN entry comes out as 0x80 plus its index, so position 1 gives 0x81.
        EXPECT_EQ(editor.ChosenCode(c.Indicator, c.List, c.Position), c.Code);
    }
    // Indicator 1 is the first byte pair of Main1: the code goes in byte 0, and 0 in byte 1 marks
    // a parameter rather than a CAN entry.
    editor.SetIndicator(1, 22);
    EXPECT_EQ(info.Main1.Bytes[0], 22);
    EXPECT_EQ(info.Main1.Bytes[1], 0);
    EXPECT_EQ(editor.IndicatorText(1), QStringLiteral("PARAM 22"));
    // Indicator 4 is Main1's last pair, bytes 6 and 7. Code 0x81 is split into entry index 1 and
    // the CAN flag 1.
    editor.SetIndicator(4, 0x81);
    EXPECT_EQ(info.Main1.Bytes[6], 1);
    EXPECT_EQ(info.Main1.Bytes[7], 1);
    EXPECT_EQ(editor.IndicatorText(4), QStringLiteral("CAN TWO    "));
    // Indicator 9 is the target, so 0x80 becomes code 0 with the CAN flag set.
    editor.SetIndicator(9, 0x80);
    EXPECT_EQ(info.Target.Code, 0);
    EXPECT_EQ(info.Target.Flag, 1);
    // Indicator 11 is the second lap code, so LapCodes[1] takes 36.
    editor.SetIndicator(11, 36);
    EXPECT_EQ(info.LapCodes[1], 36);
    EXPECT_TRUE(editor.Changed());

    // ListOfCode takes a code and a CAN flag. With flag 0 the list comes from the bounds: 22 falls
    // in 20..29, 31 in 30..34 and 36 in 35..39. With flag 1 the answer is CAN whatever the code.
    EXPECT_EQ(editor.ListOfCode(22, 0), ListAccel);
    EXPECT_EQ(editor.ListOfCode(3, 0), ListGeneral);
    EXPECT_EQ(editor.ListOfCode(31, 0), ListBrake);
    EXPECT_EQ(editor.ListOfCode(36, 0), ListLap);
    EXPECT_EQ(editor.ListOfCode(1, 1), ListCAN);
    // ListNames gives one name per code in the list, so brake's 30..34 gives five.
    EXPECT_EQ(editor.ListNames(ListBrake).size(), 5);
    EXPECT_EQ(editor.ListNames(ListCAN).value(2), QStringLiteral("CAN THREE  "));
}

TEST(DisplayEditor, LanguagePicturesCycleByFirmware)
{
    TMFDInfo info;
    TDisplayEditor editor(info);
    // Firmware is set after the editor is built, so the cycle follows the firmware held in the
    // info at each call.
    info.Firmware = 17;
    QList<int> seen;
    for (int i = 0; i < 5; ++i) {
        editor.CycleLanguage();
        seen << info.Language.Value;
    }
    // Under firmware 17 the value starts at 0, wraps to 3, then steps down 3, 2, 1, 0 and wraps
    // again.
    EXPECT_EQ(seen, (QList<int>{3, 2, 1, 0, 3}));
    // A value outside the cycle, such as 7, goes to 0 rather than stepping down to 6.
    info.Language.Value = 7;
    editor.CycleLanguage();
    EXPECT_EQ(info.Language.Value, 0);

    // Under firmware 18 the cycle has two values only: 0 goes to 1 and 1 back to 0.
    info.Firmware = 18;
    editor.CycleLanguage();
    EXPECT_EQ(info.Language.Value, 1);
    editor.CycleLanguage();
    EXPECT_EQ(info.Language.Value, 0);
}

TEST(DisplayEditor, TogglesAndCycles)
{
    TMFDInfo info;
    TDisplayEditor editor(info);
    // Each toggle moves its setting from the fresh info's value to 255.
    editor.ToggleBuzzer();
    EXPECT_EQ(info.Target.Buzzer, 255);
    editor.ToggleDigitalOutput();
    EXPECT_EQ(info.DigitalOutput.Value, 255);
    editor.ToggleDistanceUnit();
    EXPECT_EQ(info.DistanceUnit.Value, 255);
    editor.ToggleSpeedUnit();
    EXPECT_EQ(info.SpeedUnit.Value, 255);
    editor.ToggleParamsPerScreen();
    EXPECT_EQ(info.ParamsPerScreen.Value, 255);
    // Two more steps after Upload bring the sync back to None, so the cycle has three states.
    TSplitSync sync = SplitSyncNone;
    editor.CycleSplitSync(sync);
    EXPECT_EQ(sync, SplitSyncUpload);
    editor.CycleSplitSync(sync);
    editor.CycleSplitSync(sync);
    EXPECT_EQ(sync, SplitSyncNone);
    // A text with two points is not a number, so it is refused.
    EXPECT_FALSE(editor.SetTargetNumber(0, QStringLiteral("1.2.3")));
    EXPECT_TRUE(editor.SetTargetNumber(0, QStringLiteral("-1.5")));
    EXPECT_FLOAT_EQ(info.Target.Value, -1.5f);
    // A brightness of 25 is stored as 19.
    editor.SetBrightness(25);
    EXPECT_EQ(info.Brightness.Value, 19);
}

TEST(DisplayEditor, ATargetNumberWhoseWholePartOverflowsFiveCharactersIsRefused)
{
    // The module takes five characters; only digits after the point may be lost to them.
    struct TCase {
        const char *Text;
        const char *Sent; // nullptr: refused, the number held before stays
    } const cases[] = {
        {"99999", "99999"},  {"99999.4", "99999"}, {"100000", nullptr}, {"123456", nullptr},
        {"-9999", "-9999"},  {"-9999.5", "-9999"}, {"-12345", nullptr}, {"-10000", nullptr},
        {"12.345", "12.34"}, {"0.00001", "0.000"}, {"-0.5", "-00.5"},   {"1e6", nullptr},
        {"inf", nullptr},    {"nan", nullptr},
    };
    // which 0 edits the target value and 1 its minimum; both go through the same five-character
    // rule.
    for (int which : {0, 1}) {
        for (const TCase &c : cases) {
            SCOPED_TRACE(testing::Message() << which << " " << c.Text);
            // A fresh info per case, so a refused text is checked against the held 7 or 3 and not
            // against an earlier case's result.
            TMFDInfo info;
            info.Target.Value = 7;
            info.Target.Min = 3;
            TDisplayEditor editor(info);
            // held is a reference, so after the call it reads whatever the editor wrote into the
            // chosen field.
            const float &held = which == 0 ? info.Target.Value : info.Target.Min;
            const float before = held;
            EXPECT_EQ(editor.SetTargetNumber(which, QString::fromLatin1(c.Text)),
                      c.Sent != nullptr);
            // TargetNumberText gives the five characters the module would get. For example, 12.345
            // is cut to 12.34, and -0.5 becomes -00.5 with the zeros after the sign.
            if (c.Sent)
                EXPECT_EQ(TargetNumberText(held), QLatin1String(c.Sent));
            else
                EXPECT_EQ(held, before);
        }
    }
}

TEST(DisplayEditor, TestSpeedsMustRunTheRightWay)
{
    TMFDInfo info;
    info.Accel[0].Start = 0;
    info.Accel[0].End = 100;
    info.Decel[0].Start = 100;
    info.Decel[0].End = 0;
    TDisplayEditor editor(info);
    // Decel picks the deceleration test instead of the acceleration one. Taken says whether
    // SetTestSpeeds accepts the start and end pair.
    struct TCase {
        bool Decel;
        const char *Start;
        const char *End;
        bool Taken;
    } cases[] = {
        {false, "100", "50", false}, // an end below the start
        {false, "", "50", false},    {false, "20", "60", true}, {true, "20", "60", false},
        {true, "80", "10", true},    {true, "80", "80", false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Decel << " " << c.Start << " " << c.End);
        // A copy of the test's speeds before the call; it is compared afterwards only when the
        // pair is refused.
        const TMFDAccelDecel before = c.Decel ? info.Decel[0] : info.Accel[0];
        EXPECT_EQ(
            editor.SetTestSpeeds(c.Decel, QString::fromLatin1(c.Start), QString::fromLatin1(c.End)),
            c.Taken);
        const TMFDAccelDecel &after = c.Decel ? info.Decel[0] : info.Accel[0];
        // A refused pair must leave both speeds as they were, not just one of them.
        if (!c.Taken) {
            EXPECT_EQ(after.Start, before.Start);
            EXPECT_EQ(after.End, before.End);
        }
    }
    // Only accepted pairs remain: accel 20 to 60 and decel 80 to 10. An accel needs its end above
    // its start and a decel its end below its start, and an empty start or equal speeds are
    // refused.
    EXPECT_EQ(info.Accel[0].Start, 20);
    EXPECT_EQ(info.Decel[0].End, 10);
    // An empty distance is refused, while 402 is stored as a number.
    EXPECT_FALSE(editor.SetAccelDistance(QString()));
    EXPECT_TRUE(editor.SetAccelDistance(QStringLiteral("402")));
    EXPECT_EQ(info.Accel[0].Distance, 402);
}

TEST(DisplayEditor, PresetFieldsFillTheirTwentyThreeBytes)
{
    TMFDInfo info;
    TDisplayEditor editor(info);
    // Storing the fields of a different test does not set Changed; only PresetEdited below raises
    // PresetsChanged.
    editor.StorePresetFields(2, {QStringLiteral("Quarter"), QStringLiteral("402"),
                                 QStringLiteral("0"), QStringLiteral("60"), true});
    EXPECT_FALSE(editor.Changed()); // switching tests changes nothing by itself
    // Preset 2 is the second 23-byte record, because numbering starts at 1, so it begins at offset
    // 23.
    const QByteArray record(reinterpret_cast<const char *>(info.PresetTests.data()) + 23, 23);
    // Layout: a name padded with blanks to ten characters and a zero byte, the distance padded to
    // five digits, two speeds padded to three, and the flag byte. That is 10 + 1 + 5 + 3 + 3 + 1 =
    // 23.
    EXPECT_EQ(record, QByteArray("Quarter   \0"
                                 "00402"
                                 "000"
                                 "060"
                                 "\x01",
                                 23));
    // Reading back gives the stored padded digits, "00402", not the text as it was typed.
    const TPresetFields back = editor.PresetFields(2);
    EXPECT_EQ(back, (TPresetFields{QStringLiteral("Quarter"), QStringLiteral("00402"),
                                   QStringLiteral("000"), QStringLiteral("060"), true}));
    editor.PresetEdited();
    EXPECT_TRUE(info.PresetsChanged);
    // The beep velocity is padded to three digits, so "5" becomes "005", and its own changed flag
    // is raised.
    editor.SetBeepVelocity(QStringLiteral("5"));
    EXPECT_EQ(QByteArray(info.BeepVelocity.data(), 3), QByteArray("005"));
    EXPECT_TRUE(info.BeepVelocityChanged);
}

// Switching tests, Apply and Save store the shown test back; a record nobody edited must
// come back byte for byte, blanks in front of its name included.
TEST(DisplayEditor, PresetNameKeepsLeadingBlanks)
{
    // Each name is exactly ten characters: leading blanks, none, trailing blanks, and blanks
    // inside.
    for (const char *name : {"  SPRINT  ", "QUARTERMIL", "Half      ", " A B      "}) {
        TMFDInfo info;
        const QByteArray record =
            QByteArray(name) + QByteArray(1, '\0') + "00402" + "010" + "100" + QByteArray(1, '\1');
        // The record must match PresetTestBytes so the copy fills exactly one record.
        ASSERT_EQ(record.size(), TMFDInfo::PresetTestBytes);
        // Preset 5 starts at 4 × PresetTestBytes, by the same numbering from 1.
        std::memcpy(info.PresetTests.data() + TMFDInfo::PresetTestBytes * 4, record.constData(),
                    size_t(record.size()));
        TDisplayEditor editor(info);
        // Reading the fields and storing them straight back must leave the name's leading blanks
        // in place.
        editor.StorePresetFields(5, editor.PresetFields(5));
        EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(info.PresetTests.data()) +
                                 TMFDInfo::PresetTestBytes * 4,
                             TMFDInfo::PresetTestBytes),
                  record)
            << name;
    }
}

} // namespace
