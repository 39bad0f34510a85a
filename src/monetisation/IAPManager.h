#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/scene/Node.h"
#include "monetisation/BillingService.h"
#include "monetisation/StoreRule.h"

namespace Pellam {

// Runs one purchase at a time through the billing service and grants the bundle when the
// service reports a completed purchase.
//
// A grant survives the game being killed at any moment: accepting a report commits a pending
// record (transaction, offer, gold, diamonds) to the settings store first; the grant, the
// saved keys and the clearing of the record are then committed together. A record still there
// at the next start is granted then (FinishPendingPurchase). Transactions already granted are
// remembered, so a report that comes twice grants once.
class IAPManager : public eng::Component, public IBillingListener {
 public:
  static IAPManager* instance;
  static IAPManager* Instance() { return instance; }

  static constexpr const char* kPendingKey = "IAP_PendingPurchase";
  static constexpr const char* kGrantedKey = "IAP_GrantedTransactions";
  // How many granted transaction ids are remembered.
  static constexpr size_t kGrantedKept = 64;

  // Makes the billing service; the desktop stand-in unless replaced.
  static std::function<std::unique_ptr<IBillingService>()> billingFactory;

  // callback(item, result, values): 1 success, 0 failure, -1 a report for another product,
  // 2 deferred (the store reports the purchase later, when it is approved).
  static constexpr int kDeferred = 2;
  using ResultCallback = std::function<void(const ShopXML& item, int result, const std::string& values)>;

  std::function<void()> RefreshShopPanel;
  std::function<void()> OnInitFinished;

  std::shared_ptr<ShopXML> nowItem;
  ResultCallback callback;
  std::string callback_values;
  std::string reason;
  // Why the last purchase failed (a cancel is a failure too), for the screen that says so.
  std::optional<BillingPurchaseFailure> lastFailure;
  // No purchase in progress.
  bool return_complete = true;

  // Registers the offers' products with the billing service.
  void InitializePurchasing(const StoreRule& rule);
  bool IsInitialized() const { return initialized_; }
  IBillingService* billing() const { return billing_.get(); }

  // True when the purchase was started. Refused (false, no callback) when purchasing is not
  // initialised, the product is unknown or unavailable, a purchase is in progress, or the offer
  // is one the player may not buy again: a once-only offer bought before, a once-a-day offer
  // bought today (by the game clock).
  bool BuyProduct(std::shared_ptr<ShopXML> shopitem, const std::string& reason, ResultCallback callback,
                  const std::string& callback_values);
  // Grants an offer bought through the native payment channel.
  void OnPurchaseResultCN(const std::string& productId);
  void RestoreTransactions();

  // Grants the purchase a previous run accepted but did not grant. False when there is none
  // or it cannot be granted yet (no player data).
  bool FinishPendingPurchase();

  // IBillingListener
  void OnInitialized() override;
  void OnInitializeFailed(BillingInitFailure reason) override;
  BillingProcessResult ProcessPurchase(const BillingPurchase& purchase) override;
  void OnPurchaseFailed(const std::string& productId, BillingPurchaseFailure reason) override;
  void OnPurchaseDeferred(const std::string& productId) override;

  void awake() override;
  void update(float dt) override;
  void onDestroy() override;

 private:
  struct Pending {
    std::string transaction, productId, itemId;
    int32_t gold = 0, diamonds = 0;
    StorePurchaseType purchaseType = StorePurchaseType::Purchase_Unlimited;
  };
  static std::optional<Pending> readPending();
  static bool granted(const std::string& transaction);
  // Accepts a report: the pending record, committed.
  static void accept(const Pending& p);
  // Grants the record and clears it in one commit. False (record kept) without player data.
  bool grant(const Pending& p);
  // The offer's grant outside a billing transaction (native payment channel).
  bool ProductSuccess(const ShopXML& item, const std::string& transaction);
  void finishCallback(int result);

  std::unique_ptr<IBillingService> billing_;
  const StoreRule* rule_ = nullptr;
  bool initialized_ = false;
};

}  // namespace Pellam
