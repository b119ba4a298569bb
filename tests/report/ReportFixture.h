#pragma once
// Small synthetic runs for the report engine: a list of samples at a stated rate, scanned
// through the file feed into an engine with a few result columns.
#include "core/model/GlobalVariables.h"
#include "report/ReportEngine.h"
#include "report/ReportFeeds.h"
#include "report/ReportTexts.h"

#include <QStringList>

#include <functional>
#include <vector>

class TVectorSource : public TReportSampleSource
{
public:
    TVectorSource(std::vector<TReportSample> samples, double rate)
        : Samples(std::move(samples)), Rate(rate)
    {
    }
    int SampleCount() const override { return static_cast<int>(Samples.size()); }
    double LogRate() const override { return Rate; }
    void Sample(int index, TReportSample &out) const override
    {
        out = Samples[static_cast<size_t>(index)];
    }
    double Velocity(int index) const override
    {
        return index < SampleCount() ? Samples[static_cast<size_t>(index)].Velocity : 0.0;
    }

    std::vector<TReportSample> Samples;
    double Rate;
};

// Samples with the given speeds, 8 satellites, one per 1/rate second from 10:00:00.
inline std::vector<TReportSample> SpeedRun(const std::vector<double> &speeds, double rate)
{
    std::vector<TReportSample> samples(speeds.size());
    for (size_t i = 0; i < speeds.size(); ++i) {
        samples[i].Satellites = 8;
        samples[i].Time = 36000.0 + static_cast<double>(i) / rate;
        samples[i].Velocity = speeds[i];
    }
    return samples;
}

// Speeds held at `from` for `hold` samples, then changing by `perSample` until `to`, then held
// at `to` for `tail` samples.
inline std::vector<double> Ramp(double from, double to, double perSample, int hold, int tail)
{
    std::vector<double> v(static_cast<size_t>(hold), from);
    double s = from;
    const double step = to > from ? std::abs(perSample) : -std::abs(perSample);
    while ((step > 0 && s + step < to) || (step < 0 && s + step > to)) {
        s += step;
        v.push_back(s);
    }
    for (int i = 0; i < tail; ++i)
        v.push_back(to);
    return v;
}

// Result column types used by most cases.
enum : int {
    ColTime = 1,
    ColDistance = 2,
    ColRun = 3,
    ColSpeed = 4,
    ColLabel = 5,
    ColMFDD = 13,
    ColCorrected = 14,
};

// A test between two speeds, started when the first is crossed towards the second.
inline void SpeedToSpeed(TTestConditions &c, double from, double to)
{
    c.StartSpeedOn = true;
    c.StartSpeed = from;
    if (to > from)
        c.StartIncreasing = true;
    else
        c.StartDecreasing = true;
    c.EndSpeedOn = true;
    c.EndSpeed = to;
}

// Tests of a fixed length, the first started at the first sample.
inline void TimedTests(TTestConditions &c, double seconds)
{
    c.StartImmediately = true;
    c.EndTimeOn = true;
    c.EndTime = seconds;
}

// One test from the first sample, ended at a speed.
inline void OneTestToEndSpeed(TTestConditions &c, double to)
{
    c.StartImmediately = true;
    c.ContinuousTesting = false;
    c.EndSpeedOn = true;
    c.EndSpeed = to;
}

struct TReportRig {
    TTestConditions Conditions;
    TMemoryStoreSet Stores;
    TReportEngine Engine{Conditions, Stores, 400};
    TReportFeed Feed{Engine};
    QStringList Messages;
    QStringList Errors;

    TReportRig()
    {
        Engine.Env.LoggerLogRate = 10.0;
        Engine.Env.FormulaIdentifiers = TReportRig::Identifiers();
        Engine.OnMessage = [this](const QString &m) { Messages << m; };
        Engine.OnError = [this](const QString &m) { Errors << m; };
        Conditions.RepeatCount = 1;
        Conditions.ContinuousTesting = true;
        SetColumns({ColLabel, ColRun, ColTime, ColSpeed, ColDistance});
    }

    static QStringList Identifiers() { return TGlobalVariables::BuildFormulaIdentifiers(0); }

    void SetColumns(const std::vector<int> &types)
    {
        for (size_t c = 0; c < types.size(); ++c)
            Engine.Table.Columns[c].ColType = types[c];
    }

    // `loggerRate`: the logger's own rate when the file scanned has another (a batch of files
    // beside a main run of another rate); by default the file's.
    void Scan(const std::vector<TReportSample> &samples, double rate, double loggerRate = 0.0)
    {
        Source = std::make_unique<TVectorSource>(samples, rate);
        Engine.Env.LoggerLogRate = loggerRate > 0.0 ? loggerRate : rate;
        Feed.Reset();
        Feed.Start();
        Feed.ScanFile(*Source);
    }
    void ScanSpeeds(const std::vector<double> &speeds, double rate)
    {
        Scan(SpeedRun(speeds, rate), rate);
    }

    // Result rows as "cell|cell|..." (trailing empty cells dropped, blank rows empty).
    QStringList Rows() const { return Engine.ResultRowTexts(); }
    // Rows whose label column (column 0) is `label`.
    QStringList RowsLabelled(const QString &label) const
    {
        QStringList out;
        for (const QString &row : Rows())
            if (row.section(QLatin1Char('|'), 0, 0) == label)
                out << row;
        return out;
    }
    QString Cell(int row, int column) const { return Engine.Table.Text(column, row); }
    int FirstResultRow() const { return Conditions.CommentRows + 1; }

    std::unique_ptr<TVectorSource> Source;
};

// The report text with the given id, in the language the rows are written in.
inline QString T(const char *id)
{
    return ReportText(id);
}

// The result rows of the rig whose label column (column 0) is `label`, as row numbers.
inline std::vector<int> RowsWith(const TReportRig &rig, const QString &label)
{
    std::vector<int> rows;
    for (int r = rig.FirstResultRow(); r < rig.Engine.Table.RowCount(); ++r)
        if (rig.Cell(r, 0) == label)
            rows.push_back(r);
    return rows;
}
