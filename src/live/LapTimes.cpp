#include "live/LapTimes.h"

#include "core/model/GlobalVariables.h"
#include "core/numeric/MathsFunctions.h"
#include "live/LapTimingTexts.h"
#include "platform/NumberFormat.h"

#include <cmath>

QString FormatLapTime(double seconds)
{
    if (!std::isfinite(seconds))
        return QString();
    // Rounding before the split into minutes keeps 59.996 s from reading as 00:60.00.
    const double hundredths = std::round(std::fabs(seconds) * 100.0);
    const long long whole = static_cast<long long>(hundredths) / 100;
    const long long minutes = whole / 60;
    const double rest = hundredths / 100.0 - double(minutes * 60);
    QString text = seconds < 0 && hundredths > 0 ? QStringLiteral("-") : QString();
    text += QStringLiteral("%1:").arg(minutes, 2, 10, QLatin1Char('0'));
    const QString secondsText = FormatFixed(rest, 2);
    if (rest < 10.0)
        text += QLatin1Char('0');
    return text + secondsText;
}

// ---- Table ----

QString TLapTimesTable::LapHeader(int lap)
{
    return LapTimingText("IDS_LAP") + QLatin1Char(' ') + QString::number(lap);
}

QString TLapTimesTable::TimeHeader()
{
    return LapTimingText("IDS_TIMES");
}

QString TLapTimesTable::SplitHeader(int split)
{
    return LapTimingText("IDS_SPLIT") + QLatin1Char(' ') + QString::number(split);
}

QString TLapTimesTable::LastSectorHeader()
{
    return LapTimingText("IDS_LAST_SECTOR");
}

void TLapTimesTable::Reset(int splits)
{
    FSplits = std::max(0, splits);
    FColumns.assign(1, std::vector<QString>(size_t(RowCount())));
    std::vector<QString> &headers = FColumns[0];
    headers[1] = TimeHeader();
    for (int n = 1; n <= FSplits; ++n)
        headers[size_t(n + 1)] = SplitHeader(n);
    headers[size_t(LastSectorRow())] = LastSectorHeader();
    SetColumnCount(2);
    ++FRevision;
}

void TLapTimesTable::RetranslateHeaders()
{
    if (FColumns.empty())
        return;
    std::vector<QString> &headers = FColumns[0];
    headers[1] = TimeHeader();
    for (int n = 1; n <= FSplits; ++n)
        headers[size_t(n + 1)] = SplitHeader(n);
    headers[size_t(LastSectorRow())] = LastSectorHeader();
    for (size_t lap = 1; lap < FColumns.size(); ++lap)
        FColumns[lap][0] = LapHeader(int(lap));
    ++FRevision;
}

void TLapTimesTable::SetColumnCount(int count)
{
    while (int(FColumns.size()) < count) {
        const int lap = int(FColumns.size());
        FColumns.emplace_back(size_t(RowCount()));
        FColumns.back()[0] = LapHeader(lap);
    }
    ++FRevision;
}

QString TLapTimesTable::Cell(int column, int row) const
{
    if (column < 0 || row < 0 || column >= ColumnCount() || row >= RowCount())
        return QString();
    return FColumns[size_t(column)][size_t(row)];
}

void TLapTimesTable::SetCell(int column, int row, const QString &text)
{
    if (column < 0 || row < 0 || column >= ColumnCount() || row >= RowCount())
        return;
    QString &cell = FColumns[size_t(column)][size_t(row)];
    if (cell != text) {
        cell = text;
        ++FRevision;
    }
}

std::vector<TTimesPage> LayOutLapTimes(const TLapTimesTable &table, const QSize &page,
                                       int headerWidth, int columnWidth, int rowHeight)
{
    std::vector<TTimesPage> pages;
    const int lapsPerPage = std::max(1, (page.width() - headerWidth) / std::max(1, columnWidth));
    // The lap headers head every page, so they take one row of each.
    const int rowsPerPage = std::max(1, page.height() / std::max(1, rowHeight) - 1);
    const int rows = table.RowCount() - 1;
    for (int first = 1; first < table.ColumnCount(); first += lapsPerPage) {
        for (int row = 1; row <= rows; row += rowsPerPage) {
            TTimesPage p;
            p.FirstLap = first;
            p.Laps = std::min(lapsPerPage, table.ColumnCount() - first);
            p.FirstRow = row;
            p.Rows = std::min(rowsPerPage, rows - row + 1);
            pages.push_back(p);
        }
    }
    return pages;
}

// ---- Timing ----

void TLapTimer::PushSample(const TLapSample &sample)
{
    for (int k = HistoryLength - 1; k > 0; --k) {
        LatHistory[size_t(k)] = LatHistory[size_t(k - 1)];
        LongHistory[size_t(k)] = LongHistory[size_t(k - 1)];
    }
    LatHistory[0] = sample.Latitude;
    LongHistory[0] = sample.Longitude;
    SampleSats = sample.Satellites;
    SampleHeading = sample.Heading;
    SampleTime = sample.Time;
    SampleTimeHms = sample.TimeHms;
    SampleSpeed = sample.SpeedKnots;
}

bool TLapTimer::Crossed(TGlobalVariables &model, TMathsFunctions &maths, int index)
{
    TSplitInfo &info = model.SplitInfo;
    const int splits = model.Constants.NumberOfSplits;
    const TSplitRecord *gate = nullptr;
    if (index == 0)
        gate = &info.StartFinish;
    else if (index > splits)
        gate = &info.Finish;
    else if (size_t(index) < info.Splits.size())
        gate = &info.Splits[size_t(index)];
    if (!gate || !gate->IsSet())
        return false;
    // An entry of the history still empty (the first sample after opening or a replay) or a
    // sample without a position is no position: from it the car would cross every line between
    // the equator and where it stands.
    for (int k : {0, 1})
        if (LatHistory[size_t(k)] == 0 && LongHistory[size_t(k)] == 0)
            return false;
    info.GateLong1 = gate->Long1 - info.RefLongitude;
    info.GateLat1 = gate->Lat1 - info.RefLatitude;
    info.GateLong2 = gate->Long2 - info.RefLongitude;
    info.GateLat2 = gate->Lat2 - info.RefLatitude;
    info.CurLong = LongHistory[0] - info.RefLongitude;
    info.CurLat = LatHistory[0] - info.RefLatitude;
    info.PrevLong = LongHistory[1] - info.RefLongitude;
    info.PrevLat = LatHistory[1] - info.RefLatitude;
    info.GateTestTime = SampleTimeHms;
    info.GateTestSpeed = SampleSpeed;
    return maths.IsGateSet(index, false);
}

double TLapTimer::SinceLapStart() const
{
    // Times are of the day (UTC): a lap may run over midnight, which is mid-morning in the Far
    // East. A clock more than half a day behind the lap's start has passed it.
    const double since = SampleTime - LapStartTime;
    return since < -43200.0 ? since + 86400.0 : since;
}

QString TLapTimer::LastSectorText() const
{
    if (Accumulative)
        return QStringLiteral("N/A");
    return FormatLapTime(SinceLapStart() - LastSplitTime);
}

void TLapTimer::UpdateTimes(TGlobalVariables &model, TMathsFunctions &maths, TLapTimesTable &table,
                            double logRate, const std::function<QDateTime()> &now)
{
    const int splits = model.Constants.NumberOfSplits;
    // A table rebuilt during a lap (a gate set or moved) gets the running lap's column back,
    // so that the lap's times are not dropped as writes outside the table.
    if (LapCount > 0 && table.ColumnCount() <= LapCount)
        table.SetColumnCount(LapCount + 1);

    const double elapsed = SinceLapStart();
    if (!WaitingForStart && elapsed > 0)
        table.SetCell(LapCount, 1, FormatLapTime(elapsed));

    if (Crossed(model, maths, 0)) {
        const bool running = !WaitingForStart;
        if (LapCount != 0 && running)
            table.SetCell(LapCount, table.LastSectorRow(), LastSectorText());
        LapStartTime = SampleTime;
        // A split missed in the new lap is then timed from this start, not from a split of
        // the lap before.
        LastSplitTime = 0;
        LapEndTimes.resize(size_t(LapCount) + 1);
        if (running)
            LapEndTimes[size_t(LapCount)] = now();
        ++LapCount;
        table.SetColumnCount(LapCount + 1);
        WaitingForStart = false;
    }

    if (Crossed(model, maths, splits + 1) && LapCount != 0) {
        table.SetCell(LapCount, table.LastSectorRow(), LastSectorText());
        WaitingForStart = true;
        if (LapEndTimes.size() <= size_t(LapCount))
            LapEndTimes.resize(size_t(LapCount) + 1);
        LapEndTimes[size_t(LapCount)] = now();
    }

    if (WaitingForStart)
        return;
    for (int i = 1; i <= splits; ++i) {
        if (!Crossed(model, maths, i))
            continue;
        const double previous = LastSplitTime;
        LastSplitTime = SinceLapStart();
        double shown;
        if (Accumulative)
            shown = LastSplitTime - (logRate > 0 ? 1.0 / logRate : 0.0);
        else if (i == 1)
            shown = LastSplitTime;
        else
            shown = LastSplitTime - previous;
        table.SetCell(LapCount, i + 1, FormatLapTime(shown));
    }
}

void TLapTimer::ResetData()
{
    LapCount = 0;
    WaitingForStart = true;
}

void TLapTimer::ClearHistory()
{
    LatHistory.fill(0);
    LongHistory.fill(0);
}

bool TLapTimer::SetGate(TGlobalVariables &model, int which) const
{
    const auto holdsPosition = [this](int k) {
        return LatHistory[size_t(k)] != 0 || LongHistory[size_t(k)] != 0;
    };
    if (!holdsPosition(0))
        return false;
    // Point 2 gives the line its direction, so it must be where the car was. Soon after opening
    // or after a lost position the history's old end is empty, and an empty entry would aim the
    // line at the equator: along an east-west road rather than across it.
    int oldest = HistoryLength - 1;
    while (oldest > 0 && !holdsPosition(oldest))
        --oldest;
    if (oldest == 0)
        return false;
    TSplitRecord *gate = nullptr;
    TSplitInfo &info = model.SplitInfo;
    if (which == GateStartFinish) {
        gate = &info.StartFinish;
    } else if (which == GateFinish) {
        gate = &info.Finish;
    } else {
        const int splits =
            std::min<int>(model.Constants.NumberOfSplits, int(info.Splits.size()) - 1);
        for (int i = 1; i <= splits; ++i) {
            TSplitRecord &split = info.Splits[size_t(i)];
            if (split.Long1 == 0 && split.Lat1 == 0) {
                gate = &split;
                break;
            }
        }
    }
    if (!gate)
        return false;
    gate->Long1 = LongHistory[0];
    gate->Lat1 = LatHistory[0];
    gate->Long2 = LongHistory[size_t(oldest)];
    gate->Lat2 = LatHistory[size_t(oldest)];
    return true;
}

void TLapTimer::ClearAllGates(TGlobalVariables &model)
{
    TSplitInfo &info = model.SplitInfo;
    auto clear = [](TSplitRecord &r) { r.Long1 = r.Lat1 = r.Long2 = r.Lat2 = 0; };
    clear(info.StartFinish);
    clear(info.Finish);
    for (size_t i = 1; i < info.Splits.size(); ++i)
        clear(info.Splits[i]);
}
