// The item tips bar: which variant, buttons and texts each kind of item gets from the merge
// controller, what its buttons do through the real rules, and the order-ready banner.
#include "tests/tips/TipsFixture.h"

#include "common/TaskData.h"
#include "monetisation/ADSStateManager.h"

namespace tips_test {
namespace {

class TipsBarTest : public TipsWorld {};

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
    if (!cells()->IsNullData(at)) cells()->SellData(at);
    Put(at, c.id, c.show);
    if (c.drain) Drain(at);
    Describe(at);
    EXPECT_EQ(Shown(tips->emptyContainerTips), c.empty);
    EXPECT_EQ(Shown(tips->cellTips), !c.empty);
    if (c.empty) {
      EXPECT_TRUE(Shown(tips->freeSpeedBtn));
      EXPECT_TRUE(Shown(tips->skipBtn));
      continue;
    }
    EXPECT_EQ(Shown(tips->categoryBtn), c.category);
    EXPECT_EQ(Shown(tips->sellBtn), c.sell);
    EXPECT_EQ(Shown(tips->unlockBtn), c.unlock);
    const ItemRule* rule = rules()->GetItemRule(c.id);
    ASSERT_NE(rule, nullptr);
    EXPECT_EQ(Txt(tips->nameLbl), L(rule->name));
    EXPECT_FALSE(Txt(tips->nameLbl).empty());
    EXPECT_EQ(Txt(tips->descriptionLbl), L(rule->info));
    if (c.sell) {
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
  EXPECT_EQ(Txt(tips->descriptionLbl), L("TXT_DesPage_Des_0000"));
}

TEST_F(TipsBarTest, UnlockingSpendsTheDiamondsOnlyWhenThePlayerHasThem) {
  Put({0, 0}, 10104, ShowType::Unlock);  // unlocks for 20
  Describe({0, 0});
  player()->ReduceMonetart(MoneyType::diamondsMoney, 0, player()->DiamondsNum());
  player()->AddMonetart(MoneyType::diamondsMoney, 0, 19, false);
  Press(tips->unlockBtn);
  EXPECT_EQ(player()->DiamondsNum(), 19);
  EXPECT_EQ(cells()->GetCellData({0, 0})->ShowType, ShowType::Unlock);
  EXPECT_TRUE(Shown(tips->unlockBtn));
  EXPECT_FALSE(IsShown("PopPanel"));

  player()->AddMonetart(MoneyType::diamondsMoney, 0, 1, false);
  Press(tips->unlockBtn);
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
  player()->AddMonetart(MoneyType::diamondsMoney, 0, 50 - player()->DiamondsNum(), false);
  Describe({4, 4});
  ASSERT_TRUE(Shown(tips->skipBtn));
  Press(tips->skipBtn);
  EXPECT_EQ(player()->DiamondsNum(), 50 - 4);  // ceil(300 / 900 × 11)
  EXPECT_EQ(cells()->GetCellData({4, 4})->CurStock, 12);
  EXPECT_FALSE(Shown(tips->emptyContainerTips));
  EXPECT_TRUE(Shown(tips->categoryBtn));
}

TEST_F(TipsBarTest, TheFreeSpeedUpAsksForAVideoAndWithoutOneShowsTheNoticeOnly) {
  Put({4, 4}, 10104);
  Drain({4, 4});
  int64_t due = cells()->GetCellData({4, 4})->RecoverAllTimeNode;
  Describe({4, 4});
  int before = ADSStateManager::Instance()->requestCount();
  Press(tips->freeSpeedBtn);
  EXPECT_EQ(ADSStateManager::Instance()->requestCount(), before + 1);
  EXPECT_EQ(cells()->GetCellData({4, 4})->RecoverAllTimeNode, due);
  EXPECT_TRUE(Shown(tips->emptyContainerTips));
  auto* pop = Panel<PopPanel>("PopPanel");
  ASSERT_NE(pop, nullptr);
  EXPECT_EQ(Txt(pop->content), L("UI_CMLost_tips_0001"));
  EXPECT_FLOAT_EQ(pop->time, 1.5f);

  // Once a video was watched, the stored action runs: the refill comes speedup seconds sooner.
  tips->FreeStockCallBack();
  EXPECT_EQ(cells()->GetCellData({4, 4})->RecoverAllTimeNode, due - 150 * 1000);
}

TEST_F(TipsBarTest, ADrainedProducerKeepsTheEarlierSellActionButNeverCallsIt) {
  Put({1, 1}, 10102);
  Put({4, 4}, 10104);
  Drain({4, 4});
  Describe({1, 1});
  ASSERT_TRUE(tips->sellAction);
  Describe({4, 4});
  EXPECT_TRUE(tips->sellAction);  // kept from the sellable item
  int32_t gold = player()->GoldNum();
  int32_t diamonds = player()->DiamondsNum();
  player()->ReduceMonetart(MoneyType::diamondsMoney, 0, diamonds);
  Press(tips->skipBtn);  // too few diamonds: nothing
  EXPECT_EQ(player()->GoldNum(), gold);
  EXPECT_FALSE(cells()->IsNullData({1, 1}));
  EXPECT_EQ(cells()->GetCellData({4, 4})->CurStock, 0);
}

TEST_F(TipsBarTest, TheBannerListsTheDemandedItemsInOrderWithFullCounts) {
  TaskData task{"7001", "role3", "10402:2|10701:1", "20101:1", "TXT_Task_Talk_1001"};
  gamePanels.ShowTaskCompleteWindow(task);
  eng::Node* cellsNode = tips->taskCellTemplate->parent();
  ASSERT_EQ(cellsNode->childCount(), 3u);  // the template and two cells
  EXPECT_FALSE(tips->taskCellTemplate->activeSelf());
  const char* counts[] = {"2/2", "1/1"};
  const int32_t ids[] = {10402, 10701};
  for (size_t i = 0; i < 2; ++i) {
    eng::Node* cell = cellsNode->child(i + 1);
    EXPECT_TRUE(cell->activeSelf());
    EXPECT_EQ(Txt(cell->child(1)->child(0)->getComponent<eng::Text>()), counts[i]);
    auto want = assets->loadPicture("Icons/" + rules()->GetItemRule(ids[i])->icon);
    ASSERT_NE(want, nullptr);
    EXPECT_EQ(cell->child(0)->getComponent<eng::Image>()->picture(), want);
  }
  EXPECT_EQ(Txt(tips->taskContent), L("TXT_Task_Talk_1001"));
  EXPECT_EQ(tips->characterImage->picture(), assets->loadPicture("roleImage/role3"));
  EXPECT_TRUE(gamePanels.Called("ShowTaskCompleteWindow 7001"));

  // A second order rebuilds the cells rather than adding to them.
  gamePanels.ShowTaskCompleteWindow(TaskData{"7002", "role1", "10401:3", "", "TXT_Task_Talk_1002"});
  ASSERT_EQ(cellsNode->childCount(), 2u);
  EXPECT_EQ(Txt(cellsNode->child(1)->child(1)->child(0)->getComponent<eng::Text>()), "3/3");
}

TEST_F(TipsBarTest, TheFirstBannersHideFiresFiveSecondsAfterItsOwnSlideIn) {
  eng::Node* banner = tips->taskCompleteTips;
  float y = tips->taskStartYPos;
  tips->InitTaskCompleteWindow(TaskData{"7001", "role1", "10401:1", "", "TXT_Task_Talk_1001"});
  StepSeconds(0.3f);
  EXPECT_NEAR(banner->rect().anchoredPosition.x, -63.f, 0.01f);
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
  EXPECT_NEAR(banner->rect().anchoredPosition.x, -2000.f, 0.01f);
}

TEST_F(TipsBarTest, TheBarStaysBeneathThePanelsOfItsLayer) {
  EXPECT_EQ(tips->node()->parent(), ui->panelLayers["MainScene"].layer);
  eng::Node* other = ui->panelLayers["MainScene"].layer->createChild("Other");
  (void)other;
  tips->show = false;
  tips->Show(true);
  EXPECT_EQ(tips->node()->siblingIndex(), 0);
}

}  // namespace
}  // namespace tips_test
