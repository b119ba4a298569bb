#include "report/ResultGrid.h"

#include "report/ColumnSetup.h"
#include "report/ReportEngine.h"
#include "report/ReportFeeds.h"
#include "report/ReportTexts.h"
#include "report/TimeTexts.h"

#include "core/model/UnitsOfMeasurement.h"
#include "platform/Translations.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <optional>

namespace
{
constexpr int kDefaultWidth = 64;
constexpr int kEmptiedWidth = 72;
constexpr int kUserTextType = 31;

QString GridFixed(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

QString GridShortest(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// Section times are times of day as the ring holds them (hhmmss.ss); the file's samples are
// compared in that form, to well within the hundredth of a second the files resolve.
bool SameTime(double sampleSeconds, double hhmmss)
{
    return std::abs(SecondsToHhmmss(sampleSeconds) - hhmmss) < 1e-6;
}

// A recorded sample still holds the recorded time: the same file, not one of the same name.
bool SampleHasTime(const TReportSampleSource &file, int index, double time)
{
    if (index < 0 || index >= file.SampleCount())
        return false;
    TReportSample s;
    file.Sample(index, s);
    return SameTime(s.Time, time);
}
} // namespace

TResultGrid::TResultGrid(TReportEngine &engine) : Engine(engine), Table(engine.Table)
{
    Widths.fill(kDefaultWidth);
}

int TResultGrid::FirstDataRow() const
{
    return std::clamp(Engine.Conditions.CommentRows, 0, MaxCommentRows) + 1;
}

// ---- Use boxes and summary rows ----

bool TResultGrid::UseBoxChecked(int row) const
{
    if (row < 1 || row >= Table.RowCount())
        return false;
    const TRowData &d = Table.Rows[static_cast<size_t>(row)];
    return Engine.RunTimeOf(d.FileRunIndex, d.RunNumber).Used;
}

void TResultGrid::SetUseBox(int row, bool used)
{
    if (row < 1 || row >= Table.RowCount())
        return;
    const TRowData &d = Table.Rows[static_cast<size_t>(row)];
    Engine.SetRunUsed(d.FileRunIndex, d.RunNumber, used);
    RefreshSummaryRows(false);
}

void TResultGrid::CaptureColumnAverage(int column, double mean)
{
    for (int n = 1; n <= MemoryStoreCount; ++n) {
        TMemoryStore &store = Engine.Stores.Store(n);
        if (store.CapturedColumn == column && (store.CaptureFlags & TMemoryStore::ColumnAverage))
            store.Value = mean;
    }
}

void TResultGrid::RefreshSummaryRows(bool fullRedraw)
{
    const QString avgText = ReportText("IDS_AVG");
    const QString sdText = ReportText("IDS_STDDEV");
    // Summary rows are known by the texts written into them: a batch's name row repeats the
    // column headers, and a header such as "Avg longacc (g)" is neither a summary nor a figure.
    for (int column = 0; column < ResultColumnCount; ++column) {
        const TColumnData &col = Table.Columns[static_cast<size_t>(column)];
        // The flags are the test loaded last; an earlier test of a batch may have given this
        // column summary rows of its own, and they follow its use boxes all the same.
        const auto holdsSummary = [&] {
            for (int r = FirstDataRow(); r < Table.RowCount(); ++r)
                if (IsSummaryText(Table.Text(column, r)))
                    return true;
            return false;
        };
        if (!col.ColAvg && !col.StdDev && !holdsSummary())
            continue;
        // The summary rows of a speed-column test lie at and below the next row to write.
        int last = std::min(Table.Row, Table.RowCount() - 1);
        for (int r = Table.RowCount() - 1; r > last; --r) {
            if (!Table.Text(column, r).isEmpty()) {
                last = r;
                break;
            }
        }
        // Each summary row stands for the used rows of its group above it, as the writer
        // worked it out at its test's end: the rows of a later test, or of one the file cut
        // short, never count in it, and ticking a run again gives its figures back.
        std::vector<double> values;
        bool time = false;
        const auto meanOf = [&] {
            double mean = 0.0;
            for (double v : values)
                mean += v;
            return values.empty() ? mean : mean / static_cast<double>(values.size());
        };
        const auto deviationText = [&] {
            if (values.size() < 2)
                return sdText + QLatin1Char('=');
            const double mean = meanOf();
            double squares = 0.0;
            for (double v : values)
                squares += (v - mean) * (v - mean);
            const double sd = std::sqrt(squares / (static_cast<double>(values.size()) - 1.0));
            return sdText + QLatin1Char('=') + (time ? FormatMinSec(sd) : GridFixed(sd, 3));
        };
        // The full redraw gives a group's last average a deviation row below it when the group
        // has none of its own; the figures are those of that average.
        int lastAvgRow = -1;
        QString lastAvgDeviation;
        bool groupHasDeviation = false;
        const auto closeGroup = [&] {
            if (fullRedraw && col.StdDev && lastAvgRow > 1 && !groupHasDeviation &&
                lastAvgRow + 1 < Table.RowCount() && Table.Text(column, lastAvgRow + 1).isEmpty())
                Table.SetText(column, lastAvgRow + 1, lastAvgDeviation);
            values.clear();
            time = false;
            lastAvgRow = -1;
            groupHasDeviation = false;
        };
        std::optional<double> lastAverage;
        for (int r = FirstDataRow(); r <= last; ++r) {
            const TRowData &d = Table.Rows[static_cast<size_t>(r)];
            const bool counted =
                d.RunNumber == 0 || Engine.RunTimeOf(d.FileRunIndex, d.RunNumber).Used;
            const QString text = Table.Text(column, r);
            const bool closing = Table.Colour(column, r) == CellButtonFaceColour;
            const TSummaryKind summary = SummaryKindOf(text);
            if (summary == TSummaryKind::Average && r > 1) {
                // A group whose every row was unticked has no average: a stale one would lie.
                const double mean = meanOf();
                Table.SetText(column, r,
                              values.empty()
                                  ? avgText + QLatin1Char('=')
                                  : avgText + QLatin1Char('=') +
                                        (time ? FormatMinSec(mean) : GridFixed(mean, 2)));
                if (col.ColAvg)
                    lastAverage = values.empty() ? std::nullopt : std::optional(mean);
                lastAvgRow = values.empty() ? -1 : r;
                lastAvgDeviation = deviationText();
            } else if (summary == TSummaryKind::Deviation && r > 1) {
                Table.SetText(column, r, deviationText());
                groupHasDeviation = true;
            } else if (counted && !closing && !text.isEmpty()) {
                bool ok = false;
                const double value = text.toDouble(&ok);
                if (ok) {
                    values.push_back(value);
                } else if (const auto secs = ParseMinSec(text)) {
                    values.push_back(*secs);
                    time = true;
                }
            }
            if (closing)
                closeGroup();
        }
        closeGroup();
        if (lastAverage)
            CaptureColumnAverage(column, *lastAverage);
    }
}

// ---- Columns ----

void TResultGrid::EmptyColumn(int column)
{
    TColumnData &col = Table.Columns[static_cast<size_t>(column)];
    const bool maxBetween = col.MaxBetween;
    const bool minBetween = col.MinBetween;
    col = TColumnData{};
    col.MaxBetween = maxBetween;
    col.MinBetween = minBetween;
    Widths[static_cast<size_t>(column)] = kEmptiedWidth;
    for (int r = 0; r < Table.RowCount(); ++r) {
        Table.SetCell(column, r, TGridCell{});
        Table.SetColour(column, r, CellWindowColour);
    }
}

void TResultGrid::MoveColumn(int from, int to)
{
    if (OnColumnMoved)
        OnColumnMoved(from, to);
    Table.Columns[static_cast<size_t>(to)] = Table.Columns[static_cast<size_t>(from)];
    Widths[static_cast<size_t>(to)] = Widths[static_cast<size_t>(from)];
    for (int r = 0; r < Table.RowCount(); ++r) {
        Table.SetCell(to, r, Table.Cell(from, r));
        Table.SetColour(to, r, Table.Colour(from, r));
    }
}

void TResultGrid::InsertColumn(int column)
{
    if (column < 0 || column >= ResultColumnCount)
        return;
    // The last column falls off: its windows go as on a delete, before the column on its left
    // moves in, or they would show that column's numbers under the lost column's name.
    if (OnColumnMoved)
        OnColumnMoved(ResultColumnCount - 1, -1);
    for (int k = ResultColumnCount - 1; k > column; --k)
        MoveColumn(k - 1, k);
    EmptyColumn(column);
    Engine.Stores.ColumnInserted(column);
}

void TResultGrid::DeleteColumn(int column)
{
    if (column < 0 || column >= ResultColumnCount)
        return;
    if (OnColumnMoved)
        OnColumnMoved(column, -1);
    Engine.Stores.ColumnDeleted(column);
    for (int k = column; k < ResultColumnCount - 1; ++k)
        MoveColumn(k + 1, k);
    EmptyColumn(ResultColumnCount - 1);
}

void TResultGrid::ClearColumn(int column)
{
    if (column < 0 || column >= ResultColumnCount)
        return;
    EmptyColumn(column);
    Engine.Stores.ColumnCleared(column);
}

void TResultGrid::ClearAllColumns()
{
    for (int c = 0; c < ResultColumnCount; ++c)
        EmptyColumn(c);
    for (TRowData &row : Table.Rows)
        row.RowFileName.clear();
    Engine.Stores.AllColumnsCleared();
    ClearGrid();
}

bool TResultGrid::ApplyColumnSetup(int column, const TColumnSetup &setup,
                                   TTestConditions &conditions, int labelWidth)
{
    if (column < 0 || column >= ResultColumnCount)
        return false;
    TColumnData &col = Table.Columns[static_cast<size_t>(column)];
    const bool numbers = setup.Apply(col, conditions);
    Table.SetText(column, 0, col.Caption);
    if (!numbers)
        return false;
    int width = std::max(labelWidth + 12, kDefaultWidth);
    if (width == kDefaultWidth && (col.ColAvg || col.StdDev))
        width = 78;
    if (col.ColType == 24) {
        width = 24;
        col.Caption = ReportText("IDS_USE");
        Table.SetText(column, 0, col.Caption);
        // The boxes show the use state each run has (ticked until the user clears it).
        for (int r = 1; r <= Table.Row && r < Table.RowCount(); ++r) {
            const TRowData &d = Table.Rows[static_cast<size_t>(r)];
            if (d.TestEndRow) {
                const TRunTime &run = Engine.RunTimeOf(d.FileRunIndex, d.RunNumber);
                Table.SetCell(column, r,
                              {QString(), TCellKind::UseBox, run.StartTime, run.EndTime});
            }
        }
    }
    Widths[static_cast<size_t>(column)] = width;
    if (Table.Row != 1 && (col.ColAvg || col.StdDev))
        RefreshSummaryRows(false);
    return true;
}

TResultGrid::TUnitChange TResultGrid::UnitChangeFor(const TUnitsOfMeasurement &units,
                                                    int accelUnits, int language)
{
    TUnitChange change;
    change.Distance = units.DistanceUnitName(language).left(1).toLower();
    // In every language, as for speeds: feet are "(p)" in French and Italian, and a header keeps
    // the letter it was written with.
    const int otherDistance = units.DistanceUnit == DistanceMetres ? DistanceFeet : DistanceMetres;
    for (int written = 0; written < 4; ++written)
        change.OldDistances << DistanceUnitText(otherDistance, written).left(1).toLower();
    change.OldDistances.removeDuplicates();
    // Not only the unit just left: a loaded test or template carries the unit it was saved in.
    change.Speed = units.SpeedUnitName(language);
    // In every language: a header keeps the one it was written in.
    for (const TSpeedUnit other : {SpeedMph, SpeedKmh, SpeedKnots})
        if (other != units.SpeedUnit)
            for (int written = 0; written < 4; ++written)
                change.OldSpeeds << SpeedUnitText(other, written);
    change.OldSpeeds.removeDuplicates();
    const char *accel[] = {"IDS_G", "IDS_MS2", "IDS_FS2"};
    const int chosen = std::clamp(accelUnits, 0, 2);
    change.Accel = ReportText(accel[chosen]);
    for (int a = 0; a < 3; ++a)
        if (a != chosen)
            change.OldAccel << ReportText(accel[a]);
    return change;
}

void TResultGrid::RewriteUnitSuffixes(const TUnitChange &change,
                                      const std::function<int(const QString &)> &textWidth)
{
    // A header keeps the language it was written in (a test saved under another language, or
    // the language changed since): its unit must follow the values whichever language named it.
    QStringList names;
    for (const char *id : {"IDS_CT_CORRDIST", "IDS_CT_AVGLONGACC", "IDS_CT_LONGACC",
                           "IDS_CT_LATACC", "IDS_CT_HEIGHT", "IDS_CT_SPEED", "IDS_CT_DIST"})
        for (int language = LanguageEnglish; language <= LanguageItalian; ++language)
            names << Tr("TRepGen", id, language);
    names.removeDuplicates();
    const auto paren = [](const QString &unit) {
        return QLatin1Char('(') + unit + QLatin1Char(')');
    };
    std::vector<std::pair<QString, QString>> swaps;
    for (const QString &old : change.OldDistances)
        if (!old.isEmpty() && old != change.Distance)
            swaps.emplace_back(paren(old), paren(change.Distance));
    for (const QString &old : change.OldSpeeds)
        if (!old.isEmpty() && old != change.Speed)
            swaps.emplace_back(paren(old), paren(change.Speed));
    for (const QString &old : change.OldAccel)
        swaps.emplace_back(paren(old), paren(change.Accel));
    // Columns whose values keep a unit of their own keep their heading, whatever words it holds:
    // vertical velocity is written in km/h (its German heading "Vert.Geschw." holds the word for
    // speed), maths channels, logger and file channels and memory stores in their own units, and
    // a channel column finds its channel again by its heading as the channel list writes it.
    const auto ownUnit = [](int type) {
        return type == 8 || (type >= 17 && type <= 21) || (type >= 43 && type <= 199) ||
               (type >= 1001 && type <= 1010);
    };
    for (int c = 0; c < ResultColumnCount; ++c) {
        QString header = Table.Text(c, 0);
        const bool matches = std::any_of(
            names.begin(), names.end(), [&](const QString &name) { return header.contains(name); });
        if (!matches || ownUnit(Table.Columns[static_cast<size_t>(c)].ColType))
            continue;
        for (const auto &[from, to] : swaps) {
            const qsizetype at = header.indexOf(from);
            if (at >= 0)
                header.replace(at, from.size(), to);
        }
        TColumnData &col = Table.Columns[static_cast<size_t>(c)];
        Table.SetText(c, 0, header);
        col.Caption = header;
        int width = std::max(textWidth(header) + 12, kDefaultWidth);
        if (col.ColAvg || col.StdDev)
            width = std::max(width, 78);
        Widths[static_cast<size_t>(c)] = width;
    }
}

void TResultGrid::RematchChannelColumns(const std::vector<TLiveChannel> &channels)
{
    QStringList suffixes;
    for (TColumnSetup::TStat stat :
         {TColumnSetup::Max, TColumnSetup::Min, TColumnSetup::AvgStart, TColumnSetup::AvgBetween,
          TColumnSetup::MaxBetween, TColumnSetup::MinBetween, TColumnSetup::Delta})
        suffixes << TColumnSetup::Suffix(stat);
    for (int c = 0; c < ResultColumnCount; ++c) {
        TColumnData &col = Table.Columns[static_cast<size_t>(c)];
        if (col.ColType < 43 || col.ColType > 199 || (col.ColType >= 112 && col.ColType <= 115))
            continue;
        const QString header = Table.Text(c, 0);
        bool fileChannel = false;
        for (int n = 1; n <= 32 && !fileChannel; ++n)
            fileChannel = header.startsWith(FileChannelPrefix(n));
        if (fileChannel)
            continue;
        // The header as the column set-up wrote it: the channel's text, or that text with the
        // suffix of the column's statistic. Units that read like a suffix ("Max") count whole.
        QStringList forms{header};
        for (const QString &suffix : suffixes)
            if (header.endsWith(suffix))
                forms << header.chopped(suffix.size());
        col.ColType = 100;
        for (const QString &form : forms) {
            const auto found = std::find_if(channels.begin(), channels.end(), [&](const auto &ch) {
                return form == ch.Name + QStringLiteral(" (") + ch.Units + QLatin1Char(')');
            });
            if (found != channels.end()) {
                col.ColType = LiveChannelColumnType(found->Code);
                break;
            }
        }
    }
}

void TResultGrid::TypeIntoColumn(int column)
{
    if (column < 0 || column >= ResultColumnCount)
        return;
    TColumnData &col = Table.Columns[static_cast<size_t>(column)];
    if (col.ColType != 0)
        return;
    col.ColType = kUserTextType;
    col.Caption = ReportText("IDS_USERTEXT");
    col.UserTextFlags = 0;
    Table.SetText(column, 0, col.Caption);
}

// ---- Rows ----

bool TResultGrid::DeleteRow(int row)
{
    if (row < FirstDataRow() || row >= Table.RowCount())
        return false;
    // A row whose figures an average or deviation below counted leaves those (and a store
    // capturing the average) standing for rows no longer there, until the next use box moved.
    bool counted = false;
    for (int c = 0; c < ResultColumnCount && !counted; ++c) {
        const QString text = Table.Text(c, row);
        counted =
            !text.isEmpty() && !IsSummaryText(text) && Table.Colour(c, row) != CellButtonFaceColour;
    }
    for (int r = row; r + 1 < Table.RowCount(); ++r) {
        Table.MoveRow(r + 1, r);
        Table.Rows[static_cast<size_t>(r)] = Table.Rows[static_cast<size_t>(r + 1)];
    }
    Table.Rows.back() = TRowData{};
    Engine.ResultRowDeleted(row);
    if (counted)
        RefreshSummaryRows(false);
    return true;
}

void TResultGrid::ClearGrid()
{
    Engine.ClearResults();
    // The comment rows go too; the header row stays.
    for (int r = 1; r < FirstDataRow(); ++r) {
        Table.ClearRow(r);
        Table.Rows[static_cast<size_t>(r)] = TRowData{};
    }
}

// Summary and blank rows carry the run of the row above them, but they belong to no run: the
// summaries are recomputed without the unticked run and stay in sight, and in the file, with it
// gone. Any column counts, so that a summary left by a column since set up otherwise stays too.
std::vector<int> TResultGrid::UntickedRows() const
{
    const auto ownRow = [&](int r) {
        bool any = false;
        for (int c = 0; c < ResultColumnCount; ++c) {
            const TGridCell &cell = Table.Cell(c, r);
            if (IsSummaryText(cell.Text))
                return false;
            any = any || !cell.Text.isEmpty() || cell.Kind != TCellKind::Text;
        }
        return any;
    };
    std::vector<int> rows;
    const int last = std::min(Table.RowsWritten, Table.RowCount() - 1);
    for (int r = FirstDataRow(); r <= last; ++r) {
        const TRowData &d = Table.Rows[static_cast<size_t>(r)];
        if (d.RunNumber != 0 && !Engine.RunTimeOf(d.FileRunIndex, d.RunNumber).Used && ownRow(r))
            rows.push_back(r);
    }
    return rows;
}

QString TResultGrid::CopyText(int top, int left, int bottom, int right,
                              const std::vector<int> &hiddenRows) const
{
    QStringList lines;
    for (int r = std::max(top, 0); r <= bottom && r < Table.RowCount(); ++r) {
        if (std::find(hiddenRows.begin(), hiddenRows.end(), r) != hiddenRows.end())
            continue;
        QStringList cells;
        for (int c = std::max(left, 0); c <= right && c < ResultColumnCount; ++c) {
            const TGridCell &cell = Table.Cell(c, r);
            cells << (cell.Kind == TCellKind::UseBox
                          ? (UseBoxChecked(r) ? QStringLiteral("[x]") : QStringLiteral("[ ]"))
                          : cell.Text);
        }
        lines << cells.join(QLatin1Char('\t'));
    }
    return lines.join(QLatin1Char('\n'));
}

// ---- Results ----

int TResultGrid::HighlightBestTime()
{
    int description = -1;
    int timeColumn = -1;
    for (int c = 0; c < ResultColumnCount; ++c) {
        const int type = Table.Columns[static_cast<size_t>(c)].ColType;
        if (type == 5 && description < 0)
            description = c;
        if (type == 1 && timeColumn < 0)
            timeColumn = c;
    }
    const int first = FirstDataRow();
    for (int r = first; r < Table.RowCount(); ++r) {
        if (Table.Colour(0, r) == HighlightColour) {
            Table.SetRowColour(r, CellWindowColour);
            break;
        }
    }
    if (timeColumn < 0)
        return -1;
    const QString lineEnd = ReportText("IDS_LINE_END");
    double best = 999999999.0;
    int bestRow = -1;
    for (int r = first; r < Table.RowCount(); ++r) {
        if (description >= 0 && Table.Text(description, r) != lineEnd)
            continue;
        const auto t = ParseMinSec(Table.Text(timeColumn, r));
        if (t && *t < best) {
            best = *t;
            bestRow = r;
        }
    }
    if (bestRow < 0)
        return -1;
    for (int c = 0; c < ResultColumnCount && !Table.Text(c, 0).isEmpty(); ++c)
        Table.SetColour(c, bestRow, HighlightColour);
    return bestRow;
}

void TResultGrid::SetQuickTest(TTestConditions &c, bool byDistance, double startSpeed,
                               double endValue)
{
    c.EndOfAcceleration = false;
    c.StartSpeed = startSpeed;
    if (byDistance) {
        c.EndDistanceOn = true;
        c.EndDistance = endValue;
    } else {
        c.EndSpeedOn = true;
        c.EndSpeed = endValue;
    }
}

TSectionLookup TResultGrid::FindSection(int column, int row, const TReportSampleSource &file,
                                        const QString &fileName) const
{
    const TGridCell &cell = Table.Cell(column, row);
    TSectionLookup out;
    // The samples the scan recorded, when the file still holds the recorded times there: a run
    // past midnight or a file whose times repeat still gives the right test.
    if (cell.SectionStartSample >= 0 && cell.SectionEndSample >= cell.SectionStartSample &&
        SampleHasTime(file, cell.SectionStartSample, cell.SectionStart) &&
        SampleHasTime(file, cell.SectionEndSample, cell.SectionEnd)) {
        out.StartSample = cell.SectionStartSample;
        out.EndSample = cell.SectionEndSample;
        return out;
    }
    // Live rows (and files changed since the scan): the first samples at those times of day.
    TReportSample s;
    for (int i = 0; i < file.SampleCount(); ++i) {
        file.Sample(i, s);
        if (out.StartSample < 0 && SameTime(s.Time, cell.SectionStart))
            out.StartSample = i;
        if (out.EndSample < 0 && SameTime(s.Time, cell.SectionEnd))
            out.EndSample = i;
        if (out.StartSample >= 0 && out.EndSample >= 0)
            return out;
    }
    const QString name = QStringLiteral(" - FileName = ") + fileName;
    if (out.StartSample < 0 && out.EndSample < 0)
        out.Error = ReportText("IDS_STARTENDNOTFOUND") + name + QStringLiteral(" Start time = ") +
                    GridShortest(cell.SectionStart) + QStringLiteral(" End time = ") +
                    GridShortest(cell.SectionEnd);
    else if (out.StartSample < 0)
        out.Error = ReportText("IDS_STARTNOTFOUND") + name + QStringLiteral(" Start time = ") +
                    GridShortest(cell.SectionStart);
    else
        out.Error = ReportText("IDS_ENDNOTFOUND") + name + QStringLiteral(" End time = ") +
                    GridShortest(cell.SectionEnd);
    return out;
}

int TResultGrid::TypedColumnCount() const
{
    for (int c = ResultColumnCount - 1; c >= 0; --c)
        if (Table.Columns[static_cast<size_t>(c)].ColType != 0)
            return c + 1;
    return 0;
}
