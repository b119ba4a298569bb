#pragma once
// Waiting helpers for tests that run the event loop (no Qt Test here).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>

#include <functional>

// Runs the event loop until the condition holds or the time is up; returns the condition. The
// default only bounds how long a failing test hangs: a pass returns as soon as the condition
// holds, and bytes crossing a pseudo-terminal or loopback socket on a loaded test machine may
// take seconds.
inline bool WaitUntil(const std::function<bool()> &condition, int timeoutMs = 20000)
{
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() >= timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

// Runs the event loop for the given time.
inline void Pump(int ms)
{
    WaitUntil([] { return false; }, ms);
}
