/*
 * Queues deferred work while start-up holds it and runs it from the event loop otherwise. Hold
 * sets a flag that Defer checks; Release clears it, empties the queue and schedules each entry
 * whose context still exists.
 */
#include "platform/StartupWork.h"

#include <QPointer>
#include <QTimer>

#include <utility>
#include <vector>

namespace
{
struct THeldWork {
    // QPointer turns null when the object is destroyed, which lets Release skip work whose context
    // went away while held.
    QPointer<QObject> Context;
    std::function<void()> Work;
};

// The UI thread's only; start-up and its windows live there.
bool HeldFlag = false;
std::vector<THeldWork> &Waiting()
{
    static std::vector<THeldWork> waiting;
    return waiting;
}

void RunSoon(QObject *context, std::function<void()> work)
{
    // A zero-delay single shot runs the work at the event loop's next turn, and Qt drops it if
    // `context` is destroyed before then.
    QTimer::singleShot(0, context, std::move(work));
}
} // namespace

namespace StartupWork
{
void Defer(QObject *context, std::function<void()> work)
{
    if (!context || !work)
        return;
    if (HeldFlag)
        Waiting().push_back({context, std::move(work)});
    else
        RunSoon(context, std::move(work));
}

void Hold()
{
    HeldFlag = true;
}

void Release()
{
    HeldFlag = false;
    // Swapping the queue out leaves it empty before any work is scheduled.
    std::vector<THeldWork> waiting = std::exchange(Waiting(), {});
    for (THeldWork &w : waiting)
        if (w.Context)
            RunSoon(w.Context, std::move(w.Work));
}

bool Held()
{
    return HeldFlag;
}
} // namespace StartupWork
