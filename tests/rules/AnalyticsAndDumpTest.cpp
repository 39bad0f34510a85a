/*
 * Exercises the analytics senders, the game state dump and a save that outlives its process,
 * checking each through the text or values it leaves behind. Analytics calls end up as lines that
 * the fixture reads back, with a class, a method and arguments. The dump gathers its sections from
 * the settings store, the running board and, once it exists, the order manager, so what it
 * contains depends on what has been started. The last test runs without the fixture and has to set
 * up and undo the shared clock, settings pointer and event handlers itself.
 */
#include "analytics/VantAnalytics.h"
#include "engine/platform/SqliteSettingsStore.h"
#include "shell/GameDump.h"
#include "tests/rules/RulesFixture.h"

namespace {

class Analytics : public RulesTest {};

TEST_F(Analytics, ReportFormsOnTheNativeSide) {
  VantEventObject(VantEventType::Task, "loading", "firststart", "content").SentEvent();
  VantEventObject(VantEventType::Click, "gameindex", "reward_request", "content")
      .addString("position", "energyPage")
      .addString("position", "twice")
      .SentEvent();
  VantUserObject(UserLogType::Once, "first_open_time").addString("2026-01-01 08:00:00").SentEvent();
  VantUserObject(UserLogType::Update, "network").addString("desktop").SentEvent();
  VantUserObject(UserLogType::Add, "reward_frequency").addInt(1).SentEvent();
  TGAEventObject("level_gift_show").addInt("id", 3).SentEvent();
  TGAUserObject(UserLogType::Add).addInt("interstitial_frequency", 1).SentEvent();
  // This call and the one after it leave no line, so ten sends give eight lines and "key_event"
  // lands at index 7.
  NuvaSDK::Analytics::LogReYunEvent("");
  NuvaSDK::Analytics::SetThinkTrackEvent("", {});
  NuvaSDK::Analytics::SetThinkTrackEvent("key_event", {{"n", 1}});

  auto lines = AnalyticsLines();
  ASSERT_EQ(lines.size(), 8u);
  const auto j = [](const char* s) { return nlohmann::json::parse(s); };
  // The constructor takes page, name, content, but the native call receives page, content, name.
  // An event without properties still carries a list holding one empty object.
  EXPECT_EQ(lines[0]["args"], j(R"(["loading","content","firststart",true,"[{}]"])"));
  EXPECT_EQ(lines[1]["method"], "logClickEventWithPage");
  EXPECT_EQ(lines[1]["args"], j(R"(["gameindex","content","reward_request","[{\"position\":\"energyPage\"}]"])"))
      << "a name added twice keeps its first value";
  // The value is stored under the name given to the constructor. The trailing flag tells the two
  // kinds apart: true for Once, false for Update below.
  EXPECT_EQ(lines[2]["args"], j(R"(["{\"first_open_time\":\"2026-01-01 08:00:00\"}",true])"));
  EXPECT_EQ(lines[3]["args"], j(R"(["{\"network\":\"desktop\"}",false])"));
  EXPECT_EQ(lines[4]["method"], "addUserProperty");
  EXPECT_EQ(lines[5]["class"], analytics_native::kTgaClass);
  // Properties travel here as one bare object in text form, not wrapped in a list as for the Vant
  // events.
  EXPECT_EQ(lines[5]["args"], j(R"(["level_gift_show","{\"id\":3}"])"));
  EXPECT_EQ(lines[6]["method"], "user_add");
  EXPECT_EQ(lines[7]["class"], analytics_native::kAnalyticsClass);
  EXPECT_EQ(lines[7]["args"], j(R"(["key_event","{\"n\":1}"])"));
}

TEST_F(Analytics, WithoutTheNativeSideEverySendIsANoOp) {
  analytics_native::SetDirectory("");
  ASSERT_FALSE(analytics_native::Available());
  VantEventObject(VantEventType::Task, "gameindex", "energy_empty", "content").SentEvent();
  VantUserObject(UserLogType::Update, "player_lv").addInt(2).SentEvent();
  EXPECT_EQ(NuvaSDK::Analytics::getThinkDataDistinctId(), "");
  // The sends must not create the output file either, so its absence is checked on disk and not
  // only through return values.
  EXPECT_FALSE(std::filesystem::exists(dir / analytics_native::kFileName));
}

class Dump : public RulesTest {};

TEST_F(Dump, SectionsAppearWithTheirData) {
  // Without a settings store the dump has to come back empty instead of failing. The fixture's
  // store is put back before the board is started.
  eng::services().settings = nullptr;
  auto empty = GameDump::Sections();
  EXPECT_TRUE(empty.empty()) << empty.dump();
  eng::services().settings = store;

  StartBoard(R"({"[3,4]":{"Id":10101,"ShowType":2},"[6,0]":{"Id":20101,"ShowType":0}})");
  auto s = GameDump::Sections();
  EXPECT_EQ(s["tutorIndex"], 1);
  ASSERT_EQ(s["board"].size(), 7u);
  ASSERT_EQ(s["board"][3].size(), 8u);
  // The outer index is X and the inner one Y, so [3][4] is the cell whose layout key is "[3,4]".
  EXPECT_EQ(s["board"][3][4], nlohmann::ordered_json::parse(R"({"id":10101,"showType":2,"dataType":3,"curStock":0})"));
  EXPECT_EQ(s["board"][6][0], nlohmann::ordered_json::parse(R"({"id":20101,"showType":0,"dataType":0,"curStock":2})"));
  EXPECT_TRUE(s["board"][0][0].is_null());
  // Gifts are handed out from the end of this list: both 10101 go before 10102, as the gift test
  // in MergeRulesTest.cpp shows.
  EXPECT_EQ(s["player"], nlohmann::ordered_json::parse(
                             R"({"gold":0,"diamonds":100,"energy":100,"level":1,"exp":0,"gifts":[10102,10101,10101]})"));
  EXPECT_TRUE(s["selected"].is_null());
  EXPECT_FALSE(s.contains("orders")) << "no order manager yet";

  EventDispatcher::Send(EventName::OnClick_CellItem, Index(3, 4));
  StartOrders(R"([{"id":"stage1","taskGroupItem":"1:1","taskList":[
      {"taskId":"5","demandItem":"10101:1","rewardItem":"30101:1"},{"taskId":"6","demandItem":"10402:1","rewardItem":"30101:1"}]}])");
  s = GameDump::Sections();
  EXPECT_EQ(s["selected"], nlohmann::ordered_json::parse("[3,4]"));
  // Order 5 asks for one 10101, which lies free on [3,4], so it is ready. Order 6 asks for a
  // 10402, which the board lacks, so it is displayed only.
  EXPECT_EQ(s["orders"], nlohmann::ordered_json::parse(R"({"stage":1,"displayed":["5","6"],"ready":["5"]})"));
}

// The real settings database across a restart: a merge, its commit, and a new process reading
// the same file.
TEST(RulesOnDisk, BoardAndPlayerSurviveARestartOfTheSqliteStore) {
  auto clock = std::make_shared<eng::ManualClock>();
  eng::setClock(clock);
  // The process id keeps test processes running at the same time out of each other's database.
  auto dir = std::filesystem::temp_directory_path() / ("petalune_rules_sqlite_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  const std::string db = (dir / eng::SqliteSettingsStore::kFileName).string();
  const char* layout = R"({"[3,4]":{"Id":10101,"ShowType":2},"[4,4]":{"Id":10101,"ShowType":2}})";
  std::string boardBefore;
  {
    // The block ends this store's life before the second one opens the same file, which stands in
    // for the restart.
    eng::SqliteSettingsStore store(db);
    ASSERT_TRUE(store.persistent());
    eng::services().settings = &store;
    ItemRules rules(kCatalogue);
    CellDataMgr cells(rules, std::string(layout));
    PlayerData player(&rules, std::string(kLevels));
    cells.SetPlayerData(&player);
    ASSERT_TRUE(cells.AddData({3, 4}, {4, 4}));
    player.AddMonetart(MoneyType::goldCoinsMoney, 7, 0, true);
    player.ReduceStrength(1);
    store.commitFrame();
    boardBefore = cells.BoardText();
    // The global pointer refers to a local store, so it is cleared before the block destroys that
    // store.
    eng::services().settings = nullptr;
  }
  {
    eng::SqliteSettingsStore store(db);
    eng::services().settings = &store;
    ItemRules rules(kCatalogue);
    // The layout is empty here, so whatever is on the board can only have come from the database.
    CellDataMgr cells(rules, std::string("{}"));
    PlayerData player(&rules, std::string(kLevels));
    EXPECT_EQ(cells.BoardText(), boardBefore);
    EXPECT_EQ(cells.GetCellData({4, 4})->Id, 10102);
    EXPECT_TRUE(cells.IsNullData({3, 4}));
    EXPECT_TRUE(cells.IsCollected(101, 10102));
    EXPECT_EQ(player.GoldNum(), 7);
    EXPECT_EQ(player.StrengthNum(), 99);
    // The one unit of energy spent (100 to 99) left one pending recovery time, and that has to
    // survive along with the number.
    EXPECT_EQ(player._playerStrengthData._recoverTimeNode.size(), 1u);
    eng::services().settings = nullptr;
  }
  EventDispatcher::CleanUp();
  eng::setClock(nullptr);
  std::filesystem::remove_all(dir);
}

}  // namespace
