/*
 * Loads registered scenes through a SceneManager one tick at a time and checks progress, which
 * roots survive and what gets destroyed. A scene is a function that fills the root it is given. A
 * load of a known name takes two ticks, to 0.9 and then to 1, and the old scene is replaced in the
 * second. Probe components report updates and destruction to a log held by the fixture.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/Log.h"
#include "engine/scene/SceneManager.h"

using namespace eng;

namespace {

struct Probe : Component {
  std::vector<std::string>* log;
  std::string name;
  Probe(std::vector<std::string>* l, std::string n) : log(l), name(std::move(n)) {}
  void update(float) override { log->push_back("update " + name); }
  void onDestroy() override { log->push_back("destroy " + name); }
};

struct SceneFixture : ::testing::Test {
  std::vector<std::string> log;  // outlives the scenes, whose nodes log as they go
  // Members are destroyed in reverse order, so placing the manager after the log lets probes still
  // write from onDestroy.
  SceneManager sm;
  void SetUp() override {
    sm.registerScene("Splash", [this](Node& root) { root.createChild("logo")->addComponent<Probe>(&log, "logo"); });
    sm.registerScene("GameScene", [this](Node& root) { root.createChild("board")->addComponent<Probe>(&log, "board"); });
  }
};

TEST_F(SceneFixture, LoadReportsProgressOverFramesThenReplacesTheScene) {
  Node* keep = sm.addRoot(std::make_unique<Node>("Managers"));
  keep->setPersistent(true);
  keep->addComponent<Probe>(&log, "managers");
  Node* loose = sm.addRoot(std::make_unique<Node>("Loose"));
  loose->addComponent<Probe>(&log, "loose");

  auto first = sm.loadAsync("Splash");
  // The first reading is taken before any tick, which is where the 0 in the expected list comes
  // from.
  std::vector<float> seen{first->progress()};
  while (!first->isDone()) {
    sm.tick();
    seen.push_back(first->progress());
  }
  EXPECT_EQ(seen, (std::vector<float>{0.f, 0.9f, 1.f}));
  EXPECT_TRUE(first->succeeded());
  EXPECT_EQ(sm.currentSceneName(), "Splash");
  EXPECT_EQ(log, (std::vector<std::string>{"destroy loose"}));  // non-persistent roots go
  ASSERT_EQ(sm.roots().size(), 2u);
  EXPECT_EQ(sm.roots()[0]->name(), "Managers");
  EXPECT_EQ(sm.sceneRoot()->findPath("logo") != nullptr, true);

  log.clear();
  bool called = false;
  auto second = sm.loadAsync("GameScene");
  // Runs in the tick that completes the load, not in the one that reaches 0.9.
  second->onDone([&] { called = true; });
  sm.tick();
  EXPECT_FALSE(called);
  EXPECT_NE(sm.findRoot("Splash"), nullptr);  // old scene still there at 0.9
  sm.tick();
  EXPECT_TRUE(called);
  EXPECT_EQ(log, (std::vector<std::string>{"destroy logo"}));
  EXPECT_EQ(sm.findRoot("Splash"), nullptr);
  EXPECT_EQ(sm.findRoot("Managers"), keep);
  log.clear();
  sm.updateAll(0.016f);
  // Updates follow the order of the roots: the persistent one was there first and stays ahead of
  // the new scene.
  EXPECT_EQ(log, (std::vector<std::string>{"update managers", "update board"}));
}

TEST_F(SceneFixture, UnknownSceneLogsAndLeavesTheOldSceneAlone) {
  auto load = sm.loadAsync("Splash");
  sm.tick();
  sm.tick();
  LogCapture cap;
  for (const char* name : {"Nowhere", ""}) {
    auto bad = sm.loadAsync(name);
    // A failed load is done at once, without a tick, and reports full progress, so callers have to
    // ask succeeded() to tell it from a good one.
    EXPECT_TRUE(bad->isDone());
    EXPECT_EQ(bad->progress(), 1.f);
    EXPECT_FALSE(bad->succeeded());
  }
  EXPECT_TRUE(cap.contains(spdlog::level::err, "Nowhere"));
  // Two ticks are what a real load would need; the old scene surviving them shows that nothing was
  // left queued.
  sm.tick();
  sm.tick();
  EXPECT_EQ(sm.currentSceneName(), "Splash");
  EXPECT_NE(sm.findRoot("Splash"), nullptr);
}

TEST_F(SceneFixture, LoadsAskedTogetherRunInOrder) {
  auto a = sm.loadAsync("Splash");
  auto b = sm.loadAsync("GameScene");
  sm.tick();
  sm.tick();
  EXPECT_TRUE(a->isDone());
  // Loads do not overlap: the first uses up both ticks, and the second has not moved from 0.
  EXPECT_EQ(b->progress(), 0.f);
  sm.tick();
  sm.tick();
  EXPECT_TRUE(b->isDone());
  EXPECT_EQ(sm.currentSceneName(), "GameScene");
  EXPECT_EQ(sm.roots().size(), 1u);
}

TEST_F(SceneFixture, SweepRemovesDestroyedNodesAndRoots) {
  Node* r = sm.addRoot(std::make_unique<Node>("r"));
  Node* gone = sm.addRoot(std::make_unique<Node>("gone"));
  r->createChild("a")->destroy();
  r->createChild("b");
  gone->destroy();
  // destroy() is called on a child and on a root, and one sweep removes both kinds. The pointer to
  // the removed root must not be used afterwards.
  sm.sweepDestroyed();
  ASSERT_EQ(sm.roots().size(), 1u);
  EXPECT_EQ(r->childCount(), 1u);
  EXPECT_EQ(r->child(0)->name(), "b");
}

}  // namespace
