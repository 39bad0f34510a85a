/*
 * Checks what a player owns and what survives a restart: money, energy, gifts and level, against
 * the fixture's catalogue and level table. Changes go through PlayerData, and the tests compare
 * its values with the saved texts, the refresh events and a second PlayerData built on the same
 * store. Energy also depends on time, so those tests move the manual clock and tick the timer by
 * hand.
 */
#include "tests/rules/RulesFixture.h"

namespace {

class Progression : public RulesTest {
 protected:
  // A new PlayerData on the same store: the game started again.
  std::unique_ptr<PlayerData> Restart() {
    // Nothing is handed over in memory except the item rules, which data still owns. The first
    // player stays alive beside the new one.
    return std::make_unique<PlayerData>(data->ItemRules.get(), std::string(kLevels));
  }
};

TEST_F(Progression, NewPlayerStartingValues) {
  MakeData();
  EXPECT_EQ(player()->GoldNum(), 0);
  EXPECT_EQ(player()->DiamondsNum(), 100);
  EXPECT_EQ(player()->StrengthNum(), 100);
  EXPECT_EQ(player()->CurLevle(), 1);
  EXPECT_EQ(player()->CurExp(), 0);
  EXPECT_EQ(store->getString("_playerMonetaryData"), "[0,100]");
  EXPECT_EQ(store->getString("_playerLevelInfo"), "[1,0]");
  EXPECT_EQ(store->getInt("_playerStrengthData"), 100);
  EXPECT_FALSE(store->hasKey("curDispathGift")) << "the starting gifts are saved only when the list changes";
  std::vector<int32_t> order;
  while (player()->getGiftCount() > 0) order.push_back(player()->getFirGiftID());
  // Each call takes the first gift off the queue, which is what ends the loop above.
  EXPECT_EQ(order, (std::vector<int32_t>{10101, 10101, 10102}));
  EXPECT_EQ(store->getString("curDispathGift"), "[]");
  EXPECT_EQ(player()->getFirGiftID(), -1);
}

TEST_F(Progression, PaymentsAndCharges) {
  MakeData();
  std::vector<int32_t> gold, diamonds;
  EventDispatcher::Register(EventName::Monetary_Gold_Refresh, this, [&](int32_t g) { gold.push_back(g); });
  EventDispatcher::Register(EventName::Monetary_Diamonds_Refresh, this, [&](int32_t d) { diamonds.push_back(d); });
  EXPECT_TRUE(player()->ReduceMonetart(MoneyType::diamondsMoney, 0, 100));
  EXPECT_EQ(player()->DiamondsNum(), 0);
  EXPECT_FALSE(player()->ReduceMonetart(MoneyType::diamondsMoney, 0, 1));
  player()->AddMonetart(MoneyType::GoldAndDiamonds, 30, 5, true);
  // 30 gold covers its part, but 5 diamonds do not cover 6. Neither balance may change, or a
  // refused payment would cost gold.
  EXPECT_FALSE(player()->ReduceMonetart(MoneyType::GoldAndDiamonds, 30, 6)) << "both must suffice";
  EXPECT_EQ(player()->GoldNum(), 30);
  EXPECT_TRUE(player()->ReduceMonetart(MoneyType::GoldAndDiamonds, 30, 5));
  EXPECT_EQ(player()->GoldNum(), 0);
  EXPECT_EQ(player()->DiamondsNum(), 0);
  EXPECT_FALSE(player()->IsEnoughMonetary(static_cast<MoneyType>(7), 0, 0));
  EXPECT_EQ(gold.back(), 0);
  EXPECT_EQ(diamonds.back(), 0);
  EXPECT_EQ(store->getString("_playerMonetaryData"), "[0,0]");

  // Use effects, once and as a multiplied reward.
  player()->AddUseEffest(30101, 1);
  EXPECT_EQ(player()->GoldNum(), 20);
  // The last argument multiplies the counts: 3 x 1 uses of coin:20 add 60 to the 20 gold. The two
  // 10401 have no use effect and join the three starting gifts, which makes 5.
  player()->GrantRewardItems({{30101, 3}, {10401, 2}}, 1);
  EXPECT_EQ(player()->GoldNum(), 80);
  EXPECT_EQ(player()->getGiftCount(), 5);
  EXPECT_EQ(Restart()->GoldNum(), 80);
}

TEST_F(Progression, EnergySpendsScheduleOneMinuteApartAndComeBackWhileClosed) {
  MakeData();
  const int64_t t0 = clock->utcMillis();
  // The clock stands still during the loop, so a new time goes one minute after the last pending
  // one, not one minute after now.
  for (int i = 0; i < 5; ++i) player()->ReduceStrength(1);
  EXPECT_EQ(player()->StrengthNum(), 95);
  EXPECT_EQ(player()->_playerStrengthData._recoverTimeNode,
            (std::vector<int64_t>{t0 + 60000, t0 + 120000, t0 + 180000, t0 + 240000, t0 + 300000}));
  ASSERT_NE(timer->GetTimer("Player_StrengthRecover"), nullptr);

  // This passes the last pending time, t0 + 5 minutes. No tick follows, so the points come back
  // while the new PlayerData loads: 95 + 5 = 100.
  clock->shiftUtcMillis(10 * 60000);
  auto again = Restart();
  EXPECT_EQ(again->StrengthNum(), 100);
  EXPECT_TRUE(again->_playerStrengthData._recoverTimeNode.empty());
  EXPECT_EQ(store->getString("_playerRecoverTimeNode"), "[]");
}

TEST_F(Progression, EnergyCountdownStepsAndRecovers) {
  MakeData();
  std::vector<std::string> steps;
  int refreshed = 0, over = 0;
  EventDispatcher::Register(EventName::PlayerStrength_RecoverCountDown, this,
                            [&](const std::string& s) { steps.push_back(s); });
  EventDispatcher::Register(EventName::PlayerStrength_Refresh, this, [&](int32_t) { ++refreshed; });
  EventDispatcher::Register(EventName::PlayerStrength_RecoverCountDownOver, this, [&] { ++over; });
  player()->ReduceStrength(1);
  clock->advance(0.1);
  timer->Tick(0.1f);
  ASSERT_FALSE(steps.empty());
  EXPECT_EQ(steps.front(), "00:59");
  // The clock is now 60.1 s past the spend, while the ticks add up to 0.2 s. Due times are judged
  // by the clock, and the tick just sets off the check.
  clock->advance(60);
  timer->Tick(0.1f);
  EXPECT_EQ(player()->StrengthNum(), 100);
  EXPECT_TRUE(player()->_playerStrengthData._recoverTimeNode.empty());
  EXPECT_EQ(over, 1);
  EXPECT_EQ(timer->GetTimer("Player_StrengthRecover"), nullptr);
}

struct GainCase {
  int32_t count, pending, gain;
  int32_t countAfter, pendingAfter;
};

// A gain that reaches 100 drops the whole pending list: 97 + 10 = 107 clears 3 times. Below 100 it
// drops one time, however large the gain: 50 + 10 = 60 goes from 50 times to 49.
TEST_F(Progression, EnergyGainsCancelPendingRecoveries) {
  // The last case cancels the one time the countdown waits for: the countdown stops with it.
  const GainCase cases[] = {{97, 3, 10, 107, 0}, {50, 50, 10, 60, 49}, {98, 2, 1, 99, 1}, {95, 1, 2, 97, 0}};
  MakeData();
  for (const auto& c : cases) {
    auto& s = player()->_playerStrengthData;
    s.StrengthNum = c.count;
    s._recoverTimeNode.clear();
    for (int i = 0; i < c.pending; ++i) s._recoverTimeNode.push_back(clock->utcMillis() + 60000 * (i + 1));
    // Brings the timer in step with the list just written; otherwise the case could run on the
    // countdown of the one before.
    s.StartStrengthRecoverCountDown();
    player()->AddStrength(c.gain);
    EXPECT_EQ(s.StrengthNum, c.countAfter);
    EXPECT_EQ(static_cast<int32_t>(s._recoverTimeNode.size()), c.pendingAfter);
    EXPECT_EQ(timer->GetTimer("Player_StrengthRecover") != nullptr, c.pendingAfter > 0) << c.count;
  }
  // The last one kept pending still comes back: recovery goes beyond 100.
  auto& s = player()->_playerStrengthData;
  s.StrengthNum = 120;
  s.RecoverAddStrength(0);
  // Due in 1000 ms, exactly what the clock advances below, so a time equal to now counts as due.
  s._recoverTimeNode = {clock->utcMillis() + 1000};
  s.StartStrengthRecoverCountDown();
  clock->advance(1);
  timer->Tick(0.2f);
  EXPECT_EQ(s.StrengthNum, 121);
}

TEST_F(Progression, SpendingTheLastPointIsReportedAndZeroIsIgnored) {
  MakeData();
  player()->_playerStrengthData.StrengthNum = 1;
  // Going from 1 to 0 writes the report. The next spend finds nothing to take and must neither go
  // negative nor report again.
  player()->ReduceStrength(1);
  EXPECT_TRUE(player()->IsZeroStrength());
  player()->ReduceStrength(1);
  EXPECT_EQ(player()->StrengthNum(), 0);
  auto lines = AnalyticsCalls("logTaskEventWithPage", "energy_empty");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]["args"][4], "[{}]");
}

TEST_F(Progression, LevelRisesOnlyWhenClaimed) {
  MakeData();
  std::vector<std::pair<int32_t, int32_t>> refresh;
  EventDispatcher::Register(EventName::PlayerLvExp_Refresh, this,
                            [&](int32_t l, int32_t e) { refresh.emplace_back(l, e); });
  player()->AddExp(25);
  EXPECT_EQ(player()->CurLevle(), 1);
  EXPECT_EQ(player()->CurExp(), 25);
  EXPECT_TRUE(player()->_playerLevel.CanLvUp());
  EXPECT_EQ(player()->GetCurLvRewardItemIds(1), (std::vector<SimpleItemData>{{30101, 1}, {10401, 2}}));
  // One call raises one level and takes its cost: 25 - 10 leaves 15.
  ASSERT_TRUE(player()->LvUP());
  EXPECT_EQ(player()->CurLevle(), 2);
  EXPECT_EQ(player()->CurExp(), 15);
  EXPECT_FALSE(player()->_playerLevel.CanLvUp()) << "15 of 20";
  EXPECT_EQ(refresh.back(), std::make_pair(2, 15));
  EXPECT_EQ(store->getString("_playerLevelInfo"), "[2,15]");

  auto lvLines = AnalyticsCalls("setUserProperty");
  ASSERT_FALSE(lvLines.empty());
  EXPECT_EQ(lvLines.back()["args"], nlohmann::json::parse(R"(["{\"player_lv\":2}",false])"));

  // "03" never matches level 3: no requirement, no claim.
  player()->AddExp(100);
  ASSERT_TRUE(player()->LvUP());
  EXPECT_EQ(player()->CurLevle(), 3);
  // A level without a matching row gives no value instead of 0, which would read as a level that
  // costs nothing.
  EXPECT_FALSE(player()->GetCurLvNeedExp(3).has_value());
  EXPECT_FALSE(player()->LvUP());
  EXPECT_EQ(player()->CurLevle(), 3);
  EXPECT_EQ(Restart()->CurExp(), 95);
}

}  // namespace
