/*
 * Carries a purchase from the request to the saved grant. BuyProduct remembers the offer and its
 * callback and starts the payment; update polls the service, whose answer arrives in
 * ProcessPurchase, OnPurchaseFailed or OnPurchaseDeferred. A reported purchase is first written as
 * the pending record by accept, then paid out by grant, and finishCallback tells whoever asked.
 * InitializePurchasing has to come first, and BuyProduct refuses until the service has answered
 * with OnInitialized.
 */
#include "monetisation/IAPManager.h"

#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <csignal>

#include "analytics/VantAnalytics.h"
#include "common/ClientTimer.h"
#include "common/Fun.h"
#include "common/GameData.h"
#include "common/GlobalData.h"
#include "common/LocalSettings.h"
#include "common/PlayerSaving.h"
#include "progression/PlayerData.h"
#include "engine/core/JsonDepth.h"

namespace Pellam {

IAPManager* IAPManager::instance = nullptr;
std::function<std::unique_ptr<IBillingService>()> IAPManager::billingFactory = [] {
  return std::make_unique<DesktopBilling>();
};

namespace {

// Null while there is no current game data or it holds no player; grant then leaves the purchase
// pending.
PlayerData* player() {
  GlobalData* g = CurrentGameData();
  return g ? g->PlayerData.get() : nullptr;
}

}  // namespace

void IAPManager::awake() {
  instance = this;
  if (node()) node()->setPersistent(true);
}

void IAPManager::onDestroy() {
  // Another manager may have taken over instance in its awake; destroying the older one must not
  // clear it.
  if (instance == this) instance = nullptr;
}

void IAPManager::update(float) {
  // The service's answers are delivered from here, so without updates a started purchase never
  // ends.
  if (billing_) billing_->Poll();
}

void IAPManager::InitializePurchasing(const StoreRule& rule) {
  // Only the address is kept: the rule must outlive its use here, since later reports look up
  // offers in it.
  rule_ = &rule;
  // The service is made once; a second call registers the products again with the same one.
  if (!billing_) billing_ = billingFactory ? billingFactory() : std::make_unique<DesktopBilling>();
  std::vector<BillingProductDefinition> products;
  // Type 1 is registered as non-consumable, any other number as consumable.
  for (const auto& shop : rule.shops)
    products.push_back({shop->id,
                        shop->type == 1 ? BillingProductType::NonConsumable : BillingProductType::Consumable,
                        shop->item_name, shop->describe_name, shop->price});
  billing_->Initialize(this, std::move(products));
}

void IAPManager::OnInitialized() {
  initialized_ = true;
  const auto& products = billing_->Products();
  spdlog::info("IAP ---------------> all products count :{}", products.size());
  for (const auto& p : products) {
    if (!p.availableToPurchase) continue;
    // The empty iterator only fills the other branch of the expression; the test of rule_ on the
    // next line comes first, so it is never compared.
    auto it = rule_ ? rule_->dictShopGID.find(p.id) : decltype(rule_->dictShopGID.end()){};
    if (!rule_ || it == rule_->dictShopGID.end()) {
      spdlog::error("怎么有不存在的商品:{}", p.id);
      continue;
    }
    // The offers are shared objects, so the store's texts show up wherever the same offer is held.
    // Offers the store does not list as available keep what they had.
    it->second->name = p.localizedTitle;
    it->second->desc = p.localizedDescription;
    it->second->price = p.localizedPriceString;
  }
  if (OnInitFinished) OnInitFinished();
}

// Only logs: initialized_ is not set and OnInitFinished is not run, so after a failed first start
// BuyProduct goes on refusing.
void IAPManager::OnInitializeFailed(BillingInitFailure why) {
  spdlog::error("Pellam - iap 初始化失败 : {}", BillingInitFailureName(why));
  switch (why) {
    case BillingInitFailure::PurchasingUnavailable:
      spdlog::info("禁止购买");
      break;
    case BillingInitFailure::NoProductsAvailable:
      spdlog::info("没有商品");
      break;
    case BillingInitFailure::AppNotKnown:
      spdlog::error("一个未知错误，请检查后台配置");
      break;
  }
}

bool IAPManager::BuyProduct(std::shared_ptr<ShopXML> shopitem, const std::string& why, ResultCallback cb,
                            const std::string& values) {
  spdlog::info("BuyProductCom : IsInitialized --->   {}", initialized_ ? "True" : "False");
  // The refusals all come before any field is changed, so a refused call leaves the offer and
  // callback of a running purchase as they are.
  if (!initialized_ || !billing_ || !shopitem || !return_complete) return false;
  const auto& products = billing_->Products();
  auto p = std::find_if(products.begin(), products.end(), [&](const BillingProduct& b) { return b.id == shopitem->id; });
  if (p == products.end() || !p->availableToPurchase) return false;
  // The grant would come again for an offer the player has used up, so no payment is taken.
  if (!StoreData::IsShowMoreGiftBag(*shopitem)) {
    spdlog::warn("IAP: {} ({}) may not be bought again now; purchase refused", shopitem->itemId,
                 StorePurchaseTypeName(shopitem->PurchaseType));
    return false;
  }
  nowItem = std::move(shopitem);
  reason = why;
  // Forgets the previous reason, so a screen cannot show it for this purchase.
  lastFailure.reset();
  callback = std::move(cb);
  callback_values = values;
  // Set before the service is called, because the handlers of its answer set it back to true.
  return_complete = false;
  billing_->InitiatePurchase(nowItem->id);
  return true;
}

// Takes the offer and callback out of the members before the call, so a callback that starts
// another purchase does not have the new one wiped afterwards. Callers set return_complete first,
// or that new purchase would be refused. With no offer or no callback it just clears both.
void IAPManager::finishCallback(int result) {
  auto item = std::move(nowItem);
  auto cb = std::move(callback);
  nowItem.reset();
  callback = nullptr;
  if (cb && item) cb(*item, result, callback_values);
}

BillingProcessResult IAPManager::ProcessPurchase(const BillingPurchase& purchase) {
  spdlog::info("IAP------> ProcessPurchase .{}", purchase.productId);
  return_complete = true;

  // A transaction granted before (a second report, or one re-sent after a restart) is only
  // confirmed again. One accepted but not granted is finished now.
  if (granted(purchase.transactionId)) {
    spdlog::info("IAP: transaction {} was granted already", purchase.transactionId);
    return BillingProcessResult::Complete;
  }
  if (auto pending = readPending(); pending && pending->transaction == purchase.transactionId) {
    // The record is already saved, so accept is skipped and the amounts come from the record, not
    // from the current offer.
    if (!grant(*pending)) return BillingProcessResult::Pending;
    if (nowItem && nowItem->id == purchase.productId) finishCallback(1);
    return BillingProcessResult::Complete;
  }

  // No purchase is in progress when a deferred one is approved or an open one is restored; the
  // offer is then found by its product id.
  if (!nowItem && rule_) {
    auto it = rule_->dictShopGID.find(purchase.productId);
    if (it != rule_->dictShopGID.end()) nowItem = it->second;
  }
  if (!nowItem) {
    spdlog::error("nowItem null - ProcessPurchase3.{}", purchase.productId);
    return BillingProcessResult::Pending;
  }
  if (purchase.productId != nowItem->id) {
    spdlog::error("不可能出现 - ProcessPurchase.{},{}", purchase.productId, nowItem->id);
    // The waiting caller gets -1, and nothing is granted; the Pending answer keeps the reported
    // purchase open at the service.
    finishCallback(-1);
    return BillingProcessResult::Pending;
  }

  // The record holds one purchase: an earlier one is granted first. When it cannot be yet, this
  // one stays open at the service (reported again later) rather than overwrite the record.
  if (readPending() && !FinishPendingPurchase()) {
    spdlog::error("IAP: an earlier purchase is still pending; {} stays open", purchase.transactionId);
    return BillingProcessResult::Pending;
  }
  // The amounts are copied now, so a grant finished by a later run pays what the offer held at
  // this moment, even if the offer has changed since.
  Pending p{purchase.transactionId, nowItem->id, nowItem->itemId, nowItem->Gold(), nowItem->Diamonds(),
            nowItem->PurchaseType};
  accept(p);
  // Stops the game between accept and grant, to try out recovery at the next start. The log is
  // flushed first because SIGKILL leaves no chance to do it later.
  if (LocalSettings::flag("billingKillAfterReport", false)) {
    spdlog::warn("billingKillAfterReport: killing the game after accepting {}", p.transaction);
    spdlog::default_logger()->flush();
    std::raise(SIGKILL);
  }
  if (!grant(p)) {
    // The caller hears 0, but the record stays; the next report of this transaction takes the
    // pending branch above.
    finishCallback(0);
    return BillingProcessResult::Pending;
  }
  finishCallback(1);
  return BillingProcessResult::Complete;
}

void IAPManager::OnPurchaseFailed(const std::string& productId, BillingPurchaseFailure why) {
  spdlog::info("------> OnPurchaseFailed .{},{}", productId, BillingPurchaseFailureName(why));
  return_complete = true;
  // Set before finishCallback, so the callback can already read the reason.
  lastFailure = why;
  if (nowItem) {
    if (nowItem->id != productId) spdlog::error("不可能出现 - OnPurchaseFailed.{},{}", productId, nowItem->id);
    finishCallback(0);
  } else {
    spdlog::error("nowItem - OnPurchaseFailed.{}", productId);
  }
}

void IAPManager::OnPurchaseDeferred(const std::string& productId) {
  spdlog::info("Purchase deferred: {}", productId);
  // The store reports the purchase when it is approved (ProcessPurchase finds the offer by its
  // product id then); meanwhile the player may buy something else.
  return_complete = true;
  if (nowItem) finishCallback(kDeferred);
}

void IAPManager::OnPurchaseResultCN(const std::string& productId) {
  return_complete = true;
  std::shared_ptr<ShopXML> item;
  if (rule_)
    if (auto it = rule_->dictShopGID.find(productId); it != rule_->dictShopGID.end()) item = it->second;
  if (!item) {
    spdlog::error("这里不可能出现:{}", productId);
    return;
  }
  // The native channel reports no transaction of its own: one is made up for the record.
  const std::string transaction = "cn." + productId + "." + std::to_string(ClientTimer::CurTimeStamp());
  // False means no player data yet: the record stays for FinishPendingPurchase and no callback is
  // run.
  if (!ProductSuccess(*item, transaction)) return;
  // finishCallback needs an offer to hand over, so the bought one stands in when none is waiting.
  if (!nowItem) nowItem = item;
  finishCallback(1);
}

void IAPManager::RestoreTransactions() {
  if (!billing_) return;
  // Success here says only that the restore ended; the purchases themselves come through
  // ProcessPurchase.
  billing_->RestoreTransactions(
      [](bool ok) { spdlog::info("IAP------------>Transactions restored.{}", ok ? "True" : "False"); });
}

bool IAPManager::ProductSuccess(const ShopXML& item, const std::string& transaction) {
  Pending p{transaction, item.id, item.itemId, item.Gold(), item.Diamonds(), item.PurchaseType};
  accept(p);
  return grant(p);
}

// ---- the pending record -------------------------------------------------------------------

std::optional<IAPManager::Pending> IAPManager::readPending() {
  const std::string text = PlayerSaving::getString(kPendingKey, "");
  if (text.empty()) return std::nullopt;
  try {
    eng::requireJsonDepth(text);
    const auto j = nlohmann::json::parse(text);
    Pending p;
    p.transaction = jsonread::requiredField<std::string>(j, "transaction");
    p.productId = jsonread::requiredField<std::string>(j, "productId");
    p.itemId = jsonread::requiredField<std::string>(j, "itemId");
    p.gold = jsonread::requiredField<int32_t>(j, "gold");
    p.diamonds = jsonread::requiredField<int32_t>(j, "diamonds");
    const int32_t type = jsonread::requiredField<int32_t>(j, "purchaseType");
    // The cast below checks nothing, so a number outside 0 to 2 is stopped here.
    if (type < 0 || type > 2) throw std::runtime_error("purchaseType out of range");
    p.purchaseType = static_cast<StorePurchaseType>(type);
    return p;
  } catch (const std::exception& e) {
    // Never granted from a record we cannot read; kept aside for support.
    saving_detail::setAside(kPendingKey, text, "pending purchase", e.what());
    return std::nullopt;
  }
}

// Knows only the ids still kept; a missing list counts as nothing granted.
bool IAPManager::granted(const std::string& transaction) {
  const auto list = PlayerSaving::getList<std::string>(kGrantedKey);
  return list && std::find(list->begin(), list->end(), transaction) != list->end();
}

void IAPManager::accept(const Pending& p) {
  nlohmann::ordered_json j{{"transaction", p.transaction}, {"productId", p.productId},   {"itemId", p.itemId},
                           {"gold", p.gold},               {"diamonds", p.diamonds},
                           {"purchaseType", static_cast<int32_t>(p.purchaseType)}};
  // There is a single slot, so this replaces any record in it; ProcessPurchase therefore finishes
  // an earlier one before it calls accept.
  PlayerSaving::setString(kPendingKey, j.dump());
  PlayerSaving::save();
}

bool IAPManager::grant(const Pending& p) {
  PlayerData* pd = player();
  // Checked before anything is written, so a refusal leaves no half-made grant.
  if (!pd) {
    spdlog::error("IAP: no player data yet; purchase {} of {} stays pending", p.transaction, p.itemId);
    return false;
  }
  spdlog::error("ProductSuccess enter: {}", p.itemId);
  PlayerSaving::setInteger(p.itemId, 1);
  PlayerSaving::setInteger(p.productId, 1);
  if (p.gold != 0 || p.diamonds != 0) pd->AddMonetart(MoneyType::GoldAndDiamonds, p.gold, p.diamonds, true);
  // The key is the type's name, an underscore and the offer id. A once-a-day offer stores the
  // present time under it, a once-only offer stores 1, and an unlimited one writes nothing.
  const std::string limitKey = std::string(StorePurchaseTypeName(p.purchaseType)) + "_" + p.itemId;
  if (p.purchaseType == StorePurchaseType::Purchase_DayOnce)
    PlayerSaving::setString(limitKey, Fun::DateTime2Str(Fun::Now()));
  else if (p.purchaseType == StorePurchaseType::Purchase_OnlyOnce)
    PlayerSaving::setInteger(limitKey, 1);

  auto list = PlayerSaving::getList<std::string>(kGrantedKey).value_or(std::vector<std::string>{});
  list.push_back(p.transaction);
  // Drops the oldest ids first: with 65 in the list, the first goes and the newest 64 stay.
  if (list.size() > kGrantedKept) list.erase(list.begin(), list.end() - kGrantedKept);
  PlayerSaving::setList(kGrantedKey, list);
  // Removed in the same save that stores the granted id. Saved apart, a kill in between could
  // leave a record whose purchase is paid out again, or an id lost with the record gone.
  PlayerSaving::deleteKey(kPendingKey);
  PlayerSaving::save();

  // Runs after the save, so the panel is refreshed from a finished grant.
  if (RefreshShopPanel) RefreshShopPanel();
  TGAEventObject("store_buy").addString("id", p.itemId).SentEvent();
  return true;
}

// Runs no result callback, as the caller of an earlier run is gone. A second call after a success
// finds no record and returns false.
bool IAPManager::FinishPendingPurchase() {
  auto p = readPending();
  if (!p) return false;
  spdlog::info("IAP: finishing purchase {} of {} accepted by the last run", p->transaction, p->itemId);
  return grant(*p);
}

}  // namespace Pellam
