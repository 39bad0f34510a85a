// Every variant of the tips bar and every panel drawn as the player sees it, in English and in
// Chinese: each shown label has its text and fits its box without shrinking past legibility.
// The pictures land in <build>/tips_shots/ for a look.
#include "tests/tips/TipsFixture.h"

#include "common/TaskData.h"
#include "orders/TaskMgr.h"

namespace tips_test {
namespace {

// Each test body runs once per language, in a world started afresh for that run. The bodies bring
// up a variant or panel through real presses and changes to the player's goods, let its opening
// motion play with StepSeconds, and pass the node to Look. Look saves the whole frame but checks
// only the labels below the node it was given. The steps build on each other: a shot often needs
// the state the one before it left, and panels are closed between shots so they do not cover the
// next picture.
class TipsScreenshots : public TipsWorld, public ::testing::WithParamInterface<const char*> {
 protected:
  // Calls Start itself, since TipsWorld::SetUp would start the world in English for both
  // parameters.
  void SetUp() override { Start(GetParam()); }

  // Checks the labels below the node, then writes the picture.
  void Look(const std::string& name, eng::Node* root, std::set<std::string> mayBeEmpty = {}) {
    SCOPED_TRACE(name);
    // Saved before the checks, so the picture is there to look at when a label fails. The language
    // prefix keeps the two runs from overwriting each other's files.
    Screenshot(std::string(GetParam()) + "_" + name);
    int labels = 0;
    root->visit([&](eng::Node& n) {
      auto* t = n.getComponent<eng::Text>();
      if (!t || !n.activeInHierarchy()) return;
      ++labels;
      if (t->text().empty()) {
        // Matched by node name alone, so an entry excuses every label of that name below the root.
        EXPECT_TRUE(mayBeEmpty.count(n.name())) << n.path() << " has no text";
        return;
      }
      eng::Vec2 box = n.size();
      if (t->bestFit) {
        // A best-fit label shrinks instead of overflowing, so its drawn size is what can go wrong:
        // at font size 40 it must be drawn at 24 or more.
        EXPECT_GE(t->renderedPixelSize(), 0.6f * t->fontSize) << n.path() << " shrinks to fit: " << t->text();
      } else {
        eng::Vec2 need = t->preferredSize();
        // One unit of slack: a text 200.6 wide passes in a box of 200, one of 201.5 does not.
        EXPECT_LE(need.x, box.x + 1) << n.path() << " is too wide: " << t->text();
        EXPECT_LE(need.y, box.y + 1) << n.path() << " is too tall: " << t->text();
      }
    });
    // Without this a wrong or hidden root would pass, as no label would be checked at all.
    EXPECT_GT(labels, 0);
  }
  eng::Node* Open(const std::string& panel) {
    UIPanel* p = ui->getPanel(panel);
    EXPECT_NE(p, nullptr) << panel;
    ui->ShowPanel(p);
    return p->node();
  }
};

TEST_P(TipsScreenshots, TheTipsBarInEachVariant) {
  // No cell has been described yet, so there is no item name to show.
  Look("tips_none", tips->node(), {"nameLbl"});
  struct Shot {
    const char* name;
    int32_t id;
    ShowType show;
    bool drain;
  };
  Index at{3, 4};
  for (const Shot& s : {Shot{"tips_sellable", 10410, ShowType::Normal, false},
                        Shot{"tips_no_sale", 20101, ShowType::Normal, false},
                        Shot{"tips_locked", 10104, ShowType::Unlock, false},
                        Shot{"tips_boxed", 10102, ShowType::BoxUnlock, false},
                        Shot{"tips_drained_producer", 10104, ShowType::Normal, true}}) {
    // The variants share one cell, and Put asserts that the cell accepts the new item.
    if (!cells()->IsNullData(at)) cells()->SellData(at);
    Put(at, s.id, s.show);
    if (s.drain) Drain(at);
    Describe(at);
    Step();
    Look(s.name, tips->node());
  }
  // The refill's question, and selling what an order needs.
  Press(tips->skipBtn);
  // Relies on the drained producer being the last shot of the loop, which leaves the skip button
  // showing. One press only asks.
  Look("tips_refill_asks", tips->node());
  auto* orders = world->addRoot("TaskMgr")->addComponent<TaskMgr>();
  // Has to be set before the press, or the item would be sold at once and no question would
  // appear.
  orders->taskNeedItemDict[10410] = 1;
  cells()->SellData(at);
  Put(at, 10410);
  Describe(at);
  Step();
  Press(tips->sellBtn);
  Look("tips_sell_needed", tips->node());
  gamePanels.ShowTaskCompleteWindow(TaskData{"1002", "role2", "10701:1|10401:2", "", "TXT_Task_Talk_1002"});
  StepSeconds(0.3f);
  Look("tips_order_ready", tips->taskCompleteTips);
}

TEST_P(TipsScreenshots, TheRewardAndPromptPanels) {
  gamePanels.ShowRewardPanel({{20101, 2}, {10401, 3}, {30101, 1}, {10701, 1}});
  StepSeconds(0.4f);
  Look("reward", Panel<UIPanel>("RewardPanel")->node());
  Panel<RewardPanel>("RewardPanel")->DestroyPanel();

  player()->AddExp(15);
  auto* level = dynamic_cast<LevelRewardPanel*>(ui->getPanel("LevelRewardPanel"));
  level->InitWindow();
  ui->ShowPanel(level);
  StepSeconds(0.4f);
  Look("level", level->node());
  // A claim: the celebration over the rewards.
  player()->AddExp(100);
  // Fills the open panel again after the experience has grown, before its claim button is pressed.
  level->InitWindow();
  Press(level->LevelUpBtn);
  StepSeconds(0.5f);
  Look("level_up", Panel<UIPanel>("LevelUpPanel")->node());
  StepSeconds(3.f);
  Panel<RewardPanel>("RewardPanel")->DestroyPanel();
  ui->hidePanel(level);

  gamePanels.ShowMergeNewContainerPanel(10104);
  StepSeconds(0.4f);
  Look("new_producer", Panel<UIPanel>("MergeNewContainerPanel")->node());
  ui->hidePanel(Panel<UIPanel>("MergeNewContainerPanel"));

  gamePanels.ShowMoreEnergyPanel();
  StepSeconds(0.4f);
  Look("energy", Panel<UIPanel>("MoreEnergyPanel")->node());
  eng::Node* buy = Panel<UIPanel>("MoreEnergyPanel")->node()->findPath("MoveParent/window/diamondBtn");
  Press(buy);
  Look("energy_asks", Panel<UIPanel>("MoreEnergyPanel")->node());
  // Outlasts the question on the button, so the press below is a first press again, now with an
  // empty purse.
  StepSeconds(3.5f);
  player()->ReduceMonetart(MoneyType::diamondsMoney, 0, player()->DiamondsNum());
  Press(buy);
  StepSeconds(0.4f);
  Look("diamonds_short", Panel<UIPanel>("DiamondsShortPanel")->node());
  ui->hidePanel(Panel<UIPanel>("DiamondsShortPanel"));
  // The notice over it, as a missing video leaves it.
  Press(Panel<UIPanel>("MoreEnergyPanel")->node()->findPath("MoveParent/window/adBtn"));
  StepSeconds(0.3f);
  Look("energy_no_video", Panel<UIPanel>("PopPanel")->node());
  ui->hidePanel(Panel<UIPanel>("MoreEnergyPanel"));
  StepSeconds(2.f);

  eng::Node* ad = Open("AdNotReadyPanel");
  StepSeconds(0.4f);
  Look("ad_not_ready", ad);
}

// The generator names each run after its language instead of an index.
INSTANTIATE_TEST_SUITE_P(Languages, TipsScreenshots, ::testing::Values("English", "ChineseSimplified"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace tips_test
