/*
 * Runs the shop's two pages: offers paid through the platform store, led by one featured deal, and
 * goods paid with gold. Open stores the tab and the reason, Show passes that tab to SelectTab, and
 * SelectTab ends in Refresh, which rebuilds the cards of both pages. A press on a card goes to
 * BuyOffer, BuyGiftBag or BuyGold, which tell the outcome through Notice, send icons to the main
 * screen's counters on success and refresh the cards. Store purchases answer later through
 * OnOfferResult, and busy_ and quietUntil_ hold back further presses meanwhile. While the panel is
 * shown, update polls for gift bags that start or end and for a new day.
 */
#include "ui/ShopPanel.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cctype>

#include "board/CellDataMgr.h"
#include "board/MergeGameManager.h"
#include "catalogue/ItemRules.h"
#include "common/ClientTimer.h"
#include "common/Fun.h"
#include "common/GameData.h"
#include "common/GlobalData.h"
#include "engine/core/Services.h"
#include "engine/platform/Resources.h"
#include "engine/scene/NodeHandle.h"
#include "engine/tween/TweenManager.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "monetisation/IAPManager.h"
#include "monetisation/StoreRule.h"
#include "monetisation/TimeGiftBagData.h"
#include "progression/PlayerData.h"
#include "ui/DailyGiftPanels.h"
#include "ui/MainScenePanel.h"
#include "ui/PanelParts.h"
#include "ui/PopPanel.h"
#include "ui/UIMgr.h"

using namespace panel_parts;

namespace {

// Column and row spacing between card centres: the two columns stand at x = -235 and x = +235.
constexpr float kCardW = 470, kCardH = 305;
constexpr float kFlySeconds = 0.6f;
constexpr int kMaxFlyIcons = 5;

// Grid position of the i-th card, two a row; `top` is the first row's centre.
eng::Vec2 cardPos(size_t i, float top, float step = kCardH) {
  // i / 2 is a whole-number division made before the cast, so both cards of a pair share a row.
  // Card 3 with top 300 lands at x = 235, y = 300 - 1 * 305 = -5.
  return {(i % 2 == 0 ? -0.5f : 0.5f) * kCardW, top - static_cast<float>(i / 2) * step};
}

std::string catalogueText(const ShopXML& x) {
  // The game's own text first (both languages), then the store's localised title.
  std::string t = Loc("UI_Shop_Offer_" + x.itemId);
  if (!t.empty()) return t;
  return x.name.empty() ? x.item_name : x.name;
}

std::vector<ShopGrantItem> contentsOf(const ShopXML& x) {
  std::vector<ShopGrantItem> out;
  for (const auto& p : x.propItems) out.push_back({p.propItemName, p.propItemQuantity});
  return out;
}

// The three currencies have fixed pictures and are tested first; ItemId() is asked only of what is
// left. Without the resources service a currency icon is cleared, so it doesn't keep an earlier
// picture.
void setIcon(eng::Image* img, const ShopGrantItem& g) {
  if (!img) return;
  auto* res = eng::services().resources;
  if (g.IsGold()) img->setPicture(res ? res->loadPicture("UI/Common/icon_coin") : nullptr);
  else if (g.IsDiamonds()) img->setPicture(res ? res->loadPicture("UI/Common/icon_diamond") : nullptr);
  else if (g.IsEnergy()) img->setPicture(res ? res->loadPicture("UI/Common/icon_energy") : nullptr);
  else SetItemIcon(img, g.ItemId());
}

void setText(eng::Node* n, const std::string& s) {
  if (auto* t = n ? TextAt(n) : nullptr) t->setText(s);
}

// A null sprite means a money price: the icon is hidden and the price centred. The featured button
// is used for both kinds of price, so each call has to set the icon's visibility and the price's
// position again.
void setPriceIcon(eng::Node* btn, const char* sprite) {
  eng::Node* icon = btn ? btn->find("icon") : nullptr;
  if (!icon) return;
  icon->setActive(sprite != nullptr);
  // A money price stands alone in the middle; a currency price beside its coin.
  if (eng::Node* price = btn->find("price")) price->rect().anchoredPosition.x = sprite ? 30.f : 0.f;
  if (sprite)
    if (auto* img = ImageAt(icon); img && eng::services().resources)
      img->setPicture(eng::services().resources->loadPicture(sprite));
}

// "12:34" under an hour, "1:02:03" from an hour on.
std::string countdownText(int64_t ms) {
  // 3599999 ms still reads as minutes and seconds; 3600000 ms is the first value shown with hours.
  return ms >= 3600000 ? ClientTimer::GetHourMinuterSecond(ms) : ClientTimer::GetMinuterSecond(ms);
}

// The store localises the price only; the old price takes the same currency mark ("¥").
std::string withPricePrefix(const std::string& plain, const std::string& localised) {
  // The plain price comes back unchanged when the localised one has no digit or starts with one
  // (no mark in front to copy), or when the plain one is empty or doesn't start with a digit.
  size_t digits = localised.find_first_of("0123456789");
  if (digits == std::string::npos || digits == 0 || plain.empty() || !std::isdigit(static_cast<unsigned char>(plain[0])))
    return plain;
  // Everything before the first digit is the mark, however many bytes it takes: "12.00" beside
  // "¥6.00" becomes "¥12.00".
  return localised.substr(0, digits) + plain;
}

UIPanel* hud() { return UIPanelMgr::Instance().getPanel("MainScenePanel"); }

// Destruction waits for the frame's end: the old nodes lose their names at once so that a
// rebuilt card of the same name is the one found.
void clearChildren(eng::Node* n) {
  for (const auto& c : n->children()) {
    // A row can be cleared twice within a frame; nodes already on their way out need nothing more.
    if (c->pendingDestroy()) continue;
    c->setName("~");
    // Hidden at once, or the old cards would be drawn under the new ones until the frame ends.
    c->setActive(false);
    c->destroy();
  }
}

}  // namespace

// ---------------------------------------------------------------- opening

ShopPanel* ShopPanel::Open(Tab tab, const std::string& reason) {
  if (!UIMgr::Instance) return nullptr;
  auto* p = dynamic_cast<ShopPanel*>(UIMgr::Instance->getPanel("ShopPanel"));
  if (!p) return nullptr;
  // Both fields are set before the panel is shown, because Show reads tab_. BuyOffer later hands
  // reason_ to the store call as "shop:" plus the reason.
  p->reason_ = reason;
  p->tab_ = tab;
  if (p->show) {
    // Already open (an energy panel above it led here): bring it forward on the asked tab.
    p->node()->setAsLastSibling();
    p->SelectTab(tab);
  } else {
    UIMgr::Instance->ShowPanel(p);
  }
  spdlog::info("shop opened from {}", reason);
  return p;
}

// For callers that changed something the cards display. A hidden shop is left alone, since Show
// rebuilds everything anyway.
void ShopPanel::RefreshIfShown() {
  auto* p = dynamic_cast<ShopPanel*>(UIPanelMgr::Instance().getPanel("ShopPanel"));
  if (p && p->show) p->Refresh();
}

void ShopPanel::Init() {
  UIPanel::Init();
  // Init may run again on the same panel; the goods are loaded and the buttons bound only the
  // first time.
  if (bound_) return;
  bound_ = true;
  gold_.Load();
  BindNodes();
}

void ShopPanel::BindNodes() {
  offersPage_ = Require("window/offers");
  goldPage_ = Require("window/gold");
  busyNode_ = Require("window/busy");
  featuredNode_ = Require("window/offers/featured");
  timerLbl_ = Require<eng::Text>("window/offers/featured/timer");
  // The question takes the middle of the button; the price and its diamond step aside.
  bagConfirm_.SetLabel(Require<eng::Text>("window/offers/featured/buyBtn/confirm"));
  bagConfirm_.SetMakesRoom(
      {Require("window/offers/featured/buyBtn/icon"), Require("window/offers/featured/buyBtn/price")});
  // The grids aren't kept in fields: the build methods and MakeCard look them up by these same
  // paths, so a renamed node has to be changed there too.
  Require("window/offers/grid");
  Require("window/gold/grid");
  OnClick(Require("window/closeBtn"), [this] { ClickHideBtn(); });
  OnClick(Require("window/tabOffers"), [this] { SelectTab(Tab::Offers); });
  OnClick(Require("window/tabGold"), [this] { SelectTab(Tab::Gold); });
}

void ShopPanel::Show(bool onTop) {
  UIPanel::Show(onTop);
  SelectTab(tab_);
}

// Both pages are rebuilt, not just the visible one. The rebuild also disarms the gift bag's
// confirmation, so changing tabs between the two presses means being asked again.
void ShopPanel::SelectTab(Tab t) {
  tab_ = t;
  if (offersPage_) offersPage_->setActive(t == Tab::Offers);
  if (goldPage_) goldPage_->setActive(t == Tab::Gold);
  auto* res = eng::services().resources;
  for (auto [path, on] : {std::pair{"window/tabOffers", t == Tab::Offers}, std::pair{"window/tabGold", t == Tab::Gold}})
    if (auto* img = ImageAt(Find(path)); img && res) img->setPicture(res->loadPicture(on ? "UI/Shop/tab_on" : "UI/Shop/tab_off"));
  Refresh();
}

// The order matters: GetGiftBag runs before StoreData's lists are read, and BuildFeatured before
// BuildOffers, because the featured node's visibility decides how many offer cards fit and where
// their first row stands.
void ShopPanel::Refresh() {
  // Remembered so that update can tell when the date has moved on since the cards were built.
  builtDay_ = eng::dateOnly(Fun::Now());
  if (StoreData::inst) StoreData::inst->GetGiftBag();
  BuildFeatured();
  BuildOffers();
  BuildGold();
}

// ---------------------------------------------------------------- cards

eng::Node* ShopPanel::MakeCard(eng::Node* grid, const std::string& name, size_t index) {
  eng::Node* c = CopyTemplateNode("ShopPanel", "card", grid);
  if (!c) return nullptr;
  // The name is the offer's or good's id; OnOfferResult and BuyGold find the card again by the
  // path grid/id.
  c->setName(name);
  c->setActive(true);
  // With the featured card up, offer rows start at 0 and three fit (0, -305, -610); without it
  // they start at 300 and four fit (300, -5, -310, -615), ending at nearly the same height. Gold
  // rows run 280, -12, -304, -596.
  const bool offers = grid == Find("window/offers/grid");
  // Gold rows sit closer: four rows (eight goods) fit the window.
  c->rect().anchoredPosition =
      offers ? cardPos(index, featuredNode_ && featuredNode_->activeSelf() ? 0.f : 300.f) : cardPos(index, 280.f, 292.f);
  return c;
}

void ShopPanel::FillItems(eng::Node* row, const std::vector<ShopGrantItem>& items) {
  if (!row) return;
  // Cards copied from the template and the featured row, which is reused on each refresh, both
  // pass through here, so earlier cells have to go first.
  clearChildren(row);
  for (const auto& g : items) {
    eng::Node* cell = CopyTemplateNode("ShopPanel", "itemCell", row);
    if (!cell) return;
    cell->setActive(true);
    setIcon(ImageAt(cell->find("icon")), g);
    setText(cell->find("count"), "x" + std::to_string(g.count));
  }
}

void ShopPanel::BuildFeatured() {
  // featured_ says what the card shows: empty for nothing, "giftbag:" plus the id for a gift bag,
  // or the catalogue id of a store offer. RefreshTimer and update go by the prefix, OnOfferResult
  // by the id.
  featured_.clear();
  // The card may come back with another bag or price, so a first press must not count as consent
  // to it.
  bagConfirm_.Disarm();
  if (!featuredNode_) return;
  eng::Node* btn = featuredNode_->find("buyBtn");
  eng::Node* badge = featuredNode_->find("badge");
  // A gift bag on offer comes first: it is the one that ends.
  if (auto* bags = TimeGiftBagData::inst.get(); bags && bags->OfferedBag()) {
    const GiftBagData& bag = *bags->OfferedBag();
    featured_ = "giftbag:" + std::to_string(bag.Id);
    featuredNode_->setActive(true);
    // Without a text for this bag, its raw title is shown.
    std::string title = Loc("UI_GiftBag_" + bag.Title);
    setText(featuredNode_->find("name"), title.empty() ? bag.Title : title);
    std::vector<ShopGrantItem> items;
    for (const auto& i : bag.Items) items.push_back({i.ItemName, i.ItemNum});
    FillItems(featuredNode_->find("items"), items);
    if (badge) badge->setActive(true);
    setText(badge ? badge->find("label") : nullptr, Loc("UI_Shop_Limited"));
    setPriceIcon(btn, "UI/Common/icon_diamond");
    setText(btn ? btn->find("price") : nullptr, std::to_string(bag.CostNum));
    // The handler keeps no bag: BuyGiftBag asks for the offered one at the moment of the press.
    OnClick(btn, [this] { BuyGiftBag(); });
    // Fills in the countdown now instead of at update's next check. It needs featured_ to be set
    // already, since it tests the prefix.
    RefreshTimer();
    return;
  }
  std::shared_ptr<ShopXML> offer;
  if (StoreData::inst)
    for (const auto& x : StoreData::inst->OnlyGiftBag)
      if (StoreData::IsShowMoreGiftBag(*x)) {
        offer = x;
        break;
      }
  featuredNode_->setActive(offer != nullptr);
  if (!offer) return;
  featured_ = offer->itemId;
  setText(featuredNode_->find("name"), catalogueText(*offer));
  // This is the same label the countdown uses; RefreshTimer leaves the line alone because
  // featured_ has no "giftbag:" prefix here.
  setText(featuredNode_->find("timer"), Loc(offer->PurchaseType == StorePurchaseType::Purchase_OnlyOnce
                                                     ? "UI_Shop_OnceOnlyDes"
                                                     : "UI_Shop_FeaturedDes"));
  FillItems(featuredNode_->find("items"), contentsOf(*offer));
  // The old price is worth showing only if there is one and it differs from the current price.
  if (badge) badge->setActive(offer->original_price != offer->price && !offer->original_price.empty());
  setText(badge ? badge->find("label") : nullptr, Loc("UI_Shop_Was") + " " + withPricePrefix(offer->original_price, offer->price));
  setPriceIcon(btn, nullptr);
  setText(btn ? btn->find("price") : nullptr, offer->price);
  // The handler outlives this call, so it takes a copy of the id and BuyOffer looks the offer up
  // afresh.
  std::string id = offer->itemId;
  OnClick(btn, [this, id] { BuyOffer(id); });
}

void ShopPanel::BuildOffers() {
  // Holds the ids of the cards on show; its size is also the grid position of the next card.
  offerIds_.clear();
  eng::Node* grid = Find("window/offers/grid");
  if (!grid || !StoreData::inst) return;
  clearChildren(grid);
  // Limited offers first: they are the ones that go away.
  std::vector<std::shared_ptr<ShopXML>> list = StoreData::inst->MoreGiftBag;
  // Limited compares as 1 and unlimited as 0, so limited goes ahead; two of the same sort compare
  // equal and keep their catalogue order. The list is a copy, so StoreData's own order stays as it
  // was.
  std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
    return (a->PurchaseType != StorePurchaseType::Purchase_Unlimited) >
           (b->PurchaseType != StorePurchaseType::Purchase_Unlimited);
  });
  // Two cards a row: three rows under the featured card, four without it. Offers past that are not
  // shown.
  const size_t capacity = featuredNode_ && featuredNode_->activeSelf() ? 6 : 8;
  for (const auto& x : list) {
    if (offerIds_.size() >= capacity) break;
    eng::Node* c = MakeCard(grid, x->itemId, offerIds_.size());
    if (!c) return;
    offerIds_.push_back(x->itemId);
    setText(c->find("name"), catalogueText(*x));
    FillItems(c->find("items"), contentsOf(*x));
    eng::Node* badge = c->find("badge");
    // An unlimited offer gets no key, and so no badge.
    const char* key = x->PurchaseType == StorePurchaseType::Purchase_DayOnce    ? "UI_Shop_DayOnce"
                      : x->PurchaseType == StorePurchaseType::Purchase_OnlyOnce ? "UI_Shop_OnceOnly"
                                                                                : nullptr;
    if (badge) badge->setActive(key != nullptr);
    if (key) setText(badge->find("label"), Loc(key));
    eng::Node* btn = c->find("buyBtn");
    setPriceIcon(btn, nullptr);
    setText(btn ? btn->find("price") : nullptr, x->price);
    std::string id = x->itemId;
    OnClick(btn, [this, id] { BuyOffer(id); });
  }
}

void ShopPanel::BuildGold() {
  goldIds_.clear();
  eng::Node* grid = Find("window/gold/grid");
  if (!grid) return;
  clearChildren(grid);
  for (const auto& g : gold_.goods) {
    // A slot needs someone to deliver it, so without a seller there is no card. Skipped goods
    // leave no gap, because the position comes from goldIds_ and not from the loop.
    if (g.kind == GoldGoodKind::StorageSlot && !storageSlotSeller) continue;
    const auto price = GoldPrice(g);
    if (!price) continue;
    eng::Node* c = MakeCard(grid, g.id, goldIds_.size());
    if (!c) return;
    goldIds_.push_back(g.id);
    std::vector<ShopGrantItem> shown;
    std::string name;
    switch (g.kind) {
      case GoldGoodKind::Energy:
        shown.push_back({"Energy", g.amount});
        name = Loc("UI_Shop_Gold_Energy");
        break;
      case GoldGoodKind::Item: {
        shown.push_back({std::to_string(g.itemId), g.amount});
        const ItemRule* r = Rule(g.itemId);
        name = r ? Loc(r->name) : "";
        break;
      }
      case GoldGoodKind::StorageSlot:
        name = Loc("UI_Shop_Gold_Storage");
        break;
      case GoldGoodKind::Refill: {
        name = Loc("UI_Shop_Gold_Refill");
        // The card previews what a refill would act on now; BuyGold asks RefillTarget again when
        // pressed. With nothing resting, the note takes the item's place.
        auto target = RefillTarget();
        const CellDataMgr* cells = CurrentGameData() ? CurrentGameData()->CellItemDatas.get() : nullptr;
        const CellData* d = target && cells ? cells->GetCellData({target->first, target->second}) : nullptr;
        if (d) shown.push_back({std::to_string(d->Id), 1});
        eng::Node* note = c->find("note");
        if (note) note->setActive(!d);
        setText(note, Loc("UI_Shop_NoResting"));
        break;
      }
    }
    setText(c->find("name"), name);
    FillItems(c->find("items"), shown);
    // Has to follow FillItems, which empties the row. A slot is neither a currency nor an item, so
    // `shown` stays empty for it and the cell is made separately.
    if (g.kind == GoldGoodKind::StorageSlot) ShowBagSlot(c->find("items"), g.amount);
    if (eng::Node* badge = c->find("badge")) badge->setActive(false);
    eng::Node* btn = c->find("buyBtn");
    setPriceIcon(btn, "UI/Common/icon_coin");
    setText(btn ? btn->find("price") : nullptr, std::to_string(*price));
    std::string id = g.id;
    OnClick(btn, [this, id] { BuyGold(id); });
  }
}

void ShopPanel::ShowBagSlot(eng::Node* row, int32_t count) {
  eng::Node* cell = row ? CopyTemplateNode("ShopPanel", "itemCell", row) : nullptr;
  if (!cell) return;
  cell->setActive(true);
  auto* res = eng::services().resources;
  if (eng::Image* img = ImageAt(cell->find("icon"))) img->setPicture(res ? res->loadPicture("UI/Bag/bag") : nullptr);
  setText(cell->find("count"), "x" + std::to_string(count));
}

// Storage slots can have a changing price, supplied by storageSlotPrice. No value means not for
// sale at present: BuildGold leaves the card out and BuyGold answers "UI_Shop_NotNow".
std::optional<int32_t> ShopPanel::GoldPrice(const GoldGood& g) {
  if (g.kind == GoldGoodKind::StorageSlot && storageSlotPrice) return storageSlotPrice();
  return g.price;
}

// The player's selected cell wins if it is resting. Otherwise the first resting cell is taken,
// column by column, so (0, 1) comes before (1, 0). Without board data or a resting cell there is
// no target.
std::optional<std::pair<int32_t, int32_t>> ShopPanel::RefillTarget() {
  GlobalData* data = CurrentGameData();
  const CellDataMgr* cells = data ? data->CellItemDatas.get() : nullptr;
  if (!cells) return std::nullopt;
  if (MergeGameManager::Instance) {
    Index s = MergeGameManager::Instance->View().SelectedIndex();
    if (const CellData* d = s.IsNone() ? nullptr : cells->GetCellData(s); d && MergeGameManager::IsResting(*d))
      return std::pair{s.X, s.Y};
  }
  for (int32_t x = 0; x < CellDataMgr::kColumns; ++x)
    for (int32_t y = 0; y < CellDataMgr::kRows; ++y)
      if (const CellData* d = cells->GetCellData({x, y}); d && MergeGameManager::IsResting(*d)) return std::pair{x, y};
  return std::nullopt;
}

// ---------------------------------------------------------------- buying

void ShopPanel::BuyOffer(const std::string& catalogueId) {
  if (busy_ || Quiet()) return;
  auto* iap = Pellam::IAPManager::Instance();
  auto it = StoreData::inst ? StoreData::inst->rule.dictShop.find(catalogueId)
                            : decltype(StoreData::inst->rule.dictShop.end()){};
  // StoreData::inst is tested before the iterator is compared; without it, `it` is an empty
  // iterator and there is no end() to compare with.
  if (!iap || !StoreData::inst || it == StoreData::inst->rule.dictShop.end()) {
    Notice("UI_Shop_Unavailable");
    return;
  }
  // Weak hold: the store may answer after the panel has gone.
  const bool started = iap->BuyProduct(it->second, "shop:" + reason_,
                                       [self = eng::WeakRef<ShopPanel>(this)](const ShopXML& item, int result,
                                                                              const std::string&) {
                                         if (ShopPanel* p = self.get()) p->OnOfferResult(item, result);
                                       },
                                       "");
  // Nothing starts when purchasing is not ready, another purchase runs, or the offer may no
  // longer be bought (a once-only offer bought on another screen, a day-once one today).
  if (!started) {
    Notice(iap->IsInitialized() ? "UI_Shop_NotNow" : "UI_Shop_Unavailable");
    // The refused offer may be out of date on screen, so the cards are rebuilt to match what can
    // be bought now.
    Refresh();
    return;
  }
  SetBusy(true);
}

void ShopPanel::OnOfferResult(const ShopXML& item, int result) {
  SetBusy(false);
  quietUntil_ = elapsed_ + kAfterBuySeconds;
  // The card as it stands now: the cards may have been rebuilt while the store worked.
  eng::Node* from = nullptr;
  // An offer can sit in the grid or on the featured card, and the grid is searched first. If it is
  // in neither, `from` stays null and FlyToHud does nothing.
  if (eng::Node* card = Find("window/offers/grid/" + item.itemId)) from = card->find("buyBtn");
  else if (featured_ == item.itemId && featuredNode_) from = featuredNode_->find("buyBtn");
  auto* iap = Pellam::IAPManager::Instance();
  // 1 is a completed purchase and kDeferred one still waiting for its outcome. A 0 counts as
  // cancelled only if lastFailure says the user did it; the rest is reported as failed.
  if (result == 1) {
    Notice("UI_Shop_Complete");
    FlyToHud(contentsOf(item), from);
  } else if (result == Pellam::IAPManager::kDeferred) {
    Notice("UI_Shop_Deferred");
  } else if (result == 0 && iap && iap->lastFailure == BillingPurchaseFailure::UserCancelled) {
    Notice("UI_Shop_Cancelled");
  } else {
    Notice("UI_Shop_Failed");
  }
  // Comes last, because FlyToHud reads the pressed button's position and this replaces the cards.
  Refresh();
}

void ShopPanel::BuyGiftBag() {
  auto* bags = TimeGiftBagData::inst.get();
  PlayerData* p = Player();
  if (!bags || !p || busy_ || Quiet()) return;
  // May be null if the bag ended since the card was built; the call still goes on to BuyOffered,
  // whose answer picks the notice.
  const GiftBagData* bag = bags->OfferedBag();
  // Too few diamonds goes straight on and says so; enough asks once before spending.
  if (bag && p->DiamondsNum() >= bag->CostNum && !bagConfirm_.Press(elapsed_, Loc("UI_Tips_Confirm"))) return;
  bagConfirm_.Disarm();
  // Set only once past the confirmation. The first press returns above and starts no pause, so the
  // confirming press isn't held up by it. With a price of 50, a purse of 60 needs two presses,
  // while a purse of 40 gets its notice on the first.
  quietUntil_ = elapsed_ + kAfterBuySeconds;
  // Copied before buying, so the icons don't depend on the bag still being offered afterwards.
  std::vector<ShopGrantItem> items;
  if (bag)
    for (const auto& i : bag->Items) items.push_back({i.ItemName, i.ItemNum});
  switch (bags->BuyOffered(*p)) {
    case TimeGiftBagData::BuyResult::Bought:
      Notice("UI_Shop_Complete");
      FlyToHud(items, featuredNode_ ? featuredNode_->find("buyBtn") : nullptr);
      break;
    case TimeGiftBagData::BuyResult::NotEnoughDiamonds:
      Notice("UI_Shop_NotEnoughDiamonds");
      break;
    case TimeGiftBagData::BuyResult::NotOffered:
      Notice("UI_Shop_Ended");
      break;
  }
  Refresh();
}

void ShopPanel::BuyGold(const std::string& goodId) {
  const GoldGood* g = gold_.Find(goodId);
  PlayerData* p = Player();
  if (!g || !p || busy_ || Quiet()) return;
  // Set ahead of the checks below, so a refused press starts the pause as well.
  quietUntil_ = elapsed_ + kAfterBuySeconds;
  eng::Node* card = Find("window/gold/grid/" + goodId);
  eng::Node* from = card ? card->find("buyBtn") : nullptr;
  // Read again at the press, since a slot's price may have moved since the card was built.
  const auto price = GoldPrice(*g);
  if (!price) {
    Notice("UI_Shop_NotNow");
    return;
  }
  if (!p->IsEnoughMonetary(MoneyType::goldCoinsMoney, *price, 0)) {
    Notice("UI_Shop_NotEnoughGold");
    return;
  }
  bool bought = false;
  std::vector<ShopGrantItem> fly;
  switch (g->kind) {
    case GoldGoodKind::Energy:
    case GoldGoodKind::Item:
      // This method moves gold itself only for storage slots; for the other kinds it hands the
      // purchase on and looks at the answer.
      bought = GoldShopRule::BuyForGold(*g, *p);
      if (g->kind == GoldGoodKind::Energy) fly.push_back({"Energy", g->amount});
      else fly.push_back({std::to_string(g->itemId), g->amount});
      break;
    case GoldGoodKind::Refill: {
      auto target = RefillTarget();
      if (!target || !MergeGameManager::Instance) {
        Notice("UI_Shop_NoResting");
        return;
      }
      bought = MergeGameManager::Instance->RefillForGold({target->first, target->second}, g->price);
      break;
    }
    case GoldGoodKind::StorageSlot:
      // Paid only once the bag took the slots, in the same frame.
      if (storageSlotSeller && p->ReduceMonetart(MoneyType::goldCoinsMoney, *price, 0)) {
        bought = storageSlotSeller(g->amount);
        // The gold left the purse just before the seller was asked; if the seller refuses, the
        // same amount goes back.
        if (!bought) p->AddMonetart(MoneyType::goldCoinsMoney, *price, 0, true);
      }
      break;
  }
  if (!bought) {
    Notice("UI_Shop_NotNow");
    return;
  }
  Notice("UI_Shop_Bought");
  // `fly` is empty for refills and storage slots, so those show the notice alone.
  FlyToHud(fly, from);
  Refresh();
}

// ---------------------------------------------------------------- feedback

void ShopPanel::SetBusy(bool on) {
  busy_ = on;
  if (busyNode_) {
    busyNode_->setActive(on);
    // Moved to the front so that it covers the cards while the store works.
    busyNode_->setAsLastSibling();
  }
  auto* tweens = eng::services().tweens;
  eng::Node* spinner = busyNode_ ? busyNode_->find("spinner") : nullptr;
  if (!spinner || !tweens) return;
  // The turn loops without end, so it has to be stopped by hand; the reset below lets the next one
  // start upright.
  tweens->kill(spinner, false);
  spinner->localRotation = 0;
  if (on) tweens->rotateTo(spinner, -360, 1.2f).setLoops(-1, eng::LoopType::Restart);
}

void ShopPanel::Notice(const std::string& key) {
  notice_ = key;
  spdlog::info("shop: {}", key);
  if (!UIMgr::Instance) return;
  auto* pop = dynamic_cast<PopPanel*>(UIMgr::Instance->getPanel("PopPanel"));
  if (!pop) return;
  UIMgr::Instance->ShowPanel(pop);
  // The shop may have been brought to the front itself, so the notice is raised above it.
  pop->node()->setAsLastSibling();
  pop->SetContent(Loc(key), kNoticeSeconds);
}

// Only for show: the goods are already granted when this runs, so each early return costs the
// player nothing but the animation.
void ShopPanel::FlyToHud(const std::vector<ShopGrantItem>& items, eng::Node* from) {
  auto* tweens = eng::services().tweens;
  auto* h = dynamic_cast<MainScenePanel*>(hud());
  if (!tweens || !h || !from || !UIMgr::Instance || !UIMgr::Instance->MainCanvasRect) return;
  for (const auto& g : items) {
    const char* target = g.IsGold()       ? "coin/bg"
                         : g.IsDiamonds() ? "diamond/bg"
                         : g.IsEnergy()   ? "strength/bg"
                                          : "buttons/giftBtn/Image";
    eng::Node* to = h->Find(target);
    // A counter hidden on the main screen gives the icons nowhere to land, so that item is passed
    // over.
    if (!to || !to->activeInHierarchy()) continue;
    // The counter shows the amount before the grant until the last icon lands; then whatever
    // the purse holds by then (another change meanwhile is not lost).
    eng::Text* counter = g.IsGold() ? h->playerGold_Lbl : g.IsDiamonds() ? h->playerDiamond_Lbl
                                                       : g.IsEnergy()   ? h->playerStrength_Lbl
                                                                        : nullptr;
    PlayerData* p = Player();
    if (counter && p) {
      const int32_t now = g.IsGold() ? p->GoldNum() : g.IsDiamonds() ? p->DiamondsNum() : p->StrengthNum();
      // With 120 in the purse after a grant of 20, the counter goes back to 100 until the icons
      // arrive.
      counter->setText(std::to_string(now - g.count));
    }
    // One icon per 20 units, at least one and at most five: 10 gives 1, 60 gives 3 and 500 gives
    // 5.
    const int icons = std::clamp(g.count / 20, 1, kMaxFlyIcons);
    for (int i = 0; i < icons; ++i) {
      // Placed on the main canvas and not in the shop, so the icons fly on if the shop is closed
      // or its cards are rebuilt.
      eng::Node* n = UIMgr::Instance->MainCanvasRect->createChild("ShopFly");
      n->rect().sizeDelta = {96, 96};
      auto* img = n->addComponent<eng::Image>();
      img->preserveAspect = true;
      // An icon in flight must not catch taps meant for what lies beneath it.
      img->raycastTarget = false;
      setIcon(img, g);
      eng::Vec3 start = from->worldPosition();
      // Icons start 18 apart around the button: three of them at -27, -9 and +9.
      n->setWorldPosition({start.x + static_cast<float>(i * 18 - icons * 9), start.y, start.z});
      const bool last = i == icons - 1;
      // Copied as plain flags because the item list is gone by the time the icons land.
      const bool gold = g.IsGold(), diamonds = g.IsDiamonds(), energy = g.IsEnergy();
      // Each icon takes 0.06 s longer than the one before, so five land between 0.6 and 0.84 s,
      // and the one marked `last` really arrives last.
      tweens->moveWorld(n, to->worldPosition(), kFlySeconds + 0.06f * static_cast<float>(i))
          .setEase(eng::Ease::InQuad)
          .onComplete([n, last, gold, diamonds, energy] {
            // The node goes last: destroying it releases this callback.
            auto* hud = dynamic_cast<MainScenePanel*>(UIPanelMgr::Instance().getPanel("MainScenePanel"));
            PlayerData* p = Player();
            // Panel and player are looked up on landing and may be missing by then; the icon is
            // still removed.
            if (last && hud && p) {
              if (gold) hud->refeshGold(p->GoldNum());
              if (diamonds) hud->refeshDiamond(p->DiamondsNum());
              if (energy) hud->refreshStrength(p->StrengthNum());
              PlaySound("effect_Coins");
            }
            n->destroy();
          });
    }
  }
}

void ShopPanel::RefreshTimer() {
  auto* bags = TimeGiftBagData::inst.get();
  // rfind from position 0 tests whether the text starts with the prefix. The countdown is written
  // only while a bag is both on offer and on the card.
  if (timerLbl_ && bags && bags->OfferedBag() && featured_.rfind("giftbag:", 0) == 0)
    timerLbl_->setText(Loc("UI_Shop_EndsIn") + " " + countdownText(bags->OfferedMillisLeft()));
}

void ShopPanel::update(float dt) {
  UIPanel::update(dt);
  // Runs even while the shop is hidden, so pauses and a pending confirmation are measured in time
  // passed and not in time on screen.
  elapsed_ += dt;
  bagConfirm_.Tick(elapsed_);
  if (!show) return;
  clockCheck_ += dt;
  // Five checks a second are enough for a countdown in seconds and spare the lookups on the other
  // frames.
  if (clockCheck_ < 0.2f) return;
  clockCheck_ = 0;
  RefreshTimer();
  // A bag that ended, a bag that began, or a new day (day-once offers back) while open.
  auto* bags = TimeGiftBagData::inst.get();
  const bool bagOn = bags && bags->OfferedBag();
  const bool bagShown = featured_.rfind("giftbag:", 0) == 0;
  // Refresh updates featured_ and builtDay_, the values compared here, so a change of day triggers
  // one rebuild and not one at each check.
  if (bagOn != bagShown || eng::dateOnly(Fun::Now()) != builtDay_) Refresh();
}
