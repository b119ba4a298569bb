/*
 * Writes a TMFDInfo as text records after the program's own configuration section, and reads such
 * records back into a TMFDInfo. DisplaySettingsLines emits a version line, then records whose
 * braces hold space-separated numbers or single characters. ReadDisplaySettings finds the version
 * line, rejects versions below 1.01, and applies each record it can parse. The Display record is
 * applied only after an EEPROM record whose parameter count and list bounds match the model. The
 * PreSet record is kept until the end and then applied only if the EEPROM record's firmware has
 * presets. The save and load functions wrap these with the shared config-file helpers and the DAXO
 * Settings section.
 */
#include "modules/DisplaySettingsFile.h"

#include "config/ConfigFiles.h"
#include "config/ConfigFormat.h"
#include "config/ConfigTexts.h"
#include "modules/ModuleTexts.h"

#include <cstring>

namespace
{
// The name under which the configuration section is composed on save and looked up on load.
const QString DAXOSettings = QStringLiteral("DAXO Settings");
// Both keys are 16 characters, so the version number starts at the same place.
const QString WrittenVersionKey = QStringLiteral("DUV ConfigVer - ");
// Matching lowercases the line and both keys; the older key is already lowercase.
const QString OlderVersionKey = QStringLiteral("mfd configver - ");
// The reader accepts a version down to this value minus 1e-9, so a parsed 1.01 that lands just
// below it is not rejected.
constexpr double FileVersion = 1.01;

template <typename Container> void Append(QStringList &out, const Container &bytes)
{
    // Each byte is written as an unsigned decimal, so char(0xFF) becomes "255".
    for (auto b : bytes)
        out << QString::number(int(uint8_t(b)));
}

void AppendChars(QStringList &out, const QString &text)
{
    // Each character becomes its own value, so "001.9" is written as 0 0 1 . 9, and the reader
    // joins the characters back.
    for (QChar c : text)
        out << QString(c);
}

QString Record(const QString &key, const QStringList &values)
{
    // Keys "Config" and values 1, 2 give "Config - {1 2}".
    return key + QStringLiteral(" - {") + values.join(QLatin1Char(' ')) + QLatin1Char('}');
}

QString Padded(const QString &text, int width)
{
    return PadNumber(text, width).left(width);
}
} // namespace

QStringList DisplaySettingsLines(TMFDInfo &info)
{
    // Brings the block up to date with the working preset copies before it is written out, which
    // is why info is not const.
    info.PresetsToBlock();
    QStringList lines;
    // The literal must stay equal to FileVersion, or the reader rejects the file.
    lines << WrittenVersionKey + QStringLiteral("1.01");

    QStringList v;
    // EEPROM record: firmware, parameter count and the eight list bounds, which is the 10 values
    // the reader requires.
    v << QString::number(info.Firmware) << QString::number(info.ParamCount);
    for (int32_t b : info.ListBounds)
        v << QString::number(b);
    lines << Record(QStringLiteral("EEPROM"), v);

    v.clear();
    // Display record of 22 values: two screens of 8, target code and flag, and 4 lap codes.
    Append(v, info.Main1.Bytes);
    Append(v, info.Main2.Bytes);
    v << QString::number(info.Target.Code) << QString::number(info.Target.Flag);
    Append(v, info.LapCodes);
    lines << Record(QStringLiteral("Display"), v);

    v.clear();
    // Config record of 9 values: the eight configuration bytes, then Spare.
    for (const TMFDConfigByte *b :
         {&info.Brightness, &info.Contrast, &info.SpeedUnit, &info.DistanceUnit,
          &info.ParamsPerScreen, &info.Language, &info.SplitTime, &info.DigitalOutput})
        v << QString::number(b->Value);
    v << QString::number(info.Spare);
    lines << Record(QStringLiteral("Config"), v);

    v.clear();
    // Target record of 11 values: the buzzer, then the same ten characters the module holds.
    v << QString::number(info.Target.Buzzer);
    AppendChars(v, TargetNumberText(info.Target.Min));
    AppendChars(v, TargetNumberText(info.Target.Value));
    lines << Record(QStringLiteral("Target"), v);

    v.clear();
    // Accel/Decel record of 17 characters, in the module's order from 381.
    AppendChars(v, Padded(QString::number(info.Accel[0].End), 3));
    AppendChars(v, Padded(QString::number(info.Accel[0].Start), 3));
    AppendChars(v, Padded(QString::number(info.Decel[0].End), 3));
    AppendChars(v, Padded(QString::number(info.Decel[0].Start), 3));
    AppendChars(v, Padded(QString::number(info.Accel[0].Distance), 5));
    lines << Record(QStringLiteral("Accel/Decel"), v);

    v.clear();
    // Splits record: 7 lines x 4 coordinates x 4 bytes = 112 numbers, in the module's byte
    // encoding.
    for (int l = 0; l < TMFDInfo::GateLines; ++l) {
        for (double c : info.Splits[size_t(l)].Coords)
            Append(v, GateCoordinateBytes(c));
    }
    lines << Record(QStringLiteral("Splits"), v);

    v.clear();
    // All 190 block bytes are written whatever the firmware; the reader decides by the EEPROM
    // record.
    Append(v, info.PresetBlock);
    lines << Record(QStringLiteral("PreSet"), v);
    return lines;
}

namespace
{
std::optional<QList<int>> Bytes(const QStringList &values, int count)
{
    // Fewer than count values, or any value that is not an integer, gives nullopt. Extra values
    // are ignored. Values are not range-checked, and callers cast them to uint8_t.
    if (values.size() < count)
        return std::nullopt;
    QList<int> out;
    for (int i = 0; i < count; ++i) {
        const std::optional<qint64> v = RecordInt(values[i]);
        if (!v)
            return std::nullopt;
        out << int(*v);
    }
    return out;
}

QString Joined(const QStringList &values, int first, int count)
{
    // Concatenates with no separator: "0", "0", "1", ".", "9" give "001.9".
    return values.mid(first, count).join(QString());
}

std::optional<int> JoinedInt(const QStringList &values, int first, int count)
{
    const std::optional<qint64> v = RecordInt(Joined(values, first, count));
    return v ? std::optional<int>(int(*v)) : std::nullopt;
}
} // namespace

TDisplayFileResult ReadDisplaySettings(const QStringList &lines, TMFDInfo &info)
{
    TDisplayFileResult result;
    int versionLine = -1;
    // The first line holding either key, in any case, is the version line. Earlier lines belong to
    // the configuration section and are skipped.
    for (int i = 0; i < lines.size() && versionLine < 0; ++i) {
        const QString lower = lines[i].toLower();
        if (lower.contains(OlderVersionKey) || lower.contains(WrittenVersionKey.toLower()))
            versionLine = i;
    }
    if (versionLine < 0) {
        result.Error = ModuleText("IDS_INVALID_FILE");
        return result;
    }
    const QString &line = lines[versionLine];
    qsizetype keyAt = line.toLower().indexOf(OlderVersionKey);
    if (keyAt < 0)
        keyAt = line.toLower().indexOf(WrittenVersionKey.toLower());
    // Both keys are 16 characters long, so the version text starts 16 characters after either one.
    const std::optional<double> version = RecordReal(line.mid(keyAt + 16).trimmed(), ',');
    // An unparsable version or one below 1.01 returns the error with nothing applied.
    if (!version || *version < FileVersion - 1e-9) {
        result.Error = ModuleText("IDS_CANTLOADMFD") + QStringLiteral("\r\n") +
                       ModuleText("IDS_FORMAT_NOTRECOGNISED") + QStringLiteral("\r\n") +
                       ModuleText("IDS_PLEASEUPGRADE");
        return result;
    }

    const QString text = JoinFrom(lines, versionLine + 1);
    TRecordReader reader(text);
    bool listMatches = false;
    // The preset record is taken only when the file says its display had presets: one
    // saved from older firmware carries a block that was never read from the display.
    std::optional<int> fileFirmware;
    std::optional<QList<int>> presets;
    QStringList values;
    while (std::optional<QString> record = reader.Next()) {
        if (SplitRecord(QStringLiteral("eeprom - {"), *record, values)) {
            const std::optional<QList<int>> v = Bytes(values, 10);
            if (!v)
                continue;
            // The firmware is kept even when the list does not match, because only the preset
            // check uses it.
            fileFirmware = (*v)[0];
            // The count and all eight bounds must be equal and non-negative. A mismatch only adds
            // the notice; every other record except Display still loads.
            listMatches = (*v)[1] == info.ParamCount && (*v)[1] >= 0;
            for (int i = 0; i < 8; ++i)
                listMatches =
                    listMatches && (*v)[2 + i] >= 0 && (*v)[2 + i] == info.ListBounds[size_t(i)];
            if (!listMatches)
                result.Notice = ModuleText("IDS_PARAMETERLISTDIFFERS") + QStringLiteral("\r\n") +
                                ModuleText("IDS_UNABLETOUPDATEPARAMS");
        } else if (SplitRecord(QStringLiteral("display - {"), *record, values)) {
            const std::optional<QList<int>> v = Bytes(values, 22);
            // Screen, target and lap codes index the parameter list, so they are applied only when
            // the file's list matches the model's. Without an earlier EEPROM record they are
            // skipped.
            if (!v || !listMatches)
                continue;
            for (int i = 0; i < 8; ++i) {
                info.Main1.Bytes[size_t(i)] = uint8_t((*v)[i]);
                info.Main2.Bytes[size_t(i)] = uint8_t((*v)[8 + i]);
            }
            info.Target.Code = uint8_t((*v)[16]);
            info.Target.Flag = uint8_t((*v)[17]);
            for (int i = 0; i < 4; ++i)
                info.LapCodes[size_t(i)] = uint8_t((*v)[18 + i]);
        } else if (SplitRecord(QStringLiteral("config - {"), *record, values)) {
            const std::optional<QList<int>> v = Bytes(values, 9);
            if (!v)
                continue;
            TMFDConfigByte *bytes[] = {&info.Brightness,   &info.Contrast,        &info.SpeedUnit,
                                       &info.DistanceUnit, &info.ParamsPerScreen, &info.Language,
                                       &info.SplitTime,    &info.DigitalOutput};
            for (int i = 0; i < 8; ++i)
                bytes[i]->Value = uint8_t((*v)[i]);
            info.Spare = uint8_t((*v)[8]);
        } else if (SplitRecord(QStringLiteral("target - {"), *record, values)) {
            if (values.size() < 11)
                continue;
            const std::optional<qint64> buzzer = RecordInt(values[0]);
            // Min and Value are rebuilt from five characters each.
            const std::optional<double> min = RecordReal(Joined(values, 1, 5), ',');
            const std::optional<double> value = RecordReal(Joined(values, 6, 5), ',');
            if (!buzzer || !min || !value)
                continue;
            info.Target.Buzzer = uint8_t(*buzzer);
            info.Target.Min = float(*min);
            info.Target.Value = float(*value);
        } else if (SplitRecord(QStringLiteral("accel/decel - {"), *record, values)) {
            if (values.size() < 17)
                continue;
            const std::optional<int> ae = JoinedInt(values, 0, 3), as = JoinedInt(values, 3, 3),
                                     de = JoinedInt(values, 6, 3), ds = JoinedInt(values, 9, 3),
                                     dist = JoinedInt(values, 12, 5);
            if (!ae || !as || !de || !ds || !dist)
                continue;
            info.Accel[0].End = *ae;
            info.Accel[0].Start = *as;
            info.Decel[0].End = *de;
            info.Decel[0].Start = *ds;
            info.Accel[0].Distance = *dist;
        } else if (SplitRecord(QStringLiteral("splits - {"), *record, values)) {
            const std::optional<QList<int>> v = Bytes(values, 112);
            if (!v)
                continue;
            QByteArray raw;
            for (int b : *v)
                raw += char(uint8_t(b));
            for (int r = 0; r < TMFDInfo::GateLines; ++r) {
                for (int c = 0; c < 4; ++c)
                    info.Splits[size_t(r)].Coords[size_t(c)] =
                        GateCoordinateFromBytes(raw, 16 * r + 4 * c);
            }
        } else if (SplitRecord(QStringLiteral("preset - {"), *record, values)) {
            // Held rather than applied, so the firmware check works whichever record comes first;
            // a later valid PreSet record replaces an earlier one.
            if (const std::optional<QList<int>> v = Bytes(values, TMFDInfo::PresetBlockBytes))
                presets = v;
        }
    }
    // A file with no EEPROM record, or one from older firmware, leaves the presets as they were.
    if (presets && fileFirmware && *fileFirmware >= TMFDInfo::PresetFirmware) {
        for (int i = 0; i < TMFDInfo::PresetBlockBytes; ++i)
            info.PresetBlock[size_t(i)] = uint8_t((*presets)[i]);
        info.PresetsFromBlock();
        // Marks the block as pending so the next WriteChanges sends it, provided the module has
        // presets.
        info.PresetsChanged = true;
    }
    // Set even when records were skipped as malformed or unmatched.
    result.Loaded = true;
    return result;
}

bool SaveDisplaySettingsFile(const QString &fileName, const TSavedSections &sections,
                             TMFDInfo &info, QString &message)
{
    // The file is the composed configuration with the DAXO section, a blank line, then the display
    // records.
    QStringList lines = ComposeConfigFile(sections, {DAXOSettings});
    lines << QString();
    lines << DisplaySettingsLines(info);
    QString error;
    if (!WriteConfigLines(fileName, lines, &error)) {
        // The message names the file.
        message = ConfigText("IDS_CANTCREATE") + QLatin1Char(' ') + fileName;
        return false;
    }
    return true;
}

TDisplayLoadMessages LoadDisplaySettingsFile(const QString &fileName,
                                             const TSavedSections &sections, TMFDInfo &info)
{
    TDisplayLoadMessages out;
    QString reason;
    const std::optional<QStringList> lines = ReadConfigLines(fileName, &reason);
    if (!lines) {
        // The user chose this file: a load that does nothing must say why.
        out.Errors << reason;
        return out;
    }
    const std::optional<TConfigVersions> versions =
        lines->isEmpty() ? std::nullopt : ParseConfigHeader(lines->first(), TConfigVersions{});
    if (!versions) {
        // Without the header's versions the logger options would be read in a guessed layout,
        // and the display's lines of a file that is not ours would be applied: take nothing,
        // as the main configuration loader does.
        out.Errors << ConfigText("IDS_INVALID_FILE");
        return out;
    }
    if (const TSavedSection *s = sections.Find(DAXOSettings)) {
        // A message from the section load is reported, but the display records are still read.
        const QString message = LoadSection(*s, *lines, *versions, fileName);
        if (!message.isEmpty())
            out.Errors << message;
    }
    // Reads the display records from the whole file; ReadDisplaySettings skips to the version line
    // itself.
    const TDisplayFileResult display = ReadDisplaySettings(*lines, info);
    if (!display.Error.isEmpty())
        out.Errors << display.Error;
    if (!display.Notice.isEmpty())
        out.Notices << display.Notice;
    out.DisplayLoaded = display.Loaded;
    return out;
}
