/*
 * Builds the list of column types the report generator offers, and edits one column's settings
 * against that list. ColumnTypeList numbers the entries: fixed codes 0 to 42, live channels from
 * 43 or from 100 up, file channels at 42 plus the channel number, speed columns from 201 and
 * memory stores from 1001. TColumnSetup copies a TColumnData in and tracks the chosen entry,
 * label, statistics and scaling texts while the user edits. Apply writes them back and drops any
 * statistic that Availability rules out for the type. When no entry matches, the code read in
 * stands for the type.
 */
#include "report/ColumnSetup.h"

#include "platform/NumberFormat.h"
#include "platform/ShownNumber.h"
#include "report/MemoryStores.h"
#include "report/ReportTexts.h"
#include "report/TestConditions.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace
{
constexpr int kFixedCount = 43; // codes 0..42

// Indexed by code. Codes 17 to 21 share one text and get their number appended in ColumnTypeList.
const char *const kTypeIds[kFixedCount] = {
    "IDS_CT_BLANK",     "IDS_CT_TIME",      "IDS_CT_DIST",       "IDS_CT_RUN",
    "IDS_CT_SPEED",     "IDS_CT_DESC",      "IDS_CT_HEADING",    "IDS_CT_HEIGHT",
    "IDS_CT_VERTVEL",   "IDS_CT_UTC",       "IDS_CT_SATS",       "IDS_CT_LATACC",
    "IDS_CT_LONGACC",   "IDS_CT_MFDD",      "IDS_CT_CORRDIST",   "IDS_CT_FILETIME",
    "IDS_CT_TRIGEVENT", "IDS_CT_MATHS",     "IDS_CT_MATHS",      "IDS_CT_MATHS",
    "IDS_CT_MATHS",     "IDS_CT_MATHS",     "IDS_CT_SAVE",       "IDS_CT_GRAPH",
    "IDS_CT_USEBOX",    "IDS_CT_TRIGSPEED", "IDS_CT_AVGLONGACC", "IDS_CT_VMAX",
    "IDS_CT_CLDEV",     "IDS_CT_SLIP",      "IDS_CT_YAW",        "IDS_USERTEXT",
    "IDS_CT_RELHEIGHT", "IDS_CT_FILENAME",  "IDS_CT_SERIAL",     "IDS_CT_FILEDATE",
    "IDS_CT_MIDNIGHT",  "IDS_CT_TESTNAME",  "IDS_CT_RADIUS",     "IDS_CT_ELAPSED",
    "IDS_CT_SPEEDQUAL", "IDS_CT_LATITUDE",  "IDS_CT_LONGITUDE"};

QString AccelUnit(int units)
{
    // Units 1 and 2 pick their own texts; any other value takes IDS_G.
    return ReportText(units == 1 ? "IDS_MS2" : units == 2 ? "IDS_FS2" : "IDS_G");
}

QString Local(QString number)
{
    // Numbers are formatted with a point and shown with the locale's separator, so "1.500000" can
    // read "1,500000".
    return number.replace(QLatin1Char('.'), QLatin1Char(DecimalSeparator()));
}

bool In(int code, std::initializer_list<int> codes)
{
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}
} // namespace

bool IsTextColumnType(int code)
{
    return In(code, {15, 31, 33, 34, 35, 37});
}

int LiveChannelColumnType(int code)
{
    // Slots from 32 up map to codes from 43 (slot 32 gives 43, slot 34 gives 45); lower slots map
    // to 100 plus the slot (slot 5 gives 105).
    return code >= 32 ? 43 + (code - 32) : 100 + code;
}

QString FileChannelPrefix(int number)
{
    // Numbers 1 to 26 give "YA" to "YZ", and 27 onward give "ZA" onward: 3 gives "YC - ", 28 gives
    // "ZB - ".
    const QString letter = number <= 26 ? QStringLiteral("Y") + QChar(u'A' + number - 1)
                                        : QStringLiteral("Z") + QChar(u'A' + number - 27);
    return letter + QStringLiteral(" - ");
}

std::vector<TColumnTypeEntry> ColumnTypeList(const TColumnTypeSource &source,
                                             const TTestConditions &conditions,
                                             const TMemoryStoreSet &stores)
{
    // Only the first letter of the distance unit, lowercased, goes in brackets: "Metres" gives
    // "(m)".
    const QString d = source.DistanceUnit.left(1).toLower();
    const QString accel = AccelUnit(source.AccelUnits);
    std::vector<TColumnTypeEntry> list;
    for (int code = 0; code < kFixedCount; ++code) {
        QString text = ReportText(kTypeIds[code]);
        switch (code) {
        case 2:
        case 7:
        case 14:
            text += QLatin1Char('(') + d + QLatin1Char(')');
            break;
        case 4:
            text += QLatin1Char('(') + source.SpeedUnit + QLatin1Char(')');
            break;
        case 5:
            text += QStringLiteral("  ");
            break;
        case 8:
            text += QStringLiteral("(km/h)");
            break;
        case 11:
        case 12:
        case 26:
            text += QLatin1Char('(') + accel + QLatin1Char(')');
            break;
        case 13:
            text += QStringLiteral("(m/s²)");
            break;
        case 17:
        case 18:
        case 19:
        case 20:
        case 21:
            // Codes 17 to 21 append 1 to 5 to the shared maths text.
            text += QString::number(code - 16);
            break;
        default:
            break;
        }
        list.push_back({text, code, TColumnTypeEntry::TKind::Fixed});
    }
    // A live source offers only its live channels, and a file source only its file channels; the
    // empty vector below keeps the file loop from running for a live source.
    if (source.Live)
        for (const TColumnTypeSource::TLiveChannel &c : source.LiveChannels)
            list.push_back({c.Name + QStringLiteral(" (") + c.Units + QLatin1Char(')'),
                            LiveChannelColumnType(c.Slot), TColumnTypeEntry::TKind::Channel});
    for (const TColumnTypeSource::TChannel &c :
         source.Live ? std::vector<TColumnTypeSource::TChannel>{} : source.Channels)
        list.push_back({FileChannelPrefix(c.Number) + c.Name + QStringLiteral(" (") + c.Units +
                            QLatin1Char(')'),
                        42 + c.Number, TColumnTypeEntry::TKind::Channel});
    // Only speed columns in use are offered, each at code 200 plus its number.
    for (int n = 1; n <= SpeedColumnCount; ++n) {
        const TSpeedColumn &sc = conditions.SpeedColumns[static_cast<size_t>(n - 1)];
        if (sc.Use)
            list.push_back({sc.Name, 200 + n, TColumnTypeEntry::TKind::SpeedColumn});
    }
    // Every memory store is offered, with a two-digit number: store 3 reads "MS:03 - " followed by
    // its name.
    for (int n = 1; n <= MemoryStoreCount; ++n)
        list.push_back(
            {QStringLiteral("MS:%1 - ").arg(n, 2, 10, QLatin1Char('0')) + stores.Store(n).Name,
             1000 + n, TColumnTypeEntry::TKind::MemoryStore});
    return list;
}

QString TColumnSetup::Suffix(TStat stat)
{
    switch (stat) {
    case Max:
        return ReportText("IDS_SUFFIX_MAX");
    case Min:
        return ReportText("IDS_SUFFIX_MIN");
    case AvgStart:
        return ReportText("IDS_SUFFIX_AVGS");
    case AvgBetween:
        return ReportText("IDS_SUFFIX_AVGB");
    case MaxBetween:
        return ReportText("IDS_SUFFIX_MAXB");
    case MinBetween:
        return ReportText("IDS_SUFFIX_MINB");
    case Delta:
        return ReportText("IDS_SUFFIX_DELTA");
    default:
        return {};
    }
}

TColumnSetup::TColumnSetup(std::vector<TColumnTypeEntry> entries, const TColumnData &column,
                           const QString &header)
    : Label(header), FEntries(std::move(entries)), FKeptCode(column.ColType)
{
    // Looks for the entry whose code equals the stored type; if several match, the last one wins.
    for (size_t i = 0; i < FEntries.size(); ++i)
        if (FEntries[i].Code == column.ColType)
            FEntry = static_cast<int>(i);
    // Follows the TStat order that the rest of the class indexes FStats by.
    FStats = {column.Max,        column.Min,        column.AvgFromStart,
              column.AvgBetween, column.MaxBetween, column.MinBetween,
              column.Delta,      column.ColAvg,     column.StdDev};
    // Besides the edited text, the text as first shown and the value it was made from are kept,
    // and all three go to FieldNumber in Apply.
    Multiplier = FShownMultiplier = Local(QString::number(column.Multiplier, 'f', 6));
    Offset = FShownOffset = Local(QString::number(column.Offset, 'f', 6));
    FMultiplierShown = column.Multiplier;
    FOffsetShown = column.Offset;
    UserTextFlags = column.UserTextFlags;
    // The flag value 8 carries the auto-save-name choice; Apply keeps the lower three bits apart
    // from it.
    AutoSaveName = (UserTextFlags & 8) != 0;
}

int TColumnSetup::Code() const
{
    // A chosen entry gives the code. Otherwise the code read in is kept, so a type missing from
    // the list survives Apply unchanged.
    return FEntry >= 0 ? FEntries[static_cast<size_t>(FEntry)].Code : FKeptCode;
}

TColumnTypeEntry::TKind TColumnSetup::Kind() const
{
    using TKind = TColumnTypeEntry::TKind;
    if (FEntry >= 0)
        return FEntries[static_cast<size_t>(FEntry)].Kind;
    // With no entry, the kind follows the code ranges ColumnTypeList uses: 201 up are speed
    // columns, 1001 up are stores, and anything from 43 is a channel.
    if (FKeptCode >= 201 && FKeptCode <= 200 + SpeedColumnCount)
        return TKind::SpeedColumn;
    if (FKeptCode > 1000 && FKeptCode <= 1000 + MemoryStoreCount)
        return TKind::MemoryStore;
    return FKeptCode >= kFixedCount ? TKind::Channel : TKind::Fixed;
}

bool TColumnSetup::TextType() const
{
    return IsTextColumnType(Code());
}

void TColumnSetup::ChooseEntry(int index)
{
    // An index out of range changes nothing, not even Modified.
    if (index < 0 || static_cast<size_t>(index) >= FEntries.size())
        return;
    FEntry = index;
    const TColumnTypeEntry &e = FEntries[static_cast<size_t>(index)];
    // The blank type, code 0, gets an empty label; any other type gets its entry's text.
    Label = e.Code == 0 ? QString() : e.Text;
    // A new type clears every statistic and resets scaling to multiplier 1 and offset 0.
    FStats.fill(false);
    Multiplier = FShownMultiplier = Local(QStringLiteral("1.0"));
    Offset = FShownOffset = QStringLiteral("0");
    FMultiplierShown = 1.0;
    FOffsetShown = 0.0;
    // The text options are cleared only when the new type is a text type. Other types keep them
    // here, but Apply writes zero for them.
    if (TextType()) {
        UserTextFlags = 0;
        AutoSaveName = false;
    }
    Modified = true;
}

void TColumnSetup::SetStat(TStat stat, bool on)
{
    FStats[stat] = on;
    Modified = true;
    // Column average and standard deviation combine freely; only Max through Delta exclude one
    // another and carry label suffixes.
    if (stat >= ColAvg)
        return;
    const QString suffix = Suffix(stat);
    if (on) {
        // The suffix is appended once. Every other exclusive statistic that is on is turned off,
        // and the first occurrence of its suffix is removed: Max on, then Min on, leaves only the
        // Min suffix.
        if (!Label.contains(suffix))
            Label += suffix;
        for (int other = Max; other <= Delta; ++other) {
            if (other == stat || !FStats[other])
                continue;
            FStats[other] = false;
            const qsizetype at = Label.indexOf(Suffix(static_cast<TStat>(other)));
            if (at >= 0)
                Label.remove(at, Suffix(static_cast<TStat>(other)).size());
        }
    } else {
        // Turning a statistic off removes the first occurrence of its suffix, wherever it stands
        // in the label.
        const qsizetype at = Label.indexOf(suffix);
        if (at >= 0)
            Label.remove(at, suffix.size());
    }
}

TColumnSetup::TAvailability TColumnSetup::Availability() const
{
    TAvailability a;
    const int code = Code();
    const TColumnTypeEntry::TKind kind = Kind();
    // Text types and memory stores get no scaling. Stores allow only column average and standard
    // deviation, and text types allow no statistic at all.
    if (IsTextColumnType(code) || kind == TColumnTypeEntry::TKind::MemoryStore) {
        a.Stat.fill(false);
        a.Scaling = false;
        if (kind == TColumnTypeEntry::TKind::MemoryStore)
            a.Stat[ColAvg] = a.Stat[StdDev] = true;
        return a;
    }
    a.Stat.fill(true);
    // One exclusive statistic at a time: the others wait until it is cleared.
    for (int s = Max; s <= Delta; ++s)
        if (FStats[s])
            for (int o = Max; o <= Delta; ++o)
                a.Stat[o] = o == s;
    const bool speedColumn = kind == TColumnTypeEntry::TKind::SpeedColumn;
    // The values of a whole test (13, 14, 16, 25 to 27) have no samples to take a maximum or
    // an average over: the writer could only show the value itself under the statistic's name.
    if (speedColumn || In(code, {0, 1, 2, 3, 5, 8, 9, 10, 13, 14, 16, 22, 23, 25, 26, 27})) {
        for (TStat s : {Max, Min, MaxBetween, MinBetween, AvgStart, AvgBetween})
            a.Stat[s] = false;
    }
    if (speedColumn || In(code, {3, 5, 22, 23}))
        a.Stat[Delta] = false;
    // With the two checks above, codes 3, 5, 22 and 23 keep no statistic at all.
    if (In(code, {3, 5, 22, 23}))
        a.Stat[ColAvg] = a.Stat[StdDev] = false;
    // The trigger event time is written in seconds as the logger gave it, never scaled.
    if (kind == TColumnTypeEntry::TKind::Fixed && In(code, {0, 1, 3, 5, 9, 10, 15, 16, 22, 23}))
        a.Scaling = false;
    return a;
}

bool TColumnSetup::Apply(TColumnData &column, TTestConditions &conditions) const
{
    const int code = Code();
    column.Caption = Label;
    column.ColType = code;
    // Non-text columns always store zero flags. Text columns store the lower three bits plus 8
    // when the auto-save name is on.
    if (!IsTextColumnType(code)) {
        column.UserTextFlags = 0;
    } else {
        column.UserTextFlags = static_cast<uint8_t>((UserTextFlags & 7) | (AutoSaveName ? 8 : 0));
        // For a user-text column with auto-save name on, the auto-save base name takes the label
        // as its file part.
        if (const std::optional<QString> name = AutoSaveBaseName(conditions.AutoSave.BaseName))
            conditions.AutoSave.BaseName = *name;
    }
    const TAvailability a = Availability();
    // A statistic the type does not allow is never kept.
    auto stat = [&](TStat s) { return FStats[s] && a.Stat[s]; };
    column.Max = stat(Max);
    column.Min = stat(Min);
    column.AvgFromStart = stat(AvgStart);
    column.AvgBetween = stat(AvgBetween);
    column.MaxBetween = stat(MaxBetween);
    column.MinBetween = stat(MinBetween);
    column.Delta = stat(Delta);
    column.ColAvg = stat(ColAvg);
    column.StdDev = stat(StdDev);
    const auto multiplier = FieldNumber(Multiplier, FShownMultiplier, FMultiplierShown);
    const auto offset = FieldNumber(Offset, FShownOffset, FOffsetShown);
    // On an unreadable multiplier or offset this returns false after the caption, type, flags,
    // statistics and possibly the base name are already written; the old scaling stays in place.
    if (!multiplier || !offset)
        return false;
    column.Multiplier = *multiplier;
    column.Offset = *offset;
    return true;
}

std::optional<QString> TColumnSetup::AutoSaveBaseName(const QString &current) const
{
    if (!AutoSaveName || Code() != 31)
        return std::nullopt;
    // The folder of the current name is kept and the label becomes the file part: "/runs/auto.kvo"
    // with the label "brake" gives "/runs/brake".
    return QDir(QFileInfo(current).path()).filePath(Label);
}
