/*
 * Exercises the game clock, the timed saving and the frame-rate overlay with a manual clock and a
 * fake profile. FunManager reaches the profile and the report channel through static hooks, which
 * the fixture fills with lambdas capturing itself and must clear afterwards. Server time is a
 * reference date plus the tick count passed since, so moving the device date leaves it alone.
 * Saves go to the fake, which counts them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/Fun.h"
#include "common/FunManager.h"
#include "engine/core/Clock.h"
#include "engine/core/DateTime.h"
#include "engine/core/FrameTime.h"
#include "engine/core/Log.h"
#include "engine/scene/Node.h"
#include "engine/ui/Text.h"
#include "shell/FPS.h"

namespace {

// Dereferences the result unchecked, so pass valid dates only.
eng::DateTime dt(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
  return *eng::makeDateTime(y, mo, d, h, mi, s, ms);
}

struct FakeProfile : SavedProfile {
  int saves = 0;
  int marks = 0;
  std::string reason;
  int32_t days = 0;
  int64_t online = 0;
  void markNeedSave() override { ++marks; }
  void saveuserData(const std::string& r) override {
    ++saves;
    reason = r;
  }
  int32_t logindaycount() const override { return days; }
  void setLogindaycount(int32_t d) override { days = d; }
  int64_t onlineSec() const override { return online; }
};

class FunManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Eight hours off UTC, so that local time and UTC cannot be mixed up unnoticed: midnight UTC
    // must read 08:00.
    clock->setLocalOffsetSeconds(8 * 3600);
    eng::setClock(clock);
    fun = node.addComponent<FunManager>();
    FunManager::reportUserUpdate = [this](const std::string& k, int64_t v) { reports.emplace_back(k, v); };
  }
  void TearDown() override {
    FunManager::profile = nullptr;
    FunManager::reportUserUpdate = nullptr;
    // Static, and lowered to 5 by the auto-save test; put back for the tests after it.
    FunManager::gAutoSaveTime = 60;
    eng::setClock(nullptr);
  }
  // Not part of SetUp, so that a test can first see what happens while no profile exists.
  void useProfile() {
    FunManager::profile = [this] { return &profile; };
  }

  std::shared_ptr<eng::ManualClock> clock = std::make_shared<eng::ManualClock>();  // 2026-01-01 UTC
  eng::Node node{"boot"};
  FunManager* fun = nullptr;
  FakeProfile profile;
  std::vector<std::pair<std::string, int64_t>> reports;
};

TEST_F(FunManagerTest, WithoutAReferenceTheClockIsTheDevicesLocalTime) {
  EXPECT_EQ(FunManager::Instance(), fun);
  EXPECT_EQ(fun->TimeType(), 0);
  EXPECT_EQ(fun->GetServerDateTime(), dt(2026, 1, 1, 8));
  EXPECT_EQ(Fun::Now(), dt(2026, 1, 1, 8));
}

TEST_F(FunManagerTest, TheServerClockMovesWithTicksNotWithTheWallClock) {
  fun->SetServerTime(1, dt(2025, 6, 1, 12));
  EXPECT_EQ(fun->TimeType(), 1);
  clock->shiftUtcMillis(3LL * 86400 * 1000);  // the player moves the date on
  EXPECT_EQ(Fun::GetServerDate(), dt(2025, 6, 1, 12));
  clock->advance(90.5);
  EXPECT_EQ(Fun::GetServerDate(), dt(2025, 6, 1, 12, 1, 30, 500));

  // The 32-bit counter wrapping between reference and now still counts forward.
  clock->setTickCount(0xFFFFFF00u);
  fun->SetServerTime(1, dt(2025, 6, 1, 12));
  // In 32-bit unsigned arithmetic 0x100 - 0xFFFFFF00 is 0x200, which makes 512 ms.
  clock->setTickCount(0x100u);
  EXPECT_EQ(fun->GetServerDateTime(), dt(2025, 6, 1, 12, 0, 0, 512));
}

TEST_F(FunManagerTest, ACounterThatWentBackIsLoggedAndGivesTheDeviceTime) {
  clock->setTickCount(5000);
  fun->SetServerTime(1, dt(2020, 1, 1));
  // As in the wrap case, the counter is numerically below its reference, so a plain comparison
  // cannot tell the two apart. Here the 32-bit difference is 2^32 - 4000, a step back of four
  // seconds. The log line names the current count, then the reference.
  clock->setTickCount(1000);
  eng::LogCapture log;
  EXPECT_EQ(fun->GetServerDateTime(), eng::deviceLocalNow());
  EXPECT_TRUE(log.contains(spdlog::level::err, "时间出现错误:1000,5000"));
}

TEST_F(FunManagerTest, AutoSavesAtTenSecondsThenEveryPeriod) {
  useProfile();
  std::vector<double> at;
  for (double t = 0; t <= 140; t += 0.5) {
    int before = profile.saves;
    fun->CheckAutoSave(t);
    if (profile.saves != before) at.push_back(t);
  }
  // The limits are exclusive and count from the last save: the first check past 10 is 10.5, the
  // first past 70.5 is 71, and the first past 131 is 131.5.
  EXPECT_EQ(at, (std::vector<double>{10.5, 71, 131.5}));
  EXPECT_EQ(profile.reason, "update");
  EXPECT_EQ(profile.marks, 0);

  // The period is read at each check rather than fixed at the last save: 131.5 + 5 = 136.5, so 136
  // is too early and 137 saves.
  FunManager::gAutoSaveTime = 5;  // the remote configuration changed it
  fun->CheckAutoSave(136);
  fun->CheckAutoSave(137);
  EXPECT_EQ(profile.saves, 4);
}

TEST_F(FunManagerTest, SaveReportsOnlineSecondsPerLoginDay) {
  fun->saveData(true);  // no profile yet: nothing happens
  EXPECT_TRUE(reports.empty());

  useProfile();
  profile.online = 250;
  fun->OnApplicationFocus(true);
  EXPECT_EQ(profile.saves, 0);
  // Losing the focus marks the profile before saving; gaining it does nothing. saveData(false)
  // below saves without a mark.
  fun->OnApplicationFocus(false);
  EXPECT_EQ(profile.marks, 1);
  EXPECT_EQ(profile.saves, 1);
  EXPECT_EQ(profile.days, 1);  // 0 days counts as one
  profile.days = 3;
  fun->saveData(false);
  EXPECT_EQ(profile.marks, 1);
  // 250 s over one day is 250; over three days it is 83, as the division is whole.
  EXPECT_EQ(reports, (std::vector<std::pair<std::string, int64_t>>{{"onlinesecavg", 250}, {"onlinesecavg", 83}}));
}

TEST_F(FunManagerTest, FpsOverlayTexts) {
  // Leaves fun dangling, so it must not be used from here on.
  node.removeComponent(fun);  // device clock, time type 0
  FPS fps;
  fps.Step(0.125f, 1, 0);
  EXPECT_EQ(fps.fpsTxt, "FPS:0 , Quality:0 , t:0,2026-01-01 08:00:00 ");
  for (int i = 0; i < 3; ++i) fps.Step(0.125f, 1, 0.125 * (i + 1));
  // Four frames of 0.125 s make half a second, hence 4 / 0.5 = 8.
  EXPECT_FLOAT_EQ(fps.fpsNum, 8);
  clock->advance(2);
  fps.Step(0.125f, 1, 0.5);  // less than a second of game time since the clock text
  EXPECT_EQ(fps.fpsTxt, "FPS:8 , Quality:0 , t:0,2026-01-01 08:00:00 ");
  // The clock part was last written at game time 0, so a full second has passed now and the two
  // seconds advanced above show up.
  fps.Step(0.125f, 1, 1.0);
  EXPECT_EQ(fps.fpsTxt, "FPS:8 , Quality:0 , t:0,2026-01-01 08:00:02 ");

  FPSTools tools;
  tools.Step(0.25f);
  EXPECT_EQ(tools.sortingOrder, 0);
  for (int i = 0; i < 5; ++i) tools.Step(0.25f);
  EXPECT_EQ(tools.sortingOrder, 15);
  EXPECT_EQ(tools.text, "FPS : 4");

  // As a component it shows its text in a red label of its own.
  eng::Node overlay("overlay");
  overlay.addComponent<FPS>();
  // The component takes its step from the global frame time, which is reset at the end so that
  // later tests start from defaults.
  eng::frameTime().deltaTime = 0.125f;
  eng::frameTime().timeScale = 1;
  overlay.updateTree(0.125f);
  auto* label = overlay.find("FPSText")->getComponent<eng::Text>();
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text(), "FPS:0 , Quality:0 , t:0,2026-01-01 08:00:02 ");
  EXPECT_EQ(label->color, (eng::Color{1, 0, 0, 1}));
  eng::frameTime() = {};
}

}  // namespace
