// The reward panel's doubling through a rewarded video of the desktop SDK, on the shipped
// templates and catalogue.
#include "common/LocalSettings.h"
#include "monetisation/ADSStateManager.h"
#include "monetisation/AdsManager.h"
#include "monetisation/DesktopAds.h"
#include "tests/tips/TipsFixture.h"

using namespace tips_test;

namespace {
// Adds the ads bridge and clean pacing to the tips world, with videos of one second. The pacing is
// a singleton that outlives each test, so it is reset on both sides.
class DoubleRewardTest : public TipsWorld {
 protected:
  void SetUp() override {
    TipsWorld::SetUp();
    // The base set-up has to run first, because it provides the world used here.
    world->addRoot("AdsManager")->addComponent<NuvaSDK::AdsManager>();
    ADSStateManager::Instance()->ResetForTest();
    ASSERT_TRUE(LocalSettings::setOverride("adsLength=1"));
  }
  void TearDown() override {
    ADSStateManager::Instance()->ResetForTest();
    TipsWorld::TearDown();
  }
  RewardPanel* OpenReward(const std::vector<SimpleItemData>& rewards) {
    gamePanels.ShowRewardPanel(rewards);
    Step();
    return Panel<RewardPanel>("RewardPanel");
  }
};
}  // namespace

// The panel holds one 20101 and two 10401. Doubling gives twice the experience of a single item
// and 2 x 2 = 4 gifts, and only once the video has ended.
TEST_F(DoubleRewardTest, AWatchedVideoGrantsTwiceTheRewardsOnce) {
  // The expected experience is read from the game's rules, so the test follows the catalogue.
  int32_t perItem = rules()->GetUseEffect(20101).begin()->second;
  int32_t exp = player()->CurExp();
  int32_t gifts = player()->getGiftCount();
  RewardPanel* p = OpenReward({{20101, 1}, {10401, 2}});
  ASSERT_NE(p, nullptr);
  Press(p->node()->findPath("MoveParent/window/doubleBtn"));
  Step(3);
  EXPECT_TRUE(IsShown("TestAdPanel") || NuvaSDK::DesktopAds::current()->playing());
  EXPECT_EQ(player()->getGiftCount(), gifts) << "granted before the video ended";
  StepSeconds(1.5f);
  EXPECT_EQ(player()->CurExp(), exp + 2 * perItem);
  EXPECT_EQ(player()->getGiftCount(), gifts + 4);
  // A successful doubling also removes the panel, so the same rewards cannot be collected again.
  EXPECT_EQ(UIPanelMgr::Instance().getPanel("RewardPanel"), nullptr);
  // A repeated completion from the SDK grants nothing more.
  NuvaSDK::AdsManager::instance->Callback("REWARD_COMPLETE");
  Step(2);
  EXPECT_EQ(player()->getGiftCount(), gifts + 4);
}

TEST_F(DoubleRewardTest, AVideoClosedEarlyLeavesThePanelToCollectOnce) {
  int32_t gifts = player()->getGiftCount();
  // Long enough that closing after a few steps is clearly before the end.
  ASSERT_TRUE(LocalSettings::setOverride("adsLength=20"));
  RewardPanel* p = OpenReward({{10401, 2}});
  Press(p->node()->findPath("MoveParent/window/doubleBtn"));
  Step(3);
  NuvaSDK::DesktopAds::current()->closeVideo();
  Step(3);
  EXPECT_EQ(player()->getGiftCount(), gifts);
  ASSERT_TRUE(IsShown("RewardPanel"));
  // The normal button still works after the failed doubling and gives the plain amount of 2.
  Press(p->node()->findPath("MoveParent/window/collectBtn"));
  EXPECT_EQ(player()->getGiftCount(), gifts + 2);
}

TEST_F(DoubleRewardTest, CollectingARewardIsWhereAnInterstitialMayComeOnlyAfterTheGuide) {
  // Level, interval and cool-down are set so low that the guide step alone decides.
  PlayerSaving::setInteger("interstitial_start_level", 1);
  PlayerSaving::setInteger("interstitial_interval", 1);
  PlayerSaving::setInteger("interstitial_CD", 0);
  ADSStateManager::Instance()->getInteristailInfo();
  // Step 17 comes first, so no interstitial from the other round can be playing when its absence
  // is checked.
  for (int tutor : {17, 22}) {
    PlayerSaving::setInteger("TutorIndex", tutor);
    RewardPanel* p = OpenReward({{10401, 1}});
    ASSERT_NE(p, nullptr);
    Press(p->node()->findPath("MoveParent/window/collectBtn"));
    Step(2);
    const auto& playing = NuvaSDK::DesktopAds::current()->playing();
    EXPECT_EQ(playing.has_value(), tutor == 22) << "guide step " << tutor;
    if (playing) EXPECT_EQ(playing->kind, NuvaSDK::DesktopAds::Kind::Interstitial);
    // The level is stored in both rounds, even when the guide holds the ad back.
    EXPECT_EQ(PlayerSaving::getInteger("zidEdoreLevel"), player()->CurLevle());
  }
}
