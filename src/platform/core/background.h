#pragma once
// Work on threads of their own that the program's end tells to stop and
// never waits for: loading a library, reading a picture ahead. Each piece of
// work looks at its stop token between its steps and gives up once told.

#include <functional>
#include <future>
#include <memory>

namespace platform {

// Tells a piece of work whether the program's end has asked it to stop.
class StopToken {
public:
    // A token for work begun now.
    static StopToken now();
    bool stopRequested() const;

private:
    explicit StopToken(unsigned long long run) : m_run(run) {}
    unsigned long long m_run;
};

// Tells every piece of work begun so far to stop, and returns at once:
// nothing waits for it. Work begun afterwards runs as usual.
void stopBackgroundWork();

namespace detail {
// Runs the call on a thread of its own that nothing joins. Throws
// std::system_error when no thread can be had.
void runDetached(std::function<void()> call);
}  // namespace detail

// Told as each piece of work begins, on the thread that begins it; what it
// gives back (if anything) runs on the work's thread before the work's first
// step. Set before any work begins.
void whenBackgroundWorkBegins(std::function<std::function<void()>()> told);

// Runs work on a thread of its own. Its result comes through the future,
// which may be dropped unfinished: unlike std::async's, dropping it waits
// for nothing. Throws std::system_error when no thread can be had.
template <class T>
std::future<T> inBackground(std::function<T(const StopToken&)> work) {
    auto task = std::make_shared<std::packaged_task<T()>>(
        [work = std::move(work), token = StopToken::now()] { return work(token); });
    std::future<T> result = task->get_future();
    detail::runDetached([task] { (*task)(); });
    return result;
}

}  // namespace platform
