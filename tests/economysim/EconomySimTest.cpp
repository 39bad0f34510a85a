// The economy simulator's player model on a small content whose costs can be counted by hand,
// and a short run on the shipped content.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <numeric>
#include <string>

#include <SDL_image.h>

#include "EconomySim.h"
#include "Report.h"
#include "progression/PlayerData.h"

using namespace economysim;

namespace {

// One producer that makes only Sprouts (one unit back a second, 100 of 300 at first), the
// Sprout family up to level 8, the Thread Spool the new player's fixed products include, and
// coins. Stage 1 wants a level-4 Sprout (8 Sprouts' worth), stage 2 a level-8 one (128).
Content Fixture() {
  std::string items = "[";
  auto item = [&](int id, const std::string& more) {
    items += std::string(items.size() > 1 ? "," : "") + "{\"id\":" + std::to_string(id) + ",\"species\":" +
             std::to_string(id / 100) + ",\"level\":" + std::to_string(id % 100) + ",\"icon\":\"" + std::to_string(id) +
             "\",\"cansell\":true,\"sellprice\":\"gold:1\",\"unlockcost\":2" + more + "}";
  };
  for (int id : {10101, 10102, 10103}) item(id, "");
  item(10104, ",\"iscontainer\":true,\"cansell\":false,\"maxstock\":300,\"recoverspeed\":1,\"production\":\"10401:1\","
              "\"speedup\":60,\"skipcost\":5");
  for (int l = 1; l <= 8; ++l) item(10400 + l, "");
  item(10701, "");
  item(20301, ",\"canuse\":true,\"cansell\":false,\"useeffect\":\"coin:5\"");
  items += "]";
  Content c;
  c.texts["mergeitemdata.json"] = items;
  c.texts["originalitem.json"] = R"({"[0,0]": {"Id": 10104, "ShowType": 2}})";
  c.texts["playerLv.json"] = R"([{"level": "1", "exp": 1000, "rewarditem": "20301:1"}])";
  c.texts["taskGroup.json"] = R"([
    {"id": "stage1", "taskGroupItem": "20301:1", "taskList": [
      {"taskId": "1001", "characterImage": "role1", "demandItem": "10404:1", "rewardItem": "20301:2", "taskTalk": "t"}]},
    {"id": "stage2", "taskGroupItem": "20301:1", "taskList": [
      {"taskId": "2001", "characterImage": "role1", "demandItem": "10408:1", "rewardItem": "20301:1", "taskTalk": "t"}]}])";
  return c;
}

RunResult Play(const Content& c, PlayerKind kind, int sessions = 0, std::vector<GoldSink*> sinks = {}) {
  SimOptions o;
  o.kind = kind;
  o.sessionsPerDay = sessions;
  o.goldSinks = std::move(sinks);
  return economysim::Run(c, o);
}

// Buys for 4 gold whenever the player has that much.
class FourGoldSink : public GoldSink {
 public:
  int bought = 0;
  std::string Name() const override { return "four"; }
  int32_t Offer(SimWorld& w) override {
    if (!w.Player().ReduceMonetart(MoneyType::goldCoinsMoney, 4, 0)) return 0;
    ++bought;
    return 4;
  }
};

}  // namespace

TEST(EconomySim, CountsWhatAStageCostsOnAContentCountedByHand) {
  RunResult r = Play(Fixture(), PlayerKind::Plain);
  ASSERT_TRUE(r.finished) << r.stopReason;
  ASSERT_EQ(r.stages.size(), 2u);
  const StageStats& s = r.stages[0];
  // Eight Sprouts and the fixed Thread Spool; seven merges up to level 4 and two of the gifts.
  EXPECT_EQ(s.orders, 1);
  EXPECT_EQ(s.producerTaps, 9);
  EXPECT_EQ(s.energySpent, 9);
  EXPECT_EQ(s.merges, 9);
  EXPECT_DOUBLE_EQ(s.produced.at(104), 8);
  EXPECT_DOUBLE_EQ(s.produced.at(107), 1);
  EXPECT_DOUBLE_EQ(s.SurplusShare(), 1.0 / 9);
  ASSERT_EQ(s.orderTaps.size(), 1u);
  EXPECT_DOUBLE_EQ(s.orderTaps[0].second, 8);
  // Stage 2 takes 128 Sprouts: more than the 91 energy left, so the plain player waits.
  EXPECT_EQ(r.stages[1].producerTaps, 128);
  EXPECT_GT(r.stages[1].energyWaitSeconds, 0);
  EXPECT_GT(r.firstEnergyOutSeconds, r.stages[0].endSeconds);
  EXPECT_EQ(r.levelRows, 1);
}

TEST(EconomySim, EachKindOfPlayerGetsEnergyItsOwnWay) {
  const Content c = Fixture();
  RunResult buyer = Play(c, PlayerKind::Buyer);
  ASSERT_TRUE(buyer.finished) << buyer.stopReason;
  EXPECT_EQ(buyer.stages[1].energyBought, 100);
  EXPECT_EQ(buyer.stages[1].diamondsSpent, 10);
  EXPECT_EQ(buyer.stages[1].energyWaitSeconds, 0);

  RunResult watcher = Play(c, PlayerKind::Watcher);
  ASSERT_TRUE(watcher.finished) << watcher.stopReason;
  EXPECT_GE(watcher.stages[1].videos, 1);
  EXPECT_EQ(watcher.stages[1].energyWaitSeconds, 0);

  // Five sessions a day: the player leaves when energy runs out and comes back hours later.
  RunResult daily = Play(c, PlayerKind::Plain, 5);
  ASSERT_TRUE(daily.finished) << daily.stopReason;
  EXPECT_GE(daily.sessions, 2);
  EXPECT_EQ(daily.stages[1].energyWaitSeconds, 0);
  EXPECT_GT(daily.stages[1].awaySeconds, 3 * 3600.0 - 1);
}

TEST(EconomySim, AGoldSinkSpendsThroughThePlayerAndIsCountedPerStage) {
  FourGoldSink sink;
  RunResult r = Play(Fixture(), PlayerKind::Plain, 0, {&sink});
  ASSERT_TRUE(r.finished) << r.stopReason;
  int spent = 0, earned = 0;
  for (const auto& s : r.stages) spent += s.goldSpent, earned += s.goldEarned;
  // 10 gold for order 1001, 5 for each stage reward and for order 2001: 25 in all. The sink
  // buys three times in stage 2 from stage 1's 15 gold; the last 10 come as the content ends.
  EXPECT_EQ(earned, 25);
  EXPECT_EQ(spent, 4 * sink.bought);
  EXPECT_EQ(sink.bought, 3);
  EXPECT_EQ(r.stages[0].goldSpent, 0);
  EXPECT_EQ(r.stages.back().gold, earned - spent);
}

TEST(EconomySim, ShortRunOnTheShippedContentWritesItsReports) {
  Content c;
  std::string error;
  ASSERT_TRUE(c.Load(std::string(PETALUNE_SOURCE_DIR) + "/content/json", &error)) << error;
  SimOptions o;
  o.maxStages = 3;
  Series plain{"plain", {economysim::Run(c, o)}};
  ASSERT_EQ(plain.runs[0].stages.size(), 3u);
  for (const auto& s : plain.runs[0].stages) {
    EXPECT_EQ(s.energySpent, s.producerTaps);
    EXPECT_GT(s.orders, 0);
  }
  const auto dir = std::filesystem::temp_directory_path() / ("economysim_test_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  ASSERT_TRUE(WriteCsv((dir / "e.csv").string(), {plain}, &error)) << error;
  ASSERT_TRUE(WritePicture((dir / "e.png").string(), {plain},
                           std::string(PETALUNE_SOURCE_DIR) + "/assets/fonts/wqy-microhei.ttc", &error))
      << error;
  std::ifstream csv(dir / "e.csv");
  std::string line;
  int lines = 0;
  while (std::getline(csv, line)) ++lines;
  EXPECT_EQ(lines, 1 + 3);
  SDL_Surface* png = IMG_Load((dir / "e.png").string().c_str());
  ASSERT_NE(png, nullptr);
  EXPECT_EQ(png->w, 1800);
  SDL_FreeSurface(png);
  EXPECT_FALSE(Verdicts(c, {plain}).empty());
  std::filesystem::remove_all(dir);
}
