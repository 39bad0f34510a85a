/*
 * Checks the three ways a player gains goods: gold shop purchases, the daily gift and timed gift
 * bags. Each rule set is parsed from JSON text, then applied to a player whose purse, energy and
 * gift list are compared before and after. Refusals matter as much as successes: a refused
 * purchase must leave the balances as they were. The player's state is saved through the fixture's
 * settings store, and dates are either passed in or taken from its manual clock.
 */
#include <gtest/gtest.h>

#include "MonetisationFixture.h"
#include "common/PlayerSaving.h"
#include "monetisation/ShopContent.h"
#include "monetisation/TimeGiftBagData.h"

namespace {

// The minute is fixed at 30, so day(3, 0) is 00:30 on 3 January 2026. The result is dereferenced
// unchecked, so d and hour must form a real date.
eng::DateTime day(int d, int hour = 9) { return *eng::makeDateTime(2026, 1, d, hour, 30); }

std::vector<std::string> ids(const std::vector<GoldGood>& goods) {
  std::vector<std::string> out;
  for (const auto& g : goods) out.push_back(g.id);
  return out;
}

// The base SetUp must run first, because it opens the settings store and clock before the player
// is built. The bags are released before the base TearDown destroys the timer and that store.
class ShopTest : public MonetisationTest {
 protected:
  void SetUp() override {
    MonetisationTest::SetUp();
    makePlayer();
  }
  void TearDown() override {
    bags.reset();
    MonetisationTest::TearDown();
  }
  std::unique_ptr<TimeGiftBagData> bags;
};

TEST(GoldShopRuleTest, UnsoundGoodsAreLeftOutAndTheRestKept) {
  // One row per reason to reject: a zero or negative price, an item without its id, an unknown
  // kind, an excessive amount, an amount that is text, a repeated id, and an entry that is no
  // object.
  auto goods = GoldShopRule::Parse(R"({"goods":[
    {"id":"e","kind":"energy","amount":25,"price":60},
    {"id":"free","kind":"energy","amount":25,"price":0},
    {"id":"pays","kind":"item","item":20102,"amount":1,"price":-5},
    {"id":"noitem","kind":"item","amount":1,"price":5},
    {"id":"odd","kind":"magic","amount":1,"price":5},
    {"id":"huge","kind":"energy","amount":2000000000,"price":5},
    {"id":"text","kind":"energy","amount":"many","price":5},
    {"id":"e","kind":"energy","amount":1,"price":1},
    {"id":"r","kind":"refill","price":80,"amount":9},
    {"id":"s","kind":"storage","amount":2,"price":250},
    7]})",
                                   nullptr);
  ASSERT_TRUE(goods);
  EXPECT_EQ(ids(*goods), (std::vector<std::string>{"e", "r", "s"}));
  // Two rows are called "e"; the price of 60 rather than 1 shows that the first one wins.
  EXPECT_EQ((*goods)[0].price, 60);
  EXPECT_EQ((*goods)[1].amount, 1);  // a refill wakes one producer, whatever the file says
  EXPECT_EQ((*goods)[2].kind, GoldGoodKind::StorageSlot);

  // A bad row costs just that row, but text without a goods array fails as a whole and must give a
  // reason.
  for (const char* bad : {"", "[]", "{\"goods\":{}}", "nope"}) {
    std::string why;
    EXPECT_FALSE(GoldShopRule::Parse(bad, &why)) << bad;
    EXPECT_FALSE(why.empty()) << bad;
  }
}

TEST_F(ShopTest, GoldBuysEnergyAndItemsOnlyWhenThePurseHoldsThePrice) {
  // The number after the kind is the price, then comes the amount: 60 gold for 25 energy. From 99
  // gold that leaves 39, one short of the stars.
  GoldGood energy{"e", GoldGoodKind::Energy, 60, 25, 0};
  GoldGood stars{"s", GoldGoodKind::Item, 40, 2, 20102};
  GoldGood refill{"r", GoldGoodKind::Refill, 10, 1, 0};
  PlayerData& p = *player();
  const size_t gifts0 = p.giftList.size();
  player()->AddMonetart(MoneyType::goldCoinsMoney, 99, 0, false);

  EXPECT_TRUE(GoldShopRule::BuyForGold(energy, p));
  EXPECT_EQ(p.GoldNum(), 39);
  EXPECT_EQ(p.StrengthNum(), 125);
  // 39 gold: the stars cost 40; nothing changes.
  EXPECT_FALSE(GoldShopRule::BuyForGold(stars, p));
  EXPECT_EQ(p.GoldNum(), 39);
  EXPECT_EQ(p.giftList.size(), gifts0);
  // A refill needs the board: the purse alone cannot sell it.
  EXPECT_FALSE(GoldShopRule::BuyForGold(refill, p));
  EXPECT_EQ(p.GoldNum(), 39);

  // 39 + 1 = 40 is exactly the price, so a purse equal to the price is enough.
  p.AddMonetart(MoneyType::goldCoinsMoney, 1, 0, false);
  EXPECT_TRUE(GoldShopRule::BuyForGold(stars, p));
  EXPECT_EQ(p.GoldNum(), 0);
  // An amount of 2 adds two separate entries to the gift list.
  ASSERT_EQ(p.giftList.size(), gifts0 + 2);
  EXPECT_EQ(p.giftList.back().id, 20102);
  // Both are saved: after a restart the purse and the gifts agree.
  reopen();
  // Gold comes first, then diamonds: the gold is spent and the starting 100 diamonds are
  // untouched.
  EXPECT_EQ(PlayerSaving::getString("_playerMonetaryData"), "[0,100]");
  EXPECT_NE(PlayerSaving::getString(PlayerData::kGiftKey).find("20102"), std::string::npos);
}

TEST_F(ShopTest, TheDailyGiftComesOncePerDayAndCyclesThroughTheDays) {
  DailyGiftRule rule;
  ASSERT_TRUE(rule.Load(std::string(R"({"days":[
    {"items":[{"name":"GoldCoins","count":50}]},
    {"items":[{"name":"Nothing","count":5},{"name":"GoldCoins","count":0}]},
    {"items":[{"name":"Energy","count":20},{"name":"Diamonds","count":5},{"name":"20102","count":1}]}]})")));
  ASSERT_EQ(rule.days.size(), 2u);  // a day that gives nothing is left out
  PlayerData& p = *player();

  // Nothing before the first day is known, nothing on it (that day belongs to the guide).
  EXPECT_FALSE(DailyGift::IsDue(day(1)));
  DailyGift::NoteFirstDay(day(1));
  DailyGift::NoteFirstDay(day(3));  // the first one stays
  // At 23:30 it is still the first day, so nothing is given however late it is.
  EXPECT_FALSE(DailyGift::Collect(p, rule, day(1, 23)));
  EXPECT_EQ(p.GoldNum(), 0);

  EXPECT_TRUE(DailyGift::IsDue(day(2)));
  EXPECT_TRUE(DailyGift::Collect(p, rule, day(2)));
  EXPECT_EQ(p.GoldNum(), 50);
  EXPECT_FALSE(DailyGift::IsDue(day(2, 23)));
  EXPECT_FALSE(DailyGift::Collect(p, rule, day(2, 23)));  // not twice the same day
  EXPECT_EQ(p.GoldNum(), 50);

  // Only 15 hours after the last collection at 09:30: the calendar date decides, not the time
  // elapsed.
  EXPECT_TRUE(DailyGift::Collect(p, rule, day(3, 0)));  // just after midnight
  EXPECT_EQ(p.StrengthNum(), 120);
  EXPECT_EQ(p.DiamondsNum(), 105);
  EXPECT_EQ(p.giftList.back().id, 20102);
  // Two gifts taken from a list of two days: 2 mod 2 = 0, so the next is the first day's again.
  EXPECT_EQ(DailyGift::Collected(), 2);
  // The cycle starts over.
  EXPECT_EQ(DailyGift::Next(rule)[0].name, "GoldCoins");

  // A saved day that does not read gives the gift rather than withholding it for good.
  PlayerSaving::setString(DailyGift::kDayKey, "yesterday-ish");
  // The gift of the 3rd was already collected above, so it is the unreadable day alone that makes
  // it due again.
  EXPECT_TRUE(DailyGift::IsDue(day(3)));

  for (const char* bad : {"", R"({"days":[]})", R"({"days":[{"items":[]}]})"})
    EXPECT_FALSE(DailyGiftRule::Parse(bad, nullptr)) << bad;
}

TEST_F(ShopTest, AGiftBagOnOfferIsBoughtWithDiamondsAndGoneAfterwards) {
  bags = std::make_unique<TimeGiftBagData>(
      std::string(R"([{"IsSafeguard":false,"GiftBagId":1,"GiftBagBuyType":1,"GiftBagCostNum":30,"GiftBagTitle":"Tea",
        "GiftBagTime":30,"GiftBagItems":[{"ItemName":"Energy","ItemNum":50},{"ItemName":"20203","ItemNum":2},
        {"ItemName":"GoldCoins","ItemNum":300}]}])"),
      std::string(R"([{"ConditionType":1,"ConditionId":1,"ConditionNum":1,"ConditionTime":120}])"));
  PlayerData& p = *player();
  EXPECT_EQ(bags->BuyOffered(p), TimeGiftBagData::BuyResult::NotOffered);
  // The condition has type 1 and needs one report, so this single call puts the bag on offer.
  bags->CheckTrigger(GiftBagCondition::EnergyRanOut);
  ASSERT_NE(bags->OfferedBag(), nullptr);
  EXPECT_EQ(bags->OfferedMillisLeft(), 30 * 60'000);

  // 20 diamonds for a 30-diamond bag: refused, the bag stays on offer.
  p.ReduceMonetart(MoneyType::diamondsMoney, 0, 80);
  // 100 - 80 leaves 20 diamonds. The gold staying at 0 shows that no item is handed out when the
  // price cannot be paid.
  EXPECT_EQ(bags->BuyOffered(p), TimeGiftBagData::BuyResult::NotEnoughDiamonds);
  EXPECT_EQ(p.DiamondsNum(), 20);
  EXPECT_EQ(p.GoldNum(), 0);
  EXPECT_NE(bags->OfferedBag(), nullptr);

  // 20 + 10 meets the price of 30 exactly, and the purchase then empties the purse.
  p.AddMonetart(MoneyType::diamondsMoney, 0, 10, false);
  const size_t gifts0 = p.giftList.size();
  EXPECT_EQ(bags->BuyOffered(p), TimeGiftBagData::BuyResult::Bought);
  EXPECT_EQ(p.DiamondsNum(), 0);
  EXPECT_EQ(p.GoldNum(), 300);
  EXPECT_EQ(p.StrengthNum(), 150);
  // Just the two pieces of 20203 become gifts; the energy and gold go straight to their balances.
  EXPECT_EQ(p.giftList.size(), gifts0 + 2);
  EXPECT_EQ(bags->OfferedBag(), nullptr);
  EXPECT_EQ(bags->BuyOffered(p), TimeGiftBagData::BuyResult::NotOffered);  // not twice
  // BuyOffered was called four times, but the one successful purchase is all that gets reported.
  EXPECT_EQ(events("level_gift_buy").size(), 1u);
}

TEST_F(ShopTest, AGiftBagPastItsEndIsNoLongerOffered) {
  bags = std::make_unique<TimeGiftBagData>(
      std::string(R"([{"GiftBagId":1,"GiftBagBuyType":3,"GiftBagCostNum":5,"GiftBagTitle":"Kit","GiftBagTime":10,
        "GiftBagItems":[{"ItemName":"GoldCoins","ItemNum":10}]}])"),
      std::string(R"([{"ConditionType":3,"ConditionId":1,"ConditionNum":2,"ConditionTime":0}])"));
  // This condition needs two reports, so the first must not open the offer.
  bags->CheckTrigger(GiftBagCondition::ProducerEmptied);
  EXPECT_EQ(bags->OfferedBag(), nullptr);
  bags->CheckTrigger(GiftBagCondition::ProducerEmptied);
  ASSERT_NE(bags->OfferedBag(), nullptr);
  // Past the end, even before the countdown's next step has run.
  clock->advance(10 * 60 + 1);
  // The clock moved 601 seconds against an offer of 600, without a frame to update the timer. The
  // offer therefore has to be judged by the clock, not by whether the countdown has finished.
  EXPECT_EQ(bags->OfferedBag(), nullptr);
  EXPECT_EQ(bags->BuyOffered(*player()), TimeGiftBagData::BuyResult::NotOffered);
  EXPECT_EQ(player()->DiamondsNum(), 100);
}

}  // namespace
