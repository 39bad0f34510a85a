#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "engine/core/DateTime.h"
#include "monetisation/ShopContent.h"
#include "ui/PanelParts.h"
#include "ui/UIPanel.h"

namespace eng {
class Node;
class Text;
}  // namespace eng
struct ShopXML;

// The shop: bundles, the featured offer or gift bag, the limited offers (tab "offers") and what
// gold buys (tab "gold"). A purchase for money goes through the store's billing: the shop shows
// it in progress, then says how it ended, and the grant flies to the HUD counters.
class ShopPanel : public UIPanel {
 public:
  enum class Tab { Offers, Gold };
  // Seconds an outcome notice stays up.
  static constexpr float kNoticeSeconds = 2.5f;
  // Seconds after a purchase in which buy buttons ignore taps: a quick second tap lands on a
  // rebuilt card (another offer) or would buy the same thing again.
  static constexpr float kAfterBuySeconds = 0.4f;

  // Opens (or brings forward) the shop on a tab. `reason` names where from ("hud_diamonds",
  // "energy", "unlock", ...) for the dump and the purchase's reason.
  static ShopPanel* Open(Tab tab, const std::string& reason);
  // Rebuilds the cards of a shown shop (after a purchase the store confirmed on its own).
  static void RefreshIfShown();
  // Lets a grant fly from `from` to the HUD's counters (items to the gift button); each counter
  // shows the amount before the grant until its last icon lands.
  static void FlyToHud(const std::vector<ShopGrantItem>& items, eng::Node* from);

  // Sells storage slots once the storage bag exists: given the slots, true when they were
  // added. Unset: the gold section shows no storage goods.
  static inline std::function<bool(int32_t slots)> storageSlotSeller;
  // The gold price of the next storage slot where the bag sets its own (dearer slot by slot);
  // nullopt: no slot left to buy, the card is not shown. Unset: the good's price.
  static inline std::function<std::optional<int32_t>()> storageSlotPrice;

  std::string ClassName() const override { return "ShopPanel"; }
  void Init() override;
  void Show(bool onTop) override;
  void update(float dt) override;

  void SelectTab(Tab t);
  void Refresh();
  void BuyOffer(const std::string& catalogueId);
  void BuyGiftBag();
  void BuyGold(const std::string& goodId);

  // What the dump shows.
  Tab tab() const { return tab_; }
  bool busy() const { return busy_; }
  const std::string& reason() const { return reason_; }
  // Text key of the last outcome notice ("UI_Shop_Complete", ...); empty before any.
  const std::string& lastNotice() const { return notice_; }
  const std::string& featured() const { return featured_; }
  const std::vector<std::string>& offerIds() const { return offerIds_; }
  const std::vector<std::string>& goldIds() const { return goldIds_; }
  const GoldShopRule& goldRule() const { return gold_; }

 private:
  void BindNodes();
  void BuildOffers();
  void BuildGold();
  void BuildFeatured();
  eng::Node* MakeCard(eng::Node* grid, const std::string& name, size_t index);
  void FillItems(eng::Node* row, const std::vector<ShopGrantItem>& items);
  void SetBusy(bool on);
  void Notice(const std::string& key);
  void OnOfferResult(const ShopXML& item, int result);
  void RefreshTimer();
  // The resting producer a refill would wake: the selected cell when it rests, else the first
  // resting one on the board; nullopt without one.
  static std::optional<std::pair<int32_t, int32_t>> RefillTarget();
  // What a gold good costs now; nullopt: not for sale now.
  static std::optional<int32_t> GoldPrice(const GoldGood& g);
  // The bag's picture and the slots a storage good adds, in its card's item row.
  void ShowBagSlot(eng::Node* row, int32_t count);

  GoldShopRule gold_;
  bool bound_ = false;
  Tab tab_ = Tab::Offers;
  bool busy_ = false;
  std::string reason_, notice_, featured_;
  std::vector<std::string> offerIds_, goldIds_;
  eng::DateTime builtDay_{};
  float clockCheck_ = 0;
  float elapsed_ = 0, quietUntil_ = 0;
  bool Quiet() const { return elapsed_ < quietUntil_; }
  eng::Node* offersPage_ = nullptr;
  eng::Node* goldPage_ = nullptr;
  eng::Node* busyNode_ = nullptr;
  eng::Node* featuredNode_ = nullptr;
  eng::Text* timerLbl_ = nullptr;
  // The gift bag costs diamonds: its button asks once, like the board's diamond buttons.
  panel_parts::ConfirmTap bagConfirm_;
};
