// Numbers from rule files and saves that lie outside what the game can hold, and the sizes
// that must not turn one action into thousands of saves.
#include <map>

#include "board/CellData.h"
#include "engine/core/Log.h"
#include "tests/rules/RulesFixture.h"

namespace {

// A memory store that counts the writes of each text key.
class CountingStore : public eng::MemorySettingsStore {
 public:
  void setString(const std::string& key, const std::string& v) override {
    ++writes[key];
    MemorySettingsStore::setString(key, v);
  }
  std::map<std::string, int> writes;
};

class OutsideNumbers : public RulesTest {
 protected:
  OutsideNumbers() { store = &counting; }
  CountingStore counting;
};

ItemRule oneRule(const std::string& members) {
  ItemRules rules("[{\"id\":90101,\"species\":901,\"level\":1," + members + "}]");
  const ItemRule* r = rules.GetItemRule(90101);
  EXPECT_NE(r, nullptr) << members;
  return r ? *r : ItemRule{};
}

TEST_F(OutsideNumbers, CatalogueNumbersBeyondTheGamesLimitsAreTheFieldsDefault) {
  struct Case {
    const char* members;
    int32_t maxstock, recoverspeed, speedup;
    bool logged;
  };
  const Case cases[] = {
      {R"("iscontainer":true,"maxstock":12,"recoverspeed":"60","speedup":30.0)", 12, 60, 30, false},
      {R"("iscontainer":true,"maxstock":999,"recoverspeed":604800)", 999, 604800, 0, false},
      {R"("iscontainer":true,"maxstock":2147483647,"recoverspeed":60)", 0, 60, 0, true},
      {R"("iscontainer":true,"maxstock":1e8,"recoverspeed":60)", 0, 60, 0, true},
      {R"("iscontainer":true,"maxstock":-3,"recoverspeed":2147483647,"speedup":1e20)", 0, 0, 0, true},
      {R"("iscontainer":true,"maxstock":4.5)", 0, 0, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.members);
    eng::LogCapture cap;
    const ItemRule r = oneRule(c.members);
    EXPECT_EQ(r.maxstock, c.maxstock);
    EXPECT_EQ(r.recoverspeed, c.recoverspeed);
    EXPECT_EQ(r.speedup, c.speedup);
    EXPECT_EQ(cap.contains(spdlog::level::err, "mergeitemdata: field"), c.logged) << cap.text();
    // A producer made from the row holds at most one pending time per unit it can hold.
    const CellData d = CellData::New(r, 1, ShowType::Normal, 0, 1'000'000);
    ASSERT_TRUE(d.RecoverTimeNode);
    EXPECT_LE(d.RecoverTimeNode->size(), size_t(limits::kMaxStock));
  }
  // A 32-bit id beyond its range is no id at all, never a wrapped one.
  eng::LogCapture cap;
  ItemRules rules(R"([{"id":4294977397,"species":1e20,"level":1}])");
  EXPECT_EQ(rules.GetItemRule(10101), nullptr);
  EXPECT_TRUE(cap.contains(spdlog::level::err, "field id")) << cap.text();
  EXPECT_TRUE(cap.contains(spdlog::level::err, "field species")) << cap.text();
}

TEST_F(OutsideNumbers, SavedCellNumbersOutOfRangeKeepTheirDefaults) {
  std::string manyTimes = "[";
  for (int i = 0; i < 2000; ++i) manyTimes += (i ? "," : "") + std::to_string(1'000'000 + i);
  manyTimes += "]";
  struct Case {
    std::string json;
    std::function<void(const CellData&)> check;
  };
  const Case cases[] = {
      {R"({"Id":1e20,"Level":4294967298,"DataType":3})",
       [](const CellData& d) {
         EXPECT_EQ(d.Id, 0);
         EXPECT_EQ(d.Level, 0);
       }},
      {R"({"Id":20101,"DataType":0,"CurStock":1,"MaxStock":1e8,"RecoverSpeed":1e20,"SpeedUp":2147483647})",
       [](const CellData& d) {
         EXPECT_EQ(d.Id, 20101);
         EXPECT_EQ(d.MaxStock, 0);
         EXPECT_EQ(d.RecoverSpeed, 0);
         EXPECT_EQ(d.SpeedUp, 0);
       }},
      {R"({"Id":20101,"DataType":0,"MaxStock":6,"RecoverTimeNode":[1e30,5,-7,9223372036854775807],"RecoverAllTimeNode":1e30})",
       [](const CellData& d) {
         ASSERT_TRUE(d.RecoverTimeNode);
         EXPECT_EQ(*d.RecoverTimeNode, (std::vector<int64_t>{5}));
         EXPECT_EQ(d.RecoverAllTimeNode, 0);
       }},
      {R"({"Id":20101,"DataType":0,"MaxStock":6,"RecoverTimeNode":)" + manyTimes + "}",
       [](const CellData& d) {
         ASSERT_TRUE(d.RecoverTimeNode);
         EXPECT_EQ(d.RecoverTimeNode->size(), size_t(limits::kMaxStock));
         EXPECT_EQ(d.RecoverTimeNode->front(), 1'000'000);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json.substr(0, 120));
    eng::LogCapture cap;
    CellData d;
    ASSERT_TRUE(ReadCellData(nlohmann::json::parse(c.json), d));
    c.check(d);
    EXPECT_TRUE(cap.contains(spdlog::level::err, "saved cell")) << cap.text();
  }
  // A lock state beyond 32 bits is no lock state: the cell is refused, not guessed.
  CellData d;
  EXPECT_FALSE(ReadCellData(nlohmann::json::parse(R"({"Id":10101,"ShowType":4294967298})"), d));
}

TEST_F(OutsideNumbers, FirstBoardCellsWithIdsOrLockStatesOutOfRangeAreLeftOut) {
  eng::LogCapture cap;
  MakeData(R"({"[0,0]":{"Id":4294977397},"[1,0]":{"Id":10101,"ShowType":1e20},"[2,0]":{"Id":10101,"ShowType":1}})");
  EXPECT_EQ(IdAt({0, 0}), 0) << "2^32 + 10101 must not wrap to 10101";
  EXPECT_EQ(IdAt({1, 0}), 0);
  ASSERT_EQ(IdAt({2, 0}), 10101);
  EXPECT_EQ(cells()->GetCellData({2, 0})->ShowType, ShowType::Unlock);
  EXPECT_TRUE(cap.contains(spdlog::level::err, "originalitem.json: cell [0,0] \"Id\" is 4294977397")) << cap.text();
  EXPECT_TRUE(cap.contains(spdlog::level::err, "originalitem.json: cell [1,0] \"ShowType\" is 1e+20")) << cap.text();
}

TEST_F(OutsideNumbers, ExperienceOutOfRangeIsTheRowsDefault) {
  PlayerLevel level;
  eng::LogCapture cap;
  level.InitRule(R"([{"level":"1","exp":1e20},{"level":"2","exp":"30"},{"level":"3","exp":2147483648}])");
  EXPECT_EQ(level.GetLvUpNeedExp(1), 0);
  EXPECT_EQ(level.GetLvUpNeedExp(2), 30);
  EXPECT_EQ(level.GetLvUpNeedExp(3), 0);
  EXPECT_TRUE(cap.contains(spdlog::level::err, "playerLv.json: exp of level 1")) << cap.text();
  // Gains beyond 32 bits stay at the top instead of wrapping to a negative balance.
  level.AddExp(INT32_MAX);
  level.AddExp(5);
  EXPECT_EQ(level.CurExp(), INT32_MAX);
}

TEST_F(OutsideNumbers, EnergyTimesDueWhileClosedAreTakenInOneSave) {
  clock->setUtcMillis(10'000'000);
  store->setInt(PlayerStrengthData::_playerStrengthKey, 40);
  std::string times = "[";
  for (int i = 0; i < 2000; ++i) times += (i ? "," : "") + std::to_string(1'000 + i);
  times += "]";
  store->setString(PlayerStrengthData::_playerRecoverTimeNodeKey, times);
  counting.writes.clear();
  eng::LogCapture cap;
  MakeData();
  // More pending times than the energy bar has points never came from this game: the first
  // 100 count, and the list is saved at most twice (cut, then emptied), not once per time.
  EXPECT_EQ(player()->StrengthNum(), 140);
  EXPECT_LE(counting.writes[PlayerStrengthData::_playerRecoverTimeNodeKey], 2);
  EXPECT_EQ(store->getString(PlayerStrengthData::_playerRecoverTimeNodeKey), "[]");
  EXPECT_TRUE(cap.contains(spdlog::level::err, "holds 2000 times")) << cap.text();
}

TEST_F(OutsideNumbers, ALargeRewardIsSavedOnceAndCountsStayInRange) {
  MakeData();
  counting.writes.clear();
  const int32_t before = player()->getGiftCount();
  player()->GrantRewardItems({{10401, 999}, {10402, 999}, {30101, INT32_MAX}}, 2);
  EXPECT_EQ(player()->getGiftCount(), before + 2 * 999 * 2);
  EXPECT_EQ(counting.writes["curDispathGift"], 1);
  EXPECT_EQ(player()->GoldNum(), INT32_MAX) << "coins saturate instead of wrapping";

  // An item-list text asking for more of one item than the game's limit skips that entry.
  eng::LogCapture cap;
  auto list = ParseItemList("order 7", "10401:5000|10402:3|10101:-1");
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 1u);
  EXPECT_EQ((*list)[0].itemID, 10402);
  EXPECT_TRUE(cap.contains(spdlog::level::err, "order 7: count 5000 of item 10401")) << cap.text();
}

}  // namespace
