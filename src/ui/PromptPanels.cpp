/*
 * Runs four prompts: the announcement of a new producer, the offer of energy, the notice that
 * diamonds are short, and the notice that a video is not ready. The first and third open through a
 * static Open, which fetches the panel from UIMgr, shows it and then fills it through InitState,
 * and which returns null when there is no UIMgr or no such panel. The energy offer leads to the
 * diamond notice when the balance is below the price, and both can lead on to the shop.
 */
#include "ui/PromptPanels.h"

#include <spdlog/spdlog.h>

#include "catalogue/ItemRules.h"
#include "common/EventDispatcher.h"
#include "common/EventName.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "progression/PlayerData.h"
#include "ui/MainSceneTipsPanel.h"
#include "ui/PanelParts.h"
#include "ui/PopPanel.h"
#include "ui/RewardPanels.h"
#include "ui/ShopPanel.h"
#include "ui/UIMgr.h"

using namespace panel_parts;

// ---------------------------------------------------------------- MergeNewContainerPanel

void MergeNewContainerPanel::Init() {
  // Either part already bound means the buttons were wired by an earlier Init, and wiring them
  // again would run each click twice.
  bool first = Icon == nullptr && IconName == nullptr;
  UIPanel::Init();
  if (!first) return;
  Icon = Require<eng::Image>("window/Icon");
  IconName = Require<eng::Text>("window/IconName");
  OnClick(Require("window/closeBtn"), [this] { ClickHideBtn(); });
  OnClick(Require("window/okBtn"), [this] { ClickHideBtn(); });
}

void MergeNewContainerPanel::InitState(int32_t id) {
  const ItemRule* rule = Rule(id);
  if (!rule) {
    spdlog::error("MergeNewContainerPanel: no item rule for {}", id);
    return;
  }
  // The native size is taken after a picture was really set, since it comes from that picture.
  if (SetItemIcon(Icon, id)) Icon->setNativeSize();
  if (IconName) IconName->setText(Loc(rule->name));
}

void MergeNewContainerPanel::ClickHideBtn() {
  UIPanel::ClickHideBtn();
  // Sent after the base has begun the hide, so a guide step waiting for this panel moves on from
  // either button.
  EventDispatcher::Send(EventName::TutorEvent);
}

MergeNewContainerPanel* MergeNewContainerPanel::Open(int32_t id) {
  if (!UIMgr::Instance) return nullptr;
  auto* p = dynamic_cast<MergeNewContainerPanel*>(UIMgr::Instance->getPanel("MergeNewContainerPanel"));
  if (!p) return nullptr;
  p->show = false;
  UIMgr::Instance->ShowPanel(p);
  p->InitState(id);
  return p;
}

// ---------------------------------------------------------------- MoreEnergyPanel

void MoreEnergyPanel::Init() {
  UIPanel::Init();
  if (bound_) return;
  bound_ = true;
  OnClick(Require("window/diamondBtn"), [this] { ClickOnDiamond(); });
  buyConfirm_.SetLabel(Require<eng::Text>("window/diamondBtn/confirm"));
  buyConfirm_.SetMakesRoom({Require("window/diamondBtn/energyIcon"), Require("window/diamondBtn/gain")});
  OnClick(Require("window/adBtn"), [this] { ClickOnAd(); });
  OnClick(Require("window/closeBtn"), [this] { ClickHideBtn(); });
  OnClick(Require("window/shopBtn"), [] { ShopPanel::Open(ShopPanel::Tab::Gold, "energy"); });
}

void MoreEnergyPanel::ClickOnDiamond() {
  PlayerData* p = Player();
  if (!p) return;
  // The balance is tested before the confirming press, so a player who cannot pay is not asked to
  // confirm. Disarming drops a confirmation begun while the balance was still enough.
  if (p->DiamondsNum() < kDiamondPrice) {
    buyConfirm_.Disarm();
    DiamondsShortPanel::Open(kDiamondPrice, p->DiamondsNum());
    return;
  }
  // A false result means this press did not confirm the purchase, so nothing is spent yet.
  if (!buyConfirm_.Press(elapsed_, Loc("UI_Tips_Confirm"))) return;
  // Energy is added once the payment has gone through: 10 diamonds out, 100 energy in.
  if (p->ReduceMonetart(MoneyType::diamondsMoney, 0, kDiamondPrice)) p->AddStrength(kDiamondEnergy);
}

void MoreEnergyPanel::update(float dt) {
  UIPanel::update(dt);
  // A clock private to the panel. Press and Tick must both be given this same clock, or the
  // confirmation would be timed wrongly.
  elapsed_ += dt;
  buyConfirm_.Tick(elapsed_);
}

void MoreEnergyPanel::HideComplete() {
  // A half-made confirmation must not survive the hide, or the next visit could buy on its first
  // press.
  buyConfirm_.Disarm();
  UIPanel::HideComplete();
}

void MoreEnergyPanel::ClickOnAd() {
  // The energy is the player's: granted even when the panel was closed during the video.
  WatchRewardVideo("energyPage", nullptr, [] { EneygyADCallBack(); });
}

void MoreEnergyPanel::EneygyADCallBack() {
  if (PlayerData* p = Player()) p->AddStrength(kAdEnergy);
}

// ---------------------------------------------------------------- DiamondsShortPanel

void DiamondsShortPanel::Init() {
  UIPanel::Init();
  if (bound_) return;
  bound_ = true;
  des = Require<eng::Text>("window/des");
  hint = Require<eng::Text>("window/hint");
  shopBtn = Require("window/shopBtn");
  OnClick(shopBtn, [this] { ClickShop(); });
  OnClick(Require("window/okBtn"), [this] { ClickHideBtn(); });
  OnClick(Require("window/closeBtn"), [this] { ClickHideBtn(); });
}

bool DiamondsShortPanel::ShopAvailable() { return PanelFactory::Find("ShopPanel") != nullptr; }

void DiamondsShortPanel::InitState(int32_t _need, int32_t _have) {
  need = _need;
  have = _have;
  std::string text = Loc("UI_Diamonds_Short_Des");
  // With need 10 and have 4, "{0}" becomes "10" and "{1}" becomes "4"; the 3 in the replace is the
  // length of a mark. A mark that the translation leaves out is skipped.
  for (const auto& [mark, value] : {std::pair{"{0}", need}, std::pair{"{1}", have}})
    if (auto at = text.find(mark); at != std::string::npos) text.replace(at, 3, std::to_string(value));
  if (des) des->setText(text);
  // One answer drives the whole layout: with a shop its button and hint appear, without one the ok
  // button takes its place.
  const bool shop = ShopAvailable();
  if (shopBtn) shopBtn->setActive(shop);
  if (eng::Node* ok = Find("window/okBtn")) ok->setActive(!shop);
  if (hint) hint->setText(Loc(shop ? "UI_Diamonds_ShopHint" : "UI_Diamonds_NoShop"));
}

void DiamondsShortPanel::ClickShop() {
  if (!UIMgr::Instance || !ShopAvailable()) return;
  ClickHideBtn();
  // Where diamonds are sold.
  ShopPanel::Open(ShopPanel::Tab::Offers, "diamonds_short");
}

DiamondsShortPanel* DiamondsShortPanel::Open(int32_t need, int32_t have) {
  if (!UIMgr::Instance) return nullptr;
  auto* p = dynamic_cast<DiamondsShortPanel*>(UIMgr::Instance->getPanel("DiamondsShortPanel"));
  if (!p) return nullptr;
  UIMgr::Instance->ShowPanel(p);
  p->InitState(need, have);
  return p;
}

// ---------------------------------------------------------------- AdNotReadyPanel

void AdNotReadyPanel::Init() {
  UIPanel::Init();
  if (eng::Node* close = Find("window/closeBtn")) OnClick(close, [this] { ClickHideBtn(); });
}

void AdNotReadyPanel::Show(bool onTop) {
  UIPanel::Show(onTop);
  // Its own place above every layer, where it is drawn last and hit first.
  sortingOrder = kSortingOrder;
  // Moved after the base Show, and made the last sibling so that it is drawn over the canvas's
  // other children.
  if (UIMgr::Instance && UIMgr::Instance->MainCanvasRect) {
    node()->setParent(UIMgr::Instance->MainCanvasRect);
    node()->setAsLastSibling();
  }
}
