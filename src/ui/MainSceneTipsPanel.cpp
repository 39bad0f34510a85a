/*
 * Describes the chosen board item in a bar with its sell, unlock, speed-up and refill buttons, and
 * slides a banner across when an order is complete. InitWindow picks the view and stores the
 * actions that the buttons later call; SetResting then supplies the cooldown of an empty producer,
 * which update keeps counting down. Taps pass two filters: a short guard after buttons appear
 * under a finger, and a second press for costly choices. Both are timed by elapsed_, the panel's
 * own clock.
 */
#include "ui/MainSceneTipsPanel.h"

#include <spdlog/spdlog.h>

#include "board/MergeGameManager.h"
#include "catalogue/ItemRules.h"
#include "common/ClientTimer.h"
#include "common/TaskData.h"
#include "engine/core/Services.h"
#include "engine/platform/Resources.h"
#include "engine/tween/TweenManager.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "orders/TaskMgr.h"
#include "progression/PlayerData.h"
#include "ui/PanelParts.h"
#include "ui/UIMgr.h"

using namespace panel_parts;

void MainSceneTipsPanel::Init() {
  UIPanel::Init();
  Bind();
}

void MainSceneTipsPanel::Bind() {
  // InitWindow, SetResting and InitTaskCompleteWindow also call this, so they work before Init has
  // run. The flag keeps the click actions from being added twice.
  if (bound_) return;
  bound_ = true;
  cellTips = Require("cellTips");
  emptyContainerTips = Require("emptyContainerTips");
  taskCompleteTips = Require("taskCompleteTips");
  nameLbl = Require<eng::Text>("cellTips/nameLbl");
  descriptionLbl = Require<eng::Text>("cellTips/descriptionLbl");
  categoryBtn = Require("cellTips/categoryBtn");
  sellBtn = Require("cellTips/sellBtn");
  unlockBtn = Require("cellTips/unlockBtn");
  sellContent = Require<eng::Text>("cellTips/sellBtn/sellContent");
  unlockContent = Require<eng::Text>("cellTips/unlockBtn/unlockContent");
  freeSpeedBtn = Require("emptyContainerTips/freeBtn");
  skipBtn = Require("emptyContainerTips/skipBtn");
  taskCellTemplate = Require("taskCompleteTips/cells/cell");
  taskContent = Require<eng::Text>("taskCompleteTips/taskContent");
  characterImage = Require<eng::Image>("taskCompleteTips/characterImage");
  emptyTitle = Require<eng::Text>("emptyContainerTips/emptyTitle");
  skipContent = Require<eng::Text>("emptyContainerTips/skipBtn/skipContent");
  speedContent = Require<eng::Text>("emptyContainerTips/freeBtn/speedContent");
  sellConfirm_.SetLabel(Require<eng::Text>("cellTips/sellBtn/label"));
  unlockConfirm_.SetLabel(Require<eng::Text>("cellTips/unlockBtn/label"));
  skipConfirm_.SetLabel(Require<eng::Text>("emptyContainerTips/skipBtn/label"));
  OnClick(categoryBtn, [this] { ShowCategoryPanle(); });
  OnClick(sellBtn, [this] { SellItem(); });
  OnClick(unlockBtn, [this] { UnlockItem(); });
  OnClick(freeSpeedBtn, [this] { freeBtn(); });
  OnClick(skipBtn, [this] { SkipBtn(); });
  OnClick(Require("taskCompleteTips/goBtn"), [this] { ShowTaskPanel(); });
  if (taskCompleteTips) {
    // Read while the banner is still where the template put it; both slides use this height.
    taskStartYPos = taskCompleteTips->rect().anchoredPosition.y;
    taskCompleteTips->setActive(false);
  }
  if (emptyContainerTips) emptyContainerTips->setActive(false);
}

// The argument is ignored: the base is told false whatever the caller asks.
void MainSceneTipsPanel::Show(bool) { UIPanel::Show(false); }

void MainSceneTipsPanel::InitWindow(int32_t itemid, bool unlock, bool isEmpty,
                                    std::function<void(int32_t)> _unlockAction,
                                    std::function<void(int32_t)> _sellAction, std::function<void()> _freeBtnAction,
                                    std::function<void()> _skipAction) {
  Bind();
  auto setActive = [](eng::Node* n, bool on) {
    if (n) n->setActive(on);
  };
  // A first press made for the previous item must not count as half of a confirmation for the new
  // one.
  sellConfirm_.Disarm();
  unlockConfirm_.Disarm();
  skipConfirm_.Disarm();
  // The same producer shown again without a tap (it came back): its new buttons are under
  // a finger that was about to press the old ones.
  if (restingShown_ && itemid == describedId_ && !(unlock && isEmpty)) GuardButtons(kAppearGuard);
  describedId_ = itemid;
  restingShown_ = false;
  // Clears the previous producer's cooldown. SetResting must therefore come after InitWindow;
  // until it does, the resting view has the plain title and no price.
  restEndMs = 0;
  restTotalSeconds = 0;
  skipCost = 0;
  if (unlock && isEmpty) {
    setActive(emptyContainerTips, true);
    setActive(cellTips, false);
    freeBtnAction = std::move(_freeBtnAction);
    skipAction = std::move(_skipAction);
    const ItemRule* rule = Rule(itemid);
    if (rule) data = *rule;
    // The same catalogue value the watched video takes off the rest.
    const int32_t speedup = rule ? rule->speedup : 0;
    if (speedContent) speedContent->setText(speedup > 0 ? Fill(Loc("UI_Tips_SpeedBy"), ClockText(speedup)) : "");
    restingShown_ = true;
    RefreshResting();
    return;
  }
  setActive(emptyContainerTips, false);
  setActive(cellTips, true);
  setActive(categoryBtn, false);
  setActive(sellBtn, false);
  setActive(unlockBtn, false);
  if (nameLbl) nameLbl->setText("");
  // An id of -1 means nothing is selected: the general text with no name and no buttons.
  if (itemid == -1) {
    if (descriptionLbl) descriptionLbl->setText(Loc("TXT_DesPage_Des_0000"));
    return;
  }
  const ItemRule* rule = Rule(itemid);
  if (!rule) {
    // An id the catalogue does not know: describe nothing rather than a stale item.
    spdlog::error("MainSceneTipsPanel: no item rule for {}", itemid);
    if (descriptionLbl) descriptionLbl->setText(Loc("TXT_DesPage_Des_0000"));
    return;
  }
  data = *rule;
  if (nameLbl) nameLbl->setText(Loc(data.name));
  if (descriptionLbl) descriptionLbl->setText(Loc(data.info));
  setActive(categoryBtn, true);
  // An unlocked item offers a sale, and only if its rule allows one; a locked item offers the
  // unlock at its diamond price. Only the action for the button on show is stored.
  if (unlock) {
    setActive(sellBtn, data.cansell);
    ItemRules* rules = Rules();
    sellCount = rules ? rules->GetSellPrice(itemid) : -1;
    if (sellContent) sellContent->setText(std::to_string(sellCount));
    sellAction = std::move(_sellAction);
  } else {
    setActive(unlockBtn, true);
    unlockDiamondCount = data.unlockcost;
    if (unlockContent) unlockContent->setText(std::to_string(unlockDiamondCount));
    unlockAction = std::move(_unlockAction);
  }
}

void MainSceneTipsPanel::ShowCategoryPanle() {
  if (!UIMgr::Instance) return;
  UIPanel* p = UIMgr::Instance->getPanel("CategoryPanel");
  if (!p) return;
  UIMgr::Instance->ShowPanel(p);
  if (fillCategoryPanel) fillCategoryPanel(p, data.id);
}

bool MainSceneTipsPanel::Ignore(const char* what) const {
  // True tells the caller to drop the tap. Each caller asks this first, so a guarded tap neither
  // arms a confirmation nor runs an action.
  if (!Guarded()) return false;
  spdlog::info("{}: ignored, the button has just come up", what);
  return true;
}

void MainSceneTipsPanel::SellItem() {
  if (Ignore("sell")) return;
  // An item an order waits for is sold only when the player says so twice.
  if (TaskMgr::Instance && TaskMgr::Instance->CheckItem(data.id) && !sellConfirm_.Press(elapsed_, Loc("UI_Tips_SellAnyway"))) {
    if (descriptionLbl) descriptionLbl->setText(Loc("UI_Tips_SellNeeded"));
    return;
  }
  sellConfirm_.Disarm();
  if (sellAction) sellAction(1);
  spdlog::info("出售这个物品");
}

void MainSceneTipsPanel::UnlockItem() {
  if (Ignore("unlock")) return;
  PlayerData* p = Player();
  // Too few diamonds goes straight to the rules, which say so; enough asks once.
  if (p && p->DiamondsNum() >= unlockDiamondCount && !unlockConfirm_.Press(elapsed_, Loc("UI_Tips_Confirm")))
    return;
  unlockConfirm_.Disarm();
  if (unlockAction) unlockAction(1);
  spdlog::info("解锁这个物品");
}

void MainSceneTipsPanel::freeBtn() {
  if (Ignore("speed up")) return;
  // The tap only starts the video; the speed-up itself runs from the callback.
  WatchRewardVideo("itemCDPage", this, [this] { FreeStockCallBack(); });
}

void MainSceneTipsPanel::FreeStockCallBack() {
  if (freeBtnAction) freeBtnAction();
  spdlog::info("免费加速");
}

void MainSceneTipsPanel::SkipBtn() {
  if (Ignore("refill")) return;
  PlayerData* p = Player();
  // The price is worked out at the moment of the tap. Without enough diamonds, or outside the
  // resting view, no confirmation is asked and the action is called directly.
  if (p && restingShown_ && p->DiamondsNum() >= CurrentSkipCost() && !skipConfirm_.Press(elapsed_, Loc("UI_Tips_Confirm")))
    return;
  skipConfirm_.Disarm();
  if (skipAction) skipAction();
  spdlog::info("跳过按钮");
}

void MainSceneTipsPanel::SetResting(int64_t endMs, int32_t totalSeconds, int32_t skipcost) {
  Bind();
  restEndMs = endMs;
  restTotalSeconds = totalSeconds;
  skipCost = skipcost;
  // The remaining time is never negative, so -1 forces a redraw even when the new cooldown shows
  // the same second as the old one but has another price.
  shownSecondsLeft_ = -1;
  RefreshResting();
}

int32_t MainSceneTipsPanel::CurrentSkipCost() const {
  // Depends on the current time, so the label and a tap each ask afresh instead of keeping a
  // stored price.
  return MergeGameManager::SkipCost(restEndMs, restTotalSeconds, skipCost, ClientTimer::CurTimeStamp());
}

void MainSceneTipsPanel::RefreshResting() {
  if (!restingShown_) return;
  if (restEndMs <= 0) {
    // A producer without a cooldown to show (a chest): the plain title, no price.
    if (emptyTitle) emptyTitle->setText(Loc("UI_Tips_EmptyTitle"));
    if (skipContent) skipContent->setText("");
    return;
  }
  const int64_t now = ClientTimer::CurTimeStamp();
  // Rounded up, so zero appears only once the rest is over: 1 ms gives 1000 / 1000 = 1, 1500 ms
  // gives 2499 / 1000 = 2, and 2000 ms still gives 2.
  const int64_t left = restEndMs > now ? (restEndMs - now + 999) / 1000 : 0;
  // update comes here every frame, but title and price are rewritten only when the shown second
  // changes.
  if (left == shownSecondsLeft_) return;
  shownSecondsLeft_ = left;
  if (emptyTitle) emptyTitle->setText(Fill(Loc("UI_Tips_RestLeft"), ClockText(left)));
  if (skipContent) skipContent->setText(std::to_string(CurrentSkipCost()));
}

void MainSceneTipsPanel::GuardButtons(float seconds) { guardUntil_ = std::max(guardUntil_, elapsed_ + seconds); }

void MainSceneTipsPanel::update(float dt) {
  UIPanel::update(dt);
  // Moved on before the confirmations are ticked, so they are measured against the same clock that
  // Press is given on a tap.
  elapsed_ += dt;
  sellConfirm_.Tick(elapsed_);
  unlockConfirm_.Tick(elapsed_);
  skipConfirm_.Tick(elapsed_);
  RefreshResting();
}

void MainSceneTipsPanel::ShowTaskPanel() {
  if (!UIMgr::Instance) return;
  UIPanel* p = UIMgr::Instance->getPanel("TaskPanel");
  if (!p) return;
  if (fillTaskPanel) fillTaskPanel(p);
  UIMgr::Instance->ShowPanel(p);
}

void MainSceneTipsPanel::InitTaskCompleteWindow(const TaskData& task) {
  Bind();
  PlaySound("effect_TaskTalk");
  if (!taskCompleteTips) return;
  taskCompleteTips->setActive(true);
  if (taskCellTemplate) {
    eng::Node* parent = taskCellTemplate->parent();
    // Cells of an earlier banner go; the template stays first.
    while (parent->childCount() > 1) {
      eng::Node* old = parent->child(parent->childCount() - 1);
      // The detach is what lowers the parent's child count, which the loop waits on; destroying
      // the node is not relied on for that.
      old->destroy();
      old->detach();
    }
    auto entries = ParseItemList("order " + task.taskId, task.demandItem);
    // A demand list that cannot be parsed gives no cells, yet the banner still slides in with its
    // picture and text.
    for (const SimpleItemData& e : entries.value_or(std::vector<SimpleItemData>{})) {
      eng::Node* cell = CopyTemplateNode(ClassName(), taskCellTemplate->name(), parent);
      if (!cell) break;
      cell->setActive(true);
      cell->localScale = {1, 1, 1};
      // The template's child order matters here: the icon is first, then the count box with its
      // label as first child.
      SetItemIcon(ImageAt(cell->child(0)), e.itemID);
      eng::Node* countBox = cell->child(1);
      if (eng::Text* t = TextAt(countBox ? countBox->child(0) : nullptr))
        t->setText(std::to_string(e.count) + "/" + std::to_string(e.count));
    }
  }
  if (characterImage && eng::services().resources)
    characterImage->setPicture(eng::services().resources->loadPicture("roleImage/" + task.characterImage));
  if (taskContent) taskContent->setText(Loc(task.taskTalk));
  showTaskAnim();
}

void MainSceneTipsPanel::showTaskAnim() {
  // Enters from x 2000 and moves sideways only, as the height is the same at both ends.
  UIAnimationData in{{2000, taskStartYPos, 0}, {kBannerRestX, taskStartYPos, 0}, kBannerSlide, eng::Ease::Linear, false};
  AnimationFunction::WindowMove(taskCompleteTips, in, [this] {
    // Scheduled on the panel, not the banner: a later slide-in stops the banner's tweens
    // but leaves this hide in place.
    if (auto* tweens = eng::services().tweens)
      tweens->sequence(node()).appendInterval(kBannerStay).appendCallback([this] { hideTaskAnim(); });
    else
      hideTaskAnim();
  });
}

void MainSceneTipsPanel::hideTaskAnim() {
  // The bar's buttons come out from under the banner while it slides, under a finger that may
  // have been on its way to the banner's own button.
  if (taskCompleteTips && taskCompleteTips->activeInHierarchy() &&
      taskCompleteTips->rect().anchoredPosition.x > -1000.f)
    GuardButtons(kBannerSlide + kAppearGuard);
  // Leaves towards x -2000, the side opposite to the one it came from.
  UIAnimationData out{{kBannerRestX, taskStartYPos, 0}, {-2000, taskStartYPos, 0}, kBannerSlide, eng::Ease::Linear, false};
  AnimationFunction::WindowMove(taskCompleteTips, out, nullptr);
}
