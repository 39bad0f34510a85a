/*
 * Buys offers from a small catalogue and checks what the player receives, what is saved and which
 * offers may be bought again. The fixture makes the player, builds the store from the catalogue
 * text, starts billing and lets one frame pass for its answer. BuyProduct starts a purchase, and
 * its outcome reaches the callback as a number in a later frame. The values saved through
 * PlayerSaving tie the steps together, as they hold limits, counts and an accepted purchase still
 * waiting to be granted.
 */
#include <gtest/gtest.h>

#include "MonetisationFixture.h"
#include "common/PlayerSaving.h"
#include "monetisation/IAPManager.h"
#include "monetisation/StoreRule.h"

namespace {

// gold_gem: 100 gold + 20 diamonds, unlimited; once: bought once; daily: once a day;
// featured: the single featured bag; ios_only: not sold on google.
const char* kCatalogue = R"({"stores":[
 {"id":"gold_gem","item_name":"Mix","type":0,"itemType":1,"PurchaseType":0,"propsStr":"GoldCoins:100|Diamonds:20",
  "list":[{"pt":"apple","id":"ios.mix"},{"pt":"google","id":"g.mix","price":"6.00"}],
  "propItems":[{"propItemName":"GoldCoins","propItemQuantity":60},{"propItemName":"Diamonds","propItemQuantity":20},
               {"propItemName":"GoldCoins","propItemQuantity":40},{"propItemName":"Stars","propItemQuantity":9}]},
 {"id":"once","type":1,"itemType":1,"PurchaseType":1,"list":[{"pt":"google","id":"g.once"}],
  "propItems":[{"propItemName":"Diamonds","propItemQuantity":5}]},
 {"id":"daily","type":0,"itemType":1,"PurchaseType":2,"list":[{"pt":"google","id":"g.daily"}],
  "propItems":[{"propItemName":"GoldCoins","propItemQuantity":7}]},
 {"id":"featured","type":0,"itemType":2,"PurchaseType":0,"list":[{"pt":"google","id":"g.featured"}],
  "propItems":[{"propItemName":"GoldCoins","propItemQuantity":1}]},
 {"id":"ios_only","type":0,"itemType":1,"PurchaseType":0,"list":[{"pt":"apple","id":"ios.only"},{"pt":"Google","id":"x"}],
  "propItems":[{"propItemName":"GoldCoins","propItemQuantity":1}]}
]})";

// Keeps the order of the list, so a comparison also checks the order of the offers. The pointers
// must not be null.
std::vector<std::string> ids(const std::vector<std::shared_ptr<ShopXML>>& list) {
  std::vector<std::string> out;
  for (const auto& s : list) out.push_back(s->itemId);
  return out;
}

class StoreTest : public MonetisationTest {
 protected:
  void SetUp() override {
    MonetisationTest::SetUp();
    makePlayer();
    startStore();
  }
  void TearDown() override {
    // Released here because members are destroyed only after the base TearDown has run, and the
    // store was started with the base fixture's root.
    shop.reset();
    MonetisationTest::TearDown();
  }
  void startStore() {
    // Outcomes at the next frame; the stand-in's wait is a test of its own.
    LocalSettings::setOverride("billingSeconds=0");
    shop = std::make_unique<StoreData>(std::string(kCatalogue));
    shop->rule.initIap(nullptr, root.get());
    iap = Pellam::IAPManager::Instance();
    // A failed ASSERT leaves just this function. In SetUp that is enough, as gtest then skips the
    // test body, but a test that calls restart() itself runs on.
    ASSERT_NE(iap, nullptr);
    frame();  // the billing service answers between frames
    ASSERT_TRUE(iap->IsInitialized());
  }
  // Simulates closing and starting the game over the same saved data. The old store is dropped
  // before reopen(), and startStore() fetches iap again, so pointers taken earlier must not be
  // used afterwards.
  void restart() {
    shop.reset();
    reopen();
    makePlayer();
    startStore();
  }
  // Buys an offer; the results the callback got.
  std::vector<int> buy(const std::string& id, int frames = 3) {
    // Shared with the callback, so a result that comes after buy() has returned still finds a live
    // vector.
    auto results = std::make_shared<std::vector<int>>();
    // at() throws for an id that is not on sale. A refused purchase calls nothing back, and the
    // result is then an empty vector.
    iap->BuyProduct(shop->rule.dictShop.at(id), "test", [results](const ShopXML&, int r, const std::string&) {
      results->push_back(r);
    }, "");
    for (int i = 0; i < frames; ++i) frame();
    return *results;
  }

  std::unique_ptr<StoreData> shop;
  Pellam::IAPManager* iap = nullptr;
};

TEST_F(StoreTest, CatalogueKeepsTheGoogleOffersAndGroupsTheBags) {
  const StoreRule& r = shop->rule;
  EXPECT_EQ(r.stores.size(), 5u);
  // Five entries are read, but ios_only has no product with pt "google" and drops out of both
  // lookup tables, which leaves four.
  EXPECT_EQ(r.dictShop.size(), 4u);
  EXPECT_FALSE(r.dictShop.count("ios_only"));
  EXPECT_FALSE(r.dictShopGID.count("ios.only"));
  EXPECT_FALSE(r.dictShopGID.count("x"));  // "pt" must be exactly "google"
  EXPECT_EQ(r.dictShopGID.at("g.mix")->itemId, "gold_gem");
  // The GoldCoins entries of 60 and 40 add up to the 100 that propsStr names as well.
  EXPECT_EQ(r.dictShop.at("gold_gem")->Gold(), 100);
  EXPECT_EQ(r.dictShop.at("gold_gem")->Diamonds(), 20);
  EXPECT_EQ(ids(shop->MoreGiftBag), (std::vector<std::string>{"gold_gem", "once", "daily"}));
  EXPECT_EQ(ids(shop->OnlyGiftBag), (std::vector<std::string>{"featured"}));
  // The billing service's localised texts replace the catalogue's.
  EXPECT_EQ(r.dictShop.at("gold_gem")->name, "Mix");
  EXPECT_EQ(r.dictShop.at("gold_gem")->price, "¥6.00");

  // One rule object takes the four texts in turn, so a rejected text must leave nothing behind.
  // The second is valid JSON with the wrong top level, the third has a stores value that is no
  // list.
  StoreRule bad;
  for (const char* text : {"", "[1,2]", "{\"stores\":3}", "not json"}) {
    EXPECT_FALSE(bad.LoadShopConfigRule(std::string(text))) << text;
    EXPECT_TRUE(bad.dictShop.empty());
  }
}

TEST_F(StoreTest, OutcomeOfAPurchaseDecidesTheGrant) {
  struct Case {
    const char* outcome;
    int result;
    int gold, diamonds;
  };
  const int gold0 = player()->GoldNum(), diamonds0 = player()->DiamondsNum();
  int granted = 0;
  // A deferred purchase is told as such and frees the purchase slot: the store reports it later.
  for (Case c : {Case{"fail", 0, 0, 0}, Case{"cancel", 0, 0, 0}, Case{"complete", 1, 100, 20},
                 Case{"defer", Pellam::IAPManager::kDeferred, 0, 0}}) {
    LocalSettings::setOverride(std::string("billingOutcome=") + c.outcome);
    auto results = buy("gold_gem");
    ASSERT_EQ(results, std::vector<int>{c.result}) << c.outcome;
    EXPECT_TRUE(iap->return_complete);
    // The screen tells a cancel from a declined payment by the last failure.
    const std::string outcome = c.outcome;
    const std::string failure = iap->lastFailure ? BillingPurchaseFailureName(*iap->lastFailure) : "";
    // The order of the cases matters here: complete follows cancel and expects no failure name, so
    // the next purchase has to clear lastFailure.
    EXPECT_EQ(failure, outcome == "cancel" ? "UserCancelled" : outcome == "fail" ? "PaymentDeclined" : "") << outcome;
    if (c.result == 1) ++granted;
    EXPECT_EQ(player()->GoldNum(), gold0 + granted * 100) << c.outcome;
    EXPECT_EQ(player()->DiamondsNum(), diamonds0 + granted * 20) << c.outcome;
  }
  // Four attempts, one completion: the count is kept under the offer id and under the product id,
  // and both stand at 1.
  EXPECT_EQ(PlayerSaving::getInteger("gold_gem", 0), 1);
  EXPECT_EQ(PlayerSaving::getInteger("g.mix", 0), 1);
  EXPECT_FALSE(PlayerSaving::hasKey(Pellam::IAPManager::kPendingKey));
  auto shown = events("store_buy");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0]["args"][1], R"({"id":"gold_gem"})");
}

TEST_F(StoreTest, ABundleFromADownloadNeverTakesCurrency) {
  // The entry holds negative gold, 20 diamonds and the lowest 32-bit integer as a second diamond
  // amount. The negative entries must count as nothing; summed with the 20 they would swallow the
  // diamonds as well.
  shop = std::make_unique<StoreData>(std::string(R"({"stores":[{"id":"odd","itemType":1,
    "list":[{"pt":"google","id":"g.odd"}],
    "propItems":[{"propItemName":"GoldCoins","propItemQuantity":-500},{"propItemName":"Diamonds","propItemQuantity":20},
                 {"propItemName":"Diamonds","propItemQuantity":-2147483648}]}]})"));
  shop->rule.initIap(nullptr, root.get());
  frame();
  // Gives the player 50 gold to lose; with an empty purse a balance held at zero would hide a
  // deduction.
  player()->AddMonetart(MoneyType::GoldAndDiamonds, 50, 0, false);
  const int diamonds0 = player()->DiamondsNum();
  EXPECT_EQ(buy("odd"), std::vector<int>{1});
  EXPECT_EQ(player()->GoldNum(), 50);
  EXPECT_EQ(player()->DiamondsNum(), diamonds0 + 20);
}

TEST_F(StoreTest, TheStandInTakesItsTimeBeforeAnOutcome) {
  // Set after the store has started, in place of the 0 from startStore(), and before the purchase
  // it applies to.
  LocalSettings::setOverride("billingSeconds=1");
  std::vector<int> results;
  iap->BuyProduct(shop->rule.dictShop.at("gold_gem"), "a",
                  [&](const ShopXML&, int r, const std::string&) { results.push_back(r); }, "");
  for (int i = 0; i < 9; ++i) frame();  // 0.9 s
  EXPECT_TRUE(results.empty());
  EXPECT_FALSE(iap->return_complete);
  frame(0.2f);
  EXPECT_EQ(results, std::vector<int>{1});
}

TEST_F(StoreTest, OnePurchaseAtATimeAndNoResultInsideTheCall) {
  int calls = 0;
  auto cb = [&](const ShopXML&, int, const std::string&) { ++calls; };
  iap->BuyProduct(shop->rule.dictShop.at("gold_gem"), "a", cb, "");
  EXPECT_FALSE(iap->return_complete);
  iap->BuyProduct(shop->rule.dictShop.at("once"), "b", cb, "");  // ignored: one is in progress
  EXPECT_EQ(iap->nowItem->itemId, "gold_gem");
  EXPECT_EQ(calls, 0);
  for (int i = 0; i < 4; ++i) frame();
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(PlayerSaving::hasKey("once"));
  EXPECT_EQ(player()->GoldNum(), 100);
}

TEST_F(StoreTest, ACompletionReportedTwiceGrantsOnce) {
  LocalSettings::setOverride("billingReportTwice=1");
  const int diamonds0 = player()->DiamondsNum();
  // Five frames instead of three leave time for the second report, and the single result shows
  // that it does not reach the callback.
  EXPECT_EQ(buy("gold_gem", 5), std::vector<int>{1});
  EXPECT_EQ(player()->DiamondsNum(), diamonds0 + 20);
  EXPECT_EQ(player()->GoldNum(), 100);
  EXPECT_EQ(events("store_buy").size(), 1u);
  auto* billing = dynamic_cast<DesktopBilling*>(iap->billing());
  ASSERT_NE(billing, nullptr);
  EXPECT_TRUE(billing->Open().empty());  // both reports were confirmed
}

TEST_F(StoreTest, LimitedOffersLeaveTheListUntilAllowedAgain) {
  EXPECT_EQ(buy("once"), std::vector<int>{1});
  EXPECT_EQ(buy("daily"), std::vector<int>{1});
  EXPECT_EQ(PlayerSaving::getInteger("Purchase_OnlyOnce_once", 0), 1);
  EXPECT_TRUE(PlayerSaving::hasKey("Purchase_DayOnce_daily"));
  shop->GetGiftBag();
  EXPECT_EQ(ids(shop->MoreGiftBag), (std::vector<std::string>{"gold_gem"}));

  // Later the same day: still gone. The next calendar day: the daily offer is back.
  clock->advanceMillis(60'000);
  shop->GetGiftBag();
  EXPECT_EQ(ids(shop->MoreGiftBag), (std::vector<std::string>{"gold_gem"}));
  // A full day on top of the minute reaches the next date whatever the time of day, while the
  // once-only offer stays away.
  clock->advanceMillis(24 * 3600'000LL);
  shop->GetGiftBag();
  EXPECT_EQ(ids(shop->MoreGiftBag), (std::vector<std::string>{"gold_gem", "daily"}));
}

TEST_F(StoreTest, AnOfferThatMayNotBeBoughtAgainIsRefused) {
  const int diamonds0 = player()->DiamondsNum();
  EXPECT_EQ(buy("once"), std::vector<int>{1});
  EXPECT_EQ(buy("daily"), std::vector<int>{1});
  const int gold1 = player()->GoldNum();

  // Bought already (and again after a restart): nothing starts, nothing is granted.
  for (bool afterRestart : {false, true}) {
    if (afterRestart) restart();
    for (const char* id : {"once", "daily"}) {
      // A refusal is the false that BuyProduct returns; the callback may be null here, and the
      // purchase slot stays free.
      EXPECT_FALSE(iap->BuyProduct(shop->rule.dictShop.at(id), "again", nullptr, "")) << id;
      EXPECT_TRUE(iap->return_complete) << id;
      EXPECT_EQ(buy(id), std::vector<int>{}) << id;
    }
    EXPECT_EQ(player()->DiamondsNum(), diamonds0 + 5);
    EXPECT_EQ(player()->GoldNum(), gold1);
  }
  EXPECT_EQ(events("store_buy").size(), 2u);  // the first two purchases only

  // The next calendar day the daily offer may be bought again; the once-only one never.
  clock->advanceMillis(24 * 3600'000LL);
  EXPECT_EQ(buy("daily"), std::vector<int>{1});
  EXPECT_EQ(player()->GoldNum(), gold1 + 7);
  EXPECT_EQ(buy("once"), std::vector<int>{});
  EXPECT_EQ(buy("gold_gem"), std::vector<int>{1});  // unlimited offers are never refused
}

TEST_F(StoreTest, AReportForAnotherProductIsAMismatch) {
  std::vector<int> results;
  iap->BuyProduct(shop->rule.dictShop.at("gold_gem"), "a",
                  [&](const ShopXML&, int r, const std::string& v) {
                    results.push_back(r);
                    EXPECT_EQ(v, "values");
                  },
                  "values");
  // Called directly while gold_gem is in progress. The open purchase ends at once with -1, and
  // Pending leaves the reported transaction unconfirmed.
  EXPECT_EQ(iap->ProcessPurchase({"g.once", "t-1"}), BillingProcessResult::Pending);
  EXPECT_EQ(results, std::vector<int>{-1});
  EXPECT_EQ(player()->GoldNum(), 0);
  EXPECT_FALSE(PlayerSaving::hasKey("once"));
  // A report of an unknown product with nothing remembered stays pending too.
  EXPECT_EQ(iap->ProcessPurchase({"g.unknown", "t-2"}), BillingProcessResult::Pending);
}

TEST_F(StoreTest, AnAcceptedPurchaseIsGrantedAtTheNextStartExactlyOnce) {
  // The report arrives before there is player data: accepted, recorded, not granted.
  SetCurrentGameData(nullptr);
  EXPECT_EQ(iap->ProcessPurchase({"g.mix", "t-9"}), BillingProcessResult::Pending);
  EXPECT_TRUE(PlayerSaving::hasKey(Pellam::IAPManager::kPendingKey));
  // Another purchase meanwhile stays open at the service instead of replacing the record.
  iap->nowItem.reset();
  EXPECT_EQ(iap->ProcessPurchase({"g.once", "t-10"}), BillingProcessResult::Pending);
  EXPECT_NE(PlayerSaving::getString(Pellam::IAPManager::kPendingKey).find("\"t-9\""), std::string::npos);

  restart();  // the record was committed: it is in the file
  EXPECT_TRUE(PlayerSaving::hasKey(Pellam::IAPManager::kPendingKey));
  // Starting the store does not grant by itself; FinishPendingPurchase() does, and its second call
  // finds nothing to do and returns false.
  EXPECT_EQ(player()->GoldNum(), 0);
  EXPECT_TRUE(iap->FinishPendingPurchase());
  EXPECT_EQ(player()->GoldNum(), 100);
  EXPECT_FALSE(iap->FinishPendingPurchase());

  // The service may send the same transaction again: confirmed, not granted.
  EXPECT_EQ(iap->ProcessPurchase({"g.mix", "t-9"}), BillingProcessResult::Complete);
  restart();
  EXPECT_EQ(player()->GoldNum(), 100);
  EXPECT_FALSE(PlayerSaving::hasKey(Pellam::IAPManager::kPendingKey));
  EXPECT_EQ(PlayerSaving::getInteger("gold_gem", 0), 1);
}

TEST_F(StoreTest, InitialisationFailuresLeavePurchasingOff) {
  for (const char* why : {"unavailable", "noproducts", "unknownapp"}) {
    // The steps of startStore() are repeated by hand, since that function asserts a successful
    // initialisation. The override has to stand before initIap().
    shop.reset();
    reopen();
    makePlayer();
    LocalSettings::setOverride(std::string("billingInit=") + why);
    shop = std::make_unique<StoreData>(std::string(kCatalogue));
    shop->rule.initIap(nullptr, root.get());
    iap = Pellam::IAPManager::Instance();
    frame();
    EXPECT_FALSE(iap->IsInitialized()) << why;
    // The offer is still found, as the catalogue loads without billing. The call must not occupy
    // the purchase slot, since no outcome would follow to free it.
    iap->BuyProduct(shop->rule.dictShop.at("gold_gem"), "a", nullptr, "");
    EXPECT_TRUE(iap->return_complete) << why;
  }
}

}  // namespace
