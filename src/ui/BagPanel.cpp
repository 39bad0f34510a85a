/*
 * Shows the storage bag's slots as a centred row and lets the player take items back or buy the
 * next slot. The bag is fetched through bagSource at each use and not stored. Refresh reads its
 * state again after opening, toggling the offer and buying; code that changes the bag elsewhere
 * has to call Refresh for the row to follow. The offer replaces the title while offering_ is set,
 * and Buy does nothing unless it is.
 */
#include "ui/BagPanel.h"

#include <spdlog/spdlog.h>

#include "board/StorageBag.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "progression/PlayerData.h"
#include "ui/PanelParts.h"
#include "ui/PromptPanels.h"
#include "ui/UIMgr.h"

using namespace panel_parts;

namespace {
StorageBag* bag() { return BagPanel::bagSource ? BagPanel::bagSource() : nullptr; }

void setText(eng::Node* n, const std::string& s) {
  if (auto* t = TextAt(n)) t->setText(s);
}
}  // namespace

BagPanel* BagPanel::Get() {
  return UIMgr::Instance ? dynamic_cast<BagPanel*>(UIMgr::Instance->getPanel("BagPanel")) : nullptr;
}

void BagPanel::Toggle() {
  BagPanel* p = Get();
  if (!p || !bag()) return;
  if (p->show) {
    p->HidePanel();
    return;
  }
  UIMgr::Instance->ShowPanel(p);
}

void BagPanel::Notice(const std::string& key) {
  lastNotice = key;
  ShowNotice(key, 2.f);
}

void BagPanel::Init() {
  UIPanel::Init();
  if (bound_) return;
  bound_ = true;
  window_ = Require("TopBand/window");
  title_ = Require("TopBand/window/title");
  offer_ = Require("TopBand/window/offer");
  buy_ = Require("TopBand/window/row/buy");
  OnClick(Find("TopBand/window/closeBtn"), [this] { HidePanel(); });
  // The handler keeps just the slot's index and reads takeBack at the tap, so the wiring may set
  // it after Init.
  for (int32_t i = 0; i < kSlotNodes; ++i)
    OnClick(Require("TopBand/window/row/slot" + std::to_string(i)), [i] {
      if (takeBack) takeBack(i);
    });
  OnClick(buy_, [this] { ShowOffer(!offering_); });
  OnClick(Find("TopBand/window/offer/goldBtn"), [this] { Buy(false); });
  OnClick(Find("TopBand/window/offer/diamondBtn"), [this] { Buy(true); });
}

void BagPanel::Show(bool onTop) {
  offering_ = false;
  UIPanel::Show(onTop);
  Refresh();
}

void BagPanel::ShowOffer(bool on) {
  // There is no offer without a price: NextPrice comes back empty when no further slot is for
  // sale.
  offering_ = on && bag() && bag()->NextPrice();
  Refresh();
}

void BagPanel::Refresh() {
  StorageBag* b = bag();
  if (!b || !window_) return;
  const int32_t slots = b->Slots();
  const auto price = b->NextPrice();
  if (!price) offering_ = false;
  const int32_t shown = slots + (price ? 1 : 0);
  // Centres the shown cells on 0. Five slots plus the buy button make six: left is -116 * 5 / 2 =
  // -290, the slots run from -290 to 174 and the button lands at 290.
  const float left = -kSlotStep * static_cast<float>(shown - 1) / 2;
  for (int32_t i = 0; i < kSlotNodes; ++i) {
    eng::Node* s = Find("TopBand/window/row/slot" + std::to_string(i));
    if (!s) continue;
    s->setActive(i < slots);
    if (i >= slots) continue;
    s->rect().anchoredPosition = {left + kSlotStep * static_cast<float>(i), 0};
    eng::Node* icon = s->find("icon");
    const auto& item = b->Item(i);
    if (icon) icon->setActive(item.has_value());
    if (item) SetItemIcon(ImageAt(icon), item->Id);
  }
  if (buy_) {
    buy_->setActive(price.has_value());
    buy_->rect().anchoredPosition = {left + kSlotStep * static_cast<float>(slots), 0};
  }
  if (title_) {
    title_->setActive(!offering_);
    setText(title_, Loc("UI_Bag_Title") + "  " + std::to_string(b->Used()) + "/" + std::to_string(slots));
  }
  if (offer_) {
    offer_->setActive(offering_);
    if (price) {
      setText(offer_->findPath("goldBtn/price"), std::to_string(price->gold));
      setText(offer_->findPath("diamondBtn/price"), std::to_string(price->diamonds));
    }
  }
}

void BagPanel::Buy(bool withDiamonds) {
  StorageBag* b = bag();
  PlayerData* p = Player();
  if (!b || !p || !offering_) return;
  // Read before BuySlot, since a purchase may change what NextPrice returns; the shortage panel
  // needs the price that was refused.
  const auto price = b->NextPrice();
  switch (b->BuySlot(*p, withDiamonds)) {
    case StorageBag::Buy::Bought:
      PlaySound("effect_Select");
      Notice("UI_Bag_Bought");
      offering_ = false;
      break;
    case StorageBag::Buy::NotEnough:
      if (withDiamonds && price) {
        // Recorded directly, without Notice, because the shortage panel opens in place of the
        // short message.
        lastNotice = "UI_Shop_NotEnoughDiamonds";
        DiamondsShortPanel::Open(price->diamonds, p->DiamondsNum());
      } else {
        Notice("UI_Shop_NotEnoughGold");
      }
      break;
    case StorageBag::Buy::NoMoreSlots:
      offering_ = false;
      break;
  }
  Refresh();
}
