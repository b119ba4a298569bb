#pragma once
// Work the program's start need not wait for: nothing the main window first shows depends on
// it and the user cannot tell it ran a moment after the window appeared (a first device scan,
// a cache filled ahead of its first use). While the start-up holds it, such work waits until the
// main window has drawn itself; otherwise (the program already up, or no start-up at all, as in
// the tests) it runs from the event loop at its next turn.
#include <QObject>

#include <functional>

namespace StartupWork
{
// Runs `work` from the event loop once the start-up lets it, unless `context` is gone by then.
void Defer(QObject *context, std::function<void()> work);
// Called by the start-up sequence only: Hold() before the windows are made, Release() once the
// main window has drawn itself (the held work then runs at the next turns of the event loop).
void Hold();
void Release();
bool Held();
} // namespace StartupWork
