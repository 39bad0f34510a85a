/*
 * Shows rewards and hands them out, for single gifts and for level-ups. RewardPanel records its
 * rewards as owed when it is filled, then grants and settles them once, whichever button closes
 * it. LevelRewardPanel shows the progress of the current level and, when the bar is full, passes
 * that level's rewards to RewardPanel, raises the level and opens LevelUpPanel. Both draw their
 * cells with makeCell and UISimpleItem. Several steps also send TutorEvent at fixed values of the
 * stored TutorIndex, so the order of calls matters to the guide.
 */
#include "ui/RewardPanels.h"

#include <spdlog/spdlog.h>

#include <algorithm>

#include "catalogue/ItemRules.h"
#include "common/EventDispatcher.h"
#include "common/EventName.h"
#include "common/PlayerSaving.h"
#include "engine/core/Services.h"
#include "engine/platform/Resources.h"
#include "engine/tween/TweenManager.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "monetisation/ADSStateManager.h"
#include "progression/PlayerData.h"
#include "ui/PanelParts.h"
#include "ui/UIMgr.h"

using namespace panel_parts;

namespace {
// Read from the save at each call, so an event that moves the guide on is seen by the next test; 1
// stands in when nothing is stored.
int32_t tutorIndex() { return PlayerSaving::getInteger("TutorIndex", 1); }

// A reward cell from the panel's template, shown under parent.
UISimpleItem* makeCell(const std::string& panelName, eng::Node* parent, int32_t i, const SimpleItemData& reward) {
  eng::Node* cell = CopyTemplateNode(panelName, "rewardCell", parent);
  if (!cell) return nullptr;
  // The copy may carry the template's own scale and offset, so both are reset to let it sit
  // plainly under its new parent.
  cell->localScale = {1, 1, 1};
  cell->rect().anchoredPosition = {0, 0};
  cell->setActive(true);
  auto* item = cell->addComponent<UISimpleItem>();
  item->Init(i, reward);
  return item;
}

// A destroyed cell can remain among the children for a while, so those pending destruction are
// left out of the result.
void collectCells(eng::Node* n, std::vector<UISimpleItem*>& out) {
  if (!n) return;
  for (const auto& c : n->children())
    if (auto* item = c->getComponent<UISimpleItem>(); item && !c->pendingDestroy()) out.push_back(item);
}
}  // namespace

// ---------------------------------------------------------------- UISimpleItem

void UISimpleItem::Init(int32_t _idx, std::optional<SimpleItemData> _info) {
  idx = _idx;
  info = _info;
  // Looked up once and kept, so the cell can be given new data by another Init. Without data the
  // parts are bound but left as they are.
  if (!icon) icon = ImageAt(node()->findPath("icon"));
  if (!count) count = TextAt(node()->findPath("count"));
  if (!info) return;
  // A consumable shows what it gives, with the counter's own icon ("+4" diamonds); a board item
  // shows itself and how many come.
  ItemRules* rules = Rules();
  const ItemRule* rule = Rule(info->itemID);
  auto effects = rule && rule->canuse && rules ? rules->GetUseEffect(info->itemID) : std::map<UseEffectType, int32_t>{};
  // The counter display needs exactly one effect. An item with none or several, or one that cannot
  // be used, is shown as itself.
  if (effects.size() == 1 && eng::services().resources) {
    const auto [kind, amount] = *effects.begin();
    const char* counter = kind == UseEffectType::Exp        ? "UI/Common/icon_star"
                          : kind == UseEffectType::Strength ? "UI/Common/icon_energy"
                          : kind == UseEffectType::Coin     ? "UI/Common/icon_coin"
                                                            : "UI/Common/icon_diamond";
    // If the counter's picture or the icon is missing, the code falls through to the plain item
    // display below.
    if (auto pic = eng::services().resources->loadPicture(counter); pic && icon) {
      icon->setPicture(pic);
      // The amount for one item times the number of items: 4 diamonds each and a count of 2 give
      // "+8". It is widened before multiplying so that large values do not overflow 32 bits.
      if (count) count->setText("+" + std::to_string(int64_t(amount) * info->count));
      return;
    }
  }
  SetItemIcon(icon, info->itemID);
  if (count) count->setText("x" + std::to_string(info->count));
}

// ---------------------------------------------------------------- RewardPanel

void RewardPanel::Init() {
  bool first = rewardGrid.empty();
  UIPanel::Init();
  if (!first) return;
  for (const char* row : {"window/rewardGrid/row0", "window/rewardGrid/row1", "window/rewardGrid/row2"})
    if (eng::Node* n = Find(row)) rewardGrid.push_back(n);
  OnClick(Require("window/collectBtn"), [this] { ClickHideBtn(); });
  OnClick(Require("window/closeBtn"), [this] { ClickHideBtn(); });
  OnClick(Require("window/doubleBtn"), [this] { DouleRewardBtn(); });
}

void RewardPanel::Show(bool onTop) {
  PlaySound("effect_Reward");
  UIPanel::Show(onTop);
}

void RewardPanel::initRewards(const std::vector<SimpleItemData>& datas) {
  rewarddatas = datas;
  // Noted as owed as soon as the panel is filled; getReward settles the debt after granting.
  if (PlayerData* p = Player()) p->OweRewardItems(datas);
  for (size_t r = 0; r < rewardGrid.size(); ++r) {
    for (const auto& c : rewardGrid[r]->children()) c->destroy();
    // Swept after the loop, when the child list is no longer being walked, so the old cells are
    // gone before new ones join the row.
    rewardGrid[r]->sweepDestroyed();
    // Four rewards open the second row and seven open the third. These limits must change together
    // with kPerRow.
    rewardGrid[r]->setActive(r == 0 || (r == 1 && datas.size() > 3) || (r == 2 && datas.size() > 6));
  }
  for (size_t i = 0; i < datas.size(); ++i) {
    size_t row = i / kPerRow;
    if (row >= rewardGrid.size()) {
      // Still granted on collection; the grid has no room to show it.
      spdlog::error("RewardPanel: reward {} ({}) does not fit the grid", i, datas[i].itemID);
      continue;
    }
    makeCell(ClassName(), rewardGrid[row], static_cast<int32_t>(i), datas[i]);
  }
}

std::vector<UISimpleItem*> RewardPanel::cells() const {
  std::vector<UISimpleItem*> out;
  for (eng::Node* row : rewardGrid) collectCells(row, out);
  return out;
}

// Both ways out end here, with mul 1 for a plain collection and 2 after the video.
void RewardPanel::getReward(int32_t mul) {
  // Taken once: a second press before the panel is gone grants nothing more.
  if (taken_) return;
  taken_ = true;
  if (tutorIndex() == 17) EventDispatcher::Send(EventName::TutorEvent);
  if (PlayerData* p = Player()) {
    // Granted first and settled second, so the debt is cleared once the items have been handed
    // over.
    p->GrantRewardItems(rewarddatas, mul);
    p->SettleOwedRewards();
  } else
    spdlog::error("RewardPanel: no player data; the rewards are lost");
}

void RewardPanel::ClickHideBtn() {
  // Read before getReward sets taken_, so that a repeated press does not report a second natural
  // break.
  bool first = !taken_;
  // The close button runs this too, so leaving the panel collects the rewards instead of dropping
  // them.
  getReward(1);
  UIPanel::ClickHideBtn();
  DestroyPanel();
  // A reward collected is a natural break: the interstitial's pacing decides.
  if (first)
    if (PlayerData* p = Player()) ADSStateManager::Instance()->NaturalBreak("RewardPanel", p->CurLevle());
}

void RewardPanel::DouleRewardBtn() {
  if (taken_) return;
  // The rewards are the panel's: a panel gone during the video doubles nothing.
  WatchRewardVideo("DoubleReward", this, [this] { rewardComplete(); });
}

void RewardPanel::rewardComplete() {
  // Does nothing if the rewards were collected in the meantime. Unlike ClickHideBtn, this path
  // reports no natural break, as the player has just watched a video.
  getReward(2);
  UIPanel::ClickHideBtn();
  DestroyPanel();
}

// ---------------------------------------------------------------- LevelRewardPanel

void LevelRewardPanel::Init() {
  UIPanel::Init();
  if (bound_) return;
  bound_ = true;
  LevelUpBtn = Require("window/LevelUpBtn");
  levelLbl = Require<eng::Text>("window/badge/levelLbl");
  levelTitle = Require<eng::Text>("window/levelTitle");
  levelExpLbl = Require<eng::Text>("window/bar/levelExpLbl");
  levelFill = Require("window/bar/levelFill");
  rewardCellTemplate = Require("window/rewardList/rewardCell");
  // The first picture is for a level that can be claimed, the second for one that cannot. A failed
  // load still takes its place in the list, and InitWindow tests for it.
  if (templateData.contains("levelBtnSp") && eng::services().resources)
    for (const auto& p : templateData["levelBtnSp"])
      if (p.is_string()) levelBtnSp.push_back(eng::services().resources->loadPicture(p.get<std::string>()));
  OnClick(LevelUpBtn, [this] { getReward(); });
  OnClick(Require("window/closeBtn"), [this] { ClickHideBtn(); });
}

void LevelRewardPanel::InitWindow() {
  playerdata = Player();
  if (!playerdata) {
    spdlog::error("LevelRewardPanel: no player data");
    return;
  }
  int32_t L = playerdata->CurLevle();
  int32_t E = playerdata->CurExp();
  std::optional<int32_t> need = playerdata->GetCurLvNeedExp(L);
  // A level with no entry in the table gives 0 here, which leaves the bar empty and shows "-" as
  // the goal.
  int32_t N = need.value_or(0);
  if (levelExpLbl) levelExpLbl->setText(std::to_string(E) + "/" + (need ? std::to_string(N) : std::string("-")));
  if (levelTitle) {
    std::string title = Loc("UI_Level_Title");
    auto at = title.find("{0}");
    // A translation without the mark gets the level added at its end.
    levelTitle->setText(at == std::string::npos ? title + std::to_string(L)
                                                : title.replace(at, 3, std::to_string(L)));
  }
  if (levelLbl) levelLbl->setText(std::to_string(L));
  // Past the last level of the table there is nothing to claim.
  float r = N > 0 ? std::min(static_cast<float>(E) / static_cast<float>(N), 1.f) : 0.f;
  if (levelFill) levelFill->rect().sizeDelta = {r * kFillWidth, kFillHeight};
  if (r >= 1) {
    // Only the guide's own step may take this as its event: a bar filled earlier (stars from
    // free play, say) would otherwise move the guide on out of turn.
    if (L == 1 && tutorIndex() == 18) EventDispatcher::Send(EventName::TutorEvent);
    canGetGift = true;
  } else {
    canGetGift = false;
  }
  if (eng::Image* img = LevelUpBtn ? LevelUpBtn->getComponent<eng::Image>() : nullptr) {
    size_t k = canGetGift ? 0 : 1;
    if (k < levelBtnSp.size() && levelBtnSp[k]) img->setPicture(levelBtnSp[k]);
  }
  initRewards(playerdata->GetCurLvRewardItemIds(L));
}

void LevelRewardPanel::initRewards(const std::vector<SimpleItemData>& datas) {
  rewarddatas = datas;
  if (!rewardCellTemplate) return;
  eng::Node* parent = rewardCellTemplate->parent();
  // The first child is the template cell and has to stay. Old cells are removed from the end, and
  // the detach is what lowers childCount and lets the loop finish.
  while (parent->childCount() > 1) {
    eng::Node* old = parent->child(parent->childCount() - 1);
    old->destroy();
    old->detach();
  }
  for (size_t i = 0; i < datas.size(); ++i) makeCell(ClassName(), parent, static_cast<int32_t>(i), datas[i]);
}

std::vector<UISimpleItem*> LevelRewardPanel::cells() const {
  std::vector<UISimpleItem*> out;
  if (rewardCellTemplate) collectCells(rewardCellTemplate->parent(), out);
  return out;
}

void LevelRewardPanel::getReward() {
  // canGetGift was worked out by the last InitWindow, so the panel must have been filled before a
  // claim can succeed.
  if (!canGetGift || !playerdata) return;
  if (tutorIndex() == 19) EventDispatcher::Send(EventName::TutorEvent);
  PlaySound("effect_LevelUp");
  if (UIMgr::Instance) {
    if (auto* reward = dynamic_cast<RewardPanel*>(UIMgr::Instance->getPanel("RewardPanel"))) {
      // Passed on before the level rises, because InitWindow below replaces rewarddatas with the
      // next level's rewards.
      reward->initRewards(rewarddatas);
      UIMgr::Instance->ShowPanel(reward);
    }
  }
  playerdata->LvUP();
  // Opened after LvUP so that it announces the level just reached.
  LevelUpPanel::Open(playerdata->CurLevle());
  // Works out canGetGift again, so another press claims only if the new level's bar is full as
  // well.
  InitWindow();
  // Past the guide the claimed panel goes: left open it would show the next level greyed out
  // behind the rewards. The guide closes it itself (its step 20 waits for that close).
  if (tutorIndex() > 21) UIPanel::ClickHideBtn();
}

// ---------------------------------------------------------------- LevelUpPanel

void LevelUpPanel::Init() {
  UIPanel::Init();
  if (bound_) return;
  bound_ = true;
  rays = Require("rays");
  badge = Require("badge");
  levelLbl = Require<eng::Text>("badge/levelLbl");
  title = Require<eng::Text>("title");
  des = Require<eng::Text>("des");
}

void LevelUpPanel::Celebrate(int32_t lv) {
  level = lv;
  // Opening again while the panel is up starts the full stay over.
  left_ = kStay;
  if (levelLbl) levelLbl->setText(std::to_string(lv));
  if (title) title->setText(Fill(Loc("UI_Level_Reached"), std::to_string(lv)));
  if (des) des->setText(Loc("UI_Level_Reached_Des"));
  eng::TweenManager* tw = eng::services().tweens;
  // Without tweens the texts are set and the countdown still closes the panel.
  if (!tw) return;
  if (badge) {
    // Stops what an earlier celebration left running, which would otherwise fight the new tweens
    // over the same scale.
    tw->kill(badge, false);
    badge->localScale = {0.2f, 0.2f, 1};
    // The badge grows from 0.2 to 1.18 and settles at 1, in 0.44 seconds altogether.
    auto s = tw->sequence(badge);
    s.append(tw->scaleTo(badge, {1.18f, 1.18f, 1}, 0.28f).setEase(eng::Ease::OutBack));
    s.append(tw->scaleTo(badge, {1, 1, 1}, 0.16f).setEase(eng::Ease::InOutQuad));
  }
  if (rays) {
    tw->kill(rays, false);
    rays->localRotation = 0;
    rays->localScale = {0.4f, 0.4f, 1};
    tw->scaleTo(rays, {1, 1, 1}, 0.4f).setEase(eng::Ease::OutCubic);
    // Turns for as long as the panel stays, so the rays do not come to rest before it hides.
    tw->rotateTo(rays, -90.f, kStay).setEase(eng::Ease::Linear);
  }
}

void LevelUpPanel::update(float dt) {
  UIPanel::update(dt);
  // Zero or less means no countdown is running, which also keeps HidePanel from being called again
  // on later frames.
  if (left_ <= 0) return;
  left_ -= dt;
  if (left_ <= 0) HidePanel();
}

LevelUpPanel* LevelUpPanel::Open(int32_t lv) {
  if (!UIMgr::Instance) return nullptr;
  auto* p = dynamic_cast<LevelUpPanel*>(UIMgr::Instance->getPanel("LevelUpPanel"));
  if (!p) return nullptr;
  // Cleared so that a level gained while the panel is still up plays the show animation again.
  p->show = false;
  UIMgr::Instance->ShowPanel(p);
  p->Celebrate(lv);
  return p;
}

void LevelRewardPanel::ClickHideBtn() {
  UIPanel::ClickHideBtn();
  // Sent after the hide has begun, since step 20 of the guide waits for this close.
  if (tutorIndex() == 20) EventDispatcher::Send(EventName::TutorEvent);
}
