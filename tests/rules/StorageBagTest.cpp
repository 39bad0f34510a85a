/*
 * Checks the bag that takes items off the board and gives them back, with its slot prices and its
 * saved form. SetUp makes the board data, then Open builds the bag over that board from what the
 * store holds. No merge controller is started, so no frame recovers producers and view() has
 * nothing behind it. Restart rebuilds board and bag to show what a save keeps.
 */
#include "board/StorageBag.h"

#include "tests/rules/RulesFixture.h"

namespace {

// Two slots at the start and two for sale, so four is the most this bag can have.
const char* kPrices = R"({"startSlots": 2, "slots": [{"gold": 100, "diamonds": 10}, {"gold": 300, "diamonds": 30}]})";

class StorageBagTest : public RulesTest {
 protected:
  std::unique_ptr<StorageBag> bag;
  void SetUp() override {
    RulesTest::SetUp();
    MakeData();
  }
  // A new start on the same store: board and bag read back.
  void Restart() {
    // The bag was built over the board that data owns, so it goes first.
    bag.reset();
    data.reset();
    MakeData();
    Open();
  }
  void Open() { bag = std::make_unique<StorageBag>(*cells(), *BagRules::Parse(kPrices)); }
  // An absent save parses to a JSON null instead of failing on an empty text.
  nlohmann::json Saved() { return nlohmann::json::parse(store->getString(StorageBag::_bagConfig, "null")); }
};

TEST_F(StorageBagTest, AnItemGoesInAndComesBackToTheNearestFreeCellAcrossARestart) {
  Open();
  Put({2, 5}, 10102);
  Put({6, 7}, 10401);
  ASSERT_EQ(bag->PutFromBoard({2, 5}), StorageBag::Put::Stored);
  EXPECT_TRUE(cells()->IsNullData({2, 5}));
  EXPECT_EQ(cells()->GetDatasNum(10102), 0) << "an item in the bag counts for no order";
  EXPECT_EQ(Saved()["items"][0]["Id"], 10102);
  EXPECT_TRUE(nlohmann::json::parse(store->getString(CellDataMgr::_isReadConfig))[2][5].is_null());

  Restart();
  ASSERT_EQ(bag->Slots(), 2);
  ASSERT_TRUE(bag->Item(0));
  EXPECT_EQ(bag->Item(0)->Id, 10102);
  // [6,7] is taken: the nearest free cell to it is a neighbour.
  Index back = bag->TakeToBoard(0, {6, 7});
  // [6,6] is free and just as near; the tie goes to [5,7].
  EXPECT_EQ(back, Index(5, 7));
  EXPECT_EQ(IdAt(back), 10102);
  EXPECT_FALSE(bag->Item(0));
  EXPECT_TRUE(Saved()["items"][0].is_null());
  EXPECT_EQ(bag->TakeToBoard(0, {0, 0}), Index::None()) << "an empty slot brings nothing";
}

TEST_F(StorageBagTest, ARestingProducerKeepsItsRefillTimeAndRecoversOnTheBoardLater) {
  Open();
  Put({0, 0}, 20101);
  // Six calls cover the full stock of 6 units, so the producer is drained and its rest begins.
  for (int i = 0; i < 6; ++i) cells()->ReduceCurStock({0, 0});
  const int64_t end = cells()->GetCellData({0, 0})->RecoverAllTimeNode;
  ASSERT_GT(end, ClientTimer::CurTimeStamp());
  ASSERT_EQ(bag->PutFromBoard({0, 0}), StorageBag::Put::Stored);
  // The end is kept as a point in time, not as time left. It passes while the item lies in the
  // bag, and the saved value stays the same.
  clock->advance(3600);
  Restart();
  EXPECT_EQ(bag->Item(0)->RecoverAllTimeNode, end);
  Index back = bag->TakeToBoard(0, {0, 0});
  for (int i = 0; i < 10; ++i) cells()->RecoverStep(back);
  EXPECT_GT(cells()->GetCellData(back)->CurStock, 0) << "its rest ran out while it was in the bag";
}

TEST_F(StorageBagTest, BoxedLockedAndEmptyCellsAndAFullBagRefuseAndChangeNothing) {
  Open();
  Put({0, 0}, 10101, ShowType::BoxUnlock);
  Put({0, 1}, 10101, ShowType::Unlock);
  Put({0, 2}, 10401);
  Put({0, 3}, 10402);
  Put({0, 4}, 10701);
  // Taken after the last Put, so that a difference below can only come from a refused call.
  const std::string boardBefore = store->getString(CellDataMgr::_isReadConfig);
  EXPECT_EQ(bag->PutFromBoard({0, 0}), StorageBag::Put::NotFree);
  EXPECT_EQ(bag->PutFromBoard({0, 1}), StorageBag::Put::NotFree);
  EXPECT_EQ(bag->PutFromBoard({5, 5}), StorageBag::Put::Empty);
  EXPECT_EQ(store->getString(CellDataMgr::_isReadConfig), boardBefore);
  EXPECT_EQ(bag->Used(), 0);
  ASSERT_EQ(bag->PutFromBoard({0, 2}), StorageBag::Put::Stored);
  ASSERT_EQ(bag->PutFromBoard({0, 3}), StorageBag::Put::Stored);
  EXPECT_EQ(bag->PutFromBoard({0, 4}), StorageBag::Put::Full);
  EXPECT_EQ(IdAt({0, 4}), 10701);
}

TEST_F(StorageBagTest, AFullBoardKeepsTheItemInTheBag) {
  Open();
  Put({0, 0}, 10401);
  ASSERT_EQ(bag->PutFromBoard({0, 0}), StorageBag::Put::Stored);
  FillBoard();
  EXPECT_EQ(bag->TakeToBoard(0, {3, 7}), Index::None());
  ASSERT_TRUE(bag->Item(0));
  EXPECT_EQ(Saved()["items"][0]["Id"], 10401);
}

TEST_F(StorageBagTest, SlotsAreBoughtDearerEachTimeWithGoldOrDiamondsUntilNoneAreLeft) {
  Open();
  // Brings both balances to zero, whatever a new player starts with, so that the amounts below are
  // exact: 150 - 100 leaves 50 gold.
  ASSERT_TRUE(player()->ReduceMonetart(MoneyType::GoldAndDiamonds, player()->GoldNum(), player()->DiamondsNum()));
  player()->AddMonetart(MoneyType::GoldAndDiamonds, 150, 25, false);
  ASSERT_EQ(bag->NextPrice()->gold, 100);
  EXPECT_EQ(bag->BuySlot(*player(), false), StorageBag::Buy::Bought);
  EXPECT_EQ(player()->GoldNum(), 50);
  EXPECT_EQ(bag->Slots(), 3);
  EXPECT_EQ(Saved()["slots"], 3);
  // 300 gold or 30 diamonds now: neither is there.
  EXPECT_EQ(bag->BuySlot(*player(), false), StorageBag::Buy::NotEnough);
  EXPECT_EQ(bag->BuySlot(*player(), true), StorageBag::Buy::NotEnough);
  EXPECT_EQ(bag->Slots(), 3);
  EXPECT_EQ(player()->GoldNum(), 50);
  EXPECT_EQ(player()->DiamondsNum(), 25);
  player()->AddMonetart(MoneyType::diamondsMoney, 0, 5, false);
  EXPECT_EQ(bag->BuySlot(*player(), true), StorageBag::Buy::Bought);
  EXPECT_EQ(player()->DiamondsNum(), 0);
  EXPECT_FALSE(bag->NextPrice());
  EXPECT_EQ(bag->BuySlot(*player(), false), StorageBag::Buy::NoMoreSlots);
  EXPECT_FALSE(bag->AddSlots(1)) << "the shop cannot add past the last slot either";
  Restart();
  EXPECT_EQ(bag->Slots(), 4);
}

TEST_F(StorageBagTest, ASavedSlotOfAnUnknownItemIsSetAsideAndAnUnreadableBagStartsAfresh) {
  // Three slots, each a different case: empty, an id the catalogue lacks, and a text in place of a
  // cell. The empty one is no loss, so only two entries are set aside.
  store->setString(StorageBag::_bagConfig,
                   R"({"slots":3,"items":[null,{"Id":99999,"Species":999,"Level":1,"MaxLevel":1,"Icon":"x","ShowType":2,)"
                   R"("DataType":3,"CurStock":0,"MaxStock":0,"RecoverSpeed":0,"SpeedUp":0,"RecoverTimeNode":null,)"
                   R"("RecoverAllTimeNode":0,"UseEffect":null},"not a cell"]})");
  Open();
  EXPECT_EQ(bag->Slots(), 3);
  EXPECT_EQ(bag->Used(), 0);
  auto aside = nlohmann::json::parse(store->getString(StorageBag::_bagSetAside, "[]"));
  ASSERT_EQ(aside.size(), 2u);
  EXPECT_EQ(aside[0]["Id"], 99999);
  EXPECT_TRUE(Saved()["items"][1].is_null()) << "the cleaned bag is saved";

  // A text that is not valid JSON is kept under a .corrupt key, and the bag begins again with the
  // 2 start slots, not the 3 it had.
  store->setString(StorageBag::_bagConfig, "[1,2");
  Open();
  EXPECT_EQ(bag->Slots(), 2);
  EXPECT_EQ(store->getString(std::string(StorageBag::_bagConfig) + ".corrupt", ""), "[1,2");
}

// Parse needs no store, so this runs without the fixture. An empty price list is fine, a missing
// one is not, and a price without diamonds or with zero gold is refused. 4 + 1 slots pass, 6 + 3
// are too many.
TEST(BagRulesParse, RefusesWhatTheRowCannotShowOrSell) {
  struct Case {
    const char* text;
    bool ok;
  };
  for (const Case& c : std::vector<Case>{
           {R"({"startSlots":4,"slots":[{"gold":1,"diamonds":1}]})", true},
           {R"({"startSlots":4,"slots":[]})", true},
           {R"({"startSlots":0,"slots":[]})", false},
           {R"({"startSlots":4})", false},
           {R"({"startSlots":4,"slots":[{"gold":1}]})", false},
           {R"({"startSlots":4,"slots":[{"gold":0,"diamonds":1}]})", false},
           {R"({"startSlots":6,"slots":[{"gold":1,"diamonds":1},{"gold":1,"diamonds":1},{"gold":1,"diamonds":1}]})", false},
           {"[]", false},
       }) {
    EXPECT_EQ(BagRules::Parse(c.text).has_value(), c.ok) << c.text;
  }
}

}  // namespace
