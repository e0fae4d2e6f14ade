// The stand-in networks' worker thread.

#include "engine/sim/sim_worker.h"

namespace dh::sim {

namespace {
// Frame times are sums of frame steps; a notice due "0.5 s later" must not slip a frame on rounding.
constexpr double kEpsilon = 1e-9;
}  // namespace

SimWorker::SimWorker() : start_(std::chrono::steady_clock::now()), thread_([this] { Run(); }) {}

SimWorker::~SimWorker() {
    Stop();
}

void SimWorker::Stop() {
    {
        std::lock_guard lock(mutex_);
        if (stop_ && !thread_.joinable()) return;
        stop_ = true;
    }
    wake_.notify_all();
    done_.notify_all();
    if (thread_.joinable()) thread_.join();
    // The work may hold the last references to network objects; they go here, on the main thread.
    std::map<Key, std::function<void()>> dropped;
    {
        std::lock_guard lock(mutex_);
        dropped.swap(work_);
    }
}

void SimWorker::SetRealTime(bool realTime) {
    {
        std::lock_guard lock(mutex_);
        realTime_ = realTime;
    }
    wake_.notify_all();
}

double SimWorker::WallNow() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

void SimWorker::After(double delaySeconds, std::function<void()> work) {
    {
        std::lock_guard lock(mutex_);
        if (stop_) return;
        const double now = realTime_ ? WallNow() : clock_;
        work_.emplace(Key{now + delaySeconds, nextSeq_++}, std::move(work));
    }
    wake_.notify_all();
}

void SimWorker::Tick(double now) {
    std::unique_lock lock(mutex_);
    if (realTime_ || stop_) return;
    if (now > clock_) clock_ = now;
    // Nothing due: no need to wake the thread at all.
    if (work_.empty() || work_.begin()->first.first > clock_ + kEpsilon) return;
    const uint64_t ticket = ++ticksAsked_;
    wake_.notify_all();
    done_.wait(lock, [&] { return ticksDone_ >= ticket || stop_; });
}

std::size_t SimWorker::pending() const {
    std::lock_guard lock(mutex_);
    return work_.size();
}

void SimWorker::Run() {
    std::unique_lock lock(mutex_);
    while (!stop_) {
        if (realTime_) {
            if (work_.empty()) {
                wake_.wait(lock);
                continue;
            }
            const double due = work_.begin()->first.first;
            const double now = WallNow();
            if (due > now) {
                wake_.wait_for(lock, std::chrono::duration<double>(due - now));
                continue;
            }
        } else {
            if (ticksDone_ >= ticksAsked_) {
                wake_.wait(lock);
                continue;
            }
            if (work_.empty() || work_.begin()->first.first > clock_ + kEpsilon) {
                // Everything due by this tick has run (work it scheduled for now included).
                ticksDone_ = ticksAsked_;
                done_.notify_all();
                continue;
            }
        }
        auto node = work_.extract(work_.begin());
        lock.unlock();
        node.mapped()();
        node = decltype(work_)::node_type{};  // what the work held goes before the lock is taken again
        lock.lock();
    }
    ticksDone_ = ticksAsked_;
    done_.notify_all();
}

}  // namespace dh::sim
