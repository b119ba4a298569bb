/*
 * Checks how StartupWork gates deferred work. Between Hold and Release, deferred work waits. After
 * Release it runs from the event loop in the order it was deferred. Work whose owner object was
 * destroyed in the meantime is dropped. Once released, deferred work runs at the next event-loop
 * turn.
 */
#include <gtest/gtest.h>

#include "platform/StartupWork.h"

#include <QCoreApplication>
#include <QStringList>

#include <memory>

namespace
{
void TurnTheEventLoop()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}
} // namespace

TEST(StartupWork, HeldWorkWaitsForTheReleaseAndWorkOfAGoneOwnerNeverRuns)
{
    QStringList ran;
    QObject owner;
    auto gone = std::make_unique<QObject>();

    StartupWork::Hold();
    StartupWork::Defer(&owner, [&] { ran << QStringLiteral("first"); });
    StartupWork::Defer(gone.get(), [&] { ran << QStringLiteral("owner gone"); });
    StartupWork::Defer(&owner, [&] { ran << QStringLiteral("second"); });
    TurnTheEventLoop();
    EXPECT_TRUE(ran.isEmpty()) << "held work ran before the main window was up";

    // The owner is destroyed while its work is still held, so that entry must never run.
    gone.reset();
    StartupWork::Release();
    EXPECT_TRUE(ran.isEmpty()) << "released work runs from the event loop, not inside Release";
    TurnTheEventLoop();
    // Deferral order is kept, even though the dropped entry sat between "first" and "second".
    EXPECT_EQ(ran, (QStringList{QStringLiteral("first"), QStringLiteral("second")}));

    // Once the start is over (and in any program that never held it), work runs at the next turn.
    ran.clear();
    StartupWork::Defer(&owner, [&] { ran << QStringLiteral("later"); });
    EXPECT_TRUE(ran.isEmpty());
    TurnTheEventLoop();
    EXPECT_EQ(ran, QStringList{QStringLiteral("later")});
    EXPECT_FALSE(StartupWork::Held());
}
