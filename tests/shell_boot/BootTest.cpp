// The start-up: persistent managers one a frame, the package completions, the play-time switches
// read from the "json" package, and the meeting of the data chain with the splash state.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "analytics/NativeAnalytics.h"
#include "common/FunManager.h"
#include "content/DataDownLoader.h"
#include "content/DownloadObj.h"
#include "content/MainRoot.h"
#include "engine/core/Log.h"
#include "engine/ui/Text.h"
#include "orders/TaskMgr.h"
#include "persistence/UserData.h"
#include "protection/AntiAddictionMgr.h"
#include "shell/GameBoot.h"
#include "shell/MainGameLogic.h"
#include "shell/NonDestroyObj.h"
#include "tests/shell_boot/ShellWorld.h"
#include "ui/LanaguageManager.h"
#include "ui/SplashPanel.h"

namespace {

using nlohmann::json;
using shell_test::fs::path;
using shell_test::ShellWorld;

const path kBuiltPackages = path(PETALUNE_BINARY_DIR) / "packages" / "Pkg";

// The boot scene with a chosen set of packaged copies: the managers the start-up needs, the
// game-wide logic object, and the splash panel's template.
class BootTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GameBoot::RegisterTypes();
    GameBoot::RegisterScenes(world.scenes());
    world.addTemplate("SplashPanel", shell_test::splashTemplate());
  }

  // "real": the package built from content/; "garbage": bytes that do not decode; "": none.
  void packaged(const std::string& name, const std::string& kind) {
    path dst = world.packagedDir() / "Pkg" / (name + ".data");
    if (kind == "real") shell_test::fs::copy_file(kBuiltPackages / (name + ".data"), dst);
    if (kind == "garbage") shell_test::writeFile(dst, "this is not a package");
  }

  void boot() {
    auto ndo = std::make_unique<eng::Node>("NonDestroyObj");
    ndo->setPersistent(true);
    ndo->setActive(false);
    ndo->addComponent<NonDestroyObj>()->allNonDestroyMgr = {"UIMgr", "DataDownLoader"};
    world.scenes().addRoot(std::move(ndo))->setActive(true);
    // The managers the "json" completion calls, there from the start.
    eng::Node* mgrs = world.addRoot("Managers");
    mgrs->addComponent<LanaguageManager>();
    mgrs->addComponent<TaskMgr>();
    mgrs->addComponent<AntiAddictionMgr>();
    world.addRoot("MainGameLogic")->addComponent<MainGameLogic>();
    world.frame(kDt);  // frame 1: the logic object starts and sets the splash state
    ASSERT_NE(MainGameLogic::instance, nullptr);
    ASSERT_TRUE(NonDestroyObj::instance->finished());
  }

  MainGameLogic& logic() { return *MainGameLogic::instance; }
  SceneStateController& ctrl() { return *logic().m_sceneStateController; }
  std::string stateName() { return ctrl().getState() ? ctrl().getState()->StateName() : ""; }
  SplashSceneState* splash() { return dynamic_cast<SplashSceneState*>(ctrl().getState()); }
  bool hasGameData() {
    auto& g = *logic().globalData;
    return g.ItemRules && g.CellItemDatas && g.PlayerData;
  }
  // Frames until the splash state hands over; the frame number it happened in, or -1.
  int64_t runUntilHandOver(int limit) {
    for (int i = 0; i < limit; ++i) {
      world.frame(kDt);
      if (stateName() == "MainSceneState") return ShellWorld::frameNo();
    }
    return -1;
  }

  static constexpr float kDt = 0.25f;
  ShellWorld world{"boot"};
};

// {frames run before the packages load, the frame of the hand-over}. The splash scene is in at
// frame 4 and its three seconds are twelve frames, so data ready before that hands over at 15;
// data ready later hands over in the first frame after.
class BootTimingTest : public BootTest, public ::testing::WithParamInterface<std::tuple<int, int>> {};

TEST_P(BootTimingTest, TheSplashHandsOverOnceItsSecondsAreOverAndTheDataIsIn) {
  auto [loadAfter, handOver] = GetParam();
  packaged("json", "real");
  packaged("game", "real");
  boot();
  world.frames(loadAfter - 1, kDt);
  SplashSceneState* s = splash();
  ASSERT_NE(s, nullptr);
  bool begunBefore = ctrl().runBegin();

  logic().LoadPkg();  // built-in copies: both complete at once

  EXPECT_TRUE(s->loadFinish);
  EXPECT_TRUE(hasGameData());
  EXPECT_FALSE(TaskMgr::Instance->taskGroupData.empty());
  EXPECT_EQ(begunBefore, loadAfter >= 4);
  SplashPanel* panel = s->splashPanel;
  ASSERT_NE(panel, nullptr);
  if (loadAfter >= 15) {
    EXPECT_EQ(panel->progressTxt->text(), "100%");
  }
  EXPECT_EQ(runUntilHandOver(40), handOver);
  EXPECT_EQ(panel->progressTxt->text(), "100%");
  EXPECT_FALSE(panel->show);
}

INSTANTIATE_TEST_SUITE_P(Boot, BootTimingTest,
                         ::testing::Values(std::make_tuple(1, 15), std::make_tuple(3, 15), std::make_tuple(30, 31)));

TEST_F(BootTest, AFailingGamePackageChangesNothing) {
  packaged("json", "real");
  packaged("game", "garbage");
  boot();
  eng::LogCapture log;
  logic().LoadPkg();
  EXPECT_TRUE(log.contains(spdlog::level::err, "本地应该有game,但是没有"));
  EXPECT_TRUE(splash()->loadFinish);
  EXPECT_TRUE(hasGameData());
  EXPECT_EQ(runUntilHandOver(40), 15);
}

TEST_F(BootTest, AFailingJsonPackageStopsTheStartWithoutGameData) {
  packaged("game", "real");
  boot();
  logic().LoadPkg();
  EXPECT_FALSE(splash()->loadFinish);
  EXPECT_FALSE(hasGameData());
  EXPECT_EQ(runUntilHandOver(40), -1);  // ten seconds and more
  EXPECT_EQ(stateName(), "SplashState");
  EXPECT_EQ(splash()->splashPanel->progressTxt->text(), "100%");
}

TEST_F(BootTest, AStepThatThrowsIsLoggedAndTheStartGoesOn) {
  packaged("json", "real");
  packaged("game", "real");
  boot();
  GlobalData::commonJson["json/nidora_ADS_config.json"] = "{}";
  MainGameLogic::adsConfigHandler = [](const std::string&, const std::string&) {
    throw std::runtime_error("ads rules unreadable");
  };
  eng::LogCapture log;
  logic().LoadPkg();
  EXPECT_TRUE(log.contains(spdlog::level::err, "DownLoadADSConf failed: ads rules unreadable")) << log.text();
  EXPECT_TRUE(hasGameData());
  EXPECT_TRUE(splash()->loadFinish);
  EXPECT_EQ(runUntilHandOver(40), 15);
}

class JsonCompletionStateTest : public BootTest, public ::testing::WithParamInterface<DownloadState> {};

TEST_P(JsonCompletionStateTest, OnlyAFinishedJsonLoadGoesOn) {
  packaged("json", "real");
  boot();
  // The package's texts are there; only the reported state differs.
  DownloadPkgObj job("json");
  auto bytes = eng::Files::readBytes((kBuiltPackages / "json.data").string());
  ASSERT_TRUE(bytes && job.ProcessPKG(*bytes, "json"));
  job.state = GetParam();
  logic().LoadJsonComplete(job);
  EXPECT_FALSE(hasGameData());
  EXPECT_FALSE(splash()->loadFinish);
  EXPECT_EQ(runUntilHandOver(20), -1);
}

INSTANTIATE_TEST_SUITE_P(Boot, JsonCompletionStateTest,
                         ::testing::Values(DownloadState::idle, DownloadState::downloading, DownloadState::fail,
                                           DownloadState::NotDownLoadAnymore));

// ---------------------------------------------------------------- play-time switches

struct FcmCase {
  const char* name;
  std::string file;  // "-": no "merge_fcm.json" in the package
  FCMObject expected;
};

void PrintTo(const FcmCase& c, std::ostream* os) { *os << c.name; }

std::string sw(int g, int o, int n, int h) {
  return json{{"gradeLabelSwitch", g}, {"organic", o}, {"nonOrganic", n}, {"holidaySwitch", h}}.dump();
}

std::vector<FcmCase> fcmCases() {
  const std::string ver = "version" + std::to_string(CommonUtils::GetVerCode());
  const std::string ch = CommonUtils::GetChannelName("CHANNEL_NAME");
  auto obj = [](std::vector<std::pair<std::string, std::string>> members) {
    json j = json::object();
    for (auto& [k, v] : members) j[k] = json::parse(v);
    return j.dump();
  };
  return {
      {"VersionAndChannel",
       obj({{ver, obj({{ch, sw(1, 2, 3, 4)}, {"moren", sw(0, 9, 9, 9)}})}, {"version", obj({{ch, sw(0, 8, 8, 8)}})}}),
       {1, 2, 3, 4}},
      {"PlainVersion", obj({{"version1", obj({{ch, sw(0, 9, 9, 9)}})}, {"version", obj({{ch, sw(1, 5, 6, 7)}})}}),
       {1, 5, 6, 7}},
      {"Moren", obj({{ver, obj({{"otherchannel", sw(1, 1, 1, 1)}, {"moren", sw(2, 3, 4, 5)}})}}), {2, 3, 4, 5}},
      {"PlainVersionAndMoren", obj({{"version", obj({{"moren", sw(1, 0, 1, 0)}})}}), {1, 0, 1, 0}},
      {"NoVersionMember", obj({{"version1", obj({{"moren", sw(1, 1, 1, 1)}})}}), {0, 0, 0, 0}},
      {"NoChannelMember", obj({{ver, obj({{"otherchannel", sw(1, 1, 1, 1)}})}}), {0, 0, 0, 0}},
      // Whole numbers as texts or floats count, as the download check lets them through; one
      // unreadable member is off without taking the others with it.
      {"LenientMembers",
       obj({{"version", obj({{"moren", R"({"gradeLabelSwitch":"1","organic":"on","nonOrganic":1.0,"holidaySwitch":1})"}})}}),
       {1, 0, 1, 1}},
      {"Malformed", "{\"version\": {", {0, 0, 0, 0}},
      {"NoFile", "-", {0, 0, 0, 0}},
  };
}

class FcmTest : public BootTest, public ::testing::WithParamInterface<FcmCase> {};

TEST_P(FcmTest, SwitchesComeFromTheVersionAndChannelMembers) {
  const FcmCase& c = GetParam();
  if (c.file != "-") GlobalData::commonJson["json/merge_fcm.json"] = c.file;
  world.makeUIMgr();
  auto* mgr = world.addRoot("AntiAddiction")->addComponent<AntiAddictionMgr>();
  mgr->fcmObj = {7, 7, 7, 7};
  auto* panel = dynamic_cast<SplashPanel*>(UIMgr::Instance->getPanel("SplashPanel"));
  ASSERT_NE(panel, nullptr);
  ASSERT_NE(panel->fcmParent, nullptr);
  bool shown = c.expected.gradeLabelSwitch == 1;
  panel->fcmParent->setActive(!shown);

  eng::LogCapture log;
  MainGameLogic logic;
  logic.DownLoadFCM();

  const FCMObject& f = mgr->fcmObj;
  EXPECT_EQ(std::tie(f.gradeLabelSwitch, f.organic, f.nonOrganic, f.holidaySwitch),
            std::tie(c.expected.gradeLabelSwitch, c.expected.organic, c.expected.nonOrganic, c.expected.holidaySwitch));
  EXPECT_EQ(panel->fcmParent->activeSelf(), shown);
  if (c.file == "-") {
    EXPECT_TRUE(log.contains(spdlog::level::err, "json 包里，没有====merge_fcm.json====这个文件"));
  }
}

INSTANTIATE_TEST_SUITE_P(Boot, FcmTest, ::testing::ValuesIn(fcmCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GlobalDataTest, ConfigurationTextsAreFoundUnderTheirPackageName) {
  GlobalData::commonJson = {{"json/a.json", "[1]"}, {"b.json", "[2]"}};
  eng::LogCapture log;
  EXPECT_EQ(GlobalData::getCommonJsonContent("a.json"), "[1]");
  EXPECT_FALSE(log.contains(spdlog::level::err, "json 包里"));
  EXPECT_EQ(GlobalData::getCommonJsonContent("b.json"), "");  // only "json/" + name counts
  EXPECT_EQ(GlobalData::getCommonJsonContent("missing.json"), "");
  auto lines = log.lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].text, "json 包里，没有====b.json====这个文件");
  EXPECT_EQ(lines[1].text, "json 包里，没有====missing.json====这个文件");
  EXPECT_EQ(lines[1].level, spdlog::level::err);
  GlobalData::commonJson.clear();
}

// ---------------------------------------------------------------- persistent managers

TEST(NonDestroyObjTest, CreatesTheFirstManagerAtOnceAndOneAFrameAfterSkippingEmptyAndUnknownEntries) {
  ShellWorld world("nondestroy");
  std::vector<std::string> made;
  for (const char* name : {"TestMgrA", "TestMgrB", "TestMgrC"}) {
    NonDestroyObj::RegisterManager(name, [&made, name](eng::Node& n) {
      made.push_back(std::string(name) + "@" + std::to_string(ShellWorld::frameNo()));
      EXPECT_EQ(n.name(), name);
    });
  }
  eng::LogCapture log;
  auto ndo = std::make_unique<eng::Node>("NonDestroyObj");
  ndo->setActive(false);
  auto* mgr = ndo->addComponent<NonDestroyObj>();
  mgr->allNonDestroyMgr = {"TestMgrA", "", "TestMgrB", "NoSuchMgr", "", "TestMgrC"};
  eng::Node* node = world.scenes().addRoot(std::move(ndo));
  node->setActive(true);

  EXPECT_EQ(made, (std::vector<std::string>{"TestMgrA@0"}));
  EXPECT_TRUE(node->persistent());
  EXPECT_FALSE(mgr->finished());
  world.frame(0.1f);
  world.frame(0.1f);
  EXPECT_EQ(made, (std::vector<std::string>{"TestMgrA@0", "TestMgrB@1", "TestMgrC@2"}));
  EXPECT_TRUE(mgr->finished());
  EXPECT_TRUE(log.contains(spdlog::level::err, "NoSuchMgr"));
  ASSERT_EQ(node->childCount(), 3u);
  EXPECT_EQ(node->child(0)->name(), "TestMgrA");
  EXPECT_EQ(node->child(2)->name(), "TestMgrC");
  world.frames(3, 0.1f);
  EXPECT_EQ(made.size(), 3u);
}

}  // namespace

namespace {

// The boot scene as the game authors it, with no network: the data chain falls back to the
// built-in packages and the splash hands over to the board after its three seconds.
TEST_F(BootTest, TheAuthoredBootSceneReachesTheBoardWithoutNetwork) {
  packaged("json", "real");
  packaged("game", "real");
  shell_test::fs::create_directories(world.resDir() / "Config");
  shell_test::fs::copy_file(path(PETALUNE_SOURCE_DIR) / "assets/Config/NonDestroyObj.json",
                            world.resDir() / "Config/NonDestroyObj.json");
  eng::LogCapture log;
  GameBoot::CreateBootObjects(world.scenes());
  ASSERT_NE(MainRoot::inst, nullptr);
  EXPECT_EQ(MainRoot::inst->mem, eng::services().device->systemMemoryMB());
  EXPECT_TRUE(log.contains("graphicsMemorySize:1024"));
  EXPECT_TRUE(log.contains("systemMemorySize:" + std::to_string(MainRoot::inst->mem)));

  int64_t handOver = -1;
  for (int i = 0; i < 600 && handOver < 0; ++i) {
    world.frame(1 / 60.f);
    if (GameBoot::Dump()["state"] == "MainSceneState") handOver = ShellWorld::frameNo();
  }
  ASSERT_GT(handOver, 0) << log.text();
  EXPECT_GE(handOver / 60.0, 3.0);  // never before the splash's three seconds
  EXPECT_LT(handOver / 60.0, 3.2);  // and no later than the frames of the scene load after them
  EXPECT_TRUE(StartupTiming::LoadFinishMs().has_value());
  world.frames(4, 1 / 60.f);
  EXPECT_EQ(GameBoot::Dump()["scene"], "GameScene");

  // The data chain's lines, in order.
  std::vector<std::string> wanted = {"<color=#6780AB>GameMain 游戏开始加载!</color>",
                                     "<color=#5f769e>关闭Splash场景 --- 结束</color>",
                                     "<color=#5f769e>加载PKG --- 结束</color>",
                                     "<color=#6780AB>GameMain 初始化完毕!</color>"};
  size_t next = 0;
  for (const auto& line : log.lines())
    if (next < wanted.size() && line.text == wanted[next]) ++next;
  EXPECT_EQ(next, wanted.size()) << log.text();
}

// The first auto-save of a game run reports the online seconds per login day on the second
// report channel, through the wiring the game sets up itself.
TEST_F(BootTest, TheFirstAutoSaveReportsTheOnlineSecondsPerLoginDay) {
  packaged("json", "real");
  packaged("game", "real");
  shell_test::fs::create_directories(world.resDir() / "Config");
  shell_test::fs::copy_file(path(PETALUNE_SOURCE_DIR) / "assets/Config/NonDestroyObj.json",
                            world.resDir() / "Config/NonDestroyObj.json");
  GameBoot::CreateBootObjects(world.scenes());

  auto reports = [] {
    std::vector<json> found;
    std::ifstream in(analytics_native::FilePath());
    for (std::string line; std::getline(in, line);) {
      json call = json::parse(line, nullptr, false);
      if (call.is_object() && call["method"] == "user_set" &&
          call["args"][0].get<std::string>().find("onlinesecavg") != std::string::npos)
        found.push_back(json::parse(call["args"][0].get<std::string>()));
    }
    return found;
  };
  while (eng::frameTime().time < 9.5) world.frame(1 / 60.f);
  EXPECT_TRUE(reports().empty()) << "nothing before the first save";
  ASSERT_NE(UserData::inst, nullptr);
  UserData::inst->onlineSec = 700;
  UserData::inst->logindaycount = 3;
  while (eng::frameTime().time < 10.5) world.frame(1 / 60.f);

  auto sent = reports();
  ASSERT_EQ(sent.size(), 1u) << analytics_native::FilePath();
  EXPECT_EQ(sent[0], (json{{"onlinesecavg", 233}}));  // 700 / 3, truncated
}

}  // namespace
