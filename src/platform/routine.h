#pragma once
// Timed sequences as C++20 coroutines. A routine belongs to the component that started it and ends
// with it. Waits count scaled game time, so nothing elapses while the time scale is 0.
//
//   dh::Routine GameManager::lateMenuGo() {
//       co_await dh::Wait(0.5);
//       ...
//   }

#include <coroutine>
#include <cstdint>
#include <exception>
#include <string>

namespace dh {

class Component;

class Routine {
public:
    struct promise_type {
        enum class Pending { Start, Time, Frame, Done };
        Pending pending = Pending::Start;
        double until = 0.0;        // scaled time at which a timed wait ends
        uint64_t afterFrame = 0;   // the wait never ends in the frame it began
        std::exception_ptr error;

        Routine get_return_object() { return Routine{std::coroutine_handle<promise_type>::from_promise(*this)}; }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept {
            pending = Pending::Done;
            return {};
        }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(o.handle_) { o.handle_ = {}; }
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            Reset();
            handle_ = o.handle_;
            o.handle_ = {};
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Reset(); }

    Handle handle() const { return handle_; }
    Handle Release() {
        Handle h = handle_;
        handle_ = {};
        return h;
    }

private:
    void Reset() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_;
};

// The clock the awaitables read; set by the engine before it resumes routines.
struct RoutineClock {
    double scaledTime = 0.0;
    uint64_t frame = 0;
};
const RoutineClock& CurrentRoutineClock();

// co_await Wait(seconds): resumes once `seconds` of scaled time have passed (at least one frame).
struct Wait {
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        auto& p = h.promise();
        p.pending = Routine::promise_type::Pending::Time;
        p.until = CurrentRoutineClock().scaledTime + seconds;
        p.afterFrame = CurrentRoutineClock().frame;
    }
    void await_resume() const noexcept {}
};

// co_await NextFrame(): resumes in the next frame's routine pass, whatever the time scale.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        auto& p = h.promise();
        p.pending = Routine::promise_type::Pending::Frame;
        p.afterFrame = CurrentRoutineClock().frame;
    }
    void await_resume() const noexcept {}
};

}  // namespace dh
