/*
 * Drives ClientTimer against a hand-moved clock and an in-memory settings store, so that
 * countdowns, their callbacks and saved time stamps can be checked to the millisecond. The fixture
 * installs both before it adds the component to a node. Deadlines are absolute UTC milliseconds,
 * while steps are paced by the dt passed to Tick, so a test has to move the clock and tick
 * together unless it means to part them. The later tests cover the remaining-time texts and the
 * stamps that outlive a component.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/ClientTimer.h"
#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/core/Services.h"
#include "engine/platform/SettingsStore.h"
#include "engine/scene/Node.h"

namespace {

class ClientTimerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::setClock(clock);
    eng::services().settings = &store;
    timer = node.addComponent<ClientTimer>();
  }
  void TearDown() override {
    // The service table holds a bare pointer to a member of this fixture, so it is cleared before
    // the store goes away.
    eng::services().settings = nullptr;
    eng::setClock(nullptr);
  }
  // Frames of dt seconds, time moving with them.
  void frames(int n, float dt) {
    for (int i = 0; i < n; ++i) {
      // The clock moves first, so Tick already sees the time at the end of the frame; the reverse
      // order would finish countdowns one frame late.
      clock->advance(dt);
      timer->Tick(dt);
    }
  }
  int64_t now() const { return clock->utcMillis(); }

  std::shared_ptr<eng::ManualClock> clock = std::make_shared<eng::ManualClock>();
  eng::MemorySettingsStore store;
  eng::Node node{"timers"};
  // Goes stale once node removes the component; a test that does so has to assign it again before
  // using it.
  ClientTimer* timer = nullptr;
};

TEST_F(ClientTimerTest, StepsAtItsIntervalAndFinishesOnce) {
  struct Case {
    float dt;
    int frames;
    int steps;
  };
  // 0.1 s at 60 fps: about every sixth frame; at 5 fps: every frame.
  for (Case c : {Case{1.f / 60, 60, 9}, Case{0.2f, 5, 5}}) {
    int steps = 0, finishes = 0;
    timer->AddCountDown("t", now() + 10'000, 0.1f, [&](int64_t) { ++steps; }, [&] { ++finishes; });
    frames(c.frames, c.dt);
    EXPECT_NEAR(steps, c.steps, 1) << c.dt;
    EXPECT_EQ(finishes, 0);
    timer->RemoveCountDown("t");
  }
  int finishes = 0;
  std::vector<int64_t> remaining;
  // Steps fall due at 0.5 s and 1.0 s, the second and fourth frame, with 1000 - 500 = 500 and then
  // 0 ms left. The last step and the finish share a tick, and the entry is gone after it.
  timer->AddCountDown("end", now() + 1000, 0.5f, [&](int64_t r) { remaining.push_back(r); }, [&] { ++finishes; });
  frames(4, 0.25f);
  EXPECT_EQ(remaining, (std::vector<int64_t>{500, 0}));
  EXPECT_EQ(finishes, 1);
  EXPECT_EQ(timer->GetTimer("end"), nullptr);
  frames(3, 0.25f);
  EXPECT_EQ(finishes, 1);
}

TEST_F(ClientTimerTest, SameNameReplacesWithoutTheOldFinish) {
  std::vector<std::string> finished;
  timer->AddCountDown("gift", now() + 100, 1, nullptr, [&] { finished.push_back("first"); });
  timer->AddCountDown("gift", now() + 200, 1, nullptr, [&] { finished.push_back("second"); });
  EXPECT_EQ(timer->timerCount(), 1u);
  EXPECT_EQ(timer->GetTimer("gift")->Finish, now() + 200);
  // Capturing starts after both adds, so the removal line found below comes from the countdown
  // ending in the tick and not from the replacement. The half second passes both deadlines, so a
  // surviving first entry would show up as well.
  eng::LogCapture log;
  frames(1, 0.5f);
  EXPECT_EQ(finished, (std::vector<std::string>{"second"}));
  EXPECT_TRUE(log.contains("移除的计时任务：gift"));
  timer->RemoveCountDown("absent");
  EXPECT_EQ(timer->GetTimer("absent"), nullptr);
}

TEST_F(ClientTimerTest, APauseLongerThanTheCountdownEndsItWithANegativeLastStep) {
  std::vector<int64_t> steps;
  bool done = false;
  timer->AddCountDown(ClientTimerName::Player_StrengthRecover, now() + 60'000, 0.1f,
                      [&](int64_t r) { steps.push_back(r); }, [&] { done = true; });
  // The deadline is 60,000 ms away and the clock jumps 300,000, so the remainder is -240,000.
  // Thousands of 0.1 s intervals fit into the gap, yet they collapse into one step, which a step
  // callback must accept as a negative value.
  clock->advanceMillis(300'000);  // away for five minutes
  timer->Tick(300.f);
  ASSERT_EQ(steps.size(), 1u);
  EXPECT_EQ(steps[0], -240'000);
  EXPECT_TRUE(done);
  // One in the past when added ends in the next tick.
  done = false;
  // The interval of 10 s does not delay the end: the deadline is checked on a tick of 16 ms too.
  timer->AddCountDown("late", now() - 1, 10, nullptr, [&] { done = true; });
  timer->Tick(0.016f);
  EXPECT_TRUE(done);
}

TEST_F(ClientTimerTest, CallbacksMayChangeTheListDuringATick) {
  std::vector<std::string> log;
  // Walked last to first: "c" runs first and removes "a"; "b" re-adds itself and adds "d".
  timer->AddCountDown("a", now() - 1, 0, nullptr, [&] { log.push_back("a"); });
  timer->AddCountDown("b", now() - 1, 0, nullptr, [&] {
    log.push_back("b");
    timer->AddCountDown("b", now() + 5000, 0, nullptr, [&] { log.push_back("b2"); });
    timer->AddCountDown("d", now() - 1, 0, nullptr, [&] { log.push_back("d"); });
  });
  timer->AddCountDown("c", now() - 1, 0, nullptr, [&] {
    log.push_back("c");
    timer->RemoveCountDown("a");
  });
  // With interval 0 this steps in the first tick and removes itself from inside its own step; its
  // finish must then stay silent.
  timer->AddCountDown("self", now() + 5000, 0, [&](int64_t) { timer->RemoveCountDown("self"); },
                      [&] { log.push_back("self"); });
  timer->Tick(0.016f);
  // "d" is already overdue when "b" adds it, but entries added during a walk wait for the next
  // tick.
  EXPECT_EQ(log, (std::vector<std::string>{"c", "b"}));
  EXPECT_EQ(timer->timerCount(), 2u);  // b (new) and d
  timer->Tick(0.016f);
  EXPECT_EQ(log, (std::vector<std::string>{"c", "b", "d"}));
  timer->CleanUp();
  EXPECT_EQ(timer->timerCount(), 0u);
}

TEST(ClientTimerText, RemainingTimeTexts) {
  struct Case {
    int64_t ms;
    const char* hms;
    const char* ms_;
    const char* hm;
  };
  // Fractions of a second are cut, so 59,999 ms reads 59. Hours run past 24, and the minute-second
  // text drops them. The "1h 2m" form needs whole minutes beside the hours: 3,601,000 ms has none
  // and falls back to "00:01".
  for (Case c : {Case{3'723'000, "01:02:03", "02:03", "1h 2m"}, Case{3'601'000, "01:00:01", "00:01", "00:01"},
                 Case{59'999, "00:00:59", "00:59", "00:59"}, Case{0, "00:00:00", "00:00", "00:00"},
                 Case{-5'000, "00:00:-05", "00:-05", "00:-05"}, Case{90'000'000, "25:00:00", "00:00", "00:00"},
                 Case{36'600'000, "10:10:00", "10:00", "10h 10m"}}) {
    EXPECT_EQ(ClientTimer::GetHourMinuterSecond(c.ms), c.hms) << c.ms;
    EXPECT_EQ(ClientTimer::GetMinuterSecond(c.ms), c.ms_) << c.ms;
    EXPECT_EQ(ClientTimer::GetHourMinuter(c.ms), c.hm) << c.ms;
  }
}

TEST_F(ClientTimerTest, EndTimeStampsAreStoredOnce) {
  int64_t first = ClientTimer::GetEndTimeStamp("giftEnd", 60'000);
  EXPECT_EQ(first, now() + 60'000);
  EXPECT_EQ(store.getString("giftEnd"), std::to_string(first));
  clock->advance(10);
  // Ten seconds have passed, so a recomputed stamp would be 10,000 ms later; the stored one wins.
  EXPECT_EQ(ClientTimer::GetEndTimeStamp("giftEnd", 60'000), first);
  ClientTimer::SaveEndTimeStamp("giftEnd", 5);
  EXPECT_EQ(ClientTimer::GetEndTimeStamp("giftEnd", 60'000), 5);
  size_t keys = store.size();
  ClientTimer::SaveEndTimeStamp("", 5);
  EXPECT_EQ(store.size(), keys);
  store.setString("broken", "soon");
  // A stored text that is no number counts as absent, and a new end is computed from now.
  EXPECT_EQ(ClientTimer::GetEndTimeStamp("broken", 1000), now() + 1000);
}

TEST_F(ClientTimerTest, EnterTimeIsKeptAcrossRuns) {
  EXPECT_EQ(ClientTimer::instance, timer);
  int64_t start = now();
  EXPECT_EQ(timer->LastEnterGameStampTime(), start);  // first run: now
  EXPECT_EQ(store.getString(ClientTimer::key), std::to_string(start));
  // Overdue by 29 s when the component is removed, but no tick runs in between, so nothing may
  // finish it.
  timer->AddCountDown("x", now() + 1000, 1, nullptr, [] { FAIL() << "no finish on destruction"; });
  clock->advance(30);
  node.removeComponent(timer);
  EXPECT_EQ(ClientTimer::instance, nullptr);
  EXPECT_EQ(store.getString(ClientTimer::key), std::to_string(start + 30'000));
  clock->advance(100);
  // The new component takes the stamp written at removal (start + 30 s) as the last time and the
  // clock (30 + 100 s) as the current one.
  timer = node.addComponent<ClientTimer>();
  EXPECT_EQ(timer->lastEnterGameStampTime, start + 30'000);
  EXPECT_EQ(timer->curEnterGameStampTime, start + 130'000);
}

}  // namespace
