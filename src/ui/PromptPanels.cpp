#include "ui/PromptPanels.h"

#include <spdlog/spdlog.h>

#include "catalogue/ItemRules.h"
#include "common/EventDispatcher.h"
#include "common/EventName.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "monetisation/ADSStateManager.h"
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
  bool first = Icon == nullptr && IconName == nullptr;
  UIPanel::Init();
  if (!first) return;
  Icon = ImageAt(Find("window/Icon"));
  IconName = TextAt(Find("window/IconName"));
  OnClick(Find("window/closeBtn"), [this] { ClickHideBtn(); });
  OnClick(Find("window/okBtn"), [this] { ClickHideBtn(); });
}

void MergeNewContainerPanel::InitState(int32_t id) {
  const ItemRule* rule = Rule(id);
  if (!rule) {
    spdlog::error("MergeNewContainerPanel: no item rule for {}", id);
    return;
  }
  if (SetItemIcon(Icon, id)) Icon->setNativeSize();
  if (IconName) IconName->setText(Loc(rule->name));
}

void MergeNewContainerPanel::ClickHideBtn() {
  UIPanel::ClickHideBtn();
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
  OnClick(Find("window/diamondBtn"), [this] { ClickOnDiamond(); });
  OnClick(Find("window/adBtn"), [this] { ClickOnAd(); });
  OnClick(Find("window/closeBtn"), [this] { ClickHideBtn(); });
  OnClick(Find("window/shopBtn"), [] { ShopPanel::Open(ShopPanel::Tab::Gold, "energy"); });
}

void MoreEnergyPanel::ClickOnDiamond() {
  PlayerData* p = Player();
  if (!p) return;
  if (p->ReduceMonetart(MoneyType::diamondsMoney, 0, kDiamondPrice)) {
    p->AddStrength(kDiamondEnergy);
    return;
  }
  // Not enough diamonds: the shop, where they are sold, rather than a button that does nothing.
  ShopPanel::Open(ShopPanel::Tab::Offers, "energy");
}

void MoreEnergyPanel::ClickOnAd() {
  ADSStateManager::Instance()->ShowRewardAd("energyPage", [this](bool watched) {
    if (watched)
      EneygyADCallBack();
    else
      ShowAdNotReadyNotice();
  });
}

void MoreEnergyPanel::EneygyADCallBack() {
  if (PlayerData* p = Player()) p->AddStrength(kAdEnergy);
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
  if (UIMgr::Instance && UIMgr::Instance->MainCanvasRect) {
    node()->setParent(UIMgr::Instance->MainCanvasRect);
    node()->setAsLastSibling();
  }
}
