/*
 * Moves a display module's settings between its memory and a shared TMFDInfo model. ReadModule
 * opens access through TModuleMemory and runs its read steps in a fixed order, each filling fields
 * of TMFDInfo; only when every step succeeds does it make each as-read copy equal to its current
 * value. WriteChanges runs the write steps. Each step compares a group's current values with its
 * as-read copies, writes only groups that differ, and updates those copies group by group; the
 * sequence ends with a commit, and a failure or abort stops the chain. Free helpers turn target
 * numbers into five-character text and gate coordinates into four little-endian bytes; the
 * settings-file code uses the same helpers.
 */
#include "modules/DisplayModule.h"

#include "modules/ModuleTexts.h"
#include "platform/Notifier.h"
#include "platform/NumberFormat.h"

#include <QLoggingCategory>

#include <charconv>
#include <cmath>
#include <cstring>

// Used only for the notice about a CAN entry count that was capped.
Q_LOGGING_CATEGORY(lcDisplayModule, "modules.display")

bool IsDisplayModuleType(uint8_t type)
{
    return type == 7 || type == 18 || type == 20 || type == 44;
}

QString TMFDInfo::IndicatorName(uint8_t code, uint8_t canFlag) const
{
    // A set CAN flag or a code with its high bit set selects the CAN table by the low seven bits,
    // so code 130 gives entry 2 and entries 32 to 127 give an empty string. Any other code indexes
    // ParamNames directly, and a code past its end also gives an empty string.
    if (canFlag || code >= 128) {
        const int entry = code & 0x7F;
        return entry < MaxCANEntries ? QString::fromLatin1(CANNames[entry]) : QString();
    }
    return code < ParamNames.size() ? QString::fromLatin1(ParamNames[code]) : QString();
}

// After this call every Changed() test and every current/read comparison is false, so the next
// WriteChanges sends only pending clears, split syncs and preset flags. PresetsChanged is not
// touched here; ReadModule clears it itself.
void TMFDInfo::AcceptSettings()
{
    Main1.Read = Main1.Bytes;
    Main2.Read = Main2.Bytes;
    LapCodesRead = LapCodes;
    Target.CodeRead = Target.Code;
    Target.FlagRead = Target.Flag;
    Target.BuzzerRead = Target.Buzzer;
    Target.MinRead = Target.Min;
    Target.ValueRead = Target.Value;
    // All eight configuration bytes, the same set that WriteConfig writes in its two groups.
    for (TMFDConfigByte *b : {&Brightness, &Contrast, &SpeedUnit, &DistanceUnit, &ParamsPerScreen,
                              &Language, &SplitTime, &DigitalOutput})
        b->Read = b->Value;
    // Every Accel and Decel entry is accepted, although the module code reads and writes only
    // index 0.
    for (TMFDAccelDecel &t : Accel) {
        t.StartRead = t.Start;
        t.EndRead = t.End;
        t.DistanceRead = t.Distance;
    }
    for (TMFDAccelDecel &t : Decel) {
        t.StartRead = t.Start;
        t.EndRead = t.End;
        t.DistanceRead = t.Distance;
    }
    BeepVelocityChanged = false;
}

void TMFDInfo::PresetsFromBlock()
{
    // PresetTests holds 184 bytes (8 tests of 23), so block bytes 0-183 are the tests and 184-186
    // are the three beep-velocity characters. Bytes 187-189 live only in the block.
    std::memcpy(PresetTests.data(), PresetBlock.data(), PresetTests.size());
    std::memcpy(BeepVelocity.data(), PresetBlock.data() + 184, 3);
}

void TMFDInfo::PresetsToBlock()
{
    // The block's last three bytes are not rebuilt, so whatever was read or loaded there passes
    // through unchanged to the module and the file.
    std::memcpy(PresetBlock.data(), PresetTests.data(), PresetTests.size());
    std::memcpy(PresetBlock.data() + 184, BeepVelocity.data(), 3);
}

// Zeros are inserted at index 1 when the text starts with a minus sign, so the sign stays first.
// Text that is already at or over the width is returned as is, and callers cut it with left().
QString PadNumber(const QString &text, int width)
{
    QString t = text;
    const int at = t.startsWith(QLatin1Char('-')) ? 1 : 0;
    while (t.size() < width)
        t.insert(at, QLatin1Char('0'));
    return t;
}

// Non-finite values bypass to_chars and take FormatGeneral's text, padded and cut to five
// characters like every other value.
QString TargetNumberText(float value)
{
    // The digits are the float's shortest round-trip form: 1.9 held as 1.89999997... must go
    // out as "001.9", not as the first five characters of its long expansion ("1.899"), or a
    // saved or written target reads back as a different number. Fixed notation throughout,
    // since the module reads the five characters as a plain number and "9.999" cut from an
    // exponent form would be 100,000 times the target.
    if (!std::isfinite(value))
        return PadNumber(FormatGeneral(value, 15, '.'), 5).left(5);
    if (value == 0)
        value = 0; // no "-0000" for a negative zero
    char buf[64];
    // With no precision argument, to_chars gives the shortest fixed-notation text that reads back
    // as the same float. The largest float has 39 integer digits, so 64 bytes always hold it.
    // Example: 12.345f gives "12.345", which is cut to "12.34"; 123456 gives "12345".
    const auto result = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    return PadNumber(QString::fromLatin1(buf, int(result.ptr - buf)), 5).left(5);
}

float TargetNumberHeld(float value)
{
    // Renders the value through the module's text form and parses it back: 12.345 gives "12.34",
    // which gives 12.34f. If the text does not parse, the input value is returned unchanged.
    const QByteArray text = TargetNumberText(value).toLatin1();
    const std::optional<double> held =
        ParseDouble(std::string_view(text.constData(), size_t(text.size())), '.');
    return held ? float(*held) : value;
}

QByteArray GateCoordinateBytes(double minutes)
{
    // std::round rounds halves away from zero. Example: 12.34567 becomes 1234567 (0x12D687), which
    // is sent as bytes 87 D6 12 00; -1.5 becomes -150000, which is sent as 10 B6 FD FF.
    const double scaled = std::round(minutes * 100000.0);
    // The clamp comes before the integer cast because converting an out-of-range double is
    // undefined. Infinities and NaN become 0.
    const int64_t wide =
        std::isfinite(scaled) ? int64_t(std::clamp(scaled, -2147483648.0, 2147483647.0)) : 0;
    // The cast through int32_t keeps two's complement, so negative coordinates carry the high bit.
    const uint32_t v = uint32_t(int32_t(wide));
    QByteArray b(4, 0);
    for (int i = 0; i < 4; ++i)
        b[i] = char((v >> (8 * i)) & 0xFF);
    return b;
}

double GateCoordinateFromBytes(const QByteArray &bytes, int at)
{
    // Reads the four bytes from `at` upward, least significant first, so bytes[at + 3] must exist.
    // Reading the value as int32_t gives the sign back, so four 0xFF bytes give -1, that is,
    // -0.00001 minutes.
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= uint32_t(uint8_t(bytes[at + i])) << (8 * i);
    return int32_t(v) / 100000.0;
}

namespace
{
// Any text that ParseInt rejects, blanks included, yields 0.
int32_t Digits(const QByteArray &bytes, int at, int count)
{
    const QByteArray part = bytes.mid(at, count);
    return ParseInt(std::string_view(part.constData(), size_t(part.size()))).value_or(0);
}

float TextNumber(const QByteArray &bytes, int at, int count)
{
    // Trimming lets space-padded number text parse. Text that cannot be parsed yields 0.
    const QByteArray part = bytes.mid(at, count).trimmed();
    return float(
        ParseDouble(std::string_view(part.constData(), size_t(part.size())), '.').value_or(0.0));
}

QByteArray Fixed(const QString &text, int width)
{
    // Pads and cuts to an exact width: 1234 with width 3 gives "123", and -5 gives "-05".
    return PadNumber(text, width).left(width).toLatin1();
}
} // namespace

// FInfo is a reference, so the model must outlive this object. FMemory takes info.Slot at
// construction, so Slot must be set before.
TDisplayModule::TDisplayModule(TMFDInfo &info, TModuleMessenger &messenger, TFeedback feedback)
    : FInfo(info), FMemory(messenger, info.Slot), FFeedback(std::move(feedback))
{
}

void TDisplayModule::Step(const char *id, const QString &suffix)
{
    // Without a StepText callback, progress is silent. The suffix carries counters such as "
    // 3/12".
    if (FFeedback.StepText)
        FFeedback.StepText(suffix.isEmpty() ? ModuleText(id) : ModuleText(id) + suffix);
}

bool TDisplayModule::ReadModule()
{
    // Cleared first because a read replaces the presets with the module's own.
    FInfo.PresetsChanged = false;
    Step("IDS_READMFD");
    // The access result goes into ok, and the loop tests it before the first step, so a failed
    // access stops before ReadVersion. Challenge is copied whether or not access succeeded.
    bool ok = FMemory.Access();
    FInfo.Challenge = FMemory.Challenge();
    using TStep = bool (TDisplayModule::*)();
    for (TStep step : {&TDisplayModule::ReadVersion, &TDisplayModule::ReadParameterNames,
                       &TDisplayModule::ReadDisplaySettings, &TDisplayModule::ReadAccelDecel,
                       &TDisplayModule::ReadPresetTests}) {
        // Checked before every step; the result of the last step is checked after the loop.
        if (!ok || FMemory.Aborted())
            return false;
        ok = (this->*step)();
    }
    if (!ok)
        return false;
    // Reached only when all five steps succeed, so a partial read keeps the as-read copies from
    // before. Fields already overwritten stay overwritten, and the next write may then send them.
    FInfo.AcceptSettings();
    return true;
}

bool TDisplayModule::ReadVersion()
{
    const QByteArray v = FMemory.ReadAt(0, 3);
    if (v.size() < 3)
        return false;
    // Byte 1 of the first three is the firmware number. Below 16 the read is refused with the
    // warning; 16 and 17 are accepted without a second-language byte.
    FInfo.Firmware = uint8_t(v[1]);
    if (FInfo.Firmware < 16) {
        Notifier().ShowWarning(ModuleText("IDS_MFDVER_ERR") + QStringLiteral("\r\n") +
                               ModuleText("IDS_MFDVER_ERR2") + QStringLiteral("\r\n") +
                               ModuleText("IDS_MFDVER_ERR3"));
        return false;
    }
    if (FInfo.Firmware >= 18) {
        const QByteArray lang = FMemory.ReadAt(367, 1);
        if (lang.isEmpty())
            return false;
        FInfo.SecondLanguage = uint8_t(lang[0]);
    }
    return true;
}

bool TDisplayModule::ReadParameterNames()
{
    TModuleData8 d{ModuleParameterNames, 0};
    // The reply must carry 0xFF and 1 in its first two bytes; its third byte is the parameter
    // count.
    if (!FMemory.Message(d, 2) || d[0] != 0xFF || d[1] != 1)
        return false;
    const int count = d[2];
    FInfo.ParamCount = count;
    // count + 1 entries of ten blanks. Parameter k is stored at index k - 1, so the entry at index
    // count keeps its blanks.
    FInfo.ParamNames.assign(size_t(count + 1), QByteArray(10, ' '));
    for (int k = 1; k <= count; ++k) {
        Step("IDS_PARAM_NAMES", QStringLiteral(" %1/%2").arg(k).arg(count));
        TModuleData8 first{ModuleParameterNames, uint8_t(k), 0, 7};
        if (!FMemory.Message(first, 4))
            return false;
        TModuleData8 second{ModuleParameterNames, uint8_t(k), 7, 3};
        if (!FMemory.Message(second, 4))
            return false;
        // The two replies give the first 7 and the last 3 characters of the 10-character name.
        QByteArray name(reinterpret_cast<const char *>(first.data()), 7);
        name += QByteArray(reinterpret_cast<const char *>(second.data()), 3);
        FInfo.ParamNames[size_t(k - 1)] = name;
    }
    const QByteArray bounds = FMemory.ReadAt(1425, 7);
    if (bounds.size() < 7)
        return false;
    // Entry 0 is always 0; the seven bytes at 1425 fill entries 1-7.
    FInfo.ListBounds[0] = 0;
    for (int i = 0; i < 7; ++i)
        FInfo.ListBounds[size_t(i + 1)] = uint8_t(bounds[i]);
    return true;
}

bool TDisplayModule::ReadDisplaySettings()
{
    QByteArray s;
    const char *ids[] = {"IDS_DISP1", "IDS_DISP2", "IDS_LAP", "IDS_CONFIG", "IDS_CONFIG"};
    // 7 + 7 + 7 + 7 + 5 = 33 bytes read in sequence from 200, covering addresses 200-232 in one
    // buffer.
    for (int part = 0; part < 5; ++part) {
        Step(ids[part]);
        const int n = part < 4 ? 7 : 5;
        const QByteArray got = part == 0 ? FMemory.ReadAt(200, n) : FMemory.ReadNext(n);
        if (got.isEmpty())
            return false;
        s += got;
    }
    // Maps a module address to its index in the buffer, so at(216) is s[16]. Addresses 222 and 224
    // are read but not kept.
    auto at = [&s](uint32_t address) { return uint8_t(s[qsizetype(address - 200)]); };
    for (int i = 0; i < 8; ++i) {
        FInfo.Main1.Bytes[size_t(i)] = at(200 + i);
        FInfo.Main2.Bytes[size_t(i)] = at(208 + i);
    }
    FInfo.Target.Code = at(216);
    FInfo.Target.Flag = at(217);
    for (int i = 0; i < 4; ++i)
        FInfo.LapCodes[size_t(i)] = at(218 + i);
    FInfo.Brightness.Value = at(223);
    FInfo.Contrast.Value = at(225);
    FInfo.SpeedUnit.Value = at(226);
    FInfo.DistanceUnit.Value = at(227);
    FInfo.ParamsPerScreen.Value = at(228);
    FInfo.Language.Value = at(229);
    FInfo.SplitTime.Value = at(230);
    FInfo.DigitalOutput.Value = at(231);
    FInfo.Spare = at(232);

    Step("IDS_CAN");
    const QByteArray n = FMemory.ReadAt(400, 1);
    if (n.isEmpty())
        return false;
    // The model holds 32 entries; a module reporting more shows its first 32.
    const int count = qMin(int(uint8_t(n[0])), TMFDInfo::MaxCANEntries);
    if (uint8_t(n[0]) > TMFDInfo::MaxCANEntries)
        qCInfo(lcDisplayModule) << "module reports" << uint8_t(n[0]) << "CAN entries; 32 kept";
    FInfo.CANCount = uint8_t(count);
    for (int k = 1; k <= count; ++k) {
        Step("IDS_CAN", QStringLiteral(" %1/%2").arg(k).arg(count));
        // Name k starts at 379 + 26k, so k = 1 reads from 405 and k = 32 from 1211. Its 7 + 4
        // bytes make an 11-character name.
        const QByteArray a = FMemory.ReadAt(uint32_t(379 + 26 * k), 7);
        // When the first read fails, b is left empty, so one check covers both reads.
        const QByteArray b = a.isEmpty() ? QByteArray() : FMemory.ReadNext(4);
        if (b.isEmpty())
            return false;
        FInfo.CANNames[size_t(k - 1)] = a + b;
    }

    Step("IDS_TARGET");
    const QByteArray t1 = FMemory.ReadAt(368, 7);
    const QByteArray t2 = t1.isEmpty() ? QByteArray() : FMemory.ReadNext(4);
    if (t2.isEmpty())
        return false;
    // Eleven bytes: the buzzer byte, then Min and Value as five characters each.
    const QByteArray target = t1 + t2;
    FInfo.Target.Buzzer = uint8_t(target[0]);
    FInfo.Target.Min = TextNumber(target, 1, 5);
    FInfo.Target.Value = TextNumber(target, 6, 5);

    Step("IDS_LAP");
    for (int k = 0; k < TMFDInfo::LapCount; ++k) {
        if (k > 0)
            Step("IDS_LAP", QStringLiteral(" %1/20").arg(k + 1));
        // Twenty 4-byte values from 1328, read in sequence. The counter suffix starts at lap 2
        // because the plain step text already marks lap 1.
        const QByteArray lap = k == 0 ? FMemory.ReadAt(1328, 4) : FMemory.ReadNext(4);
        if (lap.isEmpty())
            return false;
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= uint32_t(uint8_t(lap[i])) << (8 * i);
        // The value is unsigned, least significant byte first, in hundredths: 12345 gives 123.45.
        FInfo.LapTimes[size_t(k)] = float(v / 100.0);
    }
    return true;
}

bool TDisplayModule::ReadAccelDecel()
{
    Step("IDS_ACCELDECEL");
    const QByteArray a = FMemory.ReadAt(381, 7);
    const QByteArray b = a.isEmpty() ? QByteArray() : FMemory.ReadNext(7);
    const QByteArray c = b.isEmpty() ? QByteArray() : FMemory.ReadNext(3);
    if (c.isEmpty())
        return false;
    // Seventeen digit characters from 381: accel end, accel start, decel end and decel start (3
    // each), then the accel distance (5).
    const QByteArray d = a + b + c;
    FInfo.Accel[0].End = Digits(d, 0, 3);
    FInfo.Accel[0].Start = Digits(d, 3, 3);
    FInfo.Decel[0].End = Digits(d, 6, 3);
    FInfo.Decel[0].Start = Digits(d, 9, 3);
    FInfo.Accel[0].Distance = Digits(d, 12, 5);
    return true;
}

bool TDisplayModule::ReadPresetTests()
{
    // Firmware below PresetFirmware has no presets, so the step succeeds without reading anything.
    if (!FInfo.HasPresets())
        return true;
    Step("IDS_PRESETTESTS");
    const QByteArray block = FMemory.ReadBlock(1752, TMFDInfo::PresetBlockBytes);
    if (block.size() < TMFDInfo::PresetBlockBytes)
        return false;
    std::memcpy(FInfo.PresetBlock.data(), block.constData(), TMFDInfo::PresetBlockBytes);
    FInfo.PresetsFromBlock();
    return true;
}

bool TDisplayModule::WriteChanges()
{
    Step("IDS_UPDATINGMFD");
    // The two screens go first, at 200 and 208, with an abort test after each.
    bool ok = WriteScreen(FInfo.Main1, 200, "IDS_MFD_DISP1") && !FMemory.Aborted() &&
              WriteScreen(FInfo.Main2, 208, "IDS_MFD_DISP2") && !FMemory.Aborted();
    using TStep = bool (TDisplayModule::*)();
    for (TStep step : {&TDisplayModule::WriteTarget, &TDisplayModule::WriteLapTiming,
                       &TDisplayModule::WriteConfig, &TDisplayModule::WriteAccelDecel,
                       &TDisplayModule::WritePresetTests}) {
        if (!ok || FMemory.Aborted())
            break;
        ok = (this->*step)();
    }
    // Commits only when every step succeeded and nothing was aborted. A user abort returns false
    // without the error message.
    if (ok && !FMemory.Aborted() && FMemory.Commit())
        return true;
    if (!FMemory.Aborted())
        Notifier().ShowError(ModuleText("IDS_MFDERROR"));
    return false;
}

bool TDisplayModule::WriteScreen(TMFDDisp &screen, uint32_t address, const char *id)
{
    // An unchanged screen is skipped, so the step text appears only when something is written.
    if (screen.Bytes == screen.Read)
        return true;
    Step(id);
    const QByteArray bytes(reinterpret_cast<const char *>(screen.Bytes.data()), 8);
    if (!FMemory.WriteAt(address, bytes.left(6)))
        return false;
    // Read is updated after each part. If the second part fails, the copy differs only in bytes
    // 6-7, yet the comparison of all eight still fails, so the next write sends the whole screen
    // again.
    std::copy_n(screen.Bytes.begin(), 6, screen.Read.begin());
    if (!FMemory.WriteNext(bytes.mid(6)))
        return false;
    screen.Read[6] = screen.Bytes[6];
    screen.Read[7] = screen.Bytes[7];
    return true;
}

bool TDisplayModule::WriteTarget()
{
    TTargetDisp &t = FInfo.Target;
    Step("IDS_TARGET");
    if (t.Code != t.CodeRead || t.Flag != t.FlagRead) {
        if (!FMemory.WriteAt(216, QByteArray(1, char(t.Code)) + char(t.Flag)))
            return false;
        t.CodeRead = t.Code;
        t.FlagRead = t.Flag;
    }
    // Comparisons are exact. MinRead and ValueRead record the float itself rather than its five
    // characters, so 12.345 is sent as "12.34" once and not again.
    if (t.Buzzer != t.BuzzerRead || t.Min != t.MinRead || t.Value != t.ValueRead) {
        QByteArray first(1, char(t.Buzzer));
        first += TargetNumberText(t.Min).toLatin1();
        // The buzzer byte and Min's five characters fill 368-373; Value then continues at 374.
        if (!FMemory.WriteAt(368, first))
            return false;
        t.BuzzerRead = t.Buzzer;
        t.MinRead = t.Min;
        if (!FMemory.WriteNext(TargetNumberText(t.Value).toLatin1()))
            return false;
        t.ValueRead = t.Value;
    }
    return true;
}

bool TDisplayModule::WriteLapTiming()
{
    Step("IDS_LAP");
    if (FInfo.LapCodes != FInfo.LapCodesRead) {
        if (!FMemory.WriteAt(218,
                             QByteArray(reinterpret_cast<const char *>(FInfo.LapCodes.data()), 4)))
            return false;
        FInfo.LapCodesRead = FInfo.LapCodes;
    }
    // The flag is reset only after the block write succeeds, so a failed clear is tried again on
    // the next write. Eighty zero bytes cover the 20 lap times of 4 bytes each.
    if (ClearLapTimes) {
        if (!FMemory.WriteBlock(1328, QByteArray(80, 0), 4))
            return false;
        FInfo.LapTimes.fill(0.0f);
        ClearLapTimes = false;
    }
    if (ClearSplits) {
        // Writes 128 bytes of 0xFF from 234.
        if (!FMemory.WriteBlock(234, QByteArray(128, char(0xFF)), 6))
            return false;
        ClearSplits = false;
    }
    // Each of the two calls returns true at once unless SplitSync selects it.
    return DownloadSplits() && UploadSplits();
}

bool TDisplayModule::DownloadSplits()
{
    if (SplitSync != SplitSyncDownload)
        return true;
    // "Clear Splits" leaves 0xFF in every byte of a line; read as numbers that is a gate with all
    // four points at -0.00001', which the program would take as set. A line cleared that way
    // comes back as a gate that is not set. One such coordinate among real ones is a real
    // -0.00001' and stays. The module's own copy keeps what was read, so a saved settings
    // file still records the module as it is.
    const QByteArray cleared(4, char(0xFF));
    // Lines that read as cleared stay all zero in this array.
    std::array<TSplitPositions, 7> lines{};
    for (int l = 0; l < TMFDInfo::GateLines; ++l) {
        TSplitPositions read{};
        bool wasCleared = true;
        for (int c = 0; c < 4; ++c) {
            // 7 lines of 4 coordinates give 28 sequential reads from 234, which is 112 bytes
            // covering 234-345.
            const QByteArray b = l == 0 && c == 0 ? FMemory.ReadAt(234, 4) : FMemory.ReadNext(4);
            if (b.size() < 4)
                return false;
            wasCleared = wasCleared && b.left(4) == cleared;
            read.Coords[size_t(c)] = GateCoordinateFromBytes(b, 0);
        }
        FInfo.Splits[size_t(l)] = read;
        if (!wasCleared)
            lines[size_t(l)] = read;
    }
    if (FFeedback.SetGateLines)
        FFeedback.SetGateLines(lines);
    // Reset only on success, so a failed download runs again on the next write.
    SplitSync = SplitSyncNone;
    return true;
}

bool TDisplayModule::UploadSplits()
{
    if (SplitSync != SplitSyncUpload)
        return true;
    const std::array<TSplitPositions, 7> lines =
        FFeedback.GateLines ? FFeedback.GateLines() : std::array<TSplitPositions, 7>{};
    for (int l = 0; l < TMFDInfo::GateLines; ++l) {
        for (int c = 0; c < 4; ++c) {
            const QByteArray b = GateCoordinateBytes(lines[size_t(l)].Coords[size_t(c)]);
            if (!(l == 0 && c == 0 ? FMemory.WriteAt(234, b) : FMemory.WriteNext(b)))
                return false;
        }
        // A line is recorded only after all 16 of its bytes are written.
        FInfo.Splits[size_t(l)] = lines[size_t(l)];
    }
    SplitSync = SplitSyncNone;
    return true;
}

bool TDisplayModule::WriteConfig()
{
    Step("IDS_CONFIG");
    // Brightness and contrast go out together as three bytes at 223-225, with a fixed 5 at 224.
    if (FInfo.Brightness.Changed() || FInfo.Contrast.Changed()) {
        const QByteArray bytes =
            QByteArray(1, char(FInfo.Brightness.Value)) + char(5) + char(FInfo.Contrast.Value);
        if (!FMemory.WriteAt(223, bytes))
            return false;
        FInfo.Brightness.Read = FInfo.Brightness.Value;
        FInfo.Contrast.Read = FInfo.Contrast.Value;
    }
    TMFDConfigByte *group[] = {&FInfo.SpeedUnit, &FInfo.DistanceUnit, &FInfo.ParamsPerScreen,
                               &FInfo.Language,  &FInfo.SplitTime,    &FInfo.DigitalOutput};
    bool changed = false;
    QByteArray bytes;
    // Every value is appended, so when any one of the six has changed, all six are written to
    // 226-231. Spare at 232 is never written.
    for (TMFDConfigByte *b : group) {
        changed = changed || b->Changed();
        bytes += char(b->Value);
    }
    if (changed) {
        if (!FMemory.WriteAt(226, bytes))
            return false;
        for (TMFDConfigByte *b : group)
            b->Read = b->Value;
    }
    return true;
}

bool TDisplayModule::WriteAccelDecel()
{
    Step("IDS_ACCELDECEL");
    TMFDAccelDecel &a = FInfo.Accel[0];
    if (a.Start != a.StartRead || a.End != a.EndRead || a.Distance != a.DistanceRead) {
        // Example: End 100 and Start 0 give "100000" at 381-386; Distance 400 gives "00400" at
        // 393-397.
        if (!FMemory.WriteAt(381,
                             Fixed(QString::number(a.End), 3) + Fixed(QString::number(a.Start), 3)))
            return false;
        // Start and end are marked as written before the distance write, so if that write fails
        // only the distance is still pending.
        a.StartRead = a.Start;
        a.EndRead = a.End;
        if (!FMemory.WriteAt(393, Fixed(QString::number(a.Distance), 5)))
            return false;
        a.DistanceRead = a.Distance;
    }
    TMFDAccelDecel &d = FInfo.Decel[0];
    if (d.Start != d.StartRead || d.End != d.EndRead) {
        // The decel end and start fill 387-392; Decel has no distance.
        if (!FMemory.WriteAt(387,
                             Fixed(QString::number(d.End), 3) + Fixed(QString::number(d.Start), 3)))
            return false;
        d.StartRead = d.Start;
        d.EndRead = d.End;
    }
    return true;
}

bool TDisplayModule::WritePresetTests()
{
    // A settings file or an edit may have left presets pending; older firmware keeps other
    // things (or nothing) at these addresses, so they are never written there.
    if (!FInfo.HasPresets()) {
        FInfo.PresetsChanged = false;
        FInfo.BeepVelocityChanged = false;
        return true;
    }
    if (FInfo.PresetsChanged) {
        Step("IDS_PRESETTESTS");
        // PresetsToBlock copies the current beep characters in first, so the block write also
        // sends them as they are at 1936.
        FInfo.PresetsToBlock();
        const QByteArray block(reinterpret_cast<const char *>(FInfo.PresetBlock.data()),
                               TMFDInfo::PresetBlockBytes);
        if (!FMemory.WriteBlock(1752, block))
            return false;
        FInfo.PresetsChanged = false;
    }
    if (FInfo.BeepVelocityChanged) {
        // Trimmed, then zero-padded: "  5" becomes "005". When both flags are set, this write
        // replaces the characters the block write just sent with the padded form.
        const QByteArray beep =
            Fixed(QString::fromLatin1(FInfo.BeepVelocity.data(), 3).trimmed(), 3);
        std::memcpy(FInfo.PresetBlock.data() + 184, beep.constData(), 3);
        std::memcpy(FInfo.BeepVelocity.data(), beep.constData(), 3);
        // 1936 is 1752 + 184, the beep-velocity offset within the block.
        if (!FMemory.WriteAt(1936, beep))
            return false;
        FInfo.BeepVelocityChanged = false;
    }
    return true;
}
