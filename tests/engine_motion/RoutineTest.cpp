/*
 * Runs coroutine routines through a scheduler one frame at a time and checks in which frame each
 * piece of their code executes. frames() raises the frame number and then ticks the scheduler;
 * mark() logs a text with that number, so a test can compare the log with the order and frames it
 * expects. Frame 0 stands for what runs inside start() itself, before any tick. The bodies are
 * lambdas with captures, and a coroutine refers back to its lambda rather than copying it, so each
 * lambda has to outlive the routines made from it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/scene/Node.h"
#include "engine/scene/Routine.h"

using namespace eng;

namespace {

struct RoutineFixture : ::testing::Test {
  RoutineScheduler rs;
  std::vector<std::string> log;
  int frame = 0;

  // Scaled and unscaled time are passed apart, so a test can stop one and let the other run. The
  // number rises before the tick, so code resumed by the first tick is marked 1.
  void frames(int n, float dt = 0.1f, float unscaled = 0.1f) {
    for (int i = 0; i < n; ++i) {
      ++frame;
      rs.tick(dt, unscaled);
    }
  }
  void mark(const std::string& what) { log.push_back(what + "@" + std::to_string(frame)); }
};

TEST_F(RoutineFixture, WaitsResumeInTheRightFrames) {
  auto body = [this]() -> Routine {
    mark("start");
    co_await WaitFrame{};
    mark("frame");
    co_await WaitSeconds{0.3f};  // three frames of 0.1 s
    mark("seconds");
    co_await WaitSecondsRealtime{0.2f};
    mark("realtime");
  };
  RoutineHandle h = rs.start(body());
  EXPECT_EQ(log, (std::vector<std::string>{"start@0"}));  // ran at once, up to its first wait
  EXPECT_TRUE(rs.isRunning(h));
  frames(6);
  // The 0.3 s wait begins in frame 1 and uses ticks 2, 3 and 4; the 0.2 s wait begins in frame 4
  // and uses ticks 5 and 6.
  EXPECT_EQ(log, (std::vector<std::string>{"start@0", "frame@1", "seconds@4", "realtime@6"}));
  EXPECT_FALSE(rs.isRunning(h));
  EXPECT_EQ(rs.count(), 0u);
}

TEST_F(RoutineFixture, ScaledAndRealtimeWaitsDifferUnderAPause) {
  auto scaled = [this]() -> Routine { co_await WaitSeconds{0.2f}; mark("scaled"); };
  auto real = [this]() -> Routine { co_await WaitSecondsRealtime{0.2f}; mark("real"); };
  rs.start(scaled());
  rs.start(real());
  frames(3, 0.0f, 0.1f);  // time scale 0
  EXPECT_EQ(log, (std::vector<std::string>{"real@2"}));
  // The three paused frames added nothing to the scaled wait, so it still needs its full 0.2 s:
  // ticks 4 and 5.
  frames(2, 0.1f, 0.1f);
  EXPECT_EQ(log.back(), "scaled@5");
}

TEST_F(RoutineFixture, WaitUntilAndWaitForCheckOncePerFrame) {
  bool flag = true;  // already true: still waits one frame
  struct Request {
    bool finished = false;
    bool done() const { return finished; }
  };
  auto req = std::make_shared<Request>();
  Request local;
  auto body = [&]() -> Routine {
    co_await WaitUntil{[&] { return flag; }};
    mark("until");
    co_await WaitFor{req};
    mark("shared");
    co_await WaitFor{local};
    mark("ref");
  };
  rs.start(body());
  frames(1);
  EXPECT_EQ(log.back(), "until@1");
  // Frames 2 and 3 pass with the request unfinished, so the routine stays in its second wait and
  // is let go in frame 4.
  frames(2);
  req->finished = true;
  frames(1);
  EXPECT_EQ(log.back(), "shared@4");
  local.finished = true;
  frames(1);
  EXPECT_EQ(log.back(), "ref@5");
}

TEST_F(RoutineFixture, AwaitedChildStartsAtOnceAndResumesTheParentWhenItEnds) {
  auto child = [this](int waits) -> Routine {
    mark("child in");
    for (int i = 0; i < waits; ++i) co_await WaitFrame{};
    mark("child out");
  };
  auto parent = [&]() -> Routine {
    mark("parent");
    co_await child(2);
    mark("after slow child");
    co_await child(0);  // ends without suspending: the parent goes straight on
    mark("after quick child");
    co_await WaitFrame{};
    mark("end");
  };
  rs.start(parent());
  EXPECT_EQ(log, (std::vector<std::string>{"parent@0", "child in@0"}));
  frames(3);
  // The slow child uses ticks 1 and 2, and the parent goes on within the same tick that ended it.
  // The quick child costs no frame, so only the last wait moves the log to 3.
  EXPECT_EQ(log, (std::vector<std::string>{"parent@0", "child in@0", "child out@2", "after slow child@2",
                                           "child in@2", "child out@2", "after quick child@2", "end@3"}));
}

// Where on the call stack a routine's body runs (its frame itself lives on the heap).
std::uintptr_t stackDepthMark() { return reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)); }

TEST_F(RoutineFixture, ChildrenThatEndAtOnceNeverDeepenTheStack) {
  // A long run of quick children and a deep nest of them: each starts at the same stack depth
  // as the first, so neither can run out of stack on a platform without guaranteed tail calls.
  std::uintptr_t lowest = UINTPTR_MAX, highest = 0;
  int ran = 0;
  auto note = [&] {
    std::uintptr_t at = stackDepthMark();
    lowest = std::min(lowest, at);
    highest = std::max(highest, at);
    ++ran;
  };
  auto quick = [&]() -> Routine {
    note();
    co_return;
  };
  // A lambda cannot name itself, so the recursion goes through a std::function captured by
  // reference.
  std::function<Routine(int)> nest = [&](int depth) -> Routine {
    note();
    if (depth > 0) co_await nest(depth - 1);
  };
  auto parent = [&]() -> Routine {
    for (int i = 0; i < 20000; ++i) co_await quick();
    co_await nest(2000);
    co_await WaitFrame{};
    mark("end");
  };
  // Everything up to the parent's WaitFrame runs inside this call, so the counts can be checked
  // before any tick.
  rs.start(parent());
  // nest(2000) runs a body for each depth from 2000 down to 0, which makes 2001.
  EXPECT_EQ(ran, 20000 + 2001);
  EXPECT_LT(highest - lowest, 4096u) << "the stack deepened by " << highest - lowest << " bytes";
  frames(1);
  EXPECT_EQ(log, (std::vector<std::string>{"end@1"}));
}

TEST_F(RoutineFixture, StartOrderIsResumeOrder) {
  // The name is taken by value: parameters are copied into the coroutine frame, whereas a
  // reference to the caller's temporary would dangle after the first wait.
  auto body = [this](std::string name) -> Routine {
    for (;;) {
      co_await WaitFrame{};
      mark(name);
    }
  };
  rs.start(body("a"));
  rs.start(body("b"));
  frames(1);
  EXPECT_EQ(log, (std::vector<std::string>{"a@1", "b@1"}));
  rs.stopAll();
  frames(2);
  EXPECT_EQ(log.size(), 2u);
}

// As a local of a coroutine, it counts when that coroutine's frame is destroyed, even one
// suspended halfway.
struct Guard {
  int* destroyed;
  ~Guard() { ++*destroyed; }
};

TEST_F(RoutineFixture, StopAndOwnerDestructionDestroyTheFrames) {
  int destroyed = 0;
  auto inner = [&]() -> Routine {
    Guard g{&destroyed};
    co_await WaitSeconds{100};
  };
  auto outer = [&]() -> Routine {
    Guard g{&destroyed};
    co_await inner();
    mark("never");
  };
  auto root = std::make_unique<Node>("root");
  Node* owner = root->createChild("owner");
  Node* grandChild = owner->createChild("deep");
  // This one belongs to a node below the one destroyed later. The next has no owner, so it
  // outlives the node and goes only through its handle; each adds two guards, hence 2 and then 4.
  rs.start(outer(), grandChild);
  RoutineHandle h = rs.start(outer());
  frames(1);
  owner->destroy();  // takes the grandchild with it
  EXPECT_EQ(destroyed, 2);  // parent and awaited child frames, locals destroyed
  rs.stop(h);
  EXPECT_EQ(destroyed, 4);
  frames(2);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(rs.count(), 0u);
}

TEST_F(RoutineFixture, ARoutineMayDestroyItsOwnOwner) {
  auto root = std::make_unique<Node>("root");
  Node* owner = root->createChild("owner");
  int destroyed = 0;
  auto body = [&]() -> Routine {
    Guard g{&destroyed};
    co_await WaitFrame{};
    owner->destroy();
    mark("same step goes on");  // the frame goes only when it suspends
    co_await WaitFrame{};
    mark("never");
  };
  rs.start(body(), owner);
  frames(3);
  EXPECT_EQ(log, (std::vector<std::string>{"same step goes on@1"}));
  EXPECT_EQ(destroyed, 1);
  EXPECT_FALSE(rs.start(body(), owner).valid());  // a dying owner starts nothing
}

TEST_F(RoutineFixture, ExceptionsAreLoggedAndEndOnlyTheirRoutine) {
  LogCapture cap;
  auto failing = [&]() -> Routine {
    co_await WaitFrame{};
    throw std::runtime_error("boom");
  };
  auto catching = [&]() -> Routine {
    try {
      // The child's exception comes out of this co_await in frame 1, so the parent can catch it
      // like one from a plain call.
      co_await failing();
    } catch (const std::runtime_error& e) {
      mark(std::string("caught ") + e.what());
    }
  };
  auto other = [&]() -> Routine {
    co_await WaitFrame{};
    co_await WaitFrame{};
    mark("other");
  };
  RoutineHandle bad = rs.start(failing());
  rs.start(catching());
  rs.start(other());
  // In tick 1 both failing routines throw before the third is resumed; it must still get that tick
  // and the next to log in frame 2.
  frames(2);
  EXPECT_TRUE(cap.contains("boom"));
  EXPECT_FALSE(rs.isRunning(bad));
  EXPECT_EQ(log, (std::vector<std::string>{"caught boom@1", "other@2"}));
}

}  // namespace
