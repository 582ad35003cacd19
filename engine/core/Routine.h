// Routines: C++20 coroutines that wait scaled seconds, real seconds, one frame or a condition.
// A routine is created suspended; the scheduler runs its first step inside the start call and
// resumes it in the routine step of the frame whose wait is over.
#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

namespace engine {

enum class WaitKind : std::uint8_t { None, ScaledSeconds, RealSeconds, Frame, Condition };

class Routine {
 public:
  struct promise_type {
    WaitKind waitKind = WaitKind::None;
    double waitSeconds = 0.0;
    std::function<bool()> condition;
    std::exception_ptr error;

    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Routine& operator=(Routine&& other) noexcept {
    if (this != &other) {
      if (handle_) handle_.destroy();
      handle_ = std::exchange(other.handle_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() {
    if (handle_) handle_.destroy();
  }

  bool valid() const { return static_cast<bool>(handle_); }
  // Hands the coroutine over to its new owner (the scheduler).
  Handle release() { return std::exchange(handle_, {}); }

 private:
  Handle handle_;
};

namespace detail {
template <WaitKind Kind>
struct TimedWait {
  double seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept {
    h.promise().waitKind = Kind;
    h.promise().waitSeconds = seconds;
  }
  void await_resume() const noexcept {}
};
}  // namespace detail

// Waits this many seconds of scaled time (frozen while the time scale is 0).
struct WaitSeconds : detail::TimedWait<WaitKind::ScaledSeconds> {
  explicit WaitSeconds(double s) : TimedWait{s} {}
};
// Waits this many seconds of unscaled time.
struct WaitRealSeconds : detail::TimedWait<WaitKind::RealSeconds> {
  explicit WaitRealSeconds(double s) : TimedWait{s} {}
};
// Waits until the routine step of the next frame.
struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept { h.promise().waitKind = WaitKind::Frame; }
  void await_resume() const noexcept {}
};
// Waits until the condition holds; checked in the routine step of every following frame.
struct WaitUntil {
  std::function<bool()> condition;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) {
    h.promise().waitKind = WaitKind::Condition;
    h.promise().condition = std::move(condition);
  }
  void await_resume() const noexcept {}
};

// Identifies a started routine, so it can be stopped.
struct RoutineId {
  std::uint64_t value = 0;
  explicit operator bool() const { return value != 0; }
  friend bool operator==(RoutineId, RoutineId) = default;
};

}  // namespace engine
