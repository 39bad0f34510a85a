#pragma once
#include "engine/core/Coroutine.h"
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace eng {

class Node;
class RoutineScheduler;
struct RoutineTask;

// A coroutine run by the RoutineScheduler, one step per frame:
//
//   eng::Routine fadeOut(Image* img) {
//     for (int i = 0; i < 10; ++i) { img->color.a -= 0.1f; co_await eng::WaitFrame{}; }
//     co_await eng::WaitSeconds{0.5f};
//   }
//   scheduler.start(fadeOut(img), img->node());
//
// A Routine does nothing until it is started or awaited. start() runs it at once, in the
// caller's frame, up to its first suspension. co_await of another Routine starts that child at
// once too and resumes the parent as soon as the child ends, in the same frame.
// Every wait takes at least one frame, even when its condition is already met.
class Routine {
 public:
  struct promise_type {
    RoutineTask* task = nullptr;
    std::coroutine_handle<promise_type> parent;
    std::exception_ptr error;

    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
      bool await_ready() noexcept { return false; }
      void await_suspend(std::coroutine_handle<promise_type> h) noexcept;
      void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : h_(h) {}
  Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      reset();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { reset(); }

  bool valid() const { return static_cast<bool>(h_); }
  bool done() const { return !h_ || h_.done(); }

  // Awaiting a routine from another one: the child starts now, the parent waits for its end.
  // An exception that escapes the child is raised again in the parent.
  // The hand-over between parent and child goes back through the scheduler's loop rather than
  // resuming one from inside the other, so a long run of children that end at once never
  // deepens the call stack, whether or not the compiler turns the hand-over into a tail call.
  struct ChildAwaiter {
    Handle child;
    bool await_ready() const noexcept { return !child || child.done(); }
    bool await_suspend(Handle parent) noexcept;
    void await_resume() const {
      if (child && child.promise().error) std::rethrow_exception(child.promise().error);
    }
  };
  ChildAwaiter operator co_await() const& noexcept { return {h_}; }
  ChildAwaiter operator co_await() const&& noexcept { return {h_}; }

 private:
  friend class RoutineScheduler;
  void reset() {
    if (h_) h_.destroy();
    h_ = {};
  }
  Handle release() { return std::exchange(h_, {}); }
  Handle h_;
};

// Base of the waits: records in the running task what it waits for.
namespace detail {
enum class WaitKind { None, Frame, Seconds, Realtime, Until };
void suspendTask(Routine::Handle h, WaitKind kind, double seconds, std::function<bool()> until);
}  // namespace detail

// Resumes in the next frame.
struct WaitFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const { detail::suspendTask(h, detail::WaitKind::Frame, 0, {}); }
  void await_resume() const noexcept {}
};

// Resumes in the first frame at which `seconds` of game time (scaled) have passed.
struct WaitSeconds {
  float seconds = 0;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const { detail::suspendTask(h, detail::WaitKind::Seconds, seconds, {}); }
  void await_resume() const noexcept {}
};

// As WaitSeconds, in real (unscaled) time.
struct WaitSecondsRealtime {
  float seconds = 0;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const { detail::suspendTask(h, detail::WaitKind::Realtime, seconds, {}); }
  void await_resume() const noexcept {}
};

// Resumes in the first later frame in which the condition holds (checked once a frame).
struct WaitUntil {
  std::function<bool()> condition;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const { detail::suspendTask(h, detail::WaitKind::Until, 0, condition); }
  void await_resume() const noexcept {}
};

// Waits for anything with `bool done() const`: an object (kept by reference: it must outlive
// the wait), a raw pointer, or a shared_ptr (kept alive by the wait).
struct WaitFor {
  std::function<bool()> condition;

  template <class T>
    requires requires(const T& t) { { t.done() } -> std::convertible_to<bool>; }
  explicit WaitFor(const T& request) : condition([p = &request] { return p->done(); }) {}
  template <class T>
  explicit WaitFor(T* request) : condition([request] { return !request || request->done(); }) {}
  template <class T>
  explicit WaitFor(std::shared_ptr<T> request) : condition([r = std::move(request)] { return !r || r->done(); }) {}

  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const { detail::suspendTask(h, detail::WaitKind::Until, 0, condition); }
  void await_resume() const noexcept {}
};

struct RoutineHandle {
  uint64_t id = 0;
  bool valid() const { return id != 0; }
  bool operator==(const RoutineHandle&) const = default;
};

// Record of one started routine (internal to the scheduler).
struct RoutineTask {
  uint64_t id = 0;
  Routine::Handle root;
  Routine::Handle leaf;  // the innermost routine, the one that is suspended
  bool handOver = false;  // leaf changed to a child that starts or a parent that goes on: run it now
  Node* owner = nullptr;
  detail::WaitKind wait = detail::WaitKind::None;
  int64_t resumeTick = 0;
  double resumeAt = 0;
  std::function<bool()> until;
  RoutineScheduler* scheduler = nullptr;
  bool running = false;
  bool finished = false;
  bool stopped = false;
};

// Runs routines (one per App: eng::services().routines). Call tick() once per frame; it
// resumes, in start order, every routine whose wait is over. A routine waiting a frame resumes
// in the first tick after the one current when it suspended. A routine whose owner node is
// destroyed is stopped: its frame is destroyed at once, or as soon as it suspends if it is the
// one running (a routine may destroy its own owner).
class RoutineScheduler {
 public:
  RoutineScheduler();
  ~RoutineScheduler();
  RoutineScheduler(const RoutineScheduler&) = delete;
  RoutineScheduler& operator=(const RoutineScheduler&) = delete;

  RoutineHandle start(Routine routine, Node* owner = nullptr);
  void stop(RoutineHandle h);
  void stopAll(Node* owner);
  void stopAll();
  bool isRunning(RoutineHandle h) const;
  size_t count() const;

  // Advances the scheduler's clocks by the frame's scaled and unscaled seconds, then resumes.
  void tick(float dt, float unscaledDt);
  // tick() with eng::frameTime().
  void tick();

  int64_t ticks() const { return ticks_; }
  double time() const { return time_; }
  double realtime() const { return realtime_; }

 private:
  friend void detail::suspendTask(Routine::Handle, detail::WaitKind, double, std::function<bool()>);
  void resume(RoutineTask& t);
  void requestStop(RoutineTask& t);
  void destroyFrames(RoutineTask& t);
  void compact();
  void nodeDestroyed(Node* n);

  std::vector<std::unique_ptr<RoutineTask>> tasks_;
  uint64_t nextId_ = 1;
  int64_t ticks_ = 0;
  double time_ = 0;
  double realtime_ = 0;
  int ticking_ = 0;
  int destroyListener_ = 0;
};

// Starts on eng::services().routines; an invalid handle with a logged error when there is none.
RoutineHandle startRoutine(Routine routine, Node* owner = nullptr);

}  // namespace eng
