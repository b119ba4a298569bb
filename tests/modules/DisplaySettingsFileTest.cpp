// The display's lines of a settings file: a round trip of every record, both decimal
// separators, the older version key, files that are refused, and the whole file with the
// logger-options part before it.
#include <gtest/gtest.h>

#include "config/ConfigFormat.h"
#include "modules/DisplaySettingsFile.h"
#include "test_support.h"

#include <tuple>

namespace
{

// Sets every field the file carries to distinct values: a negative target, small and negative
// coordinates, and preset bytes cycling A to Z. A dropped or swapped field therefore shows in the
// round trip.
TMFDInfo Sample()
{
    TMFDInfo info;
    info.Firmware = 18;
    info.ParamCount = 12;
    info.ListBounds = {0, 3, 4, 7, 8, 9, 10, 11};
    info.Main1.Bytes = {0, 0, 1, 0, 2, 0, 3, 1};
    info.Main2.Bytes = {4, 0, 5, 0, 6, 0, 7, 0};
    info.Target.Code = 9;
    info.Target.Flag = 1;
    info.LapCodes = {10, 11, 0, 1};
    info.Brightness.Value = 12;
    info.Contrast.Value = 3;
    info.SpeedUnit.Value = 255;
    info.DistanceUnit.Value = 255;
    info.ParamsPerScreen.Value = 0;
    info.Language.Value = 1;
    info.SplitTime.Value = 255;
    info.DigitalOutput.Value = 0;
    info.Spare = 42;
    info.Target.Buzzer = 255;
    info.Target.Min = 0.25f;
    info.Target.Value = -1.5f;
    info.Accel[0] = {0, 0, 0, 10, 100, 402};
    info.Decel[0] = {0, 0, 0, 100, 5, 0};
    for (int l = 0; l < 7; ++l)
        info.Splits[size_t(l)].Coords = {3090.5, -75.25 - l, -0.00001, 12.34567};
    for (size_t i = 0; i < info.PresetTests.size(); ++i)
        info.PresetTests[i] = uint8_t('A' + i % 26);
    info.BeepVelocity = {'0', '9', '5'};
    return info;
}

// An empty info with Sample's ParamCount and bounds. A load takes the screens only when these
// match, as the other-list test shows.
TMFDInfo FreshWithSameList()
{
    TMFDInfo info;
    info.ParamCount = 12;
    info.ListBounds = {0, 3, 4, 7, 8, 9, 10, 11};
    return info;
}

// Compares every field the display's lines carry; floats use FLOAT_EQ and coordinates DOUBLE_EQ.
void ExpectSameSettings(const TMFDInfo &a, const TMFDInfo &b)
{
    EXPECT_EQ(a.Main1.Bytes, b.Main1.Bytes);
    EXPECT_EQ(a.Main2.Bytes, b.Main2.Bytes);
    EXPECT_EQ(a.Target.Code, b.Target.Code);
    EXPECT_EQ(a.Target.Flag, b.Target.Flag);
    EXPECT_EQ(a.LapCodes, b.LapCodes);
    // Pointers to members step through the one-byte settings, comparing each Value.
    for (auto field : {&TMFDInfo::Brightness, &TMFDInfo::Contrast, &TMFDInfo::SpeedUnit,
                       &TMFDInfo::DistanceUnit, &TMFDInfo::ParamsPerScreen, &TMFDInfo::Language,
                       &TMFDInfo::SplitTime, &TMFDInfo::DigitalOutput})
        EXPECT_EQ((a.*field).Value, (b.*field).Value);
    EXPECT_EQ(a.Spare, b.Spare);
    EXPECT_EQ(a.Target.Buzzer, b.Target.Buzzer);
    EXPECT_FLOAT_EQ(a.Target.Min, b.Target.Min);
    EXPECT_FLOAT_EQ(a.Target.Value, b.Target.Value);
    EXPECT_EQ(a.Accel[0].Start, b.Accel[0].Start);
    EXPECT_EQ(a.Accel[0].End, b.Accel[0].End);
    EXPECT_EQ(a.Accel[0].Distance, b.Accel[0].Distance);
    EXPECT_EQ(a.Decel[0].Start, b.Decel[0].Start);
    EXPECT_EQ(a.Decel[0].End, b.Decel[0].End);
    for (int l = 0; l < 7; ++l)
        for (int c = 0; c < 4; ++c)
            EXPECT_DOUBLE_EQ(a.Splits[size_t(l)].Coords[size_t(c)],
                             b.Splits[size_t(l)].Coords[size_t(c)]);
    EXPECT_EQ(a.PresetTests, b.PresetTests);
    EXPECT_EQ(a.BeepVelocity, b.BeepVelocity);
}

TEST(DisplaySettingsFile, EveryRecordComesBackAsWritten)
{
    TMFDInfo saved = Sample();
    const QStringList lines = DisplaySettingsLines(saved);
    EXPECT_EQ(lines[0], QStringLiteral("DUV ConfigVer - 1.01"));
    // The EEPROM record carries the firmware, ParamCount and all eight list bounds.
    EXPECT_EQ(lines[1], QStringLiteral("EEPROM - {18 12 0 3 4 7 8 9 10 11}"));
    // The Target record is the buzzer byte, then each character of the two five-character numbers
    // as its own token: "00.25" and "-01.5".
    EXPECT_EQ(lines[4], QStringLiteral("Target - {255 0 0 . 2 5 - 0 1 . 5}"));
    EXPECT_EQ(lines[5], QStringLiteral("Accel/Decel - {1 0 0 0 1 0 0 0 5 1 0 0 0 0 4 0 2}"));

    TMFDInfo loaded = FreshWithSameList();
    const TDisplayFileResult result = ReadDisplaySettings(lines, loaded);
    ASSERT_TRUE(result.Loaded);
    EXPECT_TRUE(result.Error.isEmpty());
    EXPECT_TRUE(result.Notice.isEmpty());
    ExpectSameSettings(saved, loaded);
    // A load marks the presets pending so that the next write sends them.
    EXPECT_TRUE(loaded.PresetsChanged);
}

TEST(DisplaySettingsFile, TargetNumbersNeverGoOutInExponentForm)
{
    for (const auto &[min, value, want] :
         {std::tuple{0.0001f, -0.00005f, "Target - {255 0 . 0 0 0 - 0 . 0 0}"},
          std::tuple{0.5f, 12.345f, "Target - {255 0 0 0 . 5 1 2 . 3 4}"}}) {
        TMFDInfo info = Sample();
        info.Target.Min = min;
        info.Target.Value = value;
        // The same five-character forms as the module gets, for example 0.0001 as "0.000" and
        // 12.345 as "12.34".
        EXPECT_EQ(DisplaySettingsLines(info)[4], QString::fromLatin1(want)) << min << " " << value;
    }
}

// A saved 1.9 must load back as the float the module holds, or the next Apply rewrites a
// target nobody changed (and with "1.899" at that).
TEST(DisplaySettingsFile, TargetNumbersGoOutAsTyped)
{
    for (const auto &[min, value, want] :
         {std::tuple{1.9f, -0.7f, "Target - {255 0 0 1 . 9 - 0 0 . 7}"},
          std::tuple{5.1f, 99.99f, "Target - {255 0 0 5 . 1 9 9 . 9 9}"}}) {
        TMFDInfo info = Sample();
        info.Target.Min = min;
        info.Target.Value = value;
        const QStringList lines = DisplaySettingsLines(info);
        EXPECT_EQ(lines[4], QString::fromLatin1(want)) << min << " " << value;

        TMFDInfo loaded = FreshWithSameList();
        ASSERT_TRUE(ReadDisplaySettings(lines, loaded).Loaded);
        // Exact equality, because the loaded float must be the very float that was saved.
        EXPECT_EQ(loaded.Target.Min, min);
        EXPECT_EQ(loaded.Target.Value, value);
    }
}

TEST(DisplaySettingsFile, CommaFilesAndTheOlderKeyLoad)
{
    // The older MFD version key and the comma as decimal separator.
    const QStringList lines = {
        QStringLiteral("MFD ConfigVer - 1,01"),
        QStringLiteral("Target - {0 0 0 0 , 5\r\n- 0 1 , 5}"),
        QStringLiteral("Config - {1 2 3 4 5 6 7 8 9}"),
    };
    // The target record spans two lines in the file.
    QStringList split;
    // Splitting at CRLF makes the target record arrive as two lines, which the reader must join.
    for (const QString &l : lines)
        split << l.split(QStringLiteral("\r\n"));
    TMFDInfo info = FreshWithSameList();
    const TDisplayFileResult result = ReadDisplaySettings(split, info);
    ASSERT_TRUE(result.Loaded);
    EXPECT_FLOAT_EQ(info.Target.Min, 0.5f);
    EXPECT_FLOAT_EQ(info.Target.Value, -1.5f);
    // The Config record's ninth number lands in Spare.
    EXPECT_EQ(info.Spare, 9);
}

TEST(DisplaySettingsFile, RefusedFilesChangeNothing)
{
    struct TCase {
        QStringList Lines;
        const char *Error;
    } cases[] = {
        {{"Config - {1 2 3 4 5 6 7 8 9}"}, "Invalid file type"},
        {{"DUV ConfigVer - 1", "Config - {1 2 3 4 5 6 7 8 9}"},
         "Cannot load config file\r\nFormat of saved data is not recognised\r\n"
         "Please upgrade your version of DAXO Tools"},
        {{"DUV ConfigVer - x", "Config - {1 2 3 4 5 6 7 8 9}"},
         "Cannot load config file\r\nFormat of saved data is not recognised\r\n"
         "Please upgrade your version of DAXO Tools"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Error);
        TMFDInfo info = FreshWithSameList();
        const TDisplayFileResult result = ReadDisplaySettings(c.Lines, info);
        // A refused file leaves the info as it was: brightness stays 0 and the presets are not
        // marked pending.
        EXPECT_FALSE(result.Loaded);
        EXPECT_EQ(result.Error, QString::fromLatin1(c.Error));
        EXPECT_EQ(info.Brightness.Value, 0);
        EXPECT_FALSE(info.PresetsChanged);
    }
}

TEST(DisplaySettingsFile, AnotherParameterListKeepsTheScreensAndShortRecordsAreSkipped)
{
    TMFDInfo saved = Sample();
    QStringList lines = DisplaySettingsLines(saved);
    // The short record is inserted before the full records, so a later full record still loads.
    lines.insert(3, QStringLiteral("Config - {1 2 3}")); // shorter than its layout: skipped
    TMFDInfo other;
    other.ParamCount = 20;
    other.ListBounds = {0, 3, 4, 7, 8, 9, 10, 11};
    // ParamCount 20 differs from the saved 12, so the two lists differ.
    const TDisplayFileResult result = ReadDisplaySettings(lines, other);
    ASSERT_TRUE(result.Loaded);
    EXPECT_EQ(result.Notice,
              QStringLiteral("The parameter list stored in config diffwers to that stored in "
                             "DUV\r\nUnable to update the parameters being displayed"));
    // With the lists differing, the screen bytes and target code stay zero, while the other
    // records still load.
    EXPECT_EQ(other.Main1.Bytes, (std::array<uint8_t, 8>{}));
    EXPECT_EQ(other.Target.Code, 0);
    EXPECT_EQ(other.Brightness.Value, 12); // the full record after the short one
    EXPECT_FLOAT_EQ(other.Target.Value, -1.5f);
    EXPECT_EQ(other.PresetTests, saved.PresetTests);
}

// A display below firmware 17 has no preset tests: the record its file still carries is an
// unread block, and taking it would overwrite a newer display's tests and beep speed.
TEST(DisplaySettingsFile, PresetsComeOnlyFromAFileOfADisplayThatHasThem)
{
    for (const auto &[firmware, taken] : {std::pair{16, false}, std::pair{17, true}}) {
        SCOPED_TRACE(firmware);
        TMFDInfo saved = Sample();
        saved.Firmware = uint8_t(firmware);
        const QStringList lines = DisplaySettingsLines(saved);
        // The preset record is written even for firmware 16, as the last line.
        ASSERT_TRUE(lines.last().startsWith(QStringLiteral("PreSet - {")));

        TMFDInfo loaded = FreshWithSameList();
        // Filled with 'T' and beep "080" so it shows whether the load overwrote them.
        loaded.PresetTests.fill('T');
        loaded.BeepVelocity = {'0', '8', '0'};
        ASSERT_TRUE(ReadDisplaySettings(lines, loaded).Loaded);
        EXPECT_EQ(loaded.Brightness.Value, 12);
        EXPECT_EQ(loaded.PresetsChanged, taken);
        std::array<uint8_t, 184> kept;
        kept.fill('T');
        EXPECT_EQ(loaded.PresetTests, taken ? saved.PresetTests : kept);
        EXPECT_EQ(QByteArray(loaded.BeepVelocity.data(), 3), QByteArray(taken ? "095" : "080"));
    }
}

TEST(DisplaySettingsFile, TheWholeFileCarriesTheLoggerOptionsFirst)
{
    QStringList loggerLoads;
    TSavedSections sections;
    // A logger-options section that saves one line and, on load, records the line FindSectionStart
    // points at.
    TSavedSection daxo;
    daxo.ListName = QStringLiteral("DAXO Settings");
    daxo.HeadLine = QStringLiteral("[DAXO Options]");
    daxo.VersionPosition = 5;
    daxo.RefusedFrom = 4;
    daxo.SetupModeOnly = true;
    daxo.Save = [](QStringList &lines) { lines << QStringLiteral("GPS - {1 2 3}"); };
    daxo.Load = [&loggerLoads](const QStringList &lines, const TConfigVersions &, const QString &) {
        loggerLoads << lines[FindSectionStart(lines, QStringLiteral("[DAXO Options]"))];
        return QString();
    };
    sections.Add(daxo);

    const QString path = daxoTestHome() + QStringLiteral("/display.hcf");
    TMFDInfo saved = Sample();
    QString message;
    ASSERT_TRUE(SaveDisplaySettingsFile(path, sections, saved, message));
    const QStringList lines = *ReadConfigLines(path);
    // The file has a header line, the list of saved sections and a blank line. Then comes each
    // section's head line, its lines and a blank, and the display's lines after that.
    EXPECT_EQ(lines.mid(0, 7), (QStringList{"hcf 4.2.3.14.3.1", "[Sections Saved]", "DAXO Settings",
                                            "", "[DAXO Options]", "GPS - {1 2 3}", ""}));
    EXPECT_EQ(lines[7], QStringLiteral("DUV ConfigVer - 1.01"));

    TMFDInfo loaded = FreshWithSameList();
    const TDisplayLoadMessages result = LoadDisplaySettingsFile(path, sections, loaded);
    EXPECT_TRUE(result.Errors.isEmpty());
    EXPECT_TRUE(result.DisplayLoaded);
    // FindSectionStart gives the index of the first line after the head line, which here is the
    // saved GPS line.
    EXPECT_EQ(loggerLoads, QStringList{"GPS - {1 2 3}"});
    ExpectSameSettings(saved, loaded);

    // A path in a directory that does not exist cannot be created, and the message starts "Can't
    // create ".
    EXPECT_FALSE(SaveDisplaySettingsFile(daxoTestHome() + QStringLiteral("/none/x.hcf"), sections,
                                         saved, message));
    EXPECT_TRUE(message.startsWith(QStringLiteral("Can't create ")));
}

// A file whose first line is damaged is refused whole: neither the logger options nor the
// display's lines of it are taken.
TEST(DisplaySettingsFile, AFileWithADamagedHeaderLoadsNothing)
{
    int loggerLoads = 0;
    TSavedSections sections;
    TSavedSection daxo;
    daxo.ListName = QStringLiteral("DAXO Settings");
    daxo.HeadLine = QStringLiteral("[DAXO Options]");
    daxo.VersionPosition = 5;
    daxo.SetupModeOnly = true;
    daxo.Save = [](QStringList &lines) { lines << QStringLiteral("GPS - {1 2 3}"); };
    daxo.Load = [&loggerLoads](const QStringList &, const TConfigVersions &, const QString &) {
        ++loggerLoads;
        return QString();
    };
    sections.Add(daxo);

    const QString path = daxoTestHome() + QStringLiteral("/display.hcf");
    TMFDInfo saved = Sample();
    QString message;
    ASSERT_TRUE(SaveDisplaySettingsFile(path, sections, saved, message));
    const QStringList good = *ReadConfigLines(path);
    // A wrong prefix, a version with too few parts, a non-numeric part and an empty line each make
    // the header invalid.
    for (const char *header : {"hxf 4.2.3.14.3.1", "hcf 4.2.3", "hcf 4.2.x.14.3.1", ""}) {
        SCOPED_TRACE(header);
        QStringList lines = good;
        lines[0] = QString::fromLatin1(header);
        // The saved file is rewritten with only its first line replaced.
        ASSERT_TRUE(WriteConfigLines(path, lines));
        TMFDInfo info = FreshWithSameList();
        const TDisplayLoadMessages result = LoadDisplaySettingsFile(path, sections, info);
        EXPECT_EQ(result.Errors, QStringList{QStringLiteral("Invalid file type")});
        EXPECT_TRUE(result.Notices.isEmpty());
        EXPECT_FALSE(result.DisplayLoaded);
        // The header is refused before any section's Load runs.
        EXPECT_EQ(loggerLoads, 0);
        // The info still equals a fresh one in every field the file carries.
        ExpectSameSettings(FreshWithSameList(), info);
        EXPECT_FALSE(info.PresetsChanged);
    }
}

// A file that cannot be read loads nothing, and says why rather than nothing at all.
TEST(DisplaySettingsFile, AFileThatCannotBeReadSaysWhy)
{
    int loggerLoads = 0;
    TSavedSections sections;
    TSavedSection daxo;
    daxo.ListName = QStringLiteral("DAXO Settings");
    daxo.HeadLine = QStringLiteral("[DAXO Options]");
    daxo.Load = [&loggerLoads](const QStringList &, const TConfigVersions &, const QString &) {
        ++loggerLoads;
        return QString();
    };
    sections.Add(daxo);
    // The empty name leaves the test home directory itself, which exists but is not a regular
    // file.
    for (const auto &[name, reason] :
         {std::pair{"/gone.hcf", " cannot be opened: "}, std::pair{"", " is not a regular file"}}) {
        const QString path = daxoTestHome() + QLatin1String(name);
        SCOPED_TRACE(path.toStdString());
        TMFDInfo info = FreshWithSameList();
        const TDisplayLoadMessages result = LoadDisplaySettingsFile(path, sections, info);
        ASSERT_EQ(result.Errors.size(), 1);
        // The error starts with the path and the reason; for the missing file, the text after
        // "opened: " is not checked.
        EXPECT_TRUE(result.Errors[0].startsWith(path + QLatin1String(reason)))
            << result.Errors[0].toStdString();
        EXPECT_FALSE(result.DisplayLoaded);
        EXPECT_EQ(loggerLoads, 0);
    }
}

} // namespace
