#pragma once
// Progress and cancellation of long work (file loads, filters, channel calculations).
//
// Logic takes a `TProgress &` and reports through it; the window that started the work passes
// an implementation that moves a progress bar and offers an abort button, tests pass
// `TNullProgress` or their own. The work loop calls Step once per line or sample: Step filters
// out positions that would not move a bar (less than 1/256 of the range since the last report)
// before any virtual call, so the per-line cost is a compare. Cancelled() is a flag read; the
// implementation sets it (Cancel) from its abort button while DoStep lets events run.
//
// A display also passes on at most one step in a short while (ShowAtMostEvery): painting a bar
// and letting events run costs more than many thousands of samples of most work, and an hour's
// load that reported several hundred times spent a quarter of its time drawing its progress.
#include <QElapsedTimer>
#include <QString>
#include <QStringView>

#include <algorithm>

class TProgress
{
public:
    virtual ~TProgress() = default;

    // Starts a piece of work of `maximum` steps (0 or less: unknown) and clears Cancelled.
    void Begin(QStringView label, qint64 maximum)
    {
        FCancelled = false;
        FMaximum = maximum;
        FGrain = std::max<qint64>(1, maximum / 256);
        FNextReport = 0;
        FShown.invalidate();
        DoBegin(label, maximum);
    }

    // Reports the position; a non-empty `detail` (a second label) is passed on as well, within
    // a display's interval.
    void Step(qint64 position, QStringView detail = {})
    {
        if (position < FNextReport && detail.isEmpty())
            return;
        // Also a step not shown moves the next report on: a line's cost stays a compare.
        FNextReport = position + FGrain;
        if (FInterval > 0) {
            // The first step of a piece of work always shows.
            if (FShown.isValid() && FShown.elapsed() < FInterval)
                return;
            FShown.start();
        }
        DoStep(position, detail);
    }

    bool Cancelled() const { return FCancelled; }
    void Cancel() { FCancelled = true; }

    void End() { DoEnd(); }

    qint64 Maximum() const { return FMaximum; }

protected:
    // For a display: DoStep at most once in `ms` milliseconds. Often enough for a moving bar
    // and for an Abort click to be taken.
    void ShowAtMostEvery(int ms) { FInterval = ms; }
    static constexpr int DisplayInterval = 40;

    virtual void DoBegin(QStringView label, qint64 maximum)
    {
        Q_UNUSED(label);
        Q_UNUSED(maximum);
    }
    virtual void DoStep(qint64 position, QStringView detail)
    {
        Q_UNUSED(position);
        Q_UNUSED(detail);
    }
    virtual void DoEnd() {}

private:
    bool FCancelled = false;
    qint64 FMaximum = 0;
    qint64 FGrain = 1;
    qint64 FNextReport = 0;
    int FInterval = 0;
    QElapsedTimer FShown;
};

// Reports nowhere and is never cancelled unless told to.
class TNullProgress final : public TProgress
{
};

// Ends the work on every way out of a scope.
class TProgressScope
{
public:
    TProgressScope(TProgress &progress, QStringView label, qint64 maximum) : FProgress(progress)
    {
        FProgress.Begin(label, maximum);
    }
    ~TProgressScope() { FProgress.End(); }
    TProgressScope(const TProgressScope &) = delete;
    TProgressScope &operator=(const TProgressScope &) = delete;

private:
    TProgress &FProgress;
};
