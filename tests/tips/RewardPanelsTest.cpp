// The reward panel (collecting and doubling), the level panel, the energy, new-producer and
// notice panels.
#include "tests/tips/TipsFixture.h"

#include "engine/ui/HitTest.h"
#include "engine/ui/NodeDump.h"

#include "monetisation/ADSStateManager.h"

namespace tips_test {
namespace {

// Drives the reward, level and prompt panels the way a player would and compares what they show
// with what the player data then holds. A typical test sets up the player, opens a panel through
// gamePanels or ui->getPanel, lets frames pass, presses a button and reads the result. The
// fixtures share the game state of TipsWorld: the player's counters, the saved keys, the panel
// manager and tutorEvents, the count of guide reports. Order matters, so counters are read before
// the action that changes them, and the saved guide index is set before the step that looks at it.
class RewardPanelsTest : public TipsWorld {
 protected:
  // Opening goes through gamePanels, not the panel itself, and this path also leaves the rewards
  // recorded as owed, which the tests on kOwedRewardKey rely on. One frame passes before the panel
  // is looked up.
  RewardPanel* OpenReward(const std::vector<SimpleItemData>& rewards) {
    gamePanels.ShowRewardPanel(rewards);
    Step();
    return Panel<RewardPanel>("RewardPanel");
  }
};

// Ids cycle through 10401 to 10405 while the count is the position plus one, so n = 7 ends with
// 10401 times 6 and 10402 times 7. Ids repeat from the sixth entry on, but the counts never do, so
// a cell in the wrong place or two entries merged into one would be noticed.
std::vector<SimpleItemData> Rewards(int n) {
  std::vector<SimpleItemData> out;
  for (int i = 0; i < n; ++i) out.push_back({10401 + i % 5, i + 1});
  return out;
}

// The panel has three rows, filled from the first on. Four rewards give 3, 1 and 0 cells, and the
// row left empty is switched off instead of staying as a blank line.
TEST_F(RewardPanelsTest, RewardsFillRowsOfThree) {
  struct Case {
    int rewards;
    std::vector<size_t> perRow;
    std::vector<bool> rowShown;
  };
  for (const Case& c : {Case{1, {1, 0, 0}, {true, false, false}}, Case{3, {3, 0, 0}, {true, false, false}},
                        Case{4, {3, 1, 0}, {true, true, false}}, Case{7, {3, 3, 1}, {true, true, true}}}) {
    SCOPED_TRACE(c.rewards);
    RewardPanel* p = OpenReward(Rewards(c.rewards));
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->rewardGrid.size(), 3u);
    for (size_t r = 0; r < 3; ++r) {
      EXPECT_EQ(p->rewardGrid[r]->childCount(), c.perRow[r]) << "row " << r;
      EXPECT_EQ(p->rewardGrid[r]->activeSelf(), c.rowShown[r]) << "row " << r;
    }
    // The cells come back in reward order across the rows, so cell 3 is the first one of the
    // second row.
    auto cells = p->cells();
    ASSERT_EQ(cells.size(), static_cast<size_t>(c.rewards));
    for (int i = 0; i < c.rewards; ++i) {
      EXPECT_EQ(cells[i]->idx, i);
      EXPECT_EQ(Txt(cells[i]->count), "x" + std::to_string(i + 1));
      EXPECT_EQ(cells[i]->icon->picture(), assets->loadPicture("Icons/" + rules()->GetItemRule(10401 + i % 5)->icon));
    }
    // Removed without collecting, then given a frame, so that the next case fills a fresh panel
    // and not the rows of this one.
    p->DestroyPanel();
    Step();
  }
}

// A consumable shows its count times the effect of one piece: two of 20402 read "+10", so each
// gives 5, and four of 20101 read "+8", so each gives 2. An ordinary item shows its plain count
// with an "x".
TEST_F(RewardPanelsTest, ConsumablesShowWhatTheyGiveWithTheCountersIconAndItemsShowThemselves) {
  struct Case {
    int32_t id, count;
    const char* picture;  // resource path
    const char* text;
  };
  const Case cases[] = {
      {20402, 2, "UI/Common/icon_diamond", "+10"}, {20301, 3, "UI/Common/icon_coin", "+15"},
      {20201, 1, "UI/Common/icon_energy", "+3"},   {20101, 4, "UI/Common/icon_star", "+8"},
      {10401, 3, nullptr, "x3"},
  };
  std::vector<SimpleItemData> rewards;
  for (const Case& c : cases) rewards.push_back({c.id, c.count});
  RewardPanel* p = OpenReward(rewards);
  ASSERT_NE(p, nullptr);
  auto cells = p->cells();
  ASSERT_EQ(cells.size(), std::size(cases));
  for (size_t i = 0; i < cells.size(); ++i) {
    SCOPED_TRACE(cases[i].id);
    EXPECT_EQ(Txt(cells[i]->count), cases[i].text);
    // A null picture in the table means that the item's own icon from the rules is expected, not a
    // counter's icon.
    std::string want = cases[i].picture ? cases[i].picture : "Icons/" + rules()->GetItemRule(cases[i].id)->icon;
    EXPECT_EQ(cells[i]->icon->picture(), assets->loadPicture(want));
  }
}

TEST_F(RewardPanelsTest, CollectingGrantsConsumablesAsEffectsAndOtherItemsAsGiftsThenThePanelGoes) {
  // 20101 is a consumable of experience; 10401 an ordinary item.
  auto effect = rules()->GetUseEffect(20101);
  // The single entry makes it valid to read begin() below, and it means that experience is the
  // whole effect to account for.
  ASSERT_EQ(effect.size(), 1u);
  ASSERT_EQ(effect.begin()->first, UseEffectType::Exp);
  int32_t exp = player()->CurExp();
  int32_t gifts = player()->getGiftCount();
  RewardPanel* p = OpenReward({{20101, 2}, {10401, 2}});
  ASSERT_TRUE(IsShown("RewardPanel"));
  Press(p->node()->findPath("MoveParent/window/collectBtn"));
  EXPECT_EQ(player()->CurExp(), exp + 2 * effect.begin()->second);
  // Gifts are counted by piece, not by entry: one entry of 10401 with count 2 adds two.
  EXPECT_EQ(player()->getGiftCount(), gifts + 2);
  EXPECT_EQ(UIPanelMgr::Instance().getPanel("RewardPanel"), nullptr);
  Step();
  // The next reward builds a fresh panel.
  RewardPanel* again = OpenReward({{10401, 1}});
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->cells().size(), 1u);
}

// The panel is opened and never collected, then two PlayerData objects are built one after the
// other on the same saved state. The first must pay the debt and remove the key; the second must
// load the paid totals and add nothing.
TEST_F(RewardPanelsTest, ShownRewardsAreOwedUntilCollectedAndAGameEndedBeforeThatPaysThemOnceAtTheNextStart) {
  // The claim that shows the panel is saved in the same frame: a kill before the collection must
  // not keep the claim and lose the reward.
  auto effect = rules()->GetUseEffect(20101).begin()->second;
  int32_t exp = player()->CurExp();
  int32_t gifts = player()->getGiftCount();
  OpenReward({{20101, 2}, {10401, 1}});
  // The saved form is id:count, with entries joined by a bar in the order shown.
  EXPECT_EQ(PlayerSaving::getString(PlayerData::kOwedRewardKey), "20101:2|10401:1");

  // The game ends here; the next start pays the owed rewards once.
  PlayerData next(rules(), ReadSource("content/json/playerLv.json"));
  EXPECT_EQ(next.CurExp(), exp + 2 * effect);
  EXPECT_EQ(next.getGiftCount(), gifts + 1);
  EXPECT_FALSE(PlayerSaving::hasKey(PlayerData::kOwedRewardKey));
  PlayerData again(rules(), ReadSource("content/json/playerLv.json"));
  EXPECT_EQ(again.CurExp(), exp + 2 * effect) << "paid twice";
  EXPECT_EQ(again.getGiftCount(), gifts + 1);
}

TEST_F(RewardPanelsTest, CollectedRewardsAreNoLongerOwed) {
  RewardPanel* p = OpenReward({{20101, 1}});
  ASSERT_TRUE(PlayerSaving::hasKey(PlayerData::kOwedRewardKey));
  int32_t exp = player()->CurExp();
  Press(p->node()->findPath("MoveParent/window/collectBtn"));
  EXPECT_GT(player()->CurExp(), exp);
  EXPECT_FALSE(PlayerSaving::hasKey(PlayerData::kOwedRewardKey));
  int32_t collected = player()->CurExp();
  // A newly built PlayerData must load exactly the total reached after collecting. A higher value
  // would mean the reward was still owed, a lower one that the collected experience was not saved.
  EXPECT_EQ(PlayerData(rules(), ReadSource("content/json/playerLv.json")).CurExp(), collected);
}

// The press must reach the ad manager, seen as one more request, but no video completes here. The
// player gets a notice, and the panel stays open so that the plain collection is still possible.
TEST_F(RewardPanelsTest, DoublingWithoutAVideoGrantsNothingAndKeepsThePanel) {
  int32_t exp = player()->CurExp();
  int32_t gifts = player()->getGiftCount();
  RewardPanel* p = OpenReward({{20101, 2}, {10401, 2}});
  int asked = ADSStateManager::Instance()->requestCount();
  Press(p->node()->findPath("MoveParent/window/doubleBtn"));
  EXPECT_EQ(ADSStateManager::Instance()->requestCount(), asked + 1);
  EXPECT_EQ(player()->CurExp(), exp);
  EXPECT_EQ(player()->getGiftCount(), gifts);
  EXPECT_TRUE(IsShown("RewardPanel"));
  ASSERT_NE(Panel<PopPanel>("PopPanel"), nullptr);
  EXPECT_EQ(Txt(Panel<PopPanel>("PopPanel")->content), L("UI_CMLost_tips_0001"));
}

TEST_F(RewardPanelsTest, AWatchedVideoDoublesEveryReward) {
  auto effect = rules()->GetUseEffect(20101);
  int32_t exp = player()->CurExp();
  int32_t gifts = player()->getGiftCount();
  RewardPanel* p = OpenReward({{20101, 2}, {10401, 2}});
  // Calls the video's completion directly, since no video plays in the test. Each count of 2 is
  // granted as 4, and the panel closes without a separate collect press.
  p->rewardComplete();
  EXPECT_EQ(player()->CurExp(), exp + 4 * effect.begin()->second);
  EXPECT_EQ(player()->getGiftCount(), gifts + 4);
  EXPECT_EQ(UIPanelMgr::Instance().getPanel("RewardPanel"), nullptr);
}

// The count is not reset between the two halves: it goes to 1 at index 17 and must still be 1
// after the same close at index 18.
TEST_F(RewardPanelsTest, TakingTheRewardAtGuideStep17ReportsIt) {
  PlayerSaving::setInteger("TutorIndex", 17);
  OpenReward({{10401, 1}})->ClickHideBtn();
  EXPECT_EQ(tutorEvents, 1);
  PlayerSaving::setInteger("TutorIndex", 18);
  OpenReward({{10401, 1}})->ClickHideBtn();
  EXPECT_EQ(tutorEvents, 1);
}

// Runs the level panel on the kHundredLevels table, under which the bar of level 1 is full at 100
// experience.
class LevelPanelTest : public TipsWorld {
 protected:
  // Replaces the base SetUp instead of extending it. The language matters too, because tests below
  // compare English titles such as "Level 1".
  void SetUp() override { Start("English", kHundredLevels); }
  // InitWindow fills the panel from the player's current level and experience before it is shown,
  // so a test must add experience before calling this.
  LevelRewardPanel* Open() {
    auto* p = dynamic_cast<LevelRewardPanel*>(ui->getPanel("LevelRewardPanel"));
    p->InitWindow();
    ui->ShowPanel(p);
    Step();
    return p;
  }
};

// With 150 of 100 the label shows the real figure, while the fill stops at its full width of 762
// and does not grow to 1143.
TEST_F(LevelPanelTest, AFullBarShowsTheClaimableButtonAndOverflowingExperience) {
  player()->AddExp(150);
  LevelRewardPanel* p = Open();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(Txt(p->levelExpLbl), "150/100");
  EXPECT_EQ(Txt(p->levelLbl), "1");
  EXPECT_EQ(Txt(p->levelTitle), "Level 1");
  EXPECT_FLOAT_EQ(p->levelFill->rect().sizeDelta.x, 762.f);
  EXPECT_FLOAT_EQ(p->levelFill->rect().sizeDelta.y, 38.f);
  EXPECT_TRUE(p->canGetGift);
  ASSERT_EQ(p->levelBtnSp.size(), 2u);
  EXPECT_EQ(p->LevelUpBtn->getComponent<eng::Image>()->picture(), p->levelBtnSp[0]);
  auto cells = p->cells();
  ASSERT_EQ(cells.size(), 2u);
  EXPECT_EQ(Txt(cells[0]->count), "+4");  // two stars of 2 experience each
  EXPECT_EQ(Txt(cells[1]->count), "x2");
}

// 40 of 100 gives a fill of 0.4 times 762, about 304.8. Pressing the greyed button must neither
// raise the level nor open a reward panel.
TEST_F(LevelPanelTest, APartlyFilledBarCannotBeClaimed) {
  player()->AddExp(40);
  LevelRewardPanel* p = Open();
  EXPECT_NEAR(p->levelFill->rect().sizeDelta.x, 0.4f * 762.f, 0.01f);
  EXPECT_FALSE(p->canGetGift);
  EXPECT_EQ(p->LevelUpBtn->getComponent<eng::Image>()->picture(), p->levelBtnSp[1]);
  Press(p->LevelUpBtn);
  EXPECT_EQ(player()->CurLevle(), 1);
  EXPECT_EQ(UIPanelMgr::Instance().getPanel("RewardPanel"), nullptr);
}

TEST_F(LevelPanelTest, OnlyAFullBarAtLevelOneReportsTheGuideStep) {
  player()->AddExp(100);
  // Only while the guide waits for the level panel (saved index 18); a bar full earlier, in the
  // free play of step 14 say, or after the guide, must not move it on.
  for (int index : {1, 15, 17, 19, 22}) {
    // Set before Open, because the report is made while the panel opens.
    PlayerSaving::setInteger("TutorIndex", index);
    tutorEvents = 0;
    Open();
    EXPECT_EQ(tutorEvents, 0) << "saved index " << index;
  }
  PlayerSaving::setInteger("TutorIndex", 18);
  tutorEvents = 0;
  Open();
  EXPECT_EQ(tutorEvents, 1);
  // Level 2 with a full bar: no report.
  ASSERT_TRUE(player()->LvUP());
  player()->AddExp(100);
  tutorEvents = 0;
  // The saved index is still 18 and the bar is full again, so the level alone must hold the report
  // back, both on opening and when the window is filled a second time.
  Open()->InitWindow();
  EXPECT_EQ(tutorEvents, 0);
}

// The claim raises the level at once and hands the rewards of the level just completed to the
// reward panel, while the level panel already lists those of level 2. The gifts themselves arrive
// when the reward panel closes.
TEST_F(LevelPanelTest, ClaimingOpensTheRewardsAndShowsTheNextLevel) {
  player()->AddExp(100);
  int32_t gifts = player()->getGiftCount();
  LevelRewardPanel* p = Open();
  Press(p->LevelUpBtn);
  EXPECT_EQ(player()->CurLevle(), 2);
  EXPECT_EQ(Txt(p->levelLbl), "2");
  EXPECT_FALSE(p->canGetGift);
  auto* reward = Panel<RewardPanel>("RewardPanel");
  ASSERT_NE(reward, nullptr);
  ASSERT_EQ(reward->rewarddatas.size(), 2u);
  EXPECT_EQ(reward->rewarddatas[0].itemID, 20101);
  EXPECT_EQ(reward->rewarddatas[1].itemID, 10401);
  // Level 2's own rewards are listed now.
  ASSERT_EQ(p->cells().size(), 1u);
  // Granted when the reward panel is closed, not by the claim itself.
  EXPECT_EQ(player()->getGiftCount(), gifts);
  Step();
  reward->ClickHideBtn();
  EXPECT_EQ(player()->getGiftCount(), gifts + 2);
}

TEST_F(LevelPanelTest, AClaimCelebratesTheNewLevelAndPastTheGuideThePanelMakesWayForTheRewards) {
  PlayerSaving::setInteger("TutorIndex", 22);
  player()->AddExp(100);
  LevelRewardPanel* p = Open();
  Press(p->LevelUpBtn);
  StepSeconds(0.5f);
  auto* party = Panel<LevelUpPanel>("LevelUpPanel");
  ASSERT_NE(party, nullptr);
  EXPECT_TRUE(IsShown("LevelUpPanel"));
  EXPECT_EQ(Txt(party->title), "Level 2!");
  EXPECT_EQ(Txt(party->levelLbl), "2");
  EXPECT_FALSE(IsShown("LevelRewardPanel")) << "left open it shows level 2 greyed behind the rewards";
  auto* reward = Panel<RewardPanel>("RewardPanel");
  ASSERT_TRUE(IsShown("RewardPanel"));
  // The celebration takes no touch: a player who taps on at once collects.
  eng::Node* collect = reward->Find("window/collectBtn");
  // The button's centre is turned from top-left coordinates into canvas coordinates, the space
  // hitTest works in. The hit must be the button itself although the celebration is still on
  // screen.
  eng::Vec2 at = eng::topLeftToCanvas(eng::nodeCenterTopLeft(*collect, *ui->canvas()), *ui->canvas());
  EXPECT_EQ(eng::hitTest(*ui->canvas(), at).node, collect);
  // Together with the half second already passed, this goes beyond the celebration's stay, so it
  // must have left by itself.
  StepSeconds(LevelUpPanel::kStay);
  EXPECT_FALSE(IsShown("LevelUpPanel"));
}

TEST_F(LevelPanelTest, ClosingAtGuideStep20ReportsIt) {
  LevelRewardPanel* p = Open();
  // Set after opening, so that the report counted below can come from the close.
  PlayerSaving::setInteger("TutorIndex", 20);
  p->ClickHideBtn();
  EXPECT_EQ(tutorEvents, 1);
}

class PromptPanelsTest : public TipsWorld {};

// The price is 10 diamonds for 100 energy. With 9, nothing is spent and the shortage panel opens;
// with 10, the first press asks and the second one buys.
TEST_F(PromptPanelsTest, EnergyForDiamondsNeedsTenOfThem) {
  auto* p = dynamic_cast<MoreEnergyPanel*>(ui->getPanel("MoreEnergyPanel"));
  ui->ShowPanel(p);
  player()->ReduceStrength(player()->StrengthNum());
  // Empties the purse first, whatever the player started with, so that the 9 added next is the
  // exact balance.
  player()->ReduceMonetart(MoneyType::diamondsMoney, 0, player()->DiamondsNum());
  player()->AddMonetart(MoneyType::diamondsMoney, 0, 9, false);
  eng::Node* diamondBtn = p->node()->findPath("MoveParent/window/diamondBtn");
  Press(diamondBtn);
  EXPECT_EQ(player()->DiamondsNum(), 9);
  EXPECT_EQ(player()->StrengthNum(), 0);
  EXPECT_TRUE(IsShown("DiamondsShortPanel"));
  player()->AddMonetart(MoneyType::diamondsMoney, 0, 1, false);
  Press(diamondBtn);  // asks
  Press(diamondBtn);  // confirmed
  EXPECT_EQ(player()->DiamondsNum(), 0);
  EXPECT_EQ(player()->StrengthNum(), 100);
  EXPECT_TRUE(IsShown("MoreEnergyPanel"));
}

TEST_F(PromptPanelsTest, EnergyForAVideoWithoutOneGrantsNothing) {
  auto* p = dynamic_cast<MoreEnergyPanel*>(ui->getPanel("MoreEnergyPanel"));
  ui->ShowPanel(p);
  player()->ReduceStrength(player()->StrengthNum());
  int asked = ADSStateManager::Instance()->requestCount();
  Press(p->node()->findPath("MoveParent/window/adBtn"));
  EXPECT_EQ(ADSStateManager::Instance()->requestCount(), asked + 1);
  EXPECT_EQ(player()->StrengthNum(), 0);
  EXPECT_NE(Panel<PopPanel>("PopPanel"), nullptr);
  // Calls the reward callback directly in place of a finished video. As energy was drained to 0,
  // the 50 read next is exactly what the callback grants.
  p->EneygyADCallBack();
  EXPECT_EQ(player()->StrengthNum(), 50);
}

// The notice's time starts after its 0.15 s show. With 1.5 s it is due to go at 1.65 s, so it is
// checked at 1.55 s and again at 1.75 s; with the template's 2 s the checks fall at 2.05 s and
// 2.25 s.
TEST_F(PromptPanelsTest, TheNoticeGoesItsTimeAfterItsShowWhicheverOrderItWasFilledIn) {
  // Shown first, text later (the order an order panel uses).
  auto* pop = dynamic_cast<PopPanel*>(ui->getPanel("PopPanel"));
  ASSERT_NE(pop, nullptr);
  EXPECT_FLOAT_EQ(pop->time, 2.f);  // the template's
  ui->ShowPanel(pop);
  pop->SetContent(L("UI_ButtonDesTips_010"), 1.5f);
  StepSeconds(0.15f + 1.4f);
  EXPECT_NE(UIPanelMgr::Instance().getPanel("PopPanel"), nullptr);
  StepSeconds(0.2f);
  EXPECT_EQ(UIPanelMgr::Instance().getPanel("PopPanel"), nullptr);

  // A time of 0 keeps the template's two seconds.
  pop = dynamic_cast<PopPanel*>(ui->getPanel("PopPanel"));
  // Here the text is set before the show, the reverse of the first half, and the timing must come
  // out the same.
  pop->SetContent("x", 0);
  ui->ShowPanel(pop);
  StepSeconds(0.15f + 1.9f);
  EXPECT_NE(UIPanelMgr::Instance().getPanel("PopPanel"), nullptr);
  StepSeconds(0.2f);
  EXPECT_EQ(UIPanelMgr::Instance().getPanel("PopPanel"), nullptr);
}

TEST_F(PromptPanelsTest, ANewProducerShowsItsPictureAndNameAndItsCloseReportsTheGuide) {
  gamePanels.ShowMergeNewContainerPanel(10104);
  auto* p = Panel<MergeNewContainerPanel>("MergeNewContainerPanel");
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(p->show);
  auto pic = assets->loadPicture("Icons/" + rules()->GetItemRule(10104)->icon);
  EXPECT_EQ(p->Icon->picture(), pic);
  // The icon's node takes the width of the loaded picture, so pictures of different sizes are not
  // stretched to one box.
  EXPECT_FLOAT_EQ(p->Icon->node()->rect().sizeDelta.x, static_cast<float>(pic->width()));
  EXPECT_EQ(Txt(p->IconName), L(rules()->GetItemRule(10104)->name));
  Step(30);
  // Opened again while on screen: the show runs again.
  gamePanels.ShowMergeNewContainerPanel(10105);
  EXPECT_EQ(Txt(p->IconName), L(rules()->GetItemRule(10105)->name));
  // Read before any further frame: a scale below 1 shows that the second call started the growing
  // animation again on the same panel.
  EXPECT_LT(p->moveParent->localScale.x, 1.f);
  Step(30);
  Press(p->node()->findPath("MoveParent/window/okBtn"));
  EXPECT_EQ(tutorEvents, 1);
  EXPECT_FALSE(p->show);
}

// The panel hangs directly under the manager's node, beside the layers and not inside one. As the
// last sibling it is drawn after all of them.
TEST_F(PromptPanelsTest, TheAdNotReadyPanelDrawsAboveEveryLayer) {
  auto* p = dynamic_cast<AdNotReadyPanel*>(ui->getPanel("AdNotReadyPanel"));
  ASSERT_NE(p, nullptr);
  ui->ShowPanel(p);
  EXPECT_EQ(p->sortingOrder, 20);
  EXPECT_EQ(p->node()->parent(), ui->node());
  EXPECT_EQ(p->node()->siblingIndex(), static_cast<int>(ui->node()->childCount()) - 1);
}

}  // namespace
}  // namespace tips_test
