#pragma once
// What the whole-program tests of this folder look at: the top-level windows on screen, after
// the events the last step posted have run.
#include <QApplication>
#include <QWidget>

// The visible top-level window named `name`; null when none is shown.
inline QWidget *ShownTopLevel(const char *name)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String(name) && w->isVisible())
            return w;
    return nullptr;
}

// Runs posted events and deferred deletions a few times over: a step's windows open, close and
// lay themselves out in more than one turn.
inline void SettleShownWindows()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
