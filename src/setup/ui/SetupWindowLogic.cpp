/*
 * Holds the set-up window's logic that needs no widgets. It covers the standard grid's row tables
 * (captions and mask bits, with the DX3's extra rows), version-label parsing and the feature or
 * age thresholds read from it, the rate and stop-delay lists with their index mapping, and the
 * texts for help, channel loading and the close check. TChannelTicks turns grid ticks into changes
 * of TDAXO_Info: it flips mask bits or module channel flags and keeps FLogCount and FCANLogCount
 * in step. For the DX3 (family 1) it also moves log conditions into grid order once, then
 * renumbers them on each module tick. A changed module channel's flags are sent to the module
 * through the relay when the module is present.
 */
#include "setup/ui/SetupWindowLogic.h"

#include "setup/ui/SetupWindowTexts.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <cstring>

namespace
{
// Rows 1..16 of the DX II and Lite grids: caption and mask bit (-1: the row stays empty).
struct TRow {
    // Caption's text id, or null for a row left empty.
    const char *TextId;
    // Bit of FLogChannels / FSerialChannels the row ticks, or -1 when it has none.
    int Bit;
};
// Row n sits at index n-1. Rows 14 and 15 carry no bit, so RowShown hides them and ticks on them
// are ignored.
const std::array<TRow, StandardGrid::ChannelRows> kRows{{
    {"IDS_SATS", 0},
    {"IDS_TIME", 1},
    {"IDS_LAT", 2},
    {"IDS_LONG", 3},
    {"IDS_VELOCITY", 4},
    {"IDS_HEADING", 5},
    {"IDS_HEIGHT", 6},
    {"IDS_TRIGTIME", 28},
    {"IDS_ZVEL", 7},
    {"IDS_GPSLONGACC", 8},
    {"IDS_GPSLATACC", 9},
    {"IDS_GLONASSSATS", 16},
    {"IDS_GPSSATS", 17},
    {nullptr, -1},
    {nullptr, -1},
    {"IDS_CFBUFFER", StandardGrid::EngineeringBit},
}};

// Used by KalmanLimits to pick the lower pair of limits for these unit types.
bool IsDualEngineType(int32_t unitType)
{
    return unitType == 36 || unitType == 41 || unitType == 58;
}

// The first MissingFastRates(unitType) texts are skipped, but each item keeps its index in the
// full list as its number. With one missing, the list starts at "10" with number 1, and
// RateItemIndex(1) gives combo index 0.
std::vector<TRateItem> RateItems(const QStringList &texts, int32_t unitType)
{
    std::vector<TRateItem> items;
    for (int i = MissingFastRates(unitType); i < texts.size(); ++i)
        items.push_back({texts[i], uint8_t(i)});
    return items;
}

// Stop delays in the order the combo lists them; StopDelayIndex and StopDelayOfIndex map between
// the two.
const std::array<uint8_t, 5> kStopDelays{0, 20, 40, 100, 200};

// The bit of the IDS_GPSLONGACC row in kRows, whose caption TStandardRows::TextId swaps for the
// DX3 and Lite.
constexpr int GPSLongAccBit = 8;
} // namespace

// Row 0 or a row past ChannelRows answers -1, the same as an empty row.
int StandardGrid::RowBit(int row)
{
    return row >= 1 && row <= ChannelRows ? kRows[size_t(row - 1)].Bit : -1;
}

const char *StandardGrid::RowTextId(int row)
{
    return row >= 1 && row <= ChannelRows ? kRows[size_t(row - 1)].TextId : nullptr;
}

// Row 14 is never shown; row 16 (EngineeringBit) only when engineering is on.
bool StandardGrid::RowShown(int row, bool engineering)
{
    if (RowBit(row) < 0)
        return false;
    return RowBit(row) != EngineeringBit || engineering;
}

// Without debug serial, columns from 4 on are fixed in rows 1..8: row 3 column 4 is locked, row 9
// column 4 is editable.
bool StandardGrid::CellEditable(int row, int column, bool debugSerial)
{
    if (debugSerial)
        return true;
    return !(column >= 4 && row >= 1 && row <= 8);
}

int TStandardRows::ChannelRows() const
{
    return DX3 ? StandardGrid::DX3ChannelRows : StandardGrid::ChannelRows;
}

// On the DX3, rows from 14 up to DX3ChannelRows take their bits from the local table (row 14
// SpeedQualityBit, row 15 SolutionTypeBit). Every other row uses the common table.
int TStandardRows::Bit(int row) const
{
    if (!DX3 || row < 14 || row > StandardGrid::DX3ChannelRows)
        return StandardGrid::RowBit(row);
    static constexpr int bits[] = {StandardGrid::SpeedQualityBit, StandardGrid::SolutionTypeBit,
                                   StandardGrid::RMSErrorBit, StandardGrid::EngineeringBit};
    return bits[row - 14];
}

// The caption swap is tested first and goes by bit, not by row, so it holds on whichever row
// carries bit 8.
const char *TStandardRows::TextId(int row) const
{
    if ((DX3 || Lite) && Bit(row) == GPSLongAccBit)
        return "IDS_GPSLONGAC";
    if (!DX3 || row < 14 || row > StandardGrid::DX3ChannelRows)
        return StandardGrid::RowTextId(row);
    static constexpr const char *ids[] = {"IDS_VELQUALITY", "IDS_SOLUTIONTYPE", "IDS_RMSERRPOS",
                                          "IDS_CFBUFFER"};
    return ids[row - 14];
}

// Each optional DX3 row shows only while its own flag is set; a row with no bit never shows.
bool TStandardRows::Shown(int row) const
{
    switch (Bit(row)) {
    case -1:
        return false;
    case StandardGrid::EngineeringBit:
        return Engineering;
    case StandardGrid::SpeedQualityBit:
        return SpeedQuality;
    case StandardGrid::SolutionTypeBit:
        return SolutionType;
    case StandardGrid::RMSErrorBit:
        return RMSError;
    default:
        return true;
    }
}

// Only families 1 and 2 are checked; any other answers false. After the cleanup the three numbers
// compare against 2.9.7: "02.09.0006" is false, "02.10.0000" true. Fewer than three parts, or one
// that is not a number, gives false.
bool CheckDAXO3Build(const QString &versionText, uint8_t family)
{
    if (family != 1 && family != 2)
        return false;
    QString text = versionText.toLower();
    // "DAXO3 V02.09 Build0007" becomes "02.09.0007": the build number is the third part.
    const qsizetype build = text.indexOf(QStringLiteral("build"));
    if (build >= 0)
        text[build] = QLatin1Char('.');
    text.remove(QStringLiteral("daxo3"));
    QString kept;
    for (const QChar c : std::as_const(text)) {
        if (c.isDigit() || c == QLatin1Char('.'))
            kept += c;
    }
    const QStringList parts = kept.split(QLatin1Char('.'));
    if (parts.size() < 3)
        return false;
    int number[3];
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        number[i] = parts[i].toInt(&ok);
        if (!ok)
            return false;
    }
    if (number[0] != 2)
        return number[0] > 2;
    if (number[1] != 9)
        return number[1] > 9;
    return number[2] >= 7;
}

// "DX3SS" anywhere in the label forces family 2. Five characters are read at 7 (9 for family 9):
// "DAXO3 V1.09 ..." gives 1.09, so KalmanFilter and ExtendedIds are on, SpeedQuality is off, and
// Old is true (below 1.10). An unreadable version becomes 0.0, which turns every version-gated
// feature off.
TDX3Firmware DX3Firmware(const QString &versionLabel, uint8_t family)
{
    TDX3Firmware f;
    f.Family = versionLabel.contains(QStringLiteral("DX3SS")) ? uint8_t(2) : family;
    const bool zozud = f.Family == 9;
    // The version stands at a fixed place of the label: after "DAXO3 V", or "ZOZ-UD V".
    bool ok = false;
    const double version = versionLabel.mid(zozud ? 9 : 7, 5).trimmed().toDouble(&ok);
    f.Version = ok ? version : 0.0;
    f.Old = f.Version < (zozud ? 1.00 : 1.10);
    f.SerialOutput = !zozud && f.Version >= 1.02;
    f.GPSOptimisation = !zozud && f.Version >= 1.06;
    f.KalmanFilter = !zozud && f.Version >= 1.09;
    f.SpeedQuality = !zozud && f.Version >= 2.03;
    // The ZOZ-UD takes 29-bit identifiers whatever its version.
    f.ExtendedIds = zozud || f.Version >= 1.08;
    f.Identifier7 = zozud;
    return f;
}

// Languages 1 to 4 pick a row of the fixed sentences; any other language gives an empty string.
// Blocks are separated by a blank CRLF line, and edition 3 renames only the fixed sentences, not
// the texts passed in.
QString CANBusOperationHelp(const QString &caption, const QString &internal,
                            const QString &external, int language, uint8_t edition)
{
    struct TSentences {
        const char *Internal;
        const char *External;
    };
    static const TSentences sentences[] = {
        {"DAXO receives and transmits CAN, for use with external DAXO modules",
         "DAXO transmits CAN only"},
        {"DAXO reçoit et transmet CAN; pour utilisation avec modules DAXO externes",
         "DAXO transmet seulement CAN"},
        {"DAXO empfängt und überträgt CAN zur Verwendung mit externen DAXO-Modulen",
         "DAXO überträgt nur CAN"},
        {"DAXO riceve e trasmette CAN per uso con moduli DAXO esterni", "DAXO trasmette solo CAN"},
    };
    if (language < 1 || language > 4)
        return QString();
    const TSentences &s = sentences[language - 1];
    // The third edition's loggers carry their own name.
    auto named = [edition](const char *text) {
        QString sentence = QString::fromUtf8(text);
        if (edition == 3)
            sentence.replace(QStringLiteral("DAXO"), QStringLiteral("QOR Box"));
        return sentence;
    };
    const QString lineBreak = QStringLiteral("\r\n");
    return caption + lineBreak + lineBreak + internal + lineBreak + named(s.Internal) + lineBreak +
           lineBreak + external + lineBreak + named(s.External);
}

// The percentage has three decimals and is followed by five spaces and the caption; LoadingPercent
// reads it back. 150 of 200 gives "75.000%     …", and a maximum of 0 gives 0.000.
QString ChannelLoadingText(int position, int maximum)
{
    const double percent = maximum > 0 ? double(position) / double(maximum) * 100.0 : 0.0;
    return QString::number(percent, 'f', 3) + QStringLiteral("%     ") +
           SetupWindowText("IDS_CHANNEL_LOADING");
}

// Reads the number before the first '%'. No '%' or an unreadable number gives 0, which CheckClose
// never treats as over 100.
double LoadingPercent(const QString &text)
{
    const qsizetype percent = text.indexOf(QLatin1Char('%'));
    if (percent < 0)
        return 0.0;
    bool ok = false;
    const double value = text.left(percent).trimmed().toDouble(&ok);
    return ok ? value : 0.0;
}

// Log-rate number 2 with 10 standard and 20 CAN channels gives (2+1)·(10+20) = 90.
int GaugeMaximum(int logRateNumber, const TDAXO_Info &info)
{
    return (logRateNumber + 1) * (int(info.FStandardChannelCount) + int(info.FMaxCANChannels));
}

// With either Kalman level above 0 the pair is {10, 13} for the dual types and {16, 9} otherwise.
// With both at 0 it is {20 or 24, 13}.
TKalmanLimits KalmanLimits(int32_t unitType, uint8_t velocityLevel, uint8_t positionLevel)
{
    if (velocityLevel > 0 || positionLevel > 0)
        return IsDualEngineType(unitType) ? TKalmanLimits{10, 13} : TKalmanLimits{16, 9};
    return {uint8_t(IsDualEngineType(unitType) ? 20 : 24), 13};
}

// SX/SL types lose the 0.5 entry before the fast rates are cut, so both ends of the list can
// shrink.
std::vector<TRateItem> LogRateItems(int32_t unitType)
{
    QStringList texts{QStringLiteral("20"), QStringLiteral("10"), QStringLiteral("5"),
                      QStringLiteral("2"),  QStringLiteral("1"),  QStringLiteral("0.5")};
    if (IsSXSLUnitType(unitType))
        texts.removeLast();
    return RateItems(texts, unitType);
}

std::vector<TRateItem> SerialRateItems(int32_t unitType)
{
    return RateItems({QStringLiteral("20"), QStringLiteral("10"), QStringLiteral("5"),
                      QStringLiteral("2"), QStringLiteral("1")},
                     unitType);
}

// Number 0 always maps to index 0. Otherwise the missing fast rates are subtracted and the result
// is floored at 0: with two missing, number 3 ("2") gives index 1.
int RateItemIndex(uint8_t number, int32_t unitType)
{
    if (number == 0)
        return 0;
    return std::max(0, int(number) - MissingFastRates(unitType));
}

// A delay not in the list falls back to index 0, the zero delay.
int StopDelayIndex(uint8_t stopDelay)
{
    for (size_t i = 0; i < kStopDelays.size(); ++i) {
        if (kStopDelays[i] == stopDelay)
            return int(i);
    }
    return 0;
}

uint8_t StopDelayOfIndex(int index)
{
    return index >= 0 && size_t(index) < kStopDelays.size() ? kStopDelays[size_t(index)] : 0;
}

// Takes the last space-separated word: the digits from its first digit up to, but not including,
// its last character are the version, and that last character is the letter. "V4.2n" gives {4.2,
// 'n'}. A single word gives {0, 'a'}; an unreadable number gives {0, 0}.
TFirmwareWord ReadFirmwareWord(const QString &versionText)
{
    const QStringList words = versionText.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.size() <= 1)
        return {0.0, 'a'};
    const QString word = words.last().toLower();
    const qsizetype digit = word.indexOf(QRegularExpression(QStringLiteral("[0-9]")));
    bool ok = false;
    double version = 0.0;
    if (digit >= 0 && word.size() - 1 > digit)
        version = word.mid(digit, word.size() - 1 - digit).toDouble(&ok);
    if (!ok)
        return {0.0, 0};
    return {version, word.back().unicode()};
}

// Older when the version is below the minimum, or equal to it with a lower letter. The equality is
// an exact double comparison of the parsed numbers.
bool FirmwareOlder(const TFirmwareWord &firmware, double minimum, ushort minimumLetter)
{
    return minimum > firmware.Version ||
           (minimum == firmware.Version && minimumLetter > firmware.Letter);
}

// An unknown family is flagged and tested against 0.0 with letter 0. Because parsing starts at a
// digit and the version is never negative, such a family is never reported old.
bool DXIIFirmwareOld(const QString &versionText, uint8_t family, bool &unknownFamily)
{
    unknownFamily = false;
    const TFirmwareWord firmware = ReadFirmwareWord(versionText);
    if (family == 0)
        return FirmwareOlder(firmware, 4.2, 'n');
    if (family == 8)
        return FirmwareOlder(firmware, 0.0, 'a');
    unknownFamily = true;
    return FirmwareOlder(firmware, 0.0, 0);
}

bool LiteFirmwareOld(const QString &versionText)
{
    return FirmwareOlder(ReadFirmwareWord(versionText), 2.0, 'j');
}

// True only above 999.0, or at 999.0 with a letter after 'y'.
bool LiteGPSFormatAvailable(const QString &versionText)
{
    const TFirmwareWord firmware = ReadFirmwareWord(versionText);
    return firmware.Version > 999.0 || (firmware.Version == 999.0 && firmware.Letter > 'y');
}

// Empty text or text over eight characters gives nothing, as does text that is not hexadecimal. A
// value over the width (0x7FF, or 0x1FFFFFFF when extended) comes back as the maximum in eight
// upper-case digits with the flag set: "800" standard gives "000007FF".
std::optional<TTxIdentField> ParseTxIdent(const QString &text, bool extended)
{
    if (text.isEmpty() || text.size() > 8)
        return std::nullopt;
    bool ok = false;
    const qulonglong value = text.toULongLong(&ok, 16);
    if (!ok)
        return std::nullopt;
    const qulonglong maximum = extended ? 0x1FFFFFFFull : 0x7FFull;
    if (value > maximum)
        return TTxIdentField{QStringLiteral("%1").arg(maximum, 8, 16, QLatin1Char('0')).toUpper(),
                             true};
    return TTxIdentField{text, false};
}

std::optional<std::array<uint8_t, 2>> TxFrameBusTiming(uint8_t family, int index)
{
    TLoggerKind kind;
    kind.Family = family;
    kind.UnitType = -1; // not an SX/SL type: only the family decides here
    return SetupCodes::PresetBusTiming(kind, index);
}

// Reply "a,b,123,d,456" gives the caption, then "123,456". Fewer than three fields gives "---",
// and the fifth is added only when present.
QString GPSEngineSerialText(const QString &reply)
{
    const QStringList fields = reply.trimmed().split(QLatin1Char(','));
    QString text = SetupWindowText("IDS_SERIALNUMBER") + QLatin1Char(' ');
    // Fields are counted from 1: the third and fifth exactly when the counts allow them.
    text += fields.size() < 3 ? QStringLiteral("---") : fields[2].trimmed();
    if (fields.size() > 4)
        text += QLatin1Char(',') + fields[4].trimmed();
    return text;
}

// Joins the five characters after the last 'V' or 'v', a dot, and the last four digits once
// trailing non-digits are cut. "ABC V1.2.3 x0042" gives "1.2.3.0042". With no 'V' it gives
// nothing.
std::optional<QString> DualAntennaVersion(const QString &firmware)
{
    const qsizetype v =
        std::max(firmware.lastIndexOf(QLatin1Char('V')), firmware.lastIndexOf(QLatin1Char('v')));
    if (v < 0)
        return std::nullopt;
    QString digits = firmware;
    while (!digits.isEmpty() && !digits.back().isDigit())
        digits.chop(1);
    return firmware.mid(v + 1, 5) + QLatin1Char('.') + digits.right(4);
}

// The first three dot-separated parts are compared as numbers, so "1.10.0" is at least "1.9.5". An
// unreadable part of the version gives false, while an unreadable reference part counts as 0.
bool VersionAtLeast(const QString &version, const QString &reference)
{
    const QStringList have = version.split(QLatin1Char('.'));
    const QStringList want = reference.split(QLatin1Char('.'));
    if (have.size() < 3 || want.size() < 3)
        return false;
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        const int a = have[i].toInt(&ok);
        if (!ok)
            return false;
        const int b = want[i].toInt();
        if (a != b)
            return a > b;
    }
    return true;
}

// Splits on commas and spaces outside quotes and drops the quotes. `OK,"A B",7` gives OK, A B, 7.
// Adjacent separators yield an empty field, a quoted "" still yields one, and a trailing separator
// adds none.
QStringList EngineReplyFields(const QString &reply)
{
    QStringList fields;
    QString field;
    bool quoted = false;
    bool any = false;
    for (const QChar c : reply.trimmed()) {
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
            any = true;
        } else if (!quoted && (c == QLatin1Char(',') || c == QLatin1Char(' '))) {
            fields << field;
            field.clear();
            any = false;
        } else {
            field += c;
            any = true;
        }
    }
    if (any || !field.isEmpty())
        fields << field;
    return fields;
}

// Four bytes at the offset, lowest first, copied bit for bit into a float. An offset that runs
// past the end gives 0.
float SingleAt(const QByteArray &bytes, int offset)
{
    if (offset < 0 || bytes.size() < offset + 4)
        return 0.0f;
    uint32_t bits = 0;
    for (int i = 0; i < 4; ++i)
        bits |= uint32_t(uint8_t(bytes[offset + i])) << (8 * i);
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

// Too many CAN channels refuses the close and returns at once. An over-full loading text (over
// 100%) only sets an error and leaves Refuse as it is.
TCloseCheck CheckClose(const TDAXO_Info &info, const TLoggerKind &kind, const QString &loadingText)
{
    TCloseCheck check;
    const TSetupGPS &gps = info.FSetupTabInfo.FGPS;
    const bool kalman = gps.FKalmanVelocityLevel > 0 || gps.FKalmanPositionLevel > 0;
    const QString lineBreak = QStringLiteral("\r\n");
    if (info.FCANLogCount > info.FMaxCANChannels) {
        check.Refuse = true;
        check.Warning = SetupWindowText("IDS_TOOMUCHCAN") + QLatin1Char(' ') +
                        QString::number(info.FMaxCANChannels) + QLatin1Char(' ') +
                        SetupWindowText("IDS_TOOMUCHCAN1");
        if (kalman)
            check.Warning += lineBreak + SetupWindowText("IDS_CLOSECANERR3");
        return check;
    }
    if (LoadingPercent(loadingText) > 100.0) {
        check.Error = SetupWindowText("IDS_CLOSECANERR") + QLatin1Char(' ') + lineBreak +
                      SetupWindowText("IDS_CLOSECANERR1");
        if ((kind.Family == 1 || kind.IsSXSL()) && kalman)
            check.Error += QLatin1Char(' ') + lineBreak + SetupWindowText("IDS_CLOSECANERR3") +
                           lineBreak + SetupWindowText("IDS_CLOSECANERR4");
    }
    return check;
}

// --- Ticks ---------------------------------------------------------------------------------

void TChannelTicks::SetStandard(int row, bool serial, bool ticked)
{
    // The count moves only when a log bit really flips, so ticking twice does not count twice;
    // serial ticks leave FLogCount alone.
    const int bit = FRows.Bit(row);
    if (bit < 0)
        return;
    const uint32_t mask = 1u << bit;
    uint32_t &channels = serial ? FInfo.FSerialChannels : FInfo.FLogChannels;
    const bool was = channels & mask;
    if (was == ticked)
        return;
    channels = ticked ? channels | mask : channels & ~mask;
    if (!serial)
        FInfo.FLogCount = uint8_t(ticked ? FInfo.FLogCount + 1 : std::max(0, FInfo.FLogCount - 1));
}

// A row with no bit is never ticked.
bool TChannelTicks::StandardTicked(int row, bool serial) const
{
    const int bit = FRows.Bit(row);
    const uint32_t channels = serial ? FInfo.FSerialChannels : FInfo.FLogChannels;
    return bit >= 0 && (channels >> bit) & 1u;
}

namespace
{
// Yaw grid rows 1 and 2 map to mask bits 18 and 19; any other row has none.
int YawBit(int row)
{
    return row == 1 ? 18 : row == 2 ? 19 : -1;
}
} // namespace

bool TChannelTicks::YawTicked(int row, bool serial) const
{
    const int bit = YawBit(row);
    const uint32_t channels = serial ? FInfo.FSerialChannels : FInfo.FLogChannels;
    return bit >= 0 && (channels >> bit) & 1u;
}

// A serial tick only takes effect while the channel is logged. Any log tick, changed or not,
// clears the serial bit, so serial must be ticked again afterwards.
void TChannelTicks::SetYaw(int row, bool serial, bool ticked)
{
    const int bit = YawBit(row);
    if (bit < 0)
        return;
    const uint32_t mask = 1u << bit;
    if (serial) {
        if (YawTicked(row, false))
            FInfo.FSerialChannels =
                ticked ? FInfo.FSerialChannels | mask : FInfo.FSerialChannels & ~mask;
        return;
    }
    if (YawTicked(row, false) != ticked) {
        FInfo.FLogChannels = ticked ? FInfo.FLogChannels | mask : FInfo.FLogChannels & ~mask;
        FInfo.FLogCount = uint8_t(ticked ? FInfo.FLogCount + 1 : std::max(0, FInfo.FLogCount - 1));
    }
    FInfo.FSerialChannels &= ~mask;
}

// A missing or absent module, a row out of range or a hidden row is not editable. The serial box
// is editable only on a logged row.
bool TChannelTicks::ModuleCellEditable(int slot, int row, bool serial) const
{
    const THalvernModule *module = FInfo.Module(slot);
    if (!module || !module->FPresent)
        return false;
    const auto &grid = FModules.Grids[size_t(slot - 1)];
    if (row < 0 || size_t(row) >= grid.size() || !grid[size_t(row)].Shown)
        return false;
    return !serial || grid[size_t(row)].Log;
}

namespace
{
// The DX3's log conditions number the logged module channels from 17 on, slot by slot and
// channel by channel; 48 is the 32nd.
constexpr uint8_t FirstModuleCondition = 17;
constexpr uint8_t LastModuleCondition = 48;
} // namespace

// With slot 1 logging three channels and row 0 of slot 2 logged, slot 2 row 1 has number 17+3+1 =
// 21. Ticking moves conditions 21..48 up one, capped at 48. Unticking moves those above 21 down,
// resets those at 21 and counts them. The grid row's own Log is not yet changed when this counts.
int TChannelTicks::RenumberConditions(int slot, int row, bool ticked)
{
    // The channel's number among the logged ones: the one it had, or the one it takes.
    int number = FirstModuleCondition;
    for (int s = 1; s < slot; ++s)
        for (const TModuleGridRow &r : FModules.Grids[size_t(s - 1)])
            number += r.Log ? 1 : 0;
    const auto &grid = FModules.Grids[size_t(slot - 1)];
    for (int r = 0; r < row; ++r)
        number += grid[size_t(r)].Log ? 1 : 0;
    int cleared = 0;
    for (TDAXO3LogSettings &condition : FInfo.FLogOptions.FSettings) {
        const int channel = condition.FChannel;
        if (channel < number || channel > LastModuleCondition)
            continue;
        if (ticked)
            condition.FChannel = uint8_t(std::min<int>(channel + 1, LastModuleCondition));
        else if (channel > number)
            condition.FChannel = uint8_t(channel - 1);
        else {
            condition = TDAXO3LogSettings{};
            ++cleared;
        }
    }
    return cleared;
}

// Every refusal comes before anything is changed. The flags' 0x80 bit and both counts follow the
// tick, and a row already in the wanted state answers Changed with no change.
TChannelTicks::TResult TChannelTicks::SetModuleLog(int slot, int row, bool ticked)
{
    FClearedConditions = 0;
    FModuleNotTold = false;
    THalvernModule *module = FInfo.Module(slot);
    if (!module)
        return TResult::NotEditable;
    auto &grid = FModules.Grids[size_t(slot - 1)];
    if (row < 0 || size_t(row) >= grid.size() || size_t(row) >= module->FChannels.size())
        return TResult::NotEditable;
    // A module known only from the log list can lose its channels (UnCheck All) but gain none.
    if (ticked && !ModuleCellEditable(slot, row, false))
        return TResult::NotEditable;
    if (grid[size_t(row)].Log == ticked)
        return TResult::Changed;
    TModuleChannel &channel = module->FChannels[size_t(row)];
    if (ticked) {
        if (FInfo.FCANLogCount >= FInfo.FMaxCANChannels)
            return TResult::TooManyCAN;
        if (channel.Name().isEmpty())
            return TResult::NoName;
        channel.SetFlags(channel.GetFlags() | 0x80);
        ++FInfo.FCANLogCount;
        ++FInfo.FLogCount;
    } else {
        channel.SetFlags(channel.GetFlags() & ~0x80);
        FInfo.FCANLogCount = uint8_t(std::max(0, FInfo.FCANLogCount - 1));
        FInfo.FLogCount = uint8_t(std::max(0, FInfo.FLogCount - 1));
    }
    // The first change of the ticks has the slots rewritten in grid order: the DX3's
    // conditions go there before they are renumbered, while the grid still shows the channel
    // as it was.
    const bool dx3 = FModules.Kind().Family == 1;
    // FChannelsChanged is set right after, so the move to grid order runs only on the first
    // change.
    if (dx3 && !FInfo.FChannelsChanged)
        FClearedConditions = FModules.MoveConditionsToGridOrder();
    FInfo.FChannelsChanged = 1;
    if (dx3)
        FClearedConditions += RenumberConditions(slot, row, ticked);
    // Set after the renumbering, since RenumberConditions counts the Log of earlier rows. Serial
    // is cleared with every log change.
    grid[size_t(row)].Log = ticked;
    grid[size_t(row)].Serial = false;
    if (module->FPresent)
        SendFlags(slot, row);
    return TResult::Changed;
}

TChannelTicks::TResult TChannelTicks::SetModuleSerial(int slot, int row, bool ticked)
{
    const THalvernModule *module = FInfo.Module(slot);
    if (!module || row < 0 || size_t(row) >= FModules.Grids[size_t(slot - 1)].size())
        return TResult::NotEditable;
    // As with the Log box, a module known only from the log list can stop sending a channel on
    // the serial output (UnCheck All) but start none.
    if (!ModuleCellEditable(slot, row, true) && (ticked || module->FPresent))
        return TResult::NotEditable;
    FModules.Grids[size_t(slot - 1)][size_t(row)].Serial = ticked;
    return TResult::Changed;
}

void TChannelTicks::SendFlags(int slot, int row)
{
    if (!FRelay)
        return;
    const TModuleChannel &channel = FInfo.Module(slot)->FChannels[size_t(row)];
    // The flags share their message with name characters 9 and 10, units character 9 and
    // parameter 5. A channel the scan could not read holds blanks there, which would wipe the
    // module's own (a counter's reset on the brake trigger among them).
    if (!channel.FNamesKnown) {
        FModuleNotTold = true;
        return;
    }
    // Parameter 5 and the flags go low byte first in bytes 3–6 around the name and units
    // characters; the last byte is 0.
    const uint16_t p5 = uint16_t(channel.GetParam(5));
    const uint16_t flags = channel.GetFlags();
    TModuleData8 data{uint8_t(channel.GetNameChar(9)),
                      uint8_t(channel.GetNameChar(10)),
                      uint8_t(channel.GetUnitsChar(9)),
                      uint8_t(p5 & 0xFF),
                      uint8_t(p5 >> 8),
                      uint8_t(flags & 0xFF),
                      uint8_t(flags >> 8),
                      0};
    // A failed message has been reported by the relay; the model keeps the new state.
    FRelay->SendModuleMessage(slot, row + 1, ModuleKinds::NameTail | ModuleKinds::Write, 8, data,
                              2);
}
