/*
 * Shows the player's level, energy, gold, diamonds and pending gifts, and turns taps on them into
 * panels, shop tabs or a gift placed on the board. The first Init binds the template's nodes,
 * fills them from the player data and then subscribes to the event bus, whose handlers rewrite
 * single labels from the values they are sent. The gift-bag offer and the storage bag are polled
 * from update instead. The subscription has to end before the panel goes, so both ways of tearing
 * it down call Unsubscribe.
 */
#include "ui/MainScenePanel.h"

#include <spdlog/spdlog.h>

#include <algorithm>

#include "board/CellDataMgr.h"
#include "board/StorageBag.h"
#include "board/MergeGameManager.h"
#include "common/ClientTimer.h"
#include "common/EventDispatcher.h"
#include "common/GameData.h"
#include "common/GlobalData.h"
#include "common/PlayerSaving.h"
#include "engine/core/Services.h"
#include "engine/tween/TweenManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "monetisation/TimeGiftBagData.h"
#include "progression/PlayerData.h"
#include "ui/BagPanel.h"
#include "ui/FlatButton.h"
#include "ui/ShopPanel.h"
#include "ui/UIMgr.h"

namespace {

// Gives null for a missing node as well as for a node without a text. setText and setShown accept
// that null, so a template lacking a label simply shows nothing there.
eng::Text* textAt(const UIPanel& p, const char* path) {
  eng::Node* n = p.Find(path);
  return n ? n->getComponent<eng::Text>() : nullptr;
}

void onClick(const UIPanel& p, const char* path, std::function<void()> fn) {
  eng::Node* n = p.Find(path);
  auto* b = n ? n->getComponent<eng::Button>() : nullptr;
  if (b) b->addClickListener(std::move(fn));
  else spdlog::error("MainScenePanel: no button at {}", path);
}

void setText(eng::Text* t, const std::string& s) {
  if (t) t->setText(s);
}

void setShown(eng::Text* t, bool on) {
  if (t) t->node()->setActive(on);
}

}  // namespace

void MainScenePanel::Init() {
  // Read before the base Init runs. A moveParent that is already set marks a repeated Init, where
  // binding again would add a second listener to each button and one tap would act twice.
  bool firstInit = moveParent == nullptr;
  UIPanel::Init();
  if (!firstInit) return;
  // The order matters: the values below are written into labels found here, and refreshGiftBtn
  // needs both the button and the player data.
  BindNodes();
  InitPlayerData();
  Subscribe();
  refreshGiftBtn();
}

void MainScenePanel::BindNodes() {
  playerLevel_Lbl = textAt(*this, "level/badge/num");
  playerExp_image = Require<eng::Image>("level/bg/expBar");
  playerExp_Lbl = textAt(*this, "level/bg/expTxt");
  levelUpAnim = Require("level/levelUpAnim");
  playerStrength_Lbl = textAt(*this, "strength/num");
  playerStrengthCD_Lbl = textAt(*this, "strength/cd");
  playerGold_Lbl = textAt(*this, "coin/num");
  playerDiamond_Lbl = textAt(*this, "diamond/num");
  giftBtn = Require("buttons/giftBtn");
  if (giftBtn) giftCount_ = textAt(*this, "buttons/giftBtn/count/num");

  onClick(*this, "level", [this] { showLevelUpPanel(); });
  onClick(*this, "strength", [this] { ShowEnergyPanel(); });
  onClick(*this, "buttons/settingBtn", [this] { showSettingPanel(); });
  onClick(*this, "buttons/giftBtn", [this] { ClickGiftBtn(); });
  // The "+" on gold and diamonds, and the gift bag on offer, open the shop.
  onClick(*this, "coin", [] { ShopPanel::Open(ShopPanel::Tab::Gold, "hud_gold"); });
  onClick(*this, "diamond", [] { ShopPanel::Open(ShopPanel::Tab::Offers, "hud_diamonds"); });
  giftBagBtn_ = Require("buttons/giftBagBtn");
  giftBagTimer_ = Require<eng::Text>("buttons/giftBagBtn/timer/num");
  if (giftBagBtn_) onClick(*this, "buttons/giftBagBtn", [] { ShopPanel::Open(ShopPanel::Tab::Offers, "hud_giftbag"); });
  bagBtn_ = Require("buttons/bagBtn");
  bagCount_ = textAt(*this, "buttons/bagBtn/count/num");
  if (bagBtn_) onClick(*this, "buttons/bagBtn", [] { BagPanel::Toggle(); });
  // The way into the flat looks after itself.
  if (eng::Node* flat = Find("buttons/flatBtn"); flat && !flat->getComponent<FlatButton>()) flat->addComponent<FlatButton>();
}

void MainScenePanel::InitPlayerData() {
  GlobalData* data = CurrentGameData();
  // Borrowed from the game data, not owned. It stays null when there is no data yet, and
  // SetExpBar, refreshGiftBtn and ClickGiftBtn each check for that.
  playerdata = data ? data->PlayerData.get() : nullptr;
  if (!playerdata) {
    spdlog::error("MainScenePanel: no player data yet");
    return;
  }
  SetExpBar(playerdata->CurLevle(), playerdata->CurExp());
  setText(playerLevel_Lbl, std::to_string(playerdata->CurLevle()));
  int32_t s = playerdata->StrengthNum();
  setText(playerStrength_Lbl, std::to_string(s));
  setText(playerGold_Lbl, std::to_string(playerdata->GoldNum()));
  setText(playerDiamond_Lbl, std::to_string(playerdata->DiamondsNum()));
  setShown(playerStrengthCD_Lbl, s <= 0);
}

// With 30 of 120 points the ratio is 0.25 and the bar 46.5 wide. With 150 of 120 the ratio is
// 1.25, so the level can be claimed; the bar is held at its full 186 while the text still reads
// "150/120".
void MainScenePanel::SetExpBar(int32_t level, int32_t exp) {
  std::optional<int32_t> need = playerdata ? playerdata->GetCurLvNeedExp(level) : std::nullopt;
  // A level without a row in the table has nothing left to reach: a full bar, nothing to claim.
  float ratio = 1;
  bool claimable = false;
  if (need) {
    // A need of zero or less counts as reached, which also avoids dividing by zero.
    ratio = *need > 0 ? static_cast<float>(exp) / static_cast<float>(*need) : 1.f;
    claimable = ratio >= 1;
  }
  ratio = std::clamp(ratio, 0.f, 1.f);
  if (levelUpAnim) levelUpAnim->setActive(claimable);
  PulseLevelUp(claimable);
  if (playerExp_image) playerExp_image->node()->rect().sizeDelta = {ratio * kExpBarWidth, kExpBarHeight};
  setText(playerExp_Lbl, need ? std::to_string(exp) + "/" + std::to_string(*need) : std::to_string(exp));
}

void MainScenePanel::PulseLevelUp(bool on) {
  auto* tweens = eng::services().tweens;
  if (!levelUpAnim || !tweens) return;
  // SetExpBar comes here on every experience change, so the running pulse is stopped first or
  // loops would pile up on the node. A pulse cut off midway leaves the node at some size between 1
  // and 1.18, hence the reset before a new one starts.
  tweens->kill(levelUpAnim, false);
  levelUpAnim->localScale = {1, 1, 1};
  // Loops without end; only the kill above stops it when the level is no longer claimable.
  if (on) tweens->scaleTo(levelUpAnim, {1.18f, 1.18f, 1}, 0.5f).setEase(eng::Ease::InOutQuad).setLoops(-1, eng::LoopType::Yoyo);
}

void MainScenePanel::Subscribe() {
  // The flag keeps each handler registered once, however often this is called, and lets
  // Unsubscribe run twice when DestroyPanel is followed by onDestroy.
  if (subscribed_) return;
  subscribed_ = true;
  EventDispatcher::Register(EventName::PlayerLvExp_Refresh, this, &MainScenePanel::refreshLevel);
  EventDispatcher::Register(EventName::PlayerStrength_Refresh, this, &MainScenePanel::refreshStrength);
  EventDispatcher::Register(EventName::PlayerStrength_RecoverCountDown, this, &MainScenePanel::refreshStrengthCD);
  EventDispatcher::Register(EventName::PlayerStrength_RecoverCountDownOver, this, &MainScenePanel::refreshStrengthCDOver);
  EventDispatcher::Register(EventName::Monetary_Gold_Refresh, this, &MainScenePanel::refeshGold);
  EventDispatcher::Register(EventName::Monetary_Diamonds_Refresh, this, &MainScenePanel::refeshDiamond);
  EventDispatcher::Register(EventName::GiftItem_Change, this, &MainScenePanel::refreshGiftBtn);
}

void MainScenePanel::Unsubscribe() {
  if (!subscribed_) return;
  subscribed_ = false;
  // This list must mirror the one in Subscribe: an event added there and not here would keep
  // calling a panel that is gone.
  EventDispatcher::UnRegister(EventName::PlayerLvExp_Refresh, this, &MainScenePanel::refreshLevel);
  EventDispatcher::UnRegister(EventName::PlayerStrength_Refresh, this, &MainScenePanel::refreshStrength);
  EventDispatcher::UnRegister(EventName::PlayerStrength_RecoverCountDown, this, &MainScenePanel::refreshStrengthCD);
  EventDispatcher::UnRegister(EventName::PlayerStrength_RecoverCountDownOver, this, &MainScenePanel::refreshStrengthCDOver);
  EventDispatcher::UnRegister(EventName::Monetary_Gold_Refresh, this, &MainScenePanel::refeshGold);
  EventDispatcher::UnRegister(EventName::Monetary_Diamonds_Refresh, this, &MainScenePanel::refeshDiamond);
  EventDispatcher::UnRegister(EventName::GiftItem_Change, this, &MainScenePanel::refreshGiftBtn);
}

void MainScenePanel::refreshLevel(int32_t curlv, int32_t curexp) {
  setText(playerLevel_Lbl, std::to_string(curlv));
  SetExpBar(curlv, curexp);
}

// At zero energy the countdown takes the place of the number; any positive value swaps them back.
void MainScenePanel::refreshStrength(int32_t curStrength) {
  bool empty = curStrength <= 0;
  setShown(playerStrengthCD_Lbl, empty);
  setShown(playerStrength_Lbl, !empty);
  setText(playerStrength_Lbl, std::to_string(curStrength));
}

// Only the text changes here. Whether the countdown is visible is decided by refreshStrength.
void MainScenePanel::refreshStrengthCD(std::string leftTime) { setText(playerStrengthCD_Lbl, leftTime); }

void MainScenePanel::refreshStrengthCDOver() {}

void MainScenePanel::refeshGold(int32_t curGold) { setText(playerGold_Lbl, std::to_string(curGold)); }

void MainScenePanel::refeshDiamond(int32_t curDiamond) { setText(playerDiamond_Lbl, std::to_string(curDiamond)); }

void MainScenePanel::refreshGiftBtn() {
  if (!giftBtn) return;
  int32_t count = playerdata ? playerdata->getGiftCount() : 0;
  giftBtn->setActive(count > 0);
  // At zero the button is hidden, so its old count can stay as it is.
  if (count > 0) setText(giftCount_, "X" + std::to_string(count));
}

void MainScenePanel::showLevelUpPanel() {
  if (!UIMgr::Instance) return;
  UIPanel* p = UIMgr::Instance->getPanel("LevelRewardPanel");
  if (!p) return;
  // Filled before it is shown, so the panel does not come up with its earlier contents.
  if (initLevelRewardWindow) initLevelRewardWindow(p);
  UIMgr::Instance->ShowPanel(p);
}

void MainScenePanel::ShowEnergyPanel() {
  if (!UIMgr::Instance) return;
  if (UIPanel* p = UIMgr::Instance->getPanel("MoreEnergyPanel")) UIMgr::Instance->ShowPanel(p);
}

void MainScenePanel::showSettingPanel() {
  if (!UIMgr::Instance) return;
  if (UIPanel* p = UIMgr::Instance->getPanel("SettingPanel")) UIMgr::Instance->ShowPanel(p);
}

void MainScenePanel::ClickGiftBtn() {
  // An unsaved index reads as 1. Values up to 5, and 21, send the event; 6 to 20 do not. It goes
  // out before the checks below, so the tap is reported even when no gift can be placed.
  int32_t tutor = PlayerSaving::getInteger("TutorIndex", 1);
  if (tutor < 6 || tutor == 21) EventDispatcher::Send(EventName::TutorEvent);
  GlobalData* data = CurrentGameData();
  CellDataMgr* cells = data ? data->CellItemDatas.get() : nullptr;
  // The count is checked before getFirGiftID is asked for a first gift, so an empty queue never
  // gets that far.
  if (!cells || !playerdata || playerdata->getGiftCount() <= 0) return;
  if (cells->GetFreeIndex().IsNone()) return;  // a full board keeps the gift pending
  if (!MergeGameManager::Instance) {
    // Without the board's rules the gift has nowhere to go; it stays pending.
    spdlog::error("MainScenePanel: no board to place the gift on");
    return;
  }
  MergeGameManager::Instance->ItemSend(playerdata->getFirGiftID());
  // The button is brought up to date at once, without relying on a GiftItem_Change event.
  refreshGiftBtn();
}

void MainScenePanel::Show(bool onTop) { UIPanel::Show(onTop); }

void MainScenePanel::update(float dt) {
  UIPanel::update(dt);
  giftBagTick_ += dt;
  // The two polled buttons need no refresh every frame. At 60 frames a second this lets through
  // roughly one frame in twelve; the time beyond 0.2 is dropped, so the gap is never shorter than
  // that.
  if (giftBagTick_ < 0.2f) return;
  giftBagTick_ = 0;
  refreshGiftBag();
  refreshBag();
}

void MainScenePanel::refreshBag() {
  // The source may be unset or may return null; either way the bag button is hidden. With 3 of 8
  // slots taken the count reads "3/8".
  StorageBag* bag = BagPanel::bagSource ? BagPanel::bagSource() : nullptr;
  if (bagBtn_) bagBtn_->setActive(bag != nullptr);
  if (bag) setText(bagCount_, std::to_string(bag->Used()) + "/" + std::to_string(bag->Slots()));
}

void MainScenePanel::refreshGiftBag() {
  if (!giftBagBtn_) return;
  auto* bags = TimeGiftBagData::inst.get();
  const bool on = bags && bags->OfferedBag();
  giftBagBtn_->setActive(on);
  if (!on) return;
  const int64_t left = bags->OfferedMillisLeft();
  // 3600000 ms is one hour. 5400000 ms left takes the form with hours, 3599999 the one with
  // minutes and seconds only.
  setText(giftBagTimer_, left >= 3600000 ? ClientTimer::GetHourMinuterSecond(left) : ClientTimer::GetMinuterSecond(left));
}

void MainScenePanel::DestroyPanel() {
  Unsubscribe();
  UIPanel::DestroyPanel();
}

void MainScenePanel::onDestroy() {
  // However the node goes, the bus must not keep calling into it.
  Unsubscribe();
  UIPanel::onDestroy();
}
