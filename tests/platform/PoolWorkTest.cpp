// Work shared with the pool's idle threads: every item runs once, the caller returns only when
// all are done (a thrown item included), and a pool busy with other work makes it serial, never
// stuck.
#include <gtest/gtest.h>

#include "platform/PoolWork.h"

#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace
{
// Holds `threads` of the global pool until it goes out of scope.
class TPoolBlocker
{
public:
    // Queues one task per thread. Each task raises FHeld and then waits for FReleased. The
    // constructor returns only once every task has started, so the pool is fully occupied before
    // the test proceeds.
    explicit TPoolBlocker(int threads)
    {
        for (int t = 0; t < threads; ++t)
            QThreadPool::globalInstance()->start([this] {
                std::unique_lock lock(FMutex);
                ++FHeld;
                FChanged.notify_all();
                FChanged.wait(lock, [this] { return FReleased; });
            });
        std::unique_lock lock(FMutex);
        FChanged.wait(lock, [&] { return FHeld == threads; });
    }
    // Releases the tasks and waits for the pool to drain, so the next case starts with idle
    // threads.
    ~TPoolBlocker()
    {
        {
            std::lock_guard lock(FMutex);
            FReleased = true;
        }
        FChanged.notify_all();
        QThreadPool::globalInstance()->waitForDone();
    }

private:
    std::mutex FMutex;
    std::condition_variable FChanged;
    // FHeld counts started tasks and FReleased lets them finish; both are read and written under
    // FMutex.
    int FHeld = 0;
    bool FReleased = false;
};
} // namespace

TEST(PoolWork, ShareRunsEveryItemOnceAndReturnsWhenAllAreDone)
{
    for (const bool busyPool : {false, true}) {
        std::unique_ptr<TPoolBlocker> blocker;
        if (busyPool)
            blocker =
                std::make_unique<TPoolBlocker>(QThreadPool::globalInstance()->maxThreadCount());
        // Counts of 0, 1, 2 and 200 cover no items, a single item, the smallest split and many
        // items.
        for (const std::size_t count :
             {std::size_t(0), std::size_t(1), std::size_t(2), std::size_t(200)}) {
            SCOPED_TRACE(testing::Message() << count << " items, busy pool " << busyPool);
            // Atomic counters, since items run on several threads at once. A count of exactly 1
            // shows that no item was skipped or repeated.
            std::vector<std::atomic<int>> runs(count);
            pool_work::Share(count, [&](std::size_t i) {
                // The short sleep gives pool threads time to take items, so work is actually
                // shared rather than all done by the caller.
                std::this_thread::sleep_for(std::chrono::microseconds(50));
                ++runs[i];
            });
            for (std::size_t i = 0; i < count; ++i)
                ASSERT_EQ(runs[i].load(), 1) << "item " << i;
        }
    }
}

TEST(PoolWork, AThrowingItemReachesTheCallerOnlyAfterTheOthersFinished)
{
    constexpr std::size_t count = 16;
    std::atomic<int> finished{0};
    try {
        // Item 0 throws at once while the others sleep 5 ms. A Share that rethrew immediately
        // would leave finished below 15.
        pool_work::Share(count, [&](std::size_t i) {
            if (i == 0)
                throw std::runtime_error("item 0 failed");
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            ++finished;
        });
        FAIL() << "the item's exception did not reach the caller";
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "item 0 failed");
        // With 16 items, everything except the thrown item must have finished: 16 - 1 = 15.
        EXPECT_EQ(finished.load(), int(count) - 1);
    }
}

TEST(PoolWork, BesideGivesItsResultOrExceptionWhetherOrNotAThreadWasIdle)
{
    for (const bool busyPool : {false, true}) {
        SCOPED_TRACE(testing::Message() << "busy pool " << busyPool);
        std::unique_ptr<TPoolBlocker> blocker;
        if (busyPool)
            blocker =
                std::make_unique<TPoolBlocker>(QThreadPool::globalInstance()->maxThreadCount());
        // Thread ids show where the task ran: on a pool thread when one is idle, on the caller
        // when the pool is blocked.
        const Qt::HANDLE caller = QThread::currentThreadId();
        Qt::HANDLE ranOn = nullptr;
        auto answer = pool_work::Beside([&] {
            ranOn = QThread::currentThreadId();
            return 42;
        });
        EXPECT_EQ(answer.get(), 42);
        // With every pool thread taken the caller runs it at once instead of waiting.
        EXPECT_EQ(ranOn == caller, busyPool);
        // The thrown exception is stored and rethrown by get, in both cases.
        auto failing = pool_work::Beside([]() -> int { throw std::runtime_error("no"); });
        EXPECT_THROW(failing.get(), std::runtime_error);
    }
}
