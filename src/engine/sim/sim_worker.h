#pragma once
// The thread a stand-in network answers on. Work is scheduled some seconds ahead and runs on the
// worker thread, in order of due time (and of scheduling, for equal times).
//
// Two clocks:
//   - frame time (scripted and autoplay runs, tests): the clock is the game's unscaled frame time
//     and moves only in Tick, which runs everything due by then and returns when it is done, so
//     the same work lands in the same frame in every run;
//   - wall time (the window): the worker runs each piece of work when the steady clock reaches
//     it, like a real network.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace dh::sim {

class SimWorker {
public:
    SimWorker();
    ~SimWorker();
    SimWorker(const SimWorker&) = delete;
    SimWorker& operator=(const SimWorker&) = delete;

    // Before the first piece of work is scheduled.
    void SetRealTime(bool realTime);
    // Any thread: runs `work` on the worker `delaySeconds` from now.
    void After(double delaySeconds, std::function<void()> work);
    // Frame time, main thread: runs everything due by `now` (unscaled seconds) and returns once it
    // has run. Wall time: does nothing.
    void Tick(double now);
    // Stops the thread; work not yet run is dropped. Idempotent.
    void Stop();
    std::size_t pending() const;

private:
    void Run();
    double WallNow() const;

    using Key = std::pair<double, uint64_t>;  // due time, then scheduling order
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::map<Key, std::function<void()>> work_;
    uint64_t nextSeq_ = 0;
    double clock_ = 0.0;  // frame time: the last tick
    uint64_t ticksAsked_ = 0, ticksDone_ = 0;
    bool realTime_ = false;
    bool stop_ = false;
    const std::chrono::steady_clock::time_point start_;
    std::thread thread_;
};

}  // namespace dh::sim
