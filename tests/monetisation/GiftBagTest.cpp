#include <gtest/gtest.h>

#include "MonetisationFixture.h"
#include "common/PlayerSaving.h"
#include "monetisation/TimeGiftBagData.h"

namespace {

// Listed out of id order on purpose. Tea (id 1, 30 min) is bought once; Cosy (id 2, 10 min) is a
// safeguard bag, offered again after each purchase.
const char* kBags = R"([
 {"IsSafeguard":true,"GiftBagId":2,"GiftBagBuyType":1,"GiftBagCostNum":3,"GiftBagTitle":"Cosy","GiftBagTime":10,
  "GiftBagItems":[{"ItemName":"20202","ItemNum":3}]},
 {"IsSafeguard":false,"GiftBagId":1,"GiftBagBuyType":1,"GiftBagCostNum":6,"GiftBagTitle":"Tea","GiftBagTime":30,
  "GiftBagItems":[{"ItemName":"Diamonds","ItemNum":30}]}
])";
// Kind 1: three reports (60 min cooling, used up by a purchase), then two (safeguard, no cooling).
const char* kConditions = R"([
 {"IsSafeguard":true,"ConditionType":1,"ConditionId":2,"ConditionNum":2,"ConditionTime":0},
 {"IsSafeguard":false,"ConditionType":1,"ConditionId":1,"ConditionNum":3,"ConditionTime":60}
])";

constexpr int64_t kMinute = 60'000;

class GiftBagTest : public MonetisationTest {
 protected:
  void TearDown() override {
    bags.reset();
    MonetisationTest::TearDown();
  }
  void start(const char* bagText = kBags, const char* conditionText = kConditions) {
    bags = std::make_unique<TimeGiftBagData>(std::string(bagText), std::string(conditionText));
  }
  void restart(const char* bagText = kBags) {
    bags.reset();
    reopen();
    start(bagText);
  }
  void report(int n, int type = 1) {
    for (int i = 0; i < n; ++i) bags->CheckTrigger(type);
  }
  int64_t now() const { return clock->utcMillis(); }
  GiftBagData* bag(int id) {
    for (auto& b : bags->bags)
      if (b->Id == id) return b.get();
    return nullptr;
  }

  std::unique_ptr<TimeGiftBagData> bags;
};

TEST_F(GiftBagTest, AMetConditionStartsACountdownThatSurvivesARestartAndEndsOnTime) {
  start();
  ASSERT_EQ(bags->bags.size(), 2u);
  EXPECT_EQ(bags->bags[0]->Id, 1);
  EXPECT_EQ(bags->bags[0]->_countDownName, "Tea1CountDown");
  report(2);
  EXPECT_FALSE(PlayerSaving::hasKey("Tea1Trigger"));

  report(1);
  const int64_t end = now() + 30 * kMinute;
  ASSERT_EQ(bags->GiftBagData(), bag(1));
  EXPECT_EQ(PlayerSaving::getString("Tea1Trigger"), "Triggering");
  EXPECT_EQ(PlayerSaving::getLong("Tea1Time"), end);
  EXPECT_EQ(PlayerSaving::getLong(TimeGiftBagData::kNextCheckKey), end);
  ASSERT_NE(timer->GetTimer("Tea1CountDown"), nullptr);
  EXPECT_EQ(timer->GetTimer("Tea1CountDown")->Finish, end);
  ASSERT_EQ(events("level_gift_show").size(), 1u);
  EXPECT_EQ(events("level_gift_show")[0]["args"][1], R"({"id":1})");

  // While it is on, reports are not even counted.
  GiftBagConditionData* condition = bag(1)->condition;
  ASSERT_NE(condition, nullptr);
  EXPECT_EQ(condition->rule.ConditionId, 1);
  report(5);
  EXPECT_EQ(condition->playerNum, 3);

  clock->advanceMillis(10 * kMinute);
  restart();
  ASSERT_EQ(bags->GiftBagData(), bag(1));
  ASSERT_NE(timer->GetTimer("Tea1CountDown"), nullptr);
  EXPECT_EQ(timer->GetTimer("Tea1CountDown")->Finish, end);
  EXPECT_EQ(bag(1)->condition->rule.ConditionId, 1);
  EXPECT_EQ(events("level_gift_show").size(), 1u);  // shown once, not at every start
  frame(0.25f);
  EXPECT_EQ(bag(1)->RemainingText(), "00:19:59");

  clock->setUtcMillis(end - 1000);
  frame(0.25f);
  EXPECT_TRUE(bag(1)->IsTrigger());
  clock->setUtcMillis(end);
  frame(0.25f);
  EXPECT_EQ(timer->GetTimer("Tea1CountDown"), nullptr);
  for (const char* key : {"Tea1Trigger", "Tea1Time", "Tea1TGAEventObject", "Tea1Buy"}) EXPECT_FALSE(PlayerSaving::hasKey(key)) << key;

  // Off again and not bought: the condition counts from 0 (it was 0 after the restart anyway;
  // here it had been counted again since).
  report(2);
  EXPECT_FALSE(bag(1)->IsTrigger());
  report(1);
  EXPECT_TRUE(bag(1)->IsTrigger());
}

TEST_F(GiftBagTest, ACountdownEndingUnboughtResetsItsConditionsCount) {
  start();
  report(3);
  clock->advanceMillis(30 * kMinute);
  frame();
  EXPECT_FALSE(bag(1)->IsTrigger());
  EXPECT_EQ(bag(1)->condition->playerNum, 0);
}

TEST_F(GiftBagTest, PurchasesCloseABagOrOfferItAgain) {
  start();
  report(3);
  bag(1)->BuyFinish();
  EXPECT_EQ(PlayerSaving::getString("Tea1Buy"), "BuyFinish");
  EXPECT_EQ(PlayerSaving::getString("GiftBagCondition-1-1"), "finish");
  EXPECT_EQ(PlayerSaving::getLong(TimeGiftBagData::kNextCheckKey), now() + 60 * kMinute);
  EXPECT_EQ(timer->GetTimer("Tea1CountDown"), nullptr);

  // Cooling: nothing counts. After it the used-up condition is skipped for the next one (2).
  report(5);
  EXPECT_FALSE(PlayerSaving::hasKey("Cosy2Trigger"));
  clock->advanceMillis(60 * kMinute);
  report(2);
  ASSERT_EQ(bags->GiftBagData(), bag(2));
  EXPECT_TRUE(bag(2)->IsTrigger());
  EXPECT_EQ(bag(2)->condition->rule.ConditionId, 2);

  // A safeguard bag bought under a safeguard condition: all cleared, offered again.
  bag(2)->BuyFinish();
  for (const char* key : {"Cosy2Buy", "Cosy2Trigger", "Cosy2Time", "GiftBagCondition-1-2"})
    EXPECT_FALSE(PlayerSaving::hasKey(key)) << key;
  EXPECT_FALSE(bag(2)->IsBuy());
  report(2);
  EXPECT_TRUE(bag(2)->IsTrigger());

  // A restart keeps the bought bag out: the running one is Cosy, with its condition.
  restart();
  EXPECT_EQ(bags->GiftBagData(), bag(2));
  EXPECT_NE(timer->GetTimer("Cosy2CountDown"), nullptr);
  EXPECT_EQ(bag(2)->condition->rule.ConditionId, 2);
}

TEST_F(GiftBagTest, WithEveryBagBoughtNothingStartsUntilTheTitleChanges) {
  const char* one = R"([{"GiftBagId":1,"GiftBagBuyType":1,"GiftBagTitle":"Tea","GiftBagTime":30,"GiftBagItems":[]}])";
  start(one);
  report(3);
  bag(1)->BuyFinish();
  clock->advanceMillis(61 * kMinute);
  restart(one);
  EXPECT_EQ(bags->GiftBagData(), nullptr);
  report(3, 1);  // condition 1 is used up; condition 2 is met but there is no bag to offer
  EXPECT_EQ(bags->GiftBagData(), nullptr);
  EXPECT_EQ(timer->timerCount(), 0u);

  // A renamed bag has other keys: it is a new, unbought bag.
  restart(R"([{"GiftBagId":1,"GiftBagBuyType":1,"GiftBagTitle":"Teapot","GiftBagTime":30,"GiftBagItems":[]}])");
  ASSERT_EQ(bags->GiftBagData(), bag(1));
  EXPECT_EQ(bag(1)->_buyKey, "Teapot1Buy");
  report(2);
  EXPECT_TRUE(bag(1)->IsTrigger());
}

TEST_F(GiftBagTest, RuleFilesThatDoNotReadLeaveTheServiceQuiet) {
  for (const char* text : {"", "{}", "not json"}) {
    start(text);
    EXPECT_TRUE(bags->bags.empty());
    EXPECT_EQ(bags->GiftBagData(), nullptr);
    report(5);
    EXPECT_EQ(timer->timerCount(), 0u);
  }
  // Bags without conditions: nothing switches on. A row that does not read is left out.
  start(R"([{"GiftBagId":"x","GiftBagTitle":"A","GiftBagTime":5},{"GiftBagId":4,"GiftBagTitle":"B","GiftBagTime":5}])",
        "oops");
  ASSERT_EQ(bags->bags.size(), 1u);
  EXPECT_EQ(bags->bags[0]->Id, 4);
  report(10);
  EXPECT_FALSE(bags->bags[0]->IsTrigger());
}

}  // namespace
