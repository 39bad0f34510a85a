/*
 * Keeps a record for each started coroutine and resumes those whose wait is over. start() moves
 * the outermost frame into a RoutineTask and runs it to its first wait, whose awaiter has
 * suspendTask() note in the record when tick() may go on. Awaiting or ending a child moves the
 * record's leaf and sets handOver; the loop in resume() does the switch. Stopping marks the
 * record, destroyFrames() frees the frames once they are not executing, and compact() erases the
 * record when no step is in progress.
 */
#include "engine/scene/Routine.h"

#include <spdlog/spdlog.h>

#include <algorithm>

#include "engine/core/FrameTime.h"
#include "engine/core/Services.h"
#include "engine/scene/Node.h"

namespace eng {

namespace {
// Sums of float frame times drift a little below exact decimal targets.
constexpr double kTimeSlack = 1e-5;

// An exception_ptr cannot be read directly, so it is rethrown here to reach what().
void logError(std::exception_ptr e) {
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& ex) {
    spdlog::error("routine ended by an exception: {}", ex.what());
  } catch (...) {
    spdlog::error("routine ended by an unknown exception");
  }
}
}  // namespace

void Routine::promise_type::FinalAwaiter::await_suspend(std::coroutine_handle<promise_type> h) noexcept {
  promise_type& p = h.promise();
  if (!p.task) return;  // awaited outside a scheduler: the parent's await goes on by itself
  if (p.parent) {
    p.task->leaf = p.parent;
    p.task->handOver = true;
    return;
  }
  p.task->finished = true;
}

void Routine::promise_type::unhandled_exception() {
  if (parent)
    error = std::current_exception();  // raised again where the parent awaits
  else
    logError(std::current_exception());
}

bool Routine::ChildAwaiter::await_suspend(Handle parent) noexcept {
  RoutineTask* task = parent.promise().task;
  // The child shares the parent's record, so a wait deep in the chain still finds its scheduler.
  child.promise().task = task;
  child.promise().parent = parent;
  if (!task) {
    // No scheduler to hand over to: run the child here; the parent goes on if it ended.
    child.resume();
    return !child.done();
  }
  task->leaf = child;
  task->handOver = true;
  return true;
}

namespace detail {
void suspendTask(Routine::Handle h, WaitKind kind, double seconds, std::function<bool()> until) {
  RoutineTask* t = h.promise().task;
  if (!t || !t->scheduler) {
    spdlog::error("routine waits without a scheduler; it will not resume");
    return;
  }
  RoutineScheduler& s = *t->scheduler;
  t->wait = kind;
  // Even a zero wait is held back by this: asked in tick 7, it goes on in tick 8 at the earliest.
  t->resumeTick = s.ticks_ + 1;
  t->resumeAt = kind == WaitKind::Realtime ? s.realtime_ + seconds : s.time_ + seconds;
  t->until = std::move(until);
}
}  // namespace detail

RoutineScheduler::RoutineScheduler() {
  tasks_.reserve(32);
  destroyListener_ = Node::addDestroyListener([this](Node* n) { nodeDestroyed(n); });
}

RoutineScheduler::~RoutineScheduler() {
  Node::removeDestroyListener(destroyListener_);
  // Keeps compact() from erasing records under this loop if a local's destructor calls stop().
  ++ticking_;
  for (size_t i = 0; i < tasks_.size(); ++i) destroyFrames(*tasks_[i]);
  tasks_.clear();
}

RoutineHandle RoutineScheduler::start(Routine routine, Node* owner) {
  if (!routine.valid() || routine.done()) {
    spdlog::error("routine: nothing to start (empty or already finished)");
    return {};
  }
  if (owner && owner->pendingDestroy()) {
    spdlog::warn("routine: owner \"{}\" is being destroyed; not started", owner->name());
    return {};
  }
  auto task = std::make_unique<RoutineTask>();
  RoutineTask& t = *task;
  t.id = nextId_++;
  t.root = t.leaf = routine.release();
  // Must be set before the first resume: the awaiters reach the scheduler through the promise.
  t.root.promise().task = &t;
  t.owner = owner;
  t.scheduler = this;
  tasks_.push_back(std::move(task));
  // Copied out first, because compact() below erases the record if the routine ends in its first
  // step.
  RoutineHandle h{t.id};
  resume(t);
  compact();
  return h;
}

void RoutineScheduler::resume(RoutineTask& t) {
  // Resuming a coroutine that is already executing is undefined, hence the check on running.
  if (!t.leaf || t.finished || t.stopped || t.running) return;
  t.wait = detail::WaitKind::None;
  t.until = nullptr;
  t.running = true;
  ++ticking_;
  // A child that starts, or a parent whose child ended, runs on in this same loop.
  do {
    // A parent awaiting a child that never waits takes three rounds: parent, child, parent. A real
    // wait leaves the flag false and ends the loop.
    t.handOver = false;
    t.leaf.resume();
  } while (t.handOver && !t.stopped && !t.finished && t.leaf);
  t.handOver = false;
  --ticking_;
  t.running = false;
  // Covers a stop asked during the step; running must be false by now, or destroyFrames() would
  // return without freeing anything.
  if (t.finished || t.stopped) destroyFrames(t);
}

void RoutineScheduler::destroyFrames(RoutineTask& t) {
  if (t.running) return;
  t.stopped = t.stopped || !t.finished;
  // Cleared before destroy(), since destructors of the routine's locals may call back into the
  // scheduler and must not find the frame again.
  auto root = std::exchange(t.root, {});
  t.leaf = {};
  t.until = nullptr;
  // Destroying the outermost frame destroys the awaited children with it.
  if (root) root.destroy();
}

void RoutineScheduler::requestStop(RoutineTask& t) {
  if (t.finished || t.stopped) return;
  t.stopped = true;
  if (!t.running) destroyFrames(t);
}

void RoutineScheduler::stop(RoutineHandle h) {
  for (size_t i = 0; i < tasks_.size(); ++i)
    if (tasks_[i]->id == h.id) requestStop(*tasks_[i]);
  compact();
}

void RoutineScheduler::stopAll(Node* owner) {
  // Without this, null would match every routine started without an owner.
  if (!owner) return;
  for (size_t i = 0; i < tasks_.size(); ++i)
    if (tasks_[i]->owner == owner) requestStop(*tasks_[i]);
  compact();
}

void RoutineScheduler::stopAll() {
  for (size_t i = 0; i < tasks_.size(); ++i) requestStop(*tasks_[i]);
  compact();
}

// False as soon as a stop is requested, even while the routine's last step is still executing.
bool RoutineScheduler::isRunning(RoutineHandle h) const {
  for (auto& t : tasks_)
    if (t->id == h.id) return !t->finished && !t->stopped;
  return false;
}

size_t RoutineScheduler::count() const {
  size_t n = 0;
  for (auto& t : tasks_)
    if (!t->finished && !t->stopped) ++n;
  return n;
}

void RoutineScheduler::nodeDestroyed(Node* n) {
  bool any = false;
  for (size_t i = 0; i < tasks_.size(); ++i) {
    RoutineTask& t = *tasks_[i];
    if (t.owner == n) {
      t.owner = nullptr;
      requestStop(t);
      any = true;
    }
  }
  if (any) compact();
}

void RoutineScheduler::tick(float dt, float unscaledDt) {
  ++ticks_;
  time_ += dt;
  realtime_ += unscaledDt;
  ++ticking_;
  // Indexes below n stay valid: nothing is erased while ticking_ is raised, and new records go to
  // the end.
  size_t n = tasks_.size();  // routines started during this tick ran already in start()
  for (size_t i = 0; i < n; ++i) {
    RoutineTask& t = *tasks_[i];
    if (t.finished || t.stopped || t.running || !t.leaf) continue;
    if (ticks_ < t.resumeTick) continue;
    bool ready = false;
    switch (t.wait) {
      // None remains when a routine suspended on an awaiter that did not call suspendTask(); it
      // goes on at the next tick.
      case detail::WaitKind::None:
      case detail::WaitKind::Frame: ready = true; break;
      // With resumeAt 10.5, a summed time of 10.499995 already counts as reached.
      case detail::WaitKind::Seconds: ready = time_ + kTimeSlack >= t.resumeAt; break;
      case detail::WaitKind::Realtime: ready = realtime_ + kTimeSlack >= t.resumeAt; break;
      case detail::WaitKind::Until:
        try {
          ready = !t.until || t.until();
        } catch (...) {
          logError(std::current_exception());
          // A throwing condition ends its own routine; the rest of the tick goes on.
          requestStop(t);
          continue;
        }
        break;
    }
    if (ready) resume(t);
  }
  --ticking_;
  compact();
}

void RoutineScheduler::tick() {
  const FrameTime& ft = frameTime();
  tick(ft.deltaTime, ft.unscaledDeltaTime);
}

void RoutineScheduler::compact() {
  if (ticking_ > 0) return;
  // A record still holding its root frame is kept, as erasing it would leak the frame.
  std::erase_if(tasks_, [](const std::unique_ptr<RoutineTask>& t) {
    return (t->finished || t->stopped) && !t->running && !t->root;
  });
}

// If no scheduler exists, the by-value parameter destroys the coroutine frame on return.
RoutineHandle startRoutine(Routine routine, Node* owner) {
  if (!services().routines) {
    spdlog::error("routine: no scheduler to start on");
    return {};
  }
  return services().routines->start(std::move(routine), owner);
}

}  // namespace eng
