#pragma once
// Work handed to the threads of Qt's global pool, which are kept between uses. A thread made
// for one piece of work costs a third of a millisecond on a virtual machine, more than many of
// the pieces; a graph adding a run made a dozen of them. Only pool threads idle right now are
// taken (never waited for), and the calling thread works too, so a busy pool makes the work
// serial, never stuck.
#include <cstddef>
#include <functional>
#include <future>
#include <memory>
#include <type_traits>
#include <utility>

namespace pool_work
{
// Runs work(0) .. work(count - 1), on this thread and on the idle pool threads; returns when
// all are done, throwing the first exception an item threw. The items are taken in order, so
// an item may wait for earlier ones.
void Share(std::size_t count, const std::function<void(std::size_t)> &work);

// Whether an idle pool thread took `task`; when not, the caller runs it.
bool TryStart(std::function<void()> task);

// f started on an idle pool thread, or run here at once when none is idle; the future holds
// its result (or its exception).
template <typename F> auto Beside(F &&f) -> std::future<std::invoke_result_t<std::decay_t<F>>>
{
    using TResult = std::invoke_result_t<std::decay_t<F>>;
    auto task = std::make_shared<std::packaged_task<TResult()>>(std::forward<F>(f));
    std::future<TResult> result = task->get_future();
    if (!TryStart([task] { (*task)(); }))
        (*task)();
    return result;
}
} // namespace pool_work
