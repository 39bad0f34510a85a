#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

// The platform's store billing service, as the purchase manager sees it. Every callback is
// delivered on the main thread from Poll(), which the purchase manager calls once a frame.

enum class BillingProductType : int32_t { Consumable = 0, NonConsumable = 1 };

// A product registered at initialisation. title, description and price are what the store's
// console holds for it (the desktop service answers with them).
struct BillingProductDefinition {
  std::string id;
  BillingProductType type = BillingProductType::Consumable;
  std::string title;
  std::string description;
  std::string price;
};

// A product as the service lists it after initialisation.
struct BillingProduct {
  std::string id;
  BillingProductType type = BillingProductType::Consumable;
  bool availableToPurchase = false;
  std::string localizedTitle;
  std::string localizedDescription;
  std::string localizedPriceString;
};

enum class BillingInitFailure { PurchasingUnavailable, NoProductsAvailable, AppNotKnown };
const char* BillingInitFailureName(BillingInitFailure r);

enum class BillingPurchaseFailure {
  PurchasingUnavailable,
  ExistingPurchasePending,
  ProductUnavailable,
  SignatureInvalid,
  UserCancelled,
  PaymentDeclined,
  DuplicateTransaction,
  Unknown,
};
const char* BillingPurchaseFailureName(BillingPurchaseFailure r);

// A paid purchase the service reports; it stays open at the service until confirmed.
struct BillingPurchase {
  std::string productId;
  std::string transactionId;
};

// What the game answers to a reported purchase: Complete confirms it at the service; Pending
// leaves it open, and the service reports it again later.
enum class BillingProcessResult { Complete, Pending };

class IBillingListener {
 public:
  virtual ~IBillingListener() = default;
  virtual void OnInitialized() = 0;
  virtual void OnInitializeFailed(BillingInitFailure reason) = 0;
  virtual BillingProcessResult ProcessPurchase(const BillingPurchase& purchase) = 0;
  virtual void OnPurchaseFailed(const std::string& productId, BillingPurchaseFailure reason) = 0;
  virtual void OnPurchaseDeferred(const std::string& productId) = 0;
};

class IBillingService {
 public:
  virtual ~IBillingService() = default;
  virtual void Initialize(IBillingListener* listener, std::vector<BillingProductDefinition> products) = 0;
  // Known after OnInitialized.
  virtual const std::vector<BillingProduct>& Products() const = 0;
  virtual void InitiatePurchase(const std::string& productId) = 0;
  // Closes a purchase that ProcessPurchase left pending.
  virtual void ConfirmPendingPurchase(const BillingPurchase& purchase) = 0;
  virtual void RestoreTransactions(std::function<void(bool)> done) = 0;
  // Delivers what has happened since the last call (at most one purchase outcome).
  virtual void Poll() = 0;
};

// The desktop stand-in of the billing service. Products are those registered; every purchase
// is decided by the setting "billingOutcome": "complete" (default), "fail" (payment declined),
// "cancel" (the player cancelled) or "defer". "billingInit" = "unavailable", "noproducts" or
// "unknownapp" makes initialisation fail; "billingReportTwice" = 1 reports every completed
// purchase twice, as a real service may. One purchase at a time; outcomes arrive on a later
// Poll, "billingSeconds" (default 1.5) after the purchase began, never inside InitiatePurchase.
class DesktopBilling : public IBillingService {
 public:
  void Initialize(IBillingListener* listener, std::vector<BillingProductDefinition> products) override;
  const std::vector<BillingProduct>& Products() const override { return products_; }
  void InitiatePurchase(const std::string& productId) override;
  void ConfirmPendingPurchase(const BillingPurchase& purchase) override;
  void RestoreTransactions(std::function<void(bool)> done) override;
  void Poll() override;

  // Purchases reported and not yet confirmed.
  const std::vector<BillingPurchase>& Open() const { return open_; }

 private:
  IBillingListener* listener_ = nullptr;
  std::vector<BillingProduct> products_;
  std::vector<BillingPurchase> open_;
  std::deque<std::function<void()>> queue_;
  bool buying_ = false;
  uint64_t nextTransaction_ = 1;
  int64_t notBefore_ = 0;  // a purchase's outcome waits until then (setting "billingSeconds")
  void report(const BillingPurchase& p);
};
