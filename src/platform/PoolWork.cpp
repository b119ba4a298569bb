#include "platform/PoolWork.h"

#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>

namespace pool_work
{
bool TryStart(std::function<void()> task)
{
    return QThreadPool::globalInstance()->tryStart(std::move(task));
}

void Share(std::size_t count, const std::function<void(std::size_t)> &work)
{
    if (count <= 1) {
        if (count == 1)
            work(0);
        return;
    }
    // Shared with the helpers, which may start after the work is all done. An item that throws
    // still counts as done, so that the caller never returns while a helper runs an item that
    // reads the caller's locals; the first exception is thrown to the caller at the end, as a
    // future would.
    struct TBatch {
        std::function<void(std::size_t)> work;
        std::size_t count;
        std::atomic<std::size_t> next{0};
        std::size_t done = 0;
        std::exception_ptr failure;
        std::mutex mutex;
        std::condition_variable finished;
        void Work()
        {
            for (std::size_t i; (i = next++) < count;) {
                std::exception_ptr thrown;
                try {
                    work(i);
                } catch (...) {
                    thrown = std::current_exception();
                }
                std::lock_guard lock(mutex);
                if (thrown && !failure)
                    failure = thrown;
                if (++done == count)
                    finished.notify_all();
            }
        }
    };
    auto batch = std::make_shared<TBatch>();
    batch->work = work;
    batch->count = count;
    const int helpers = std::min<int>(int(count) - 1, QThread::idealThreadCount() - 1);
    for (int h = 0; h < helpers; ++h)
        if (!TryStart([batch] { batch->Work(); }))
            break;
    batch->Work();
    std::unique_lock lock(batch->mutex);
    batch->finished.wait(lock, [&] { return batch->done == batch->count; });
    if (batch->failure)
        std::rethrow_exception(batch->failure);
}
} // namespace pool_work
