/*
 * Sends the merge controller taps and drags, or calls it directly, and checks the board data, the
 * player's balances, the recorded view and panel calls and the analytics lines. StartBoard comes
 * before any tap or drop, because it creates the controller behind mgm and view(); Put then lays
 * out the items. The first tap on a cell only selects it, so a test that wants a product or a use
 * taps once more.
 */
#include "tests/rules/RulesFixture.h"

namespace {

class MergeRules : public RulesTest {
 protected:
  void Tap(Index i) { EventDispatcher::Send(EventName::OnClick_CellItem, i); }
  void Drop(Index a, Index b) { EventDispatcher::Send(EventName::CellItem_Drag_End, a, b); }
  int tutorEvents = 0;
  // Counts from this call on, so it runs before the taps of interest. The listener captures this;
  // TearDown drops it through EventDispatcher::CleanUp.
  void CountTutorEvents() {
    EventDispatcher::Register(EventName::TutorEvent, this, [this] { ++tutorEvents; });
  }
};

// The first four products come from a fixed sequence that ignores the producer's own production
// list; its progress is kept in the store under GuideFixedProductionIdNum and stops at 4. Only the
// fifth product reaches the weighted draw.
TEST_F(MergeRules, FirstFourProductsAreTheGuideSequenceThenDrawnByWeight) {
  StartBoard();
  Put({3, 3}, 20103);
  cells()->GetCellData({3, 3})->CurStock = 10;
  rules()->drawInclusive = [](int32_t) { return 0; };  // the draw always picks 10101
  CountTutorEvents();

  Tap({3, 3});
  EXPECT_EQ(player()->StrengthNum(), 100) << "an unselected producer is only selected";
  EXPECT_EQ(view().selected, Index(3, 3));
  std::vector<int32_t> products;
  for (int i = 0; i < 5; ++i) {
    // The target cell has to be read before the tap, because the tap fills it.
    Index free = cells()->GetFreeIndex({3, 3});
    Tap({3, 3});
    products.push_back(IdAt(free));
    EXPECT_TRUE(view().Called("AddItem [3,3] " + ToString(free)));
  }
  EXPECT_EQ(products, (std::vector<int32_t>{10401, 10401, 10701, 10401, 10101}));
  EXPECT_EQ(store->getInt("GuideFixedProductionIdNum"), 4);
  EXPECT_EQ(player()->StrengthNum(), 95);
  EXPECT_EQ(cells()->GetCellData({3, 3})->CurStock, 5);
  EXPECT_EQ(tutorEvents, 5) << "productions advance the guide while TutorIndex <= 10";
  EXPECT_EQ(std::count(panels().sounds.begin(), panels().sounds.end(), "effect_BoxExtract"), 5);
}

TEST_F(MergeRules, ChestYieldsItsItemsAndLeavesWithTheLast) {
  // Marks the guide sequence as finished. Otherwise the third product would be 10701, and the
  // count of 10401 below would be 2, not 3.
  store->setInt("GuideFixedProductionIdNum", 4);
  StartBoard();
  Put({0, 0}, 20201);
  Tap({0, 0});
  for (int i = 0; i < 3; ++i) Tap({0, 0});
  EXPECT_TRUE(cells()->IsNullData({0, 0}));
  EXPECT_EQ(cells()->GetDatasNum(10401), 3);
  EXPECT_EQ(player()->StrengthNum(), 97);
  EXPECT_TRUE(view().Called("ReduceCurStock [0,0]"));
}

TEST_F(MergeRules, NoEnergyOpensTheEnergyPanelInsteadOfProducing) {
  StartBoard();
  Put({0, 0}, 20101);
  player()->_playerStrengthData.StrengthNum = 0;
  Tap({0, 0});
  Tap({0, 0});
  EXPECT_TRUE(panels().Called("ShowMoreEnergyPanel"));
  EXPECT_EQ(cells()->GetCellData({0, 0})->CurStock, 2);
  EXPECT_EQ(cells()->GetDatasNum(10401), 0);
}

TEST_F(MergeRules, AProducerTapOnAFullBoardSaysSoAndKeepsStockAndEnergy) {
  StartBoard();
  Put({0, 0}, 20101);
  for (int32_t x = 0; x < CellDataMgr::kColumns; ++x)
    for (int32_t y = 0; y < CellDataMgr::kRows; ++y)
      if (cells()->IsNullData({x, y})) Put({x, y}, 10401);
  Tap({0, 0});
  Tap({0, 0});
  EXPECT_TRUE(panels().Called("ShowBoardFull"));
  EXPECT_EQ(cells()->GetCellData({0, 0})->CurStock, 2);
  EXPECT_EQ(player()->StrengthNum(), 100);
}

struct DropCase {
  const char* name;
  int32_t dragged;
  int32_t target;  // 0: empty
  ShowType targetShow;
  int32_t atStart, atEnd;  // ids afterwards (0: empty)
  const char* viewCall;
  // True when a cell ends up selected: the start cell if the dragged item went back there, as with
  // 10101 onto a locked 10401, else the end cell. False expects no selection at all.
  bool selectsEnd;
};

TEST_F(MergeRules, DropOutcomes) {
  const DropCase cases[] = {
      {"onto empty moves", 10101, 0, ShowType::Normal, 0, 10101, "MoveItem [0,0] [1,0]", true},
      {"onto a box goes back", 10101, 10101, ShowType::BoxUnlock, 10101, 10101, "ResetPos [0,0]", false},
      {"equal items merge", 10101, 10101, ShowType::Normal, 0, 10102, "AddItem2 [0,0] [1,0]", true},
      {"onto a locked equal merges", 10101, 10101, ShowType::Unlock, 0, 10102, "AddItem2 [0,0] [1,0]", true},
      {"onto a locked unequal goes back", 10101, 10401, ShowType::Unlock, 10101, 10401, "ResetPos [0,0]", true},
      {"unequal pushes aside", 10101, 10401, ShowType::Normal, 0, 10101, "MoveItem [0,0] [1,0] [1,1]", true},
      {"top level pushes aside", 10105, 10105, ShowType::Normal, 0, 10105, "MoveItem [0,0] [1,0] [1,1]", true},
      {"chests never merge", 20201, 20201, ShowType::Normal, 0, 20201, "MoveItem [0,0] [1,0] [1,1]", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs an empty board. The saved board is removed and the data built anew, since a
    // new CellDataMgr would otherwise read back the items of the previous case.
    store->setString("_isReadConfig", "");
    store->deleteKey("_isReadConfig");
    data.reset();
    MakeData();
    if (mgm) {
      mgm->Recorder().calls.clear();
    } else {
      StartBoard();
    }
    // Rebuilding the data has freed the objects the controller pointed to, so it gets the new ones
    // before the next drop.
    mgm->cellDataMgr = cells();
    mgm->playerData = player();
    mgm->itemRules = rules();
    Put({0, 0}, c.dragged);
    if (c.target) Put({1, 0}, c.target, c.targetShow);
    view().selected = Index::None();
    Drop({0, 0}, {1, 0});
    EXPECT_EQ(IdAt({0, 0}), c.atStart);
    EXPECT_EQ(IdAt({1, 0}), c.atEnd);
    EXPECT_TRUE(view().Called(c.viewCall)) << view().calls.back();
    if (c.selectsEnd) {
      Index sel = (c.atStart == c.dragged) ? Index(0, 0) : Index(1, 0);
      EXPECT_EQ(view().selected, sel);
    } else {
      EXPECT_TRUE(view().selected.IsNone());
    }
    if (c.atEnd == 10102) {
      EXPECT_EQ(cells()->GetCellData({1, 0})->ShowType, ShowType::Normal) << "a merge result is free";
      EXPECT_EQ(mgm->Guide().back(), Index(1, 0));
    }
  }
}

// Boxes open around the cell of the result, [3,4], not around the start cell: [4,5] is a direct
// neighbour of the start [3,5] and still stays boxed.
TEST_F(MergeRules, MergeOpensOrthogonalBoxesAndPlacesTheBonusOnTheFreedCell) {
  StartBoard();
  Put({3, 5}, 10102);
  Put({3, 4}, 10102);
  Put({3, 3}, 10401, ShowType::BoxUnlock);  // above the result
  Put({2, 4}, 10401, ShowType::BoxUnlock);  // left of it
  Put({4, 5}, 10401, ShowType::BoxUnlock);  // diagonal
  // Fills the cells that are still empty, so the bonus has nowhere to go but [3,5], which the drag
  // itself frees.
  FillBoard();
  Drop({3, 5}, {3, 4});
  EXPECT_EQ(IdAt({3, 4}), 10103);
  EXPECT_EQ(cells()->GetCellData({3, 3})->ShowType, ShowType::Unlock);
  EXPECT_EQ(cells()->GetCellData({2, 4})->ShowType, ShowType::Unlock);
  EXPECT_EQ(cells()->GetCellData({4, 5})->ShowType, ShowType::BoxUnlock);
  EXPECT_EQ(IdAt({3, 5}), 10601) << "10103 names 10601 as its bonus; the start cell is the only free one";
  EXPECT_TRUE(view().Called("AddItem [3,4] [3,5]"));
  EXPECT_TRUE(view().Called("PlayMergeSpine [3,4]"));
  EXPECT_TRUE(AnalyticsCalls("logTaskEventWithPage", "merge_item_lv5").empty()) << "level 3 is not reported";
}

TEST_F(MergeRules, MergeIntoLevelFiveIsReported) {
  StartBoard();
  Put({0, 0}, 10104);
  Put({0, 1}, 10104);
  Drop({0, 0}, {0, 1});
  auto lines = AnalyticsCalls("logTaskEventWithPage", "merge_item_lv5");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]["class"], analytics_native::kThinkingManagerClass);
  EXPECT_EQ(lines[0]["args"], nlohmann::json::parse(R"(["gameindex","content","merge_item_lv5",true,"[{\"id\":10105}]"])"));
}

TEST_F(MergeRules, SkippingACooldownChargesForTheTimeLeft) {
  StartBoard();
  Put({0, 0}, 20101);
  CellData* p = cells()->GetCellData({0, 0});
  p->MaxStock = 10;
  p->RecoverSpeed = 60;  // a 600 s cooldown
  p->CurStock = 0;
  p->RecoverTimeNode->clear();
  // 150.2 s are left, which count as 151 started seconds. An even 150 s would cost exactly 5 (150
  // / 600 * 20); the extra 200 ms lift the price to 6.
  p->RecoverAllTimeNode = clock->utcMillis() + 150200;

  Tap({0, 0});  // selects and describes the drained producer
  mgm->OnClickSendMainScebeTipsPanel(p, {0, 0});
  ASSERT_TRUE(panels().tips.isEmpty);
  ASSERT_TRUE(panels().tips.skipAction);
  panels().tips.skipAction();
  EXPECT_EQ(player()->DiamondsNum(), 94) << "ceil(151 / 600 * 20) = 6";
  EXPECT_EQ(p->CurStock, 4);
  EXPECT_EQ(p->RecoverAllTimeNode, 0);
  auto lines = AnalyticsCalls("logTaskEventWithPage", "cdclear_get");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]["args"][4], R"([{"type":6}])");

  // Too few diamonds: nothing changes.
  p->CurStock = 0;
  // A whole cooldown of 600 s costs the full 20, one more than the 19 diamonds at hand.
  p->RecoverAllTimeNode = clock->utcMillis() + 600000;
  player()->_playerMonetaryData.DiamondsNum = 19;
  EXPECT_FALSE(mgm->SkillRecover(20, *p, {0, 0}));
  EXPECT_EQ(p->CurStock, 0);
  EXPECT_EQ(player()->DiamondsNum(), 19);
}

// A skip needs both an empty stock and a cooldown end still ahead. Each case breaks at least one
// of these, and the refusal must leave stock, diamonds, view and analytics untouched.
TEST_F(MergeRules, OnlyARunningCooldownCanBeSkipped) {
  StartBoard();
  struct Case {
    const char* what;
    int32_t stock;
    int64_t endFromNow;  // cooldown end relative to now; 0: no cooldown at all
  };
  const int64_t now = clock->utcMillis();
  for (const Case& c : {Case{"stock left, no cooldown", 2, 0}, Case{"drained, no cooldown end", 0, 0},
                        Case{"cooldown already over", 0, -5000}, Case{"stock left, stale end", 1, 60000}}) {
    Put({0, 0}, 20101);
    CellData* p = cells()->GetCellData({0, 0});
    p->MaxStock = 10;
    p->RecoverSpeed = 60;
    p->CurStock = c.stock;
    p->RecoverAllTimeNode = c.endFromNow ? now + c.endFromNow : 0;
    player()->_playerMonetaryData.DiamondsNum = 50;
    // Drops the calls of the earlier case and of the setup, so the check below sees this skip
    // alone.
    view().calls.clear();

    EXPECT_FALSE(mgm->SkillRecover(20, *p, {0, 0})) << c.what;
    EXPECT_EQ(p->CurStock, c.stock) << c.what;
    EXPECT_EQ(player()->DiamondsNum(), 50) << c.what;
    EXPECT_FALSE(view().Called("SkipRecoverItem [0,0]")) << c.what;
  }
  EXPECT_TRUE(AnalyticsCalls("logTaskEventWithPage", "cdclear_get").empty());
}

TEST_F(MergeRules, TipsBarActionsUnlockSellAndUse) {
  StartBoard();
  Put({2, 2}, 10101, ShowType::Unlock);
  Put({2, 1}, 10401, ShowType::BoxUnlock);
  player()->_playerMonetaryData.DiamondsNum = 5;
  Tap({2, 2});
  mgm->OnClickSendMainScebeTipsPanel(cells()->GetCellData({2, 2}), {2, 2});
  ASSERT_FALSE(panels().tips.unlock);
  panels().tips.unlockAction(1);
  EXPECT_EQ(cells()->GetCellData({2, 2})->ShowType, ShowType::Unlock) << "5 diamonds do not pay 10";
  player()->_playerMonetaryData.DiamondsNum = 10;
  // The same action works again once the balance is enough. It also refreshes the bar, so the sale
  // below needs no new call to open it.
  panels().tips.unlockAction(1);
  EXPECT_EQ(cells()->GetCellData({2, 2})->ShowType, ShowType::Normal);
  EXPECT_EQ(player()->DiamondsNum(), 0) << "paying the whole balance is allowed";
  EXPECT_EQ(cells()->GetCellData({2, 1})->ShowType, ShowType::Unlock) << "the unlock opened the box above";

  // Now free: the bar offers the sale.
  ASSERT_TRUE(panels().tips.unlock);
  panels().tips.sellAction(1);
  EXPECT_TRUE(cells()->IsNullData({2, 2}));
  EXPECT_EQ(player()->GoldNum(), 5);
  EXPECT_EQ(panels().tips.itemid, -1) << "the bar is cleared after a sale";

  // A consumable: the first tap selects, the second uses it.
  Put({4, 4}, 30101);
  Tap({4, 4});
  EXPECT_EQ(IdAt({4, 4}), 30101);
  Tap({4, 4});
  EXPECT_TRUE(cells()->IsNullData({4, 4}));
  EXPECT_EQ(player()->GoldNum(), 25);
  EXPECT_TRUE(view().Called("UseEffestItem 30101 [4,4]"));
  // A locked consumable is not used by tapping.
  Put({5, 5}, 30101, ShowType::Unlock);
  Tap({5, 5});
  Tap({5, 5});
  EXPECT_EQ(IdAt({5, 5}), 30101);
  EXPECT_EQ(player()->GoldNum(), 25);
}

TEST_F(MergeRules, OrderDeliveryRemovesNothingWhenAnItemIsShort) {
  StartBoard();
  Put({0, 0}, 10401);
  Put({1, 1}, 10701);
  // 10701 is there, but only one of the two 10401. The whole list has to be checked before the
  // first removal, or the 10701 would already be gone on refusal.
  EXPECT_FALSE(mgm->TaskComplete({{10701, 1}, {10401, 2}}));
  EXPECT_EQ(IdAt({0, 0}), 10401);
  EXPECT_EQ(IdAt({1, 1}), 10701);
  Put({2, 2}, 10401);
  view().selected = {2, 2};
  EXPECT_TRUE(mgm->TaskComplete({{10701, 1}, {10401, 2}}));
  EXPECT_TRUE(cells()->IsNullData({0, 0}) && cells()->IsNullData({1, 1}) && cells()->IsNullData({2, 2}));
  EXPECT_TRUE(view().Called("TaskCompleteDeletItem [1,1] [0,0] [2,2]"));
  EXPECT_TRUE(panels().Called("TipsInitWindow -1 true false")) << "the selected item left: the bar is cleared";
}

TEST_F(MergeRules, GuideLocksTheDragOfCellFourFive) {
  StartBoard();
  Put({4, 5}, 10101);
  // The index is written straight to the store, so a TutorEvent follows each write to tell the
  // controller. Index 8 locks the cell, 10 releases it.
  store->setInt("TutorIndex", 8);
  EventDispatcher::Send(EventName::TutorEvent);
  EXPECT_FALSE(mgm->DragCell({4, 5}, {0, 0}));
  EXPECT_EQ(IdAt({4, 5}), 10101);
  store->setInt("TutorIndex", 10);
  EventDispatcher::Send(EventName::TutorEvent);
  EXPECT_TRUE(mgm->DragCell({4, 5}, {0, 0}));
  EXPECT_EQ(IdAt({0, 0}), 10101);
  // Without a view a drop on the own cell or off the board sends the item back.
  EXPECT_TRUE(mgm->DragCell({0, 0}, {0, 0}));
  // DragCell returns true here although the item does not move: false stands for a refused drag,
  // as in the locked case above. [9,9] lies outside the 7 by 8 board.
  EXPECT_TRUE(mgm->DragCell({0, 0}, {9, 9}));
  EXPECT_EQ(view().CountPrefix("ResetPos [0,0]"), 2u);
}

// A new player has three gifts waiting, 10101, 10101 and 10102. Cells are filled from the last one
// backwards, [6,7] to [6,4]. The gift added after two placements goes before the remaining 10102.
TEST_F(MergeRules, GiftsLandOnTheLastFreeCellNewestFirst) {
  StartBoard();
  ASSERT_TRUE(mgm->PlaceNextGift());
  ASSERT_TRUE(mgm->PlaceNextGift());
  player()->AddGift({30104});
  ASSERT_TRUE(mgm->PlaceNextGift());
  ASSERT_TRUE(mgm->PlaceNextGift());
  EXPECT_EQ(IdAt({6, 7}), 10101);
  EXPECT_EQ(IdAt({6, 6}), 10101);
  EXPECT_EQ(IdAt({6, 5}), 30104) << "a gift added while others wait is placed next";
  EXPECT_EQ(IdAt({6, 4}), 10102);
  EXPECT_FALSE(mgm->PlaceNextGift());
  EXPECT_TRUE(view().Called("AddGiftItem [6,7]"));
}

TEST_F(MergeRules, FramesRecoverProducersAndSaveTheBoard) {
  StartBoard();
  Put({0, 0}, 20101);
  // Three minutes at 60 s per unit make three units due. A fresh 20101 starts with 2, so the stock
  // climbs 3, 4, 5 over three frames, and the fourth adds nothing.
  clock->shiftUtcMillis(3 * 60000);
  root->updateTree(0.016f);
  EXPECT_EQ(cells()->GetCellData({0, 0})->CurStock, 3) << "one unit per frame";
  auto saved = nlohmann::json::parse(store->getString("_isReadConfig"));
  EXPECT_EQ(saved[0][0]["CurStock"], 3);
  root->updateTree(0.016f);
  root->updateTree(0.016f);
  root->updateTree(0.016f);
  EXPECT_EQ(cells()->GetCellData({0, 0})->CurStock, 5);
}

}  // namespace
