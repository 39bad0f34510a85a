/*
 * Checks the flat's content rules and the record of which style stands on each spot. JSON text
 * goes through FlatRules::Parse into a FlatDecor, which reads the saved choices from the fixture's
 * store when it is built. Choose takes the price from the player's gold and writes the choice back
 * to that store. Building a second FlatDecor over the same store therefore plays a restart. The
 * current stage is passed in by each call, so a test can open rooms without playing through
 * stages.
 */
#include "common/FlatRules.h"
#include "progression/FlatDecor.h"
#include "tests/rules/RulesFixture.h"

namespace {

// Two rooms: the study opens with stage 1 claimed, the attic with stage 3.
constexpr const char* kFlat = R"({"rooms": [
 {"id": "study", "name": "T_study", "openStage": 1, "background": "UI/Flat/study", "character": "role1",
  "characterPos": [500, 900], "spots": [
   {"id": "study_desk", "name": "T_desk", "pos": [300, 800], "size": 200, "styles": [
     {"id": "oak", "name": "T_oak", "price": 30, "icon": "UI/Flat/desk_oak"},
     {"id": "pine", "name": "T_pine", "price": 50, "icon": "UI/Flat/desk_pine"}]},
   {"id": "study_lamp", "name": "T_lamp", "pos": [700, 500], "size": 120, "styles": [
     {"id": "red", "name": "T_red", "price": 10, "icon": "UI/Flat/lamp_red"},
     {"id": "blue", "name": "T_blue", "price": 15, "icon": "UI/Flat/lamp_blue"},
     {"id": "gold", "name": "T_gold", "price": 20, "icon": "UI/Flat/lamp_gold"}]}]},
 {"id": "attic", "name": "T_attic", "openStage": 3, "background": "UI/Flat/attic", "spots": [
   {"id": "attic_bed", "name": "T_bed", "pos": [540, 900], "size": 300, "styles": [
     {"id": "soft", "name": "T_soft", "price": 40, "icon": "UI/Flat/bed_soft"},
     {"id": "firm", "name": "T_firm", "price": 60, "icon": "UI/Flat/bed_firm"}]}]}
]})";

class Flat : public RulesTest {
 protected:
  void SetUp() override {
    RulesTest::SetUp();
    MakeData();
  }
  // A function that returns a value cannot use ASSERT, so a failed parse is recorded and empty
  // rules are returned instead of reading an empty optional.
  static FlatRules Rules() {
    auto r = FlatRules::Parse(kFlat);
    EXPECT_TRUE(r.has_value());
    return r ? *r : FlatRules{};
  }
  // Empties the purse before adding, so the balance is exactly n whatever an earlier step left.
  // Tests can call it again midway.
  void Gold(int32_t n) {
    player()->ReduceMonetart(MoneyType::goldCoinsMoney, player()->GoldNum(), 0);
    player()->AddMonetart(MoneyType::goldCoinsMoney, n, 0, false);
  }
};

TEST_F(Flat, RulesReadAndRoomsOpenAfterTheirStage) {
  FlatRules r = Rules();
  ASSERT_EQ(r.rooms.size(), 2u);
  EXPECT_EQ(r.SpotCount(), 3u);
  const FlatSpot* lamp = r.Spot("study_lamp");
  ASSERT_NE(lamp, nullptr);
  EXPECT_EQ(lamp->styles.size(), 3u);
  EXPECT_EQ(lamp->Style("blue")->price, 15);
  EXPECT_EQ(r.RoomOfSpot("attic_bed")->id, "attic");
  EXPECT_EQ(r.rooms[0].character, "role1");
  EXPECT_FLOAT_EQ(r.rooms[0].characterX, 500);
  // The current stage is the one in progress: the study opens once stage 1 is claimed.
  EXPECT_FALSE(r.rooms[0].IsOpen(1));
  // A room is open only when the current stage is greater than its openStage: 2 > 1 opens the
  // study, while 3 > 3 keeps the attic shut until stage 4.
  EXPECT_TRUE(r.rooms[0].IsOpen(2));
  EXPECT_FALSE(r.rooms[1].IsOpen(3));
  EXPECT_TRUE(r.rooms[1].IsOpen(4));
  EXPECT_EQ(FlatRules::Problem(kFlat), std::nullopt);
}

TEST_F(Flat, ABrokenSpotOrRoomIsLeftOutAndTheRestStays) {
  // `problem` is matched as a part of the message, so it may be cut short. `rooms` and `spots`
  // count what Parse still keeps after the edit, out of 2 rooms and 3 spots.
  struct Case {
    const char* name;
    std::function<void(nlohmann::json&)> edit;
    const char* problem;
    size_t rooms, spots;
  };
  // One bad style costs its whole spot: the lamp has three styles, yet a single bad price or
  // repeated id removes it. The study survives losing a spot because another remains, giving 2
  // rooms and 2 spots. The attic has only the bed, so losing that removes the room too, giving 1
  // room and 2 spots.
  const std::vector<Case> cases = {
      {"one style", [](nlohmann::json& j) { j["rooms"][0]["spots"][0]["styles"].erase(1); },
       "room 0 spot 0 offers 1 readable styles; a spot offers 2 or 3", 2, 2},
      {"price as words", [](nlohmann::json& j) { j["rooms"][0]["spots"][1]["styles"][0]["price"] = "ten"; },
       "room 0 spot 1 style 0 has no price from 1 to 1000000 gold", 2, 2},
      {"free", [](nlohmann::json& j) { j["rooms"][0]["spots"][1]["styles"][0]["price"] = 0; },
       "room 0 spot 1 style 0 has no price", 2, 2},
      {"spot off the room", [](nlohmann::json& j) { j["rooms"][1]["spots"][0]["pos"] = {540, -5}; },
       "room 1 spot 0 pos y is -5, outside the room", 1, 2},
      {"spot id twice", [](nlohmann::json& j) { j["rooms"][1]["spots"][0]["id"] = "study_desk"; },
       "the id is used by another spot", 1, 2},
      {"room without stage", [](nlohmann::json& j) { j["rooms"][1].erase("openStage"); },
       "room 1 has no \"openStage\" of 1 or more", 1, 2},
      {"style twice", [](nlohmann::json& j) { j["rooms"][0]["spots"][1]["styles"][2]["id"] = "red"; },
       "room 0 spot 1 offers style \"red\" twice", 2, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Parsed afresh for each case, so one edit never carries over into the next.
    auto j = nlohmann::json::parse(kFlat);
    c.edit(j);
    auto problem = FlatRules::Problem(j.dump());
    ASSERT_TRUE(problem.has_value());
    EXPECT_NE(problem->find(c.problem), std::string::npos) << *problem;
    // Problem and Parse read the same text: a fault is reported by the first while the second
    // still succeeds with the rest.
    auto r = FlatRules::Parse(j.dump());
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->rooms.size(), c.rooms);
    EXPECT_EQ(r->SpotCount(), c.spots);
  }
  // When no usable room is left, Parse gives nothing at all rather than empty rules.
  for (const char* text : {"", "[]", "{\"rooms\": []}", "{\"rooms\": [{\"id\": \"x\"}]}", "not json"})
    EXPECT_FALSE(FlatRules::Parse(text).has_value()) << text;
}

TEST_F(Flat, ChoosingPaysOnceAndStaysAcrossARestart) {
  // 45 lies between the desk's two prices, 30 and 50, and after the oak desk leaves exactly the 15
  // that the blue lamp costs.
  Gold(45);
  {
    FlatDecor d(Rules());
    EXPECT_EQ(d.Choose("study_desk", "oak", *player(), 1), FlatDecor::Outcome::RoomClosed);
    EXPECT_EQ(d.Choose("study_desk", "walnut", *player(), 2), FlatDecor::Outcome::Unknown);
    EXPECT_EQ(d.Choose("attic_bed", "soft", *player(), 2), FlatDecor::Outcome::RoomClosed);
    EXPECT_EQ(player()->GoldNum(), 45);
    // Refused choices do not write to the store, not even an empty record.
    EXPECT_FALSE(store->hasKey(FlatDecor::kSaveKey));

    // 50 is more than 45: nothing paid, nothing placed, and the notice can say how much is missing.
    EXPECT_EQ(d.Choose("study_desk", "pine", *player(), 2), FlatDecor::Outcome::NotEnoughGold);
    EXPECT_EQ(player()->GoldNum(), 45);
    EXPECT_EQ(d.Chosen("study_desk"), nullptr);
    EXPECT_EQ(FlatDecor::Shortfall(*d.Rules().Spot("study_desk")->Style("pine"), *player()), 5);

    EXPECT_EQ(d.Choose("study_desk", "oak", *player(), 2), FlatDecor::Outcome::Placed);
    EXPECT_EQ(player()->GoldNum(), 15);
    // The new balance, 45 - 30 = 15, is already in the store when Choose returns, together with
    // the choice, so a restart finds the payment and the placed style in agreement.
    EXPECT_EQ(store->getString("_playerMonetaryData"), "[15,100]");
    EXPECT_EQ(store->getString(FlatDecor::kSaveKey), R"({"study_desk":"oak"})");
    // A second tap on the same style pays nothing.
    EXPECT_EQ(d.Choose("study_desk", "oak", *player(), 2), FlatDecor::Outcome::AlreadyPlaced);
    EXPECT_EQ(player()->GoldNum(), 15);
    // Exactly the whole balance.
    EXPECT_EQ(d.Choose("study_lamp", "blue", *player(), 2), FlatDecor::Outcome::Placed);
    EXPECT_EQ(player()->GoldNum(), 0);
    EXPECT_EQ(FlatDecor::Shortfall(*d.Rules().Spot("study_lamp")->Style("red"), *player()), 10);
    EXPECT_EQ(d.ChosenCount(d.Rules().rooms[0]), 2);
  }
  // Restyling costs the new style's price.
  Gold(12);
  // Built from the store alone, after the first FlatDecor has gone out of scope.
  FlatDecor again(Rules());
  ASSERT_NE(again.Chosen("study_lamp"), nullptr);
  EXPECT_EQ(again.Chosen("study_lamp")->id, "blue");
  EXPECT_EQ(again.Choose("study_lamp", "red", *player(), 2), FlatDecor::Outcome::Placed);
  // 12 - 10 = 2: the 15 paid for the blue lamp is not given back.
  EXPECT_EQ(player()->GoldNum(), 2);
  EXPECT_EQ(FlatDecor(Rules()).Chosen("study_lamp")->id, "red");
}

TEST_F(Flat, SavedChoicesAreCheckedOnLoad) {
  // Not JSON at all: set aside, the flat starts bare, nothing breaks.
  store->setString(FlatDecor::kSaveKey, "{\"study_desk\":");
  {
    FlatDecor d(Rules());
    EXPECT_EQ(d.ChosenCount(), 0);
    // The unreadable text is moved whole to a second key and the main key is removed, so the next
    // save starts from a clean record without destroying the old one.
    EXPECT_EQ(store->getString(std::string(FlatDecor::kSaveKey) + ".corrupt"), "{\"study_desk\":");
    EXPECT_FALSE(store->hasKey(FlatDecor::kSaveKey));
  }
  // A spot this content does not have, a style it does not offer, a number for a style: not
  // shown, but kept on disk for a content package that brings them back.
  store->setString(FlatDecor::kSaveKey, R"({"study_desk":"walnut","porch_swing":"white","study_lamp":"gold","attic_bed":7})");
  FlatDecor d(Rules());
  EXPECT_EQ(d.Chosen("study_desk"), nullptr);
  ASSERT_NE(d.Chosen("study_lamp"), nullptr);
  EXPECT_EQ(d.Chosen("study_lamp")->id, "gold");
  EXPECT_EQ(d.Chosen("attic_bed"), nullptr);
  // Of the four saved entries only the lamp names both a known spot and a style it offers.
  EXPECT_EQ(d.ChosenCount(), 1);
  Gold(100);
  ASSERT_EQ(d.Choose("study_desk", "oak", *player(), 2), FlatDecor::Outcome::Placed);
  // A save changes only the chosen spot's entry: walnut gives way to oak, while the unknown
  // porch_swing is written back untouched.
  auto saved = nlohmann::json::parse(store->getString(FlatDecor::kSaveKey));
  EXPECT_EQ(saved["study_desk"], "oak");
  EXPECT_EQ(saved["porch_swing"], "white");
  EXPECT_EQ(saved["study_lamp"], "gold");
}

TEST_F(Flat, NewsOfARoomLastsUntilTheFlatIsSeen) {
  FlatDecor d(Rules());
  EXPECT_FALSE(d.HasNews(1)) << "nothing open yet";
  EXPECT_TRUE(d.HasNews(2));
  d.MarkSeen(2);
  EXPECT_FALSE(d.HasNews(2));
  // Stage 3 opens nothing new, because the attic needs a stage above 3. News depends on rooms
  // opened since the last MarkSeen, not on the stage having moved.
  EXPECT_FALSE(d.HasNews(3));
  EXPECT_TRUE(d.HasNews(4)) << "the attic opened";
  EXPECT_EQ(d.OpenRooms(4), 2);
  d.MarkSeen(4);
  // What was seen is kept in the store too, so a newly built FlatDecor does not announce the attic
  // again.
  EXPECT_FALSE(FlatDecor(Rules()).HasNews(4));
}

}  // namespace
