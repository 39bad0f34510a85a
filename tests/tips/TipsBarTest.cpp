// The item tips bar: which variant, buttons and texts each kind of item gets from the merge
// controller, what its buttons do through the real rules, and the order-ready banner.
#include "tests/tips/TipsFixture.h"

#include "common/TaskData.h"
#include "monetisation/ADSStateManager.h"
#include "monetisation/TimeGiftBagData.h"
#include "orders/TaskMgr.h"
#include "ui/PanelParts.h"
#include "ui/ShopPanel.h"

namespace tips_test {
namespace {

// Checks the bar against the state behind it: after a press the tests read the bar's labels and
// buttons, and also the cell, the player's money and any panel that opened. The usual path is Put,
// perhaps Drain, then Describe, which makes the merge controller fill the bar, then Press, which
// fails if the button is not visible. Purses are set to exact sums because paying depends on them.
// Refills are moved on by advancing the world clock, while motions and questions that lapse need
// StepSeconds, which runs the frames.
class TipsBarTest : public TipsWorld {};

// Every text shown on a button, in tree order.
std::vector<std::string> Texts(eng::Node* n) {
  std::vector<std::string> out;
  n->visit([&](eng::Node& c) {
    // Does not ask whether the label is active, so a caller that cares about visibility must check
    // it itself.
    if (auto* t = c.getComponent<eng::Text>()) out.push_back(t->text());
  });
  return out;
}

TEST_F(TipsBarTest, EachKindOfItemShowsItsVariantButtonsAndTexts) {
  struct Case {
    const char* kind;
    int32_t id;
    ShowType show;
    bool drain;
    // expected
    bool empty, category, sell, unlock;
    const char* cost;  // sellContent or unlockContent; "" when neither button shows
  };
  // The state of the cell decides as much as the id. 10102 sells for 2 when normal but unlocks for
  // 4 when boxed; 10104 offers only its category when stocked, an unlock for 20 when locked, and
  // the empty variant when drained.
  const Case cases[] = {
      {"sellable item", 10102, ShowType::Normal, false, false, true, true, false, "2"},
      {"top level of its family", 10410, ShowType::Normal, false, false, true, true, false, "70"},
      {"item that cannot be sold", 10104, ShowType::Normal, false, false, true, false, false, ""},
      {"consumable", 20101, ShowType::Normal, false, false, true, false, false, ""},
      {"one-shot producer", 30201, ShowType::Normal, false, false, true, false, false, ""},
      {"chest with stock", 30101, ShowType::Normal, false, false, true, false, false, ""},
      {"locked item", 10101, ShowType::Unlock, false, false, true, false, true, "2"},
      {"boxed item", 10102, ShowType::BoxUnlock, false, false, true, false, true, "4"},
      {"locked producer", 10104, ShowType::Unlock, false, false, true, false, true, "20"},
      {"drained producer", 10104, ShowType::Normal, true, true, false, false, false, ""},
  };
  Index at{3, 4};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    // Reusing one cell and one bar also shows that a variant leaves no button of the previous one
    // behind.
    if (!cells()->IsNullData(at)) cells()->SellData(at);
    Put(at, c.id, c.show);
    if (c.drain) Drain(at);
    Describe(at);
    EXPECT_EQ(Shown(tips->emptyContainerTips), c.empty);
    // Exactly one of the two halves of the bar may show.
    EXPECT_EQ(Shown(tips->cellTips), !c.empty);
    if (c.empty) {
      EXPECT_TRUE(Shown(tips->freeSpeedBtn));
      EXPECT_TRUE(Shown(tips->skipBtn));
      // The checks below concern the other half, so the category, sell and unlock values of a
      // drained row are not compared.
      continue;
    }
    EXPECT_EQ(Shown(tips->categoryBtn), c.category);
    EXPECT_EQ(Shown(tips->sellBtn), c.sell);
    EXPECT_EQ(Shown(tips->unlockBtn), c.unlock);
    const ItemRule* rule = rules()->GetItemRule(c.id);
    ASSERT_NE(rule, nullptr);
    EXPECT_EQ(Txt(tips->nameLbl), L(rule->name));
    // The comparison above would also hold if both sides were empty, as with a missing text.
    EXPECT_FALSE(Txt(tips->nameLbl).empty());
    EXPECT_EQ(Txt(tips->descriptionLbl), L(rule->info));
    if (c.sell) {
      // Txt returns a std::string, so this compares the characters and not two pointers.
      EXPECT_EQ(Txt(tips->sellContent), c.cost);
    }
    if (c.unlock) {
      EXPECT_EQ(Txt(tips->unlockContent), c.cost);
    }
  }
}

TEST_F(TipsBarTest, NothingSelectedHidesTheButtonsAndTellsThePlayerToTap) {
  Put({1, 1}, 10102);
  Describe({1, 1});
  // Makes sure there is something to clear, otherwise the checks below would prove nothing.
  ASSERT_TRUE(Shown(tips->sellBtn));
  // An empty cell tapped clears the bar.
  Describe({2, 2});
  EXPECT_TRUE(Shown(tips->cellTips));
  EXPECT_FALSE(Shown(tips->emptyContainerTips));
  EXPECT_FALSE(Shown(tips->categoryBtn));
  EXPECT_FALSE(Shown(tips->sellBtn));
  EXPECT_FALSE(Shown(tips->unlockBtn));
  EXPECT_EQ(Txt(tips->nameLbl), "");
  EXPECT_EQ(Txt(tips->descriptionLbl), L("TXT_DesPage_Des_0000"));
  // Guards the comparison above against an empty text on both sides.
  EXPECT_FALSE(L("TXT_DesPage_Des_0000").empty());
}

TEST_F(TipsBarTest, SellingFromTheBarPaysTheGoldAndClearsTheBar) {
  Put({2, 3}, 10410);
  Describe({2, 3});
  int32_t gold = player()->GoldNum();
  Press(tips->sellBtn);
  EXPECT_EQ(player()->GoldNum(), gold + 70);
  EXPECT_TRUE(cells()->IsNullData({2, 3}));
  EXPECT_FALSE(Shown(tips->sellBtn));
  // No Describe follows the sale: selling itself has to reset the bar.
  EXPECT_EQ(Txt(tips->descriptionLbl), L("TXT_DesPage_Des_0000"));
}

TEST_F(TipsBarTest, UnlockingSpendsTheDiamondsOnlyWhenThePlayerHasThem) {
  Put({0, 0}, 10104, ShowType::Unlock);  // unlocks for 20
  Describe({0, 0});
  // Empties the purse first so that it then holds exactly 19, one short of the price.
  player()->ReduceMonetart(MoneyType::diamondsMoney, 0, player()->DiamondsNum());
  player()->AddMonetart(MoneyType::diamondsMoney, 0, 19, false);
  Press(tips->unlockBtn);
  EXPECT_EQ(player()->DiamondsNum(), 19);
  EXPECT_EQ(cells()->GetCellData({0, 0})->ShowType, ShowType::Unlock);
  EXPECT_TRUE(Shown(tips->unlockBtn));
  // With too few diamonds the first press leads straight here, without asking for a confirmation.
  EXPECT_TRUE(IsShown("DiamondsShortPanel"));
  Panel<UIPanel>("DiamondsShortPanel")->ClickHideBtn();
  StepSeconds(0.3f);

  // 19 + 1 = 20, so a purse that matches the price exactly must be enough.
  player()->AddMonetart(MoneyType::diamondsMoney, 0, 1, false);
  Press(tips->unlockBtn);  // asks
  Press(tips->unlockBtn);  // confirmed
  EXPECT_EQ(player()->DiamondsNum(), 0);
  EXPECT_EQ(cells()->GetCellData({0, 0})->ShowType, ShowType::Normal);
  // Refilled for the now open producer: it cannot be sold, so only the category button.
  EXPECT_FALSE(Shown(tips->unlockBtn));
  EXPECT_FALSE(Shown(tips->sellBtn));
  EXPECT_TRUE(Shown(tips->categoryBtn));
}

TEST_F(TipsBarTest, SkippingARefillChargesForTheTimeLeftAndRefillsTheProducer) {
  Put({4, 4}, 10104);  // 36 units, 25 s each, skip 11
  Drain({4, 4});
  world->clock().advance(600.0);  // 300 of 900 s left
  // Adds the difference, so the purse holds exactly 50 whatever the world started with.
  player()->AddMonetart(MoneyType::diamondsMoney, 0, 50 - player()->DiamondsNum(), false);
  Describe({4, 4});
  ASSERT_TRUE(Shown(tips->skipBtn));
  // 300 / 900 × 11 is 3.67, and part of a diamond is charged as a whole one.
  EXPECT_EQ(Txt(tips->skipContent), "4");  // the price on the button is the price paid
  Press(tips->skipBtn);
  // The second press confirms; the first only asked.
  Press(tips->skipBtn);
  EXPECT_EQ(player()->DiamondsNum(), 50 - 4);  // ceil(300 / 900 × 11)
  // The stock comes back as 12, not as the 36 units the waiting time is reckoned from.
  EXPECT_EQ(cells()->GetCellData({4, 4})->CurStock, 12);
  EXPECT_FALSE(Shown(tips->emptyContainerTips));
  EXPECT_TRUE(Shown(tips->categoryBtn));
}

TEST_F(TipsBarTest, TheFreeSpeedUpAsksForAVideoAndWithoutOneShowsTheNoticeOnly) {
  Put({4, 4}, 10104);
  Drain({4, 4});
  // Kept as the reference for both halves of the test: unchanged without a video, earlier after
  // one.
  int64_t due = cells()->GetCellData({4, 4})->RecoverAllTimeNode;
  Describe({4, 4});
  int before = ADSStateManager::Instance()->requestCount();
  Press(tips->freeSpeedBtn);
  // The request counts even though no video follows; this test adds no AdsManager to the world.
  EXPECT_EQ(ADSStateManager::Instance()->requestCount(), before + 1);
  EXPECT_EQ(cells()->GetCellData({4, 4})->RecoverAllTimeNode, due);
  EXPECT_TRUE(Shown(tips->emptyContainerTips));
  auto* pop = Panel<PopPanel>("PopPanel");
  ASSERT_NE(pop, nullptr);
  EXPECT_EQ(Txt(pop->content), L("UI_CMLost_tips_0001"));
  EXPECT_FLOAT_EQ(pop->time, 1.5f);

  // Once a video was watched, the stored action runs: the refill comes speedup seconds sooner.
  tips->FreeStockCallBack();
  // The time is in milliseconds, so a speedup of 150 s takes 150000 off it. The callback is run
  // directly, in place of a finished video.
  EXPECT_EQ(cells()->GetCellData({4, 4})->RecoverAllTimeNode, due - 150 * 1000);
}

TEST_F(TipsBarTest, ADrainedProducerKeepsTheEarlierSellActionButNeverCallsIt) {
  Put({1, 1}, 10102);
  Put({4, 4}, 10104);
  Drain({4, 4});
  Describe({1, 1});
  // The sellable item must have stored its action first, or there would be nothing to keep.
  ASSERT_TRUE(tips->sellAction);
  Describe({4, 4});
  EXPECT_TRUE(tips->sellAction);  // kept from the sellable item
  int32_t gold = player()->GoldNum();
  int32_t diamonds = player()->DiamondsNum();
  // Without diamonds the skip press cannot pay, so any change seen afterwards would come from the
  // wrong action.
  player()->ReduceMonetart(MoneyType::diamondsMoney, 0, diamonds);
  Press(tips->skipBtn);  // too few diamonds: nothing
  EXPECT_EQ(player()->GoldNum(), gold);
  // Had the press run the kept action, the item at {1, 1} would have been sold and the gold would
  // have grown.
  EXPECT_FALSE(cells()->IsNullData({1, 1}));
  EXPECT_EQ(cells()->GetCellData({4, 4})->CurStock, 0);
}

TEST_F(TipsBarTest, TheBannerListsTheDemandedItemsInOrderWithFullCounts) {
  // The third field lists the demanded items as id:count pairs parted by "|", and the fourth the
  // rewards. Only the demanded ones get cells, so 20101 must not appear.
  TaskData task{"7001", "role3", "10402:2|10701:1", "20101:1", "TXT_Task_Talk_1001"};
  gamePanels.ShowTaskCompleteWindow(task);
  eng::Node* cellsNode = tips->taskCellTemplate->parent();
  ASSERT_EQ(cellsNode->childCount(), 3u);  // the template and two cells
  EXPECT_FALSE(tips->taskCellTemplate->activeSelf());
  const char* counts[] = {"2/2", "1/1"};
  const int32_t ids[] = {10402, 10701};
  for (size_t i = 0; i < 2; ++i) {
    // Child 0 is the hidden template, so the cell for item i is child i + 1.
    eng::Node* cell = cellsNode->child(i + 1);
    EXPECT_TRUE(cell->activeSelf());
    // The banner stands for an order that is ready, so have and need are equal: "10402:2" gives
    // "2/2". The lookup depends on the template's child order, picture first and then the holder
    // of the count.
    EXPECT_EQ(Txt(cell->child(1)->child(0)->getComponent<eng::Text>()), counts[i]);
    auto want = assets->loadPicture("Icons/" + rules()->GetItemRule(ids[i])->icon);
    // Two pictures that both failed to load would compare equal below.
    ASSERT_NE(want, nullptr);
    EXPECT_EQ(cell->child(0)->getComponent<eng::Image>()->picture(), want);
  }
  EXPECT_EQ(Txt(tips->taskContent), L("TXT_Task_Talk_1001"));
  EXPECT_EQ(tips->characterImage->picture(), assets->loadPicture("roleImage/role3"));
  EXPECT_TRUE(gamePanels.Called("ShowTaskCompleteWindow 7001"));

  // A second order rebuilds the cells rather than adding to them.
  gamePanels.ShowTaskCompleteWindow(TaskData{"7002", "role1", "10401:3", "", "TXT_Task_Talk_1002"});
  // The template and one cell; adding to the old cells would give four children.
  ASSERT_EQ(cellsNode->childCount(), 2u);
  EXPECT_EQ(Txt(cellsNode->child(1)->child(1)->child(0)->getComponent<eng::Text>()), "3/3");
}

// Each call schedules its own hide and a later call does not cancel the earlier one. Counted from
// the start, the second banner comes at 2.3 s, the bar is still in place at 5.1 s, and by 5.7 s
// the first hide has taken it away.
TEST_F(TipsBarTest, TheFirstBannersHideFiresFiveSecondsAfterItsOwnSlideIn) {
  eng::Node* banner = tips->taskCompleteTips;
  float y = tips->taskStartYPos;
  tips->InitTaskCompleteWindow(TaskData{"7001", "role1", "10401:1", "", "TXT_Task_Talk_1001"});
  StepSeconds(0.3f);
  EXPECT_NEAR(banner->rect().anchoredPosition.x, -63.f, 0.01f);
  // The banner slides sideways only, so its height must stay where it started.
  EXPECT_NEAR(banner->rect().anchoredPosition.y, y, 0.01f);
  StepSeconds(2.0f);  // 2 s after the first slide-in ended
  tips->InitTaskCompleteWindow(TaskData{"7002", "role2", "10402:1", "", "TXT_Task_Talk_1002"});
  StepSeconds(0.3f);
  EXPECT_NEAR(banner->rect().anchoredPosition.x, -63.f, 0.01f);
  // The first hide: 5 s after the first arrival, about 2.7 s after the second.
  StepSeconds(2.5f);
  EXPECT_NEAR(banner->rect().anchoredPosition.x, -63.f, 0.01f);
  StepSeconds(0.6f);
  EXPECT_NEAR(banner->rect().anchoredPosition.x, -2000.f, 0.01f);
  EXPECT_TRUE(banner->activeSelf());  // off screen, not hidden
  // The second scheduled hide runs on the banner that is already away.
  StepSeconds(3.0f);
  // The second hide falls due at roughly 7.6 s and this check comes at 8.7 s, so it has run by now
  // and must have changed nothing.
  EXPECT_NEAR(banner->rect().anchoredPosition.x, -2000.f, 0.01f);
}

TEST_F(TipsBarTest, ARestingProducerCountsDownPricesItsRefillAndTheBarFollowsItsReturn) {
  Index at{4, 4};
  Put(at, 10104);  // 36 units × 25 s = 900 s, skip 11
  Drain(at);
  // Describe does not record a selection, so the test does. The bar follows a returning producer
  // only while its cell is the recorded one, as the last part of the test shows.
  mgm->Recorder().selected = at;
  Describe(at);
  ASSERT_TRUE(Shown(tips->emptyContainerTips));
  auto left = [&](const char* clock) { return panel_parts::Fill(L("UI_Tips_RestLeft"), clock); };
  EXPECT_EQ(Txt(tips->emptyTitle), left("15:00"));
  // With the whole 900 s still to wait, the full price of 11 is due.
  EXPECT_EQ(Txt(tips->skipContent), "11");
  world->clock().advance(600.0);
  Step();
  // 900 - 600 leaves 300 s, and 300 / 900 × 11 = 3.67 is rounded up to 4.
  EXPECT_EQ(Txt(tips->emptyTitle), left("05:00"));
  EXPECT_EQ(Txt(tips->skipContent), "4");
  world->clock().advance(299.5);
  Step();
  EXPECT_EQ(Txt(tips->emptyTitle), left("00:01"));  // rounded up, never 00:00 while resting
  // With half a second left the share of the price is far below one diamond, but rounding up keeps
  // the refill from becoming free.
  EXPECT_EQ(Txt(tips->skipContent), "1");

  // Back: the bar describes the refilled producer without a tap.
  world->clock().advance(1.0);
  // The clock is now half a second past the due time. The frames let the refill happen and the bar
  // take notice of it.
  Step(2);
  EXPECT_GT(cells()->GetCellData(at)->CurStock, 0);
  EXPECT_FALSE(Shown(tips->emptyContainerTips));
  EXPECT_TRUE(Shown(tips->cellTips));
  EXPECT_EQ(Txt(tips->nameLbl), L(rules()->GetItemRule(10104)->name));

  // A producer that is not selected any more leaves the bar alone when it comes back.
  Drain(at);
  Describe(at);
  Put({1, 1}, 10102);
  // Moves the selection away while the producer still rests, which is the condition under test.
  mgm->Recorder().selected = {1, 1};
  Describe({1, 1});
  // One second more than the full 900 s, so the producer is surely back.
  world->clock().advance(901.0);
  Step(2);
  // If the return had refilled the bar, the name of 10104 would stand here.
  EXPECT_EQ(Txt(tips->nameLbl), L(rules()->GetItemRule(10102)->name));
}

TEST_F(TipsBarTest, DiamondButtonsAskOnceAndATapTwiceInARowSpends) {
  struct Case {
    const char* what;
    std::function<eng::Node*()> open;  // shows the button, returns it
    std::function<bool()> spent;
  };
  auto* energy = dynamic_cast<MoreEnergyPanel*>(ui->getPanel("MoreEnergyPanel"));
  ASSERT_NE(energy, nullptr);
  const Case cases[] = {
      {"unlock", [&] { Put({0, 0}, 10104, ShowType::Unlock); Describe({0, 0}); return tips->unlockBtn; },
       [&] { return cells()->GetCellData({0, 0})->ShowType == ShowType::Normal; }},
      {"refill", [&] { Put({4, 4}, 10104); Drain({4, 4}); Describe({4, 4}); return tips->skipBtn; },
       [&] { return cells()->GetCellData({4, 4})->CurStock > 0; }},
      {"energy", [&] { ui->ShowPanel(energy); Step(20); return energy->Find("window/diamondBtn"); },
       [&] { return player()->StrengthNum() >= 150; }},
      {"gift bag",
       [&] {
         // Replaces the world's bags when the case is opened, not when the table is built. The bag
         // costs 15, well within the purse of 100.
         TimeGiftBagData::inst = std::make_unique<TimeGiftBagData>(
             std::string(R"([{"GiftBagId":1,"GiftBagBuyType":1,"GiftBagCostNum":15,"GiftBagTitle":"TeaBreak",
               "GiftBagTime":30,"GiftBagItems":[{"ItemName":"GoldCoins","ItemNum":50}]}])"),
             std::string(R"([{"ConditionType":1,"ConditionId":1,"ConditionNum":1,"ConditionTime":120}])"));
         // The bag has to be on offer before the shop opens, as the button returned below belongs
         // to the featured offer.
         TimeGiftBagData::inst->CheckTrigger(GiftBagCondition::EnergyRanOut);
         ShopPanel* shop = ShopPanel::Open(ShopPanel::Tab::Offers, "test");
         Step(20);
         return shop->Find("window/offers/featured/buyBtn");
       },
       [&] { return TimeGiftBagData::inst->OfferedBag() == nullptr; }},
  };
  // The test's gift bags go, whatever the world had comes back.
  struct KeepBags {
    // Created before the loop opens any case, so it still takes the world's own bags. The
    // destructor gives them back even when a failed assertion leaves the test early.
    std::unique_ptr<TimeGiftBagData> kept = std::move(TimeGiftBagData::inst);
    ~KeepBags() { TimeGiftBagData::inst = std::move(kept); }
  } keepBags;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case starts from exactly 100 diamonds, so a purse still at 100 means nothing was
    // charged.
    player()->AddMonetart(MoneyType::diamondsMoney, 0, 100 - player()->DiamondsNum(), false);
    // Starts at 50 so that the energy case, which asks for at least 150, passes only if 100 or
    // more were added.
    player()->ReduceStrength(player()->StrengthNum() - 50);
    eng::Node* btn = c.open();
    Step(2);  // the labels take their language
    // Taken after the labels have settled, because the same list must come back once the question
    // lapses.
    std::vector<std::string> before = Texts(btn);
    Press(btn);
    EXPECT_EQ(player()->DiamondsNum(), 100);
    EXPECT_FALSE(c.spent());
    auto asked = Texts(btn);
    EXPECT_NE(std::find(asked.begin(), asked.end(), L("UI_Tips_Confirm")), asked.end());
    // The question stands in the middle of its button.
    int questions = 0;
    for (const auto& child : btn->children()) {
      auto* t = child->getComponent<eng::Text>();
      // Texts ignores whether a label is active, so this loop counts the question only where the
      // player can see it.
      if (!child->activeSelf() || !t || t->text() != L("UI_Tips_Confirm")) continue;
      ++questions;
      EXPECT_EQ(child->rect().anchoredPosition.x, 0.f);
    }
    EXPECT_EQ(questions, 1);
    // A press long after the question asks again instead of spending.
    StepSeconds(3.5f);
    EXPECT_EQ(Texts(btn), before);
    // This press asks once more and the next one spends. If the old question still held, this one
    // would already buy.
    Press(btn);
    EXPECT_FALSE(c.spent());
    Press(btn);
    EXPECT_TRUE(c.spent());
    // The prices differ from case to case, so only the fact that something was charged is checked.
    EXPECT_LT(player()->DiamondsNum(), 100);
  }
}

TEST_F(TipsBarTest, TooFewDiamondsSaysHowManyAndWhereMoreComeFrom) {
  player()->ReduceMonetart(MoneyType::diamondsMoney, 0, player()->DiamondsNum());
  player()->AddMonetart(MoneyType::diamondsMoney, 0, 3, false);
  auto* energy = dynamic_cast<MoreEnergyPanel*>(ui->getPanel("MoreEnergyPanel"));
  ui->ShowPanel(energy);
  Step(20);
  int32_t strength = player()->StrengthNum();
  // Costs 10 with 3 in the purse, so it opens the shortfall panel and grants no energy.
  Press(energy->Find("window/diamondBtn"));
  EXPECT_EQ(player()->StrengthNum(), strength);
  EXPECT_EQ(player()->DiamondsNum(), 3);
  auto* shortPanel = Panel<DiamondsShortPanel>("DiamondsShortPanel");
  ASSERT_NE(shortPanel, nullptr);
  EXPECT_TRUE(IsShown("DiamondsShortPanel"));
  // Compared with a literal sentence to check the filled-in numbers; this works because the
  // fixture starts in English.
  EXPECT_EQ(Txt(shortPanel->des), "This needs 10 diamonds; you have 3.");
  // The game has a shop: the panel leads there, to the diamonds.
  EXPECT_TRUE(Shown(shortPanel->shopBtn));
  EXPECT_FALSE(Shown(shortPanel->Find("window/okBtn")));
  EXPECT_EQ(Txt(shortPanel->hint), L("UI_Diamonds_ShopHint"));

  // The board's own payments report through the rules.
  Put({4, 4}, 10104);
  Drain({4, 4});
  Describe({4, 4});
  Press(tips->skipBtn);
  // The recorded call carries the price and then the diamonds held. The producer has just been
  // drained, so the full 11 is due.
  EXPECT_TRUE(gamePanels.Called("ShowDiamondsShort 11 3"));
  // Read through the same pointer: the second shortfall fills the existing panel anew.
  EXPECT_EQ(Txt(shortPanel->des), "This needs 11 diamonds; you have 3.");

  Press(shortPanel->shopBtn);
  Step(20);
  auto* shop = Panel<ShopPanel>("ShopPanel");
  ASSERT_NE(shop, nullptr);
  EXPECT_TRUE(IsShown("ShopPanel"));
  EXPECT_FALSE(IsShown("DiamondsShortPanel"));
  EXPECT_EQ(shop->tab(), ShopPanel::Tab::Offers);
  // The shop is told why it was opened, which sets this visit apart from one the player makes
  // alone.
  EXPECT_EQ(shop->reason(), "diamonds_short");
}

TEST_F(TipsBarTest, TheButtonUnderTheLeavingBannerIgnoresTapsForHalfASecond) {
  Put({1, 1}, 10102);
  Describe({1, 1});
  eng::Node* banner = tips->taskCompleteTips;
  tips->InitTaskCompleteWindow(TaskData{"7001", "role1", "10401:1", "", "TXT_Task_Talk_1001"});
  StepSeconds(0.3f);
  ASSERT_NEAR(banner->rect().anchoredPosition.x, -63.f, 0.01f);
  // Caps the wait below at 600 frames, so a banner that never leaves fails the checks instead of
  // hanging the run.
  int frames = 0;
  while (banner->rect().anchoredPosition.x > -63.5f && frames++ < 600) Step();
  // The band has just started to leave: a tap meant for it lands on "Sell".
  Press(tips->sellBtn);
  // Press itself requires the button to be visible, so the tap is ignored while the button still
  // shows; it is not hidden for that time.
  EXPECT_FALSE(cells()->IsNullData({1, 1}));
  StepSeconds(0.5f);
  Press(tips->sellBtn);
  // Half a second after the banner began to leave, taps are still ignored.
  EXPECT_FALSE(cells()->IsNullData({1, 1}));
  StepSeconds(0.25f);  // 0.75 s after it started to leave
  Press(tips->sellBtn);
  EXPECT_TRUE(cells()->IsNullData({1, 1}));
}

TEST_F(TipsBarTest, SellingAnItemAnOrderNeedsAsksFirst) {
  auto* orders = world->addRoot("TaskMgr")->addComponent<TaskMgr>();
  // The component makes itself the shared instance when it is added.
  ASSERT_EQ(TaskMgr::Instance, orders);
  orders->taskNeedItemDict[10102] = 1;
  Put({1, 1}, 10102);
  Put({2, 2}, 10410);  // no order needs it: sold at the first press
  Describe({2, 2});
  Press(tips->sellBtn);
  // Shows that the question depends on the order and is not asked for every sale.
  EXPECT_TRUE(cells()->IsNullData({2, 2}));

  Describe({1, 1});
  Press(tips->sellBtn);
  EXPECT_FALSE(cells()->IsNullData({1, 1}));
  EXPECT_EQ(Txt(tips->descriptionLbl), L("UI_Tips_SellNeeded"));
  // The bar turns into the question: the description gives the warning and the button's label
  // changes with it.
  EXPECT_EQ(Txt(tips->sellBtn->find("label")->getComponent<eng::Text>()), L("UI_Tips_SellAnyway"));
  Press(tips->sellBtn);
  EXPECT_TRUE(cells()->IsNullData({1, 1}));
}

TEST_F(TipsBarTest, TheBarStaysBeneathThePanelsOfItsLayer) {
  EXPECT_EQ(tips->node()->parent(), ui->panelLayers["MainScene"].layer);
  eng::Node* other = ui->panelLayers["MainScene"].layer->createChild("Other");
  (void)other;
  // Clears the flag so that the call below is a real change from hidden to shown.
  tips->show = false;
  tips->Show(true);
  // Index 0 is drawn first, so every sibling, such as the one created above, lies over the bar.
  EXPECT_EQ(tips->node()->siblingIndex(), 0);
}

}  // namespace
}  // namespace tips_test
