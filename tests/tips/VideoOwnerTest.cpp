// Rewarded videos asked for by panels, played by the desktop stand-in: the reward lands when the
// video ends, and a panel closed while it played is never written through.
#include "monetisation/ADSStateManager.h"
#include "monetisation/AdsManager.h"
#include "tests/tips/TipsFixture.h"

namespace tips_test {
namespace {

class VideoOwnerTest : public TipsWorld {
 protected:
  void SetUp() override {
    TipsWorld::SetUp();
    ASSERT_TRUE(LocalSettings::setOverride("adsLength=1"));
    ADSStateManager::Instance()->ResetForTest();
    world->addRoot("AdsManager")->addComponent<NuvaSDK::AdsManager>();
  }
  void TearDown() override {
    ADSStateManager::Instance()->ResetForTest();
    TipsWorld::TearDown();
  }
  // A drained producer described on the bar; its refill time before any speed-up.
  int64_t DescribeDrained() {
    Put({4, 4}, 10104);
    Drain({4, 4});
    Describe({4, 4});
    return cells()->GetCellData({4, 4})->RecoverAllTimeNode;
  }
  int64_t Due() { return cells()->GetCellData({4, 4})->RecoverAllTimeNode; }
};

TEST_F(VideoOwnerTest, TheFreeSpeedUpLandsWhenTheVideoEndsButNotThroughAClosedBar) {
  int64_t due = DescribeDrained();
  Press(tips->freeSpeedBtn);
  ASSERT_TRUE(ADSStateManager::Instance()->showing());
  StepSeconds(1.5f);
  const ItemRule* producer = rules()->GetItemRule(10104);
  ASSERT_TRUE(producer && producer->speedup > 0);
  EXPECT_EQ(Due(), due - int64_t{producer->speedup} * 1000) << "watched: the refill comes speedup seconds sooner";

  due = DescribeDrained();
  Press(tips->freeSpeedBtn);
  ASSERT_TRUE(ADSStateManager::Instance()->showing());
  tips->node()->destroy();  // the bar goes while the video plays
  tips = nullptr;
  StepSeconds(1.5f);
  EXPECT_FALSE(ADSStateManager::Instance()->showing());
  EXPECT_EQ(Due(), due) << "the closed bar's action did not run";
}

TEST_F(VideoOwnerTest, VideoEnergyIsGrantedEvenWhenItsPanelClosedMeanwhile) {
  player()->ReduceStrength(player()->StrengthNum());
  auto* energy = dynamic_cast<MoreEnergyPanel*>(ui->getPanel("MoreEnergyPanel"));
  ASSERT_NE(energy, nullptr);
  ui->ShowPanel(energy);
  Press(energy->node()->findPath("MoveParent/window/adBtn"));
  energy->DestroyPanel();
  StepSeconds(1.5f);
  EXPECT_EQ(player()->StrengthNum(), 50);
}

TEST_F(VideoOwnerTest, ARewardPanelGoneDuringTheVideoDoublesNothing) {
  gamePanels.ShowRewardPanel({{10401, 2}});
  Step();
  auto* reward = Panel<RewardPanel>("RewardPanel");
  ASSERT_NE(reward, nullptr);
  int32_t gifts = player()->getGiftCount();
  Press(reward->node()->findPath("MoveParent/window/doubleBtn"));
  reward->ClickHideBtn();  // collected once, and the panel goes
  EXPECT_EQ(player()->getGiftCount(), gifts + 2);
  StepSeconds(1.5f);
  EXPECT_EQ(player()->getGiftCount(), gifts + 2);
}

}  // namespace
}  // namespace tips_test
