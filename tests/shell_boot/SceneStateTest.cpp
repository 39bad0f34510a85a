// The scene state machine, frame by frame: when a state's scene load starts, when the state
// begins, what the loading panel and the splash state do on the way.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "shell/GameBoot.h"
#include "shell/MainSceneState.h"
#include "shell/SceneState.h"
#include "tests/shell_boot/ShellWorld.h"
#include "ui/LoadingPanel.h"
#include "ui/SplashPanel.h"

namespace {

using shell_test::ShellWorld;

// What happened to one state, by frame number.
struct Record {
  int64_t beginFrame = -1;
  std::string sceneAtBegin;
  std::vector<int64_t> updateFrames;
  int ends = 0;
  std::function<void()> onBegin;
};

class RecordingState : public ISceneState {
 public:
  RecordingState(SceneStateController* c, Record& r, std::string name) : ISceneState(c), rec_(r) {
    m_StateName = std::move(name);
  }
  void StateBegin() override {
    rec_.beginFrame = ShellWorld::frameNo();
    auto* scenes = eng::services().scenes;
    rec_.sceneAtBegin = scenes ? scenes->currentSceneName() : "";
    if (rec_.onBegin) rec_.onBegin();
  }
  void StateUpdate() override { rec_.updateFrames.push_back(ShellWorld::frameNo()); }
  void StateEnd() override { ++rec_.ends; }

 private:
  Record& rec_;
};

// Steps the controller once a frame, as the game-wide logic object does.
class ControllerDriver : public eng::Component {
 public:
  SceneStateController* controller = nullptr;
  void update(float) override {
    if (controller) controller->StateUpdate();
  }
};

class SceneStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GameBoot::RegisterTypes();
    world.addTemplate("LoadingPanel", shell_test::loadingTemplate());
    world.addTemplate("SplashPanel", shell_test::splashTemplate());
    for (const char* name : {"Alpha", "Beta"}) {
      world.scenes().registerScene(name, [this, name](eng::Node& root) {
        loaded.push_back(std::string(name) + "@" + std::to_string(ShellWorld::frameNo()));
        root.createChild("Content");
      });
    }
    GameBoot::RegisterScenes(world.scenes());
    world.makeUIMgr();
    world.addRoot("Logic")->addComponent<ControllerDriver>()->controller = &ctrl;
  }

  void set(Record& r, const std::string& name, const std::string& scene, bool panel) {
    ctrl.setState(std::make_unique<RecordingState>(&ctrl, r, name), scene, panel);
  }
  // Frames until the record's state began; the number of frames run.
  int runUntilBegun(const Record& r, float dt, int limit = 100) {
    int n = 0;
    while (r.beginFrame < 0 && n < limit) {
      world.frame(dt);
      ++n;
    }
    return n;
  }

  ShellWorld world{"scenestate"};
  SceneStateController ctrl;
  std::vector<std::string> loaded;
};

TEST_F(SceneStateTest, WithoutLoadingPanelTheLoadStartsInFrameTwoAndTheStateBeginsWhenItReportsOne) {
  Record s;
  set(s, "S", "Alpha", false);
  EXPECT_EQ(ctrl.getState()->StateName(), "S");
  EXPECT_FALSE(UIPanelMgr::Instance().HasPanel("LoadingPanel"));

  world.frame(1 / 60.f);  // frame 1: only the delay ends
  EXPECT_FALSE(world.scenes().loading());
  world.frame(1 / 60.f);  // frame 2: the load is asked
  EXPECT_TRUE(world.scenes().loading());
  world.frame(1 / 60.f);  // frame 3: 0.9
  EXPECT_EQ(s.beginFrame, -1);
  EXPECT_TRUE(s.updateFrames.empty());
  world.frame(1 / 60.f);  // frame 4: the scene is in, progress 1

  EXPECT_EQ(loaded, (std::vector<std::string>{"Alpha@4"}));
  EXPECT_EQ(s.beginFrame, 4);
  EXPECT_EQ(s.sceneAtBegin, "Alpha");
  EXPECT_EQ(s.updateFrames, (std::vector<int64_t>{4}));
  EXPECT_TRUE(ctrl.runBegin());

  // Changing from a running state ends it at once; no state runs until the next one begins.
  Record t;
  set(t, "T", "Beta", false);
  EXPECT_EQ(s.ends, 1);
  EXPECT_EQ(runUntilBegun(t, 1 / 60.f), 4);
  EXPECT_EQ(s.updateFrames, (std::vector<int64_t>{4}));
  EXPECT_EQ(t.sceneAtBegin, "Beta");
  EXPECT_EQ(t.updateFrames, (std::vector<int64_t>{t.beginFrame}));
  EXPECT_EQ(t.ends, 0);
}

TEST_F(SceneStateTest, WithLoadingPanelTheLoadWaitsHalfASecondAndTheDismissalPlaysAsTheStateBegins) {
  // The curtain's own animation, so that it can close and open.
  shell_test::fs::create_directories(world.resDir() / "SpineAnim");
  shell_test::fs::copy(shell_test::fs::path(PETALUNE_SOURCE_DIR) / "assets/SpineAnim/zhuanchang",
                       world.resDir() / "SpineAnim/zhuanchang", shell_test::fs::copy_options::recursive);
  Record s;
  LoadingPanel* panel = nullptr;
  bool dismissedAtBegin = false;
  s.onBegin = [&] { dismissedAtBegin = panel && panel->canDoDismiss; };
  set(s, "S", "Alpha", true);
  panel = dynamic_cast<LoadingPanel*>(UIPanelMgr::Instance().getPanel("LoadingPanel"));
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(panel->show);  // at once, inside setState
  EXPECT_FLOAT_EQ(ctrl.loadDelay(), 0.5f);

  // 1/8 s frames: four frames use up the delay, the fifth ends it, the sixth asks the load.
  int askedAt = -1;
  for (int f = 1; f <= 7 && askedAt < 0; ++f) {
    world.frame(0.125f);
    if (world.scenes().loading()) askedAt = f;
    EXPECT_FALSE(panel->canDoDismiss) << "frame " << f;
  }
  EXPECT_EQ(askedAt, 6);
  EXPECT_GE(eng::frameTime().time, 0.5);
  EXPECT_EQ(runUntilBegun(s, 0.125f), 2);
  EXPECT_EQ(s.beginFrame, 8);
  EXPECT_TRUE(dismissedAtBegin);

  // The curtain goes away on its own once it has closed and been told to open.
  for (int i = 0; i < 120 && UIPanelMgr::Instance().HasPanel("LoadingPanel"); ++i) world.frame(0.125f);
  EXPECT_FALSE(UIPanelMgr::Instance().HasPanel("LoadingPanel"));
}

TEST_F(SceneStateTest, AnEmptySceneNameIsLoggedAndTheStateBeginsAtOnce) {
  eng::LogCapture log;
  Record first;
  set(first, "First", "", false);
  EXPECT_EQ(runUntilBegun(first, 1 / 60.f), 2);  // no load was ever asked
  EXPECT_TRUE(log.contains(spdlog::level::err, "需要加载场景"));
  EXPECT_EQ(world.scenes().currentSceneName(), "");

  // After a finished load, the old handle stands in: still no wait, and the scene stays.
  Record a;
  set(a, "A", "Alpha", false);
  runUntilBegun(a, 1 / 60.f);
  Record b;
  log.clear();
  set(b, "B", "", false);
  EXPECT_EQ(runUntilBegun(b, 1 / 60.f), 2);
  EXPECT_TRUE(log.contains(spdlog::level::err, "需要加载场景"));
  EXPECT_EQ(b.sceneAtBegin, "Alpha");
  EXPECT_EQ(loaded.size(), 1u);
}

TEST_F(SceneStateTest, AStateSetAgainWhileALoadRunsLetsThatLoadFinishAndLoadsTheNewSceneAfter) {
  Record s1, s2;
  set(s1, "S1", "Alpha", false);
  world.frames(2, 1 / 60.f);  // Alpha is being loaded
  ASSERT_TRUE(world.scenes().loading());
  set(s2, "S2", "Beta", false);
  EXPECT_EQ(s1.ends, 1);  // ended although it never began

  runUntilBegun(s2, 1 / 60.f);
  EXPECT_EQ(loaded, (std::vector<std::string>{"Alpha@4", "Beta@6"}));
  EXPECT_EQ(s2.beginFrame, 6);
  EXPECT_EQ(s2.sceneAtBegin, "Beta");
  EXPECT_EQ(s1.beginFrame, -1);
  EXPECT_TRUE(s1.updateFrames.empty());
}

// ---------------------------------------------------------------- the splash state

class SplashStateTest : public SceneStateTest {
 protected:
  SplashSceneState* startSplash(bool loadFinish) {
    auto st = std::make_unique<SplashSceneState>(&ctrl);
    SplashSceneState* raw = st.get();
    raw->loadFinish = loadFinish;
    ctrl.setState(std::move(st), "Splash", false);
    return raw;
  }
  std::string progress(SplashSceneState* s) const { return s->splashPanel->progressTxt->text(); }
  float barWidth(SplashSceneState* s) const { return s->splashPanel->loadingImg->node()->rect().sizeDelta.x; }
  std::string stateName() const { return ctrl.getState() ? ctrl.getState()->StateName() : ""; }
};

TEST_F(SplashStateTest, FinishedDataHandsOverInTheFrameTheThreeSecondsRunOut) {
  SplashSceneState* splash = startSplash(true);
  EXPECT_EQ(splash->ToString(), "[ISceneState: StateName =SplashState");
  ASSERT_NE(splash->splashPanel, nullptr);
  ASSERT_NE(splash->splashPanel->progressTxt, nullptr);
  ASSERT_NE(splash->splashPanel->loadingImg, nullptr);
  EXPECT_TRUE(splash->splashPanel->show);

  // The "Splash" scene is in at frame 4; the three seconds run from there, 1/4 s a frame.
  world.frames(3, 0.25f);
  EXPECT_EQ(progress(splash), "");  // the bar starts only once the state began
  for (int k = 1; k <= 11; ++k) {
    world.frame(0.25f);
    ASSERT_EQ(stateName(), "SplashState") << "update " << k;
    EXPECT_EQ(progress(splash), std::to_string(int(std::floor(k * 100.0 / 12))) + "%") << "update " << k;
    EXPECT_NEAR(barWidth(splash), 834.f * k / 12, 0.01f);
  }
  SplashPanel* panel = splash->splashPanel;
  world.frame(0.25f);  // frame 15: the timer reaches 0
  EXPECT_EQ(ShellWorld::frameNo(), 15);
  EXPECT_EQ(stateName(), "MainSceneState");
  EXPECT_EQ(panel->progressTxt->text(), "100%");
  EXPECT_FALSE(panel->show);  // hidden as the splash state ended

  world.frames(4, 0.25f);
  EXPECT_EQ(world.scenes().currentSceneName(), "GameScene");
  EXPECT_TRUE(ctrl.runBegin());
}

TEST_F(SplashStateTest, LateDataKeepsTheBarFullAndHandsOverTheFrameAfter) {
  SplashSceneState* splash = startSplash(false);
  world.frames(30, 0.25f);  // well past three seconds
  EXPECT_EQ(stateName(), "SplashState");
  EXPECT_EQ(progress(splash), "100%");
  EXPECT_FLOAT_EQ(barWidth(splash), 834.f);
  EXPECT_FLOAT_EQ(splash->splashPanel->loadingImg->node()->rect().sizeDelta.y, 41.f);

  splash->loadFinish = true;
  world.frame(0.25f);
  EXPECT_EQ(stateName(), "MainSceneState");
}

}  // namespace
