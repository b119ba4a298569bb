#include "config/desktop/Desktop.h"

#include "config/ConfigFormat.h"
#include "config/ConfigTexts.h"
#include "live/LiveChannels.h"
#include "live/LiveWindowRecord.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcDesktop, "config.desktop")

namespace
{
const QString DesktopHead = QStringLiteral("[Desktop]");

struct TPlacedRecord {
    const char *Key; // lower case, with its " - {"
    const char *Name;
    TDesktopWindow Window;
};
// The records that give top, left, height and width, in the order they are written.
const TPlacedRecord SizedRecords[] = {
    {"report generator - {", "Report Generator", TDesktopWindow::RepGen},
    {"graph chart - {", "Graph Chart", TDesktopWindow::GraphChart},
    {"graph grid - {", "Graph Grid", TDesktopWindow::GraphGrid},
    {"graph map - {", "Graph Map", TDesktopWindow::GraphMap},
    {"drift results - {", "Drift Results", TDesktopWindow::DriftResults},
    {"drift meter - {", "Drift Meter", TDesktopWindow::DriftMeter},
    {"drift g - {", "Drift G", TDesktopWindow::DriftG},
};

const TPlacedRecord &RecordOf(TDesktopWindow window)
{
    for (const TPlacedRecord &r : SizedRecords)
        if (r.Window == window)
            return r;
    return SizedRecords[0];
}

bool DriftEdition(int edition)
{
    return edition == 1 || edition == 2;
}

bool IsGraphWindow(TDesktopWindow w)
{
    return w == TDesktopWindow::GraphChart || w == TDesktopWindow::GraphGrid ||
           w == TDesktopWindow::GraphMap;
}

bool IsDriftWindow(TDesktopWindow w)
{
    return w == TDesktopWindow::DriftResults || w == TDesktopWindow::DriftMeter ||
           w == TDesktopWindow::DriftG;
}

QString SizedLine(TDesktopWindow window, const QRect &r)
{
    return TRecordLine(QLatin1String(RecordOf(window).Name))
        .Int(r.top())
        .Int(r.left())
        .Int(r.height())
        .Int(r.width())
        .Line();
}

bool IsSourceLine(const QString &line, bool live)
{
    return line.trimmed().compare(DesktopSourceName(live), Qt::CaseInsensitive) == 0;
}

// The record's first `count` values as integers; false with the message naming the value
// that does not convert (a missing one shows as the record's end).
bool ReadInts(const QString &line, const QString &key, int count, QList<int> &values,
              QString &message)
{
    QStringList tokens;
    SplitRecord(key, line, tokens);
    values.clear();
    for (int i = 0; i < count; ++i) {
        const std::optional<qint64> v =
            i < tokens.size() ? RecordInt(tokens[i]) : std::optional<qint64>();
        if (!v) {
            const QString record =
                line.trimmed().left(line.trimmed().indexOf(QLatin1String(" - {")));
            message = ConfigText("IDS_BADRECORD")
                          .arg(record, i < tokens.size() ? tokens[i] : QStringLiteral("}"));
            return false;
        }
        values << int(*v);
    }
    return true;
}

std::optional<QStringList> ReadFile(const QString &path)
{
    if (!QFileInfo::exists(path))
        return std::nullopt;
    return ReadConfigLines(path);
}

// A desktop keeps the places its windows had; the monitor one of them was on may be gone.
QRect OnScreens(const TDesktopWindows &windows, const TStoredPlacement &stored)
{
    return PlaceOnScreens(stored, windows.Screens());
}

enum class TMainRecord { Other, Placed, Unreadable };

// Places the main window when `line` (`lower` its trimmed lower-case form) is its record.
TMainRecord ApplyMainRecord(const QString &line, const QString &lower, TDesktopWindows &windows,
                            QString &message)
{
    if (!lower.startsWith(QLatin1String("main - {")))
        return TMainRecord::Other;
    QList<int> v;
    if (!ReadInts(line, QStringLiteral("main - {"), 3, v, message))
        return TMainRecord::Unreadable;
    const QRect main = OnScreens(windows, {v[1], v[0], v[2], windows.MainGeometry().height()});
    windows.PlaceMain(main.top(), main.left(), main.width());
    return TMainRecord::Placed;
}

// The file's desktop version: a header that does not read leaves the versions as this
// program writes them, as the default files are this program's own.
int DesktopVersionOf(const QStringList &lines)
{
    const std::optional<TConfigVersions> v =
        lines.isEmpty() ? std::nullopt : ParseConfigHeader(lines.first(), WrittenConfigVersions);
    return (v ? *v : WrittenConfigVersions)[DesktopVersionPosition - 1];
}
} // namespace

QString DesktopSourceName(bool live)
{
    return live ? QStringLiteral("DAXO Source") : QStringLiteral("File Source");
}

QStringList DesktopBlock(const TDesktopWindows &windows)
{
    const bool live = windows.LiveSource();
    QStringList lines{DesktopSourceName(live)};
    const QRect main = windows.MainGeometry();
    lines << TRecordLine(QStringLiteral("Main"))
                 .Int(main.top())
                 .Int(main.left())
                 .Int(main.width())
                 .Line();
    for (TDesktopWindow w : {TDesktopWindow::RepGen, TDesktopWindow::GraphChart,
                             TDesktopWindow::GraphGrid, TDesktopWindow::GraphMap}) {
        // The graph module belongs to the file source's desktop.
        if (IsGraphWindow(w) && live)
            continue;
        if (const std::optional<QRect> r = windows.Geometry(w))
            lines << SizedLine(w, *r);
    }
    if (windows.LiveRegistry())
        lines << windows.LiveLines();
    if (const std::optional<QRect> r = windows.Geometry(TDesktopWindow::DiskLogging))
        lines << TRecordLine(QStringLiteral("Disk Logging")).Int(r->top()).Int(r->left()).Line();
    if (DriftEdition(windows.Edition())) {
        for (TDesktopWindow w :
             {TDesktopWindow::DriftResults, TDesktopWindow::DriftMeter, TDesktopWindow::DriftG})
            if (const std::optional<QRect> r = windows.Geometry(w))
                lines << SizedLine(w, *r);
    }
    return lines;
}

QStringList DesktopSectionLines(const TDesktopWindows &windows,
                                const std::optional<QStringList> &otherDefaultFile)
{
    QStringList lines = DesktopBlock(windows);
    if (otherDefaultFile) {
        const bool other = !windows.LiveSource();
        // The copy goes under this program's format. A default file that an older file's block
        // went into keeps that older format, whose live windows have fewer values: copied as
        // they stand they would read as damaged, and the other source would come back without
        // its windows.
        const int version = DesktopVersionOf(*otherDefaultFile);
        for (qsizetype i = 0; i < otherDefaultFile->size(); ++i) {
            if (!IsSourceLine((*otherDefaultFile)[i], other))
                continue;
            for (const QString &line : otherDefaultFile->mid(i)) {
                if (version >= DesktopWrittenVersion ||
                    !line.trimmed().toLower().startsWith(QLatin1String("live data - {"))) {
                    lines << line;
                    continue;
                }
                const TLayoutLineResult read = ReadLayoutLine(line, version);
                if (read.Record)
                    lines << WriteLayoutLine(*read.Record);
                else if (!read.Error.isEmpty())
                    lines << line; // stops that source's load, as it did before
                // else a window of a kind that opens nothing in either format
            }
            break;
        }
    }
    return lines;
}

QStringList DefaultDesktopFileLines(const QStringList &block, int version)
{
    TConfigVersions versions = WrittenConfigVersions;
    versions[DesktopVersionPosition - 1] = version;
    QStringList lines{ConfigHeaderLine(versions), QStringLiteral("[Sections Saved]"),
                      QStringLiteral("Desktop Layout"), QString(), DesktopHead};
    lines << block;
    return lines;
}

std::optional<QStringList> DesktopList(const QStringList &fileLines)
{
    const int start = FindSectionStart(fileLines, DesktopHead);
    if (start < 0)
        return std::nullopt;
    QStringList list;
    for (int i = start; i < fileLines.size(); ++i) {
        list << fileLines[i];
        if (fileLines[i].isEmpty())
            break;
    }
    return list;
}

std::optional<QStringList> SourceBlock(const QStringList &list, bool live)
{
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (!IsSourceLine(list[i], live))
            continue;
        qsizetype end = i + 1;
        while (end < list.size() && !IsSourceLine(list[end], !live))
            ++end;
        return list.mid(i, end - i);
    }
    return std::nullopt;
}

QStringList ConvertDesktopUnits(const QStringList &fileLines, const TUnitsOfMeasurement &from,
                                const TUnitsOfMeasurement &to)
{
    const int version = DesktopVersionOf(fileLines);
    const int start = FindSectionStart(fileLines, DesktopHead);
    if (start < 0 || version >= DesktopRefusedFrom)
        return fileLines;
    QStringList lines = fileLines.mid(0, start);
    bool changed = false;
    int i = start;
    for (; i < fileLines.size() && !fileLines[i].isEmpty(); ++i) {
        const QString &line = fileLines[i];
        if (!line.trimmed().toLower().startsWith(QLatin1String("live data - {"))) {
            lines << line;
            continue;
        }
        // A window of a kind that opens nothing in either format is left out; a damaged line
        // stays, and stops that source's load as it did before.
        TLayoutLineResult read = ReadLayoutLine(line, version);
        if (read.Record) {
            changed = ConvertLiveRecordUnits(*read.Record, from, to) || changed;
            lines << WriteLayoutLine(*read.Record);
        } else if (!read.Error.isEmpty()) {
            lines << line;
        }
    }
    lines << fileLines.mid(i);
    if (!changed)
        return fileLines;
    const std::optional<TConfigVersions> versions =
        ParseConfigHeader(lines.first(), WrittenConfigVersions);
    TConfigVersions written = versions ? *versions : WrittenConfigVersions;
    written[DesktopVersionPosition - 1] = DesktopWrittenVersion;
    lines.first() = ConfigHeaderLine(written);
    return lines;
}

// ---- TDesktop ----

TDesktop::TDesktop(TDesktopWindows &windows, QString defaultFolder)
    : FWindows(windows), FFolder(std::move(defaultFolder))
{
}

QString TDesktop::DefaultFile(bool live) const
{
    return FFolder + QLatin1Char('/') + DesktopSourceName(live) + QStringLiteral(".hcf");
}

void TDesktop::WriteSection(QStringList &lines) const
{
    std::optional<QStringList> other;
    if (QDir().mkpath(FFolder))
        other = ReadFile(DefaultFile(!FWindows.LiveSource()));
    lines << DesktopSectionLines(FWindows, other);
}

QString TDesktop::ReadSection(const QStringList &fileLines, int version, bool splitOther,
                              bool keepRepGen)
{
    if (version >= DesktopRefusedFrom)
        return ConfigText("IDS_CANTLOADLAYOUT");
    const std::optional<QStringList> list = DesktopList(fileLines);
    if (!list)
        return QString();
    const bool live = FWindows.LiveSource();
    // A file without the other source's block leaves that source's default desktop alone:
    // writing it back with no block would lose it. The block is copied as it stands, so its
    // header keeps the file's desktop format: an older block's live windows have fewer values
    // than this program writes, and read as the current format they stopped that source's
    // load.
    if (splitOther) {
        if (const std::optional<QStringList> other = SourceBlock(*list, !live)) {
            FPlacedFrom.reset();
            QString error;
            if (!QDir().mkpath(FFolder) ||
                !WriteConfigLines(DefaultFile(!live), DefaultDesktopFileLines(*other, version),
                                  &error))
                qCWarning(lcDesktop) << "other source's desktop not kept:" << error;
        }
    }
    QString message;
    bool placedRepGen = false;
    if (const std::optional<QStringList> block = SourceBlock(*list, live)) {
        // Windows opened on the way that ask for a file of their own wait until this one is
        // read.
        FWindows.ReadingFile(true);
        const bool read = ApplyBlock(*block, version, message, placedRepGen);
        FWindows.ReadingFile(false);
        if (!read)
            return message;
    }
    if (!placedRepGen && !keepRepGen && FWindows.IsOpen(TDesktopWindow::RepGen))
        FWindows.CloseReportGenerator();
    return QString();
}

bool TDesktop::ApplyBlock(const QStringList &block, int version, QString &message,
                          bool &placedRepGen)
{
    FWindows.ClearForLoad();
    const bool drift = DriftEdition(FWindows.Edition());
    QList<int> v;
    for (qsizetype i = 1; i < block.size(); ++i) {
        const QString &line = block[i];
        // Records open with their key; matching only there keeps a live window whose caption
        // quotes another record's key from being taken for that record.
        const QString lower = line.trimmed().toLower();
        if (const TMainRecord main = ApplyMainRecord(line, lower, FWindows, message);
            main != TMainRecord::Other) {
            if (main == TMainRecord::Unreadable)
                return false;
            continue;
        }
        if (lower.startsWith(QLatin1String("live data - {"))) {
            if (!FWindows.LiveRegistry())
                continue;
            QString error;
            if (!FWindows.OpenLiveLine(line, version, &error)) {
                message = error;
                return false;
            }
            continue;
        }
        if (lower.startsWith(QLatin1String("disk logging - {"))) {
            if (!ReadInts(line, QStringLiteral("disk logging - {"), 2, v, message))
                return false;
            const bool open = FWindows.Open(TDesktopWindow::DiskLogging);
            // A window never placed keeps the place it chose itself.
            if (open && v[0] > 0 && v[1] > 0)
                PlaceWindow(TDesktopWindow::DiskLogging, {v[1], v[0], 0, 0}, false);
            continue;
        }
        for (const TPlacedRecord &r : SizedRecords) {
            if (!lower.startsWith(QLatin1String(r.Key)))
                continue;
            if (IsDriftWindow(r.Window) && !drift)
                break;
            if (!ReadInts(line, QLatin1String(r.Key), 4, v, message))
                return false;
            if (r.Window == TDesktopWindow::RepGen)
                placedRepGen = true;
            // The chart opens the graph module; the grid and the map only follow it.
            const bool opens =
                r.Window != TDesktopWindow::GraphGrid && r.Window != TDesktopWindow::GraphMap;
            const bool open = opens ? FWindows.Open(r.Window) : FWindows.IsOpen(r.Window);
            if (open)
                PlaceWindow(r.Window, {v[1], v[0], v[3], v[2]},
                            r.Window != TDesktopWindow::DriftResults);
            break;
        }
    }
    return true;
}

void TDesktop::PlaceWindow(TDesktopWindow window, TStoredPlacement stored, bool resize)
{
    // A window only moved keeps its own size, and that size is what has to fit.
    if (const std::optional<QRect> now = resize ? std::nullopt : FWindows.Geometry(window)) {
        stored.Width = now->width();
        stored.Height = now->height();
    }
    FWindows.Place(window, OnScreens(FWindows, stored), resize);
}

bool TDesktop::SaveDefault(QString &error) const
{
    FPlacedFrom.reset();
    if (!QDir().mkpath(FFolder)) {
        error = ConfigText("IDS_CANTCREATEDIR");
        return false;
    }
    QString why;
    if (!WriteConfigLines(DefaultFile(FWindows.LiveSource()),
                          DefaultDesktopFileLines(DesktopBlock(FWindows)), &why)) {
        qCWarning(lcDesktop) << "default desktop not written:" << why;
        error = ConfigText("IDS_ERRORASSIGNING");
        return false;
    }
    return true;
}

void TDesktop::LoadDefault()
{
    const bool live = FWindows.LiveSource();
    std::optional<QStringList> lines;
    // The file read to place the main window is the one to load when it is still this
    // source's: nothing writes the default desktop until this load has run.
    if (FPlacedFrom && FPlacedFrom->File == DefaultFile(live))
        lines = std::move(FPlacedFrom->Lines);
    else
        lines = ReadFile(DefaultFile(live));
    FPlacedFrom.reset();
    if (lines) {
        const QString message = ReadSection(*lines, DesktopVersionOf(*lines), false, false);
        if (!message.isEmpty())
            qCWarning(lcDesktop) << "default desktop stopped:" << message;
        FWindows.DefaultDesktopRead();
        return;
    }
    if (live) {
        FWindows.Open(TDesktopWindow::RepGen);
        FWindows.LiveDefaultLayout();
    } else if (!DriftEdition(FWindows.Edition())) {
        // A first test for a first start; a report generator already open keeps its test
        // and its results (it may be the one that switched the source).
        const bool wasOpen = FWindows.IsOpen(TDesktopWindow::RepGen);
        FWindows.Open(TDesktopWindow::RepGen);
        if (!wasOpen)
            FWindows.RunAccelTestPreset();
    } else {
        FWindows.Open(TDesktopWindow::GraphChart);
    }
}

bool TDesktop::PlaceMainFromDefault()
{
    const bool live = FWindows.LiveSource();
    FPlacedFrom = TDefaultRead{DefaultFile(live), ReadFile(DefaultFile(live))};
    const std::optional<QStringList> &lines = FPlacedFrom->Lines;
    if (!lines || DesktopVersionOf(*lines) >= DesktopRefusedFrom)
        return false;
    const std::optional<QStringList> list = DesktopList(*lines);
    const std::optional<QStringList> block = list ? SourceBlock(*list, live) : std::nullopt;
    if (!block)
        return false;
    for (qsizetype i = 1; i < block->size(); ++i) {
        // A record that does not read is reported by the whole load.
        QString message;
        const TMainRecord main =
            ApplyMainRecord((*block)[i], (*block)[i].trimmed().toLower(), FWindows, message);
        if (main != TMainRecord::Other)
            return main == TMainRecord::Placed;
    }
    return false;
}

void TDesktop::ConvertDefaultUnits(const TUnitsOfMeasurement &from, const TUnitsOfMeasurement &to)
{
    for (bool live : {true, false}) {
        const std::optional<QStringList> lines = ReadFile(DefaultFile(live));
        if (!lines || lines->isEmpty())
            continue;
        const QStringList converted = ConvertDesktopUnits(*lines, from, to);
        if (converted == *lines)
            continue;
        // A copy read to place the main window would bring the old numbers back.
        FPlacedFrom.reset();
        QString error;
        if (!WriteConfigLines(DefaultFile(live), converted, &error))
            qCWarning(lcDesktop) << "default desktop not taken to the new units:" << error;
    }
}

void TDesktop::LoadFromFile(const QString &fileName)
{
    const std::optional<QStringList> lines = ReadFile(fileName);
    if (!lines)
        return;
    const QString message = ReadSection(*lines, DesktopVersionOf(*lines), false, true);
    if (!message.isEmpty())
        qCWarning(lcDesktop) << fileName << "desktop stopped:" << message;
}
