// The simulator's decorator on a content whose gold is counted by hand: it buys the cheapest
// style of each bare spot of the open rooms in the flat's order, and the verdict says whether
// the flat kept pace.
#include <gtest/gtest.h>

#include <string>

#include "EconomySim.h"
#include "FlatSink.h"
#include "Report.h"

using namespace economysim;

namespace {

// One producer of Sprouts; stage 1 wants a level-4 Sprout and pays 10 gold for the order and
// 5 for the stage, stage 2 a level-6 one for 5 and 5.
Content Coins() {
  std::string items = "[";
  auto item = [&](int id, const std::string& more) {
    items += std::string(items.size() > 1 ? "," : "") + "{\"id\":" + std::to_string(id) + ",\"species\":" +
             std::to_string(id / 100) + ",\"level\":" + std::to_string(id % 100) + ",\"icon\":\"" + std::to_string(id) +
             "\",\"cansell\":false,\"unlockcost\":2" + more + "}";
  };
  for (int id : {10101, 10102, 10103}) item(id, "");
  item(10104, ",\"iscontainer\":true,\"maxstock\":300,\"recoverspeed\":1,\"production\":\"10401:1\",\"speedup\":60,"
              "\"skipcost\":5");
  for (int l = 1; l <= 8; ++l) item(10400 + l, "");
  item(10701, "");
  item(20301, ",\"canuse\":true,\"useeffect\":\"coin:5\"");
  items += "]";
  Content c;
  c.texts["mergeitemdata.json"] = items;
  c.texts["originalitem.json"] = R"({"[0,0]": {"Id": 10104, "ShowType": 2}})";
  c.texts["playerLv.json"] = R"([{"level": "1", "exp": 1000, "rewarditem": ""}])";
  c.texts["taskGroup.json"] = R"([
    {"id": "stage1", "taskGroupItem": "20301:1", "taskList": [
      {"taskId": "1001", "characterImage": "role1", "demandItem": "10404:1", "rewardItem": "20301:2", "taskTalk": "t"}]},
    {"id": "stage2", "taskGroupItem": "20301:1", "taskList": [
      {"taskId": "2001", "characterImage": "role1", "demandItem": "10406:1", "rewardItem": "20301:1", "taskTalk": "t"}]}])";
  return c;
}

// The den opens once stage 1 is claimed; the loft once stage 2 is, which ends the content.
FlatRules Flat() {
  auto r = FlatRules::Parse(R"({"rooms": [
   {"id": "den", "name": "n", "openStage": 1, "background": "b", "spots": [
     {"id": "den_rug", "name": "n", "pos": [100, 100], "size": 50, "styles": [
       {"id": "dear", "name": "n", "price": 9, "icon": "i"}, {"id": "plain", "name": "n", "price": 4, "icon": "i"}]},
     {"id": "den_lamp", "name": "n", "pos": [200, 100], "size": 50, "styles": [
       {"id": "a", "name": "n", "price": 5, "icon": "i"}, {"id": "b", "name": "n", "price": 7, "icon": "i"}]}]},
   {"id": "loft", "name": "n", "openStage": 2, "background": "b", "spots": [
     {"id": "loft_bed", "name": "n", "pos": [100, 100], "size": 50, "styles": [
       {"id": "a", "name": "n", "price": 3, "icon": "i"}, {"id": "b", "name": "n", "price": 4, "icon": "i"}]}]}]})");
  EXPECT_TRUE(r.has_value());
  return r ? *r : FlatRules{};
}

}  // namespace

TEST(FlatSink, BuysTheCheapestStyleSpotBySpotAndSaysWhetherTheFlatKeptPace) {
  FlatSink sink(Flat());
  SimOptions o;
  o.goldSinks = {&sink};
  Series s{"plain", {}};
  for (uint32_t seed : {1u, 2u}) {
    o.seed = seed;
    s.runs.push_back(economysim::Run(Coins(), o));
    ASSERT_TRUE(s.runs.back().finished) << s.runs.back().stopReason;
  }
  // Stage 1 pays 15; in stage 2 the den's rug (4, not 9) and its lamp (5) are bought; the loft
  // never opens inside the content.
  ASSERT_EQ(sink.Runs().size(), 2u);
  for (const auto& buys : sink.Runs()) {
    ASSERT_EQ(buys.size(), 2u);
    EXPECT_EQ(buys[0].price, 4);
    EXPECT_EQ(buys[1].price, 5);
    EXPECT_EQ(buys[0].stage, 2);
  }
  EXPECT_EQ(s.runs[0].stages[0].goldSpent, 0);
  EXPECT_EQ(s.runs[0].stages[1].goldSpent, 9);
  Verdict v = FlatPace(s, sink);
  EXPECT_FALSE(v.met) << "the loft is never furnished";
  EXPECT_NE(v.detail.find("s1 0/15 s2 9/10"), std::string::npos) << v.detail;
  EXPECT_NE(v.detail.find("den (opens in stage 2) furnished in stage 2"), std::string::npos) << v.detail;
  EXPECT_NE(v.detail.find("loft (opens in stage 3) 0/2 runs furnished it"), std::string::npos) << v.detail;

  // Without the loft the flat keeps pace: the den furnished as it opens, 9 of the 10 gold
  // earned since then spent on it.
  FlatRules denOnly = Flat();
  denOnly.rooms.pop_back();
  FlatSink den(denOnly);
  o.goldSinks = {&den};
  o.seed = 1;
  Series d{"plain", {economysim::Run(Coins(), o)}};
  Verdict ok = FlatPace(d, den);
  EXPECT_TRUE(ok.met) << ok.detail;
  EXPECT_NE(ok.detail.find("90% of the gold"), std::string::npos) << ok.detail;
}
