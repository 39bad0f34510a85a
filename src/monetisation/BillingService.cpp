/*
 * Plays the store on the desktop: requests are turned into closures on one queue, and Poll runs at
 * most one of them per call, so the listener hears nothing from inside a request. Local settings
 * decide how initialisation and purchases end. A completed purchase is put in open_ and reported;
 * it leaves that list when the listener answers Complete or confirms it later. open_ lives in
 * memory only, so a restore covers just the purchases made through this object.
 */
#include "monetisation/BillingService.h"

#include <spdlog/spdlog.h>

#include <algorithm>

#include "common/ClientTimer.h"
#include "common/LocalSettings.h"

// There is no default case, so a compiler that checks enum switches can point out an enumerator
// added later; a value outside the enum falls through to "Unknown".
const char* BillingInitFailureName(BillingInitFailure r) {
  switch (r) {
    case BillingInitFailure::PurchasingUnavailable:
      return "PurchasingUnavailable";
    case BillingInitFailure::NoProductsAvailable:
      return "NoProductsAvailable";
    case BillingInitFailure::AppNotKnown:
      return "AppNotKnown";
  }
  return "Unknown";
}

const char* BillingPurchaseFailureName(BillingPurchaseFailure r) {
  switch (r) {
    case BillingPurchaseFailure::PurchasingUnavailable:
      return "PurchasingUnavailable";
    case BillingPurchaseFailure::ExistingPurchasePending:
      return "ExistingPurchasePending";
    case BillingPurchaseFailure::ProductUnavailable:
      return "ProductUnavailable";
    case BillingPurchaseFailure::SignatureInvalid:
      return "SignatureInvalid";
    case BillingPurchaseFailure::UserCancelled:
      return "UserCancelled";
    case BillingPurchaseFailure::PaymentDeclined:
      return "PaymentDeclined";
    case BillingPurchaseFailure::DuplicateTransaction:
      return "DuplicateTransaction";
    case BillingPurchaseFailure::Unknown:
      break;
  }
  return "Unknown";
}

// The listener is kept as a plain pointer and used from later Polls, so it has to stay alive as
// long as this service is polled.
void DesktopBilling::Initialize(IBillingListener* listener, std::vector<BillingProductDefinition> products) {
  listener_ = listener;
  const std::string init = LocalSettings::text("billingInit", "ok");
  products_.clear();
  if (init != "noproducts") {
    for (auto& d : products) {
      // The first definition of an id wins; a repeated one is dropped.
      if (std::any_of(products_.begin(), products_.end(), [&](const BillingProduct& p) { return p.id == d.id; }))
        continue;
      BillingProduct p;
      p.id = d.id;
      p.type = d.type;
      p.availableToPurchase = true;
      p.localizedTitle = d.title;
      p.localizedDescription = d.description;
      // A price of "6" is listed as "¥6"; an empty price stays empty rather than showing a lone
      // sign.
      p.localizedPriceString = d.price.empty() ? std::string() : "¥" + d.price;
      products_.push_back(std::move(p));
    }
  }
  // "noproducts" needs no branch of its own: it left products_ empty above, as an empty
  // registration does.
  queue_.push_back([this, init] {
    if (!listener_) return;
    if (init == "unavailable") listener_->OnInitializeFailed(BillingInitFailure::PurchasingUnavailable);
    else if (init == "unknownapp") listener_->OnInitializeFailed(BillingInitFailure::AppNotKnown);
    else if (products_.empty()) listener_->OnInitializeFailed(BillingInitFailure::NoProductsAvailable);
    else listener_->OnInitialized();
  });
}

void DesktopBilling::InitiatePurchase(const std::string& productId) {
  auto known = std::find_if(products_.begin(), products_.end(),
                            [&](const BillingProduct& p) { return p.id == productId && p.availableToPurchase; });
  if (known == products_.end()) {
    queue_.push_back([this, productId] {
      if (listener_) listener_->OnPurchaseFailed(productId, BillingPurchaseFailure::ProductUnavailable);
    });
    return;
  }
  // This refusal queues behind the outcome of the running purchase, so it is heard after it.
  if (buying_) {
    queue_.push_back([this, productId] {
      if (listener_) listener_->OnPurchaseFailed(productId, BillingPurchaseFailure::ExistingPurchasePending);
    });
    return;
  }
  buying_ = true;
  const std::string outcome = LocalSettings::text("billingOutcome", "complete");
  // A real store takes a moment (its own sheet, the payment); the stand-in keeps the player
  // waiting that long too, so the game's progress is seen and played against.
  const double seconds = std::clamp(LocalSettings::number("billingSeconds", 1.5), 0.0, 60.0);
  // The time holds back the whole queue, not just this purchase: with 1.5 seconds, nothing is
  // delivered for 1500 ms. A setting of 90 is cut to 60 seconds, a negative one to 0.
  notBefore_ = ClientTimer::CurTimeStamp() + static_cast<int64_t>(seconds * 1000);
  queue_.push_back([this, productId, outcome] {
    // Cleared before the listener is told, so its callback can start the next purchase.
    buying_ = false;
    if (!listener_) return;
    if (outcome == "fail") {
      listener_->OnPurchaseFailed(productId, BillingPurchaseFailure::PaymentDeclined);
    } else if (outcome == "cancel") {
      listener_->OnPurchaseFailed(productId, BillingPurchaseFailure::UserCancelled);
    } else if (outcome == "defer") {
      listener_->OnPurchaseDeferred(productId);
    } else {
      if (outcome != "complete") spdlog::error("billingOutcome \"{}\" is not known; the purchase completes", outcome);
      BillingPurchase p{productId, "desk." + std::to_string(ClientTimer::CurTimeStamp()) + "." +
                                       std::to_string(nextTransaction_++)};
      // Listed before the report, because report may confirm it at once and must find it there to
      // remove.
      open_.push_back(p);
      report(p);
      if (LocalSettings::flag("billingReportTwice", false)) queue_.push_back([this, p] { report(p); });
    }
  });
}

void DesktopBilling::report(const BillingPurchase& p) {
  if (!listener_) return;
  if (listener_->ProcessPurchase(p) == BillingProcessResult::Complete) ConfirmPendingPurchase(p);
}

void DesktopBilling::ConfirmPendingPurchase(const BillingPurchase& purchase) {
  std::erase_if(open_, [&](const BillingPurchase& o) { return o.transactionId == purchase.transactionId; });
}

void DesktopBilling::RestoreTransactions(std::function<void(bool)> done) {
  // Open purchases are reported again, as the platform does for unconfirmed ones.
  queue_.push_back([this, done = std::move(done)] {
    // Runs over a copy, since a report answered with Complete erases from open_.
    for (auto p : std::vector<BillingPurchase>(open_)) report(p);
    if (done) done(true);
  });
}

void DesktopBilling::Poll() {
  if (queue_.empty() || ClientTimer::CurTimeStamp() < notBefore_) return;
  auto next = std::move(queue_.front());
  // The entry is off the queue before it runs, as it may append further entries or lead to another
  // Poll.
  queue_.pop_front();
  next();
}
