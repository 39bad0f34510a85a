/*
 * Shows the open orders of the current stage as cards and carries a delivery through to the
 * progress bar. InitData hooks the panel to TaskMgr and draws bar, cards and stage reward, or a
 * finished view when no stage is left. Tapping a card's deliver button passes its demand to
 * TaskMgr; the completion hook redraws cards and reward, while a star flies to the bar, which
 * moves only on landing. Callbacks that may outlive the panel look it up again by name, because
 * hiding destroys it.
 */
#include "ui/PanelParts.h"
#include "ui/TaskPanel.h"

#include <spdlog/spdlog.h>

#include <algorithm>

#include "common/EventDispatcher.h"
#include "common/EventName.h"
#include "common/PlayerSaving.h"
#include "common/PrefsKey.h"
#include "engine/core/FrameTime.h"
#include "engine/core/Services.h"
#include "engine/tween/TweenManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/ListView.h"
#include "orders/TaskMgr.h"
#include "ui/OrderRows.h"
#include "ui/UIMgr.h"

using nlohmann::json;

namespace {

// Looked up at each call instead of kept, so a late callback gets null, not a dangling pointer,
// once the panel is gone.
TaskPanel* livePanel() { return dynamic_cast<TaskPanel*>(UIPanelMgr::Instance().getPanel("TaskPanel")); }

void onClick(eng::Node* n, std::function<void()> fn) { panel_parts::BindClick(n, std::move(fn)); }

void setActive(eng::Node* n, bool on) {
  if (n) n->setActive(on);
}

void fillReward(eng::Node& row, const SimpleItemData& r) {
  orderui::SetPicture(row.findPath("Icon"), orderui::ItemIcon(r.itemID));
  orderui::SetText(row.findPath("Num"), "x" + std::to_string(r.count));
}

}  // namespace

// ---------------------------------------------------------------- UITaskPanelCell

void UITaskPanelCell::Init(int index, TaskPanelData data, TaskPanel* owner) {
  idx = index;
  info = std::move(data);
  panel = owner;
  // Each redraw restarts the short span in which Inert ignores taps. Unscaled time keeps that span
  // the same when game time is slowed or paused.
  drawnAt_ = eng::frameTime().unscaledTime;
  const TaskData* t = info.taskData;
  if (!t || !TaskMgr::Instance) return;
  const json& d = owner->templateData;
  orderui::SetPicture(node()->findPath("Role"), orderui::Picture("roleImage/" + t->characterImage));
  orderui::SetText(node()->findPath("Talk"), orderui::Localized(t->taskTalk));

  // A demand that does not convert is treated as an empty list, so the card still draws, with no
  // item row entries.
  auto demand = TaskMgr::ConvertTaskItemToList(t->taskId, t->demandItem);
  std::vector<SimpleItemData> items = demand ? *demand : std::vector<SimpleItemData>{};
  demandItemCount = static_cast<int>(items.size());
  if (eng::Node* row = node()->findPath("Items")) {
    auto* lv = row->getComponent<eng::ListView>();
    // Init can run again on a node that already has its list, so a component is added only when
    // none is found.
    if (!lv) lv = row->addComponent<eng::ListView>();
    lv->direction = eng::LayoutAxis::Horizontal;
    lv->spacing = 10;
    float extent = d.value("taskItemWidth", 130.0f);
    json styles = d;
    // The binder holds copies of the items and styles, so it does not depend on this function's
    // locals when the list binds an entry later.
    orderui::SetUpList(
        lv, d.value("taskItem", json()), "TaskItem", demandItemCount, [extent](int) { return extent; },
        [items, styles](eng::Node& n, int i) {
          auto* item = n.getComponent<UITaskItem>();
          if (!item) item = n.addComponent<UITaskItem>();
          item->finishedColor = orderui::ColorOf(styles, "finishedColor", item->finishedColor);
          item->unfinishedColor = orderui::ColorOf(styles, "unfinishedColor", item->unfinishedColor);
          item->Init(i, items[static_cast<size_t>(i)]);
        });
    // Two demanded items fit and stay fixed; a third turns scrolling on.
    lv->setEnabled(demandItemCount > count);
  }

  auto rewards = TaskMgr::ConvertTaskItemToList(t->taskId, t->rewardItem);
  size_t places = static_cast<size_t>(d.value("cardRewardPlaces", 3));
  // Rewards past the available places are not drawn: with the default 3 places, five rewards show
  // the first three. Zero rows when the conversion failed keeps the loop below from touching an
  // empty result.
  size_t shown = rewards ? std::min(rewards->size(), places) : 0;
  auto rows = orderui::FillRows(node()->findPath("Rewards"), d.value("cardReward", json()), shown, "Reward");
  for (size_t i = 0; i < rows.size(); ++i) fillReward(*rows[i], (*rewards)[i]);

  // The map takes one entry per item id, with the count of the first one met.
  TaskItemMap map;
  if (demand)
    for (const auto& e : *demand)
      if (std::none_of(map.begin(), map.end(), [&](auto& p) { return p.first == e.itemID; }))
        map.emplace_back(e.itemID, e.count);
  // An order without demands is passed as nullopt, not as an empty map.
  canDeliver_ = TaskMgr::Instance->IsCanCompleted(map.empty() ? std::nullopt : std::optional<TaskItemMap>(map));
  eng::Node* done = node()->findPath("CompletedBtn");
  eng::Node* missing = node()->findPath("UnCompletedBtn");
  // Exactly one of the two buttons shows. The choice is made at drawing time, so a change on the
  // board reaches it with the next Init.
  setActive(done, canDeliver_);
  setActive(missing, !canDeliver_);
  onClick(done, [this] { OnClickBtnCompletedCallback(); });
  onClick(missing, [this] { OnClickBtnUncompletedCallback(); });
}

// A tap within 0.05 seconds of drawing is ignored, since a redraw may have put another order under
// the finger. Drawn at 10.00, the card ignores a tap at 10.03 and takes one at 10.06.
bool UITaskPanelCell::Inert() const { return eng::frameTime().unscaledTime - drawnAt_ < 0.05; }

bool UITaskPanelCell::ItemRowScrolls() const {
  eng::Node* row = node()->findPath("Items");
  auto* lv = row ? row->getComponent<eng::ListView>() : nullptr;
  return lv && lv->enabled();
}

eng::Node* UITaskPanelCell::CompletedTrans() const { return node()->findPath("CompletedBtn"); }

void UITaskPanelCell::OnClickBtnCompletedCallback() {
  if (Inert() || !info.taskData || !TaskMgr::Instance) return;
  orderui::PlaySound("effect_Button");
  const TaskData* t = info.taskData;
  // Converted afresh at the tap; without a result nothing is delivered.
  auto demand = TaskMgr::Instance->ConvertTaskItem(t->taskId, t->demandItem);
  if (!demand) return;
  // Where the star starts, taken now: the delivery redraws the cards before its callback runs.
  eng::Node* starIcon = node()->findPath("StarIcon");
  eng::Vec3 from = (starIcon ? starIcon : node())->worldPosition();
  // Copied to locals because the delivery redraws the cards: by the time the callback runs, this
  // cell may hold another order or be gone.
  TaskPanel* owner = panel;
  std::function<void()> landed = info.onFlyCompletedCallback;
  TaskMgr::Instance->DoTask(t->taskId, *demand, [owner, from, landed] {
    // The captured pointer is only compared at first and used once it proves to be the live panel.
    if (owner == livePanel()) owner->FlyStar(from, landed);
  });
}

void UITaskPanelCell::OnClickBtnUncompletedCallback() {
  if (Inert()) return;
  orderui::PlaySound("effect_Button");
  OrderPanelHooks::ShowPopTips(orderui::Localized("UI_ButtonDesTips_010"));
}

// ---------------------------------------------------------------- TaskPanel

void TaskPanel::Init() {
  bool first = moveParent == nullptr;
  UIPanel::Init();
  // Lists and click handlers are set up once; a later Init stops here.
  if (!first) return;
  if (eng::Node* v = Find("Window/List")) {
    list = v->getComponent<eng::ListView>();
    if (!list) list = v->addComponent<eng::ListView>();
    list->direction = eng::LayoutAxis::Vertical;
    list->spacing = templateData.value("cardSpacing", 16.0f);
    list->paddingStart = list->paddingEnd = 8;
  }
  if (eng::Node* l2 = Find("Window/RewardArea/Layout2")) {
    auto* lv = l2->getComponent<eng::ListView>();
    if (!lv) lv = l2->addComponent<eng::ListView>();
    lv->direction = eng::LayoutAxis::Horizontal;
    lv->spacing = 12;
  }
  onClick(CloseBtn(), [this] { OnClickBtnCloseCallback(); });
  onClick(GetCompletedBtnForTutor(), [this] { OnClickBtnGetRewardCallback(); });
  onClick(Require("Window/RewardArea/UnCompletedBtn"), [this] { OnClickBtnUnCompletedCallback(); });
}

void TaskPanel::HideComplete() {
  UIPanel::HideComplete();
  DestroyPanel();
}

void TaskPanel::onDestroy() {
  UIPanel::onDestroy();
  // Unhooks the redraw callback before telling the manager that the panel is gone. The second
  // callback is empty if InitData never ran.
  if (TaskMgr::Instance) TaskMgr::Instance->OnTaskCompletedCallbackEvent = nullptr;
  if (onPanelDestroyed_) onPanelDestroyed_();
}

void TaskPanel::InitData() {
  onPanelDestroyed_ = [] {
    if (TaskMgr::Instance && TaskMgr::Instance->OnTaskDestroyCallbackEvent) TaskMgr::Instance->OnTaskDestroyCallbackEvent();
  };
  TaskMgr* tasks = TaskMgr::Instance;
  if (tasks)
    tasks->OnTaskCompletedCallbackEvent = [] {
      // The manager stores this callback, so it finds the panel itself and does nothing when there
      // is none.
      if (TaskPanel* p = livePanel()) {
        p->InitPanelList();
        p->SetReward();
      }
    };
  bool stage = tasks && tasks->CurrentGroupData();
  setActive(Require("Window/ProgressArea"), stage);
  setActive(Require("Window/RewardArea"), stage);
  // No manager or no current group: only the finished view stays, and drawing bar, cards and
  // reward is skipped.
  if (!stage) {
    taskPanelDatas.clear();
    setActive(Require("Window/FinishedView"), true);
    setActive(Require("Window/List"), false);
    setActive(Require("Window/Scrollbar"), false);
    return;
  }
  SetProgressState(false);
  InitPanelList();
  SetReward();
}

float TaskPanel::ProgressWidth() const {
  // Reads the node's present width, so during the tween this is a value on the way, not the
  // target.
  eng::Node* fill = Require("Window/ProgressArea/Bar/Fill");
  return fill ? fill->rect().sizeDelta.x : 0;
}

void TaskPanel::SetProgressState(bool animate) {
  TaskMgr* tasks = TaskMgr::Instance;
  const TaskGroupData* group = tasks ? tasks->CurrentGroupData() : nullptr;
  if (!group) return;
  int total = static_cast<int>(group->taskList.size());
  int open = static_cast<int>(tasks->CurrentDatas().size());
  // Orders no longer open count as done: 5 in the group with 2 open gives 3, and 3/5 of 710 is a
  // width of 426. The floor at zero covers more open orders than the group lists.
  int done = std::max(0, total - open);
  float width = total > 0 ? static_cast<float>(done) / static_cast<float>(total) * progressMaxWidth : 0.f;
  orderui::SetText(Require("Window/ProgressArea/Bar/Label"), std::to_string(done) + "/" + std::to_string(total));
  bool none = open == 0;
  // The buttons swap at once, without waiting for the bar to finish filling.
  setActive(Require("Window/RewardArea/UnCompletedBtn"), !none);
  setActive(GetCompletedBtnForTutor(), none);
  if (none) {
    setActive(Require("Window/List"), false);
    setActive(Require("Window/Scrollbar"), false);
  }
  bool stage1 = group->id == "stage1";
  // Tells the guide that the bar is full, only for stage1 with no order left open. After an
  // animated fill, isSend limits this to one event per panel; the direct path sends without
  // checking it.
  auto filled = [this, none, stage1, animate] {
    if (!none || !stage1) return;
    if (animate) {
      if (isSend) return;
      isSend = true;
      spdlog::info("reward  finish");
    }
    EventDispatcher::Send(EventName::TutorEvent);
  };
  eng::Node* fill = Require("Window/ProgressArea/Bar/Fill");
  auto* tweens = eng::services().tweens;
  if (fill && animate && tweens) {
    // Stops a fill still running from an earlier delivery, so two tweens don't drive the same
    // width.
    tweens->kill(fill, false);
    tweens->sizeTo(fill, {width, fill->rect().sizeDelta.y}, 0.5f).setEase(eng::Ease::Linear).onComplete(filled);
    return;
  }
  // Also the path when animation was asked for but no tween service exists: the width jumps and
  // the follow-up runs immediately.
  if (fill) fill->rect().sizeDelta.x = width;
  filled();
}

void TaskPanel::InitPanelList() {
  taskPanelDatas.clear();
  TaskMgr* tasks = TaskMgr::Instance;
  // Each card carries the step that moves the bar; it runs when that card's star lands, not when
  // the order is delivered.
  if (tasks)
    for (const TaskData* t : tasks->CurrentDatas()) taskPanelDatas.push_back({t, [] {
                                                                                 if (TaskPanel* p = livePanel())
                                                                                   p->SetProgressState(true);
                                                                               }});
  bool any = !taskPanelDatas.empty();
  setActive(Require("Window/FinishedView"), !any);
  setActive(Require("Window/List"), any);
  // Two cards fit; from three on the list scrolls and its bar shows.
  bool scrolls = static_cast<int>(taskPanelDatas.size()) > maxCount;
  setActive(Require("Window/Scrollbar"), any && scrolls);
  if (!list) return;
  float extent = templateData.value("cardHeight", 300.0f);
  // The binder indexes taskPanelDatas when a card is bound, so the vector must be refilled before
  // the list is set up and keep matching the count given here.
  orderui::SetUpList(list, templateData.value("card", json()), "TaskPanelCell", static_cast<int>(taskPanelDatas.size()),
                     [extent](int) { return extent; },
                     [this](eng::Node& n, int i) {
                       auto* cell = n.getComponent<UITaskPanelCell>();
                       if (!cell) cell = n.addComponent<UITaskPanelCell>();
                       cell->Init(i, taskPanelDatas[static_cast<size_t>(i)], this);
                     });
  list->setEnabled(scrolls);
}

void TaskPanel::SetReward() {
  TaskMgr* tasks = TaskMgr::Instance;
  const TaskGroupData* group = tasks ? tasks->CurrentGroupData() : nullptr;
  if (!group) return;
  auto rewards = TaskMgr::ConvertTaskItemToList(group->id, group->taskGroupItem);
  std::vector<SimpleItemData> items = rewards ? *rewards : std::vector<SimpleItemData>{};
  currentRewardItemCount = static_cast<int>(items.size());
  // Up to six rewards go in the fixed row Layout1; a seventh switches to the scrolling Layout2.
  // Only one of them is active.
  bool second = currentRewardItemCount > maxRewardItemCount;
  eng::Node* l1 = Require("Window/RewardArea/Layout1");
  eng::Node* l2 = Require("Window/RewardArea/Layout2");
  setActive(l1, !second);
  setActive(l2, second);
  json desc = templateData.value("stageReward", json());
  if (!second) {
    auto rows = orderui::FillRows(l1, desc, items.size(), "Reward");
    for (size_t i = 0; i < rows.size(); ++i) fillReward(*rows[i], items[i]);
    return;
  }
  if (auto* lv = l2 ? l2->getComponent<eng::ListView>() : nullptr) {
    float extent = templateData.value("stageRewardWidth", 120.0f);
    orderui::SetUpList(lv, desc, "Reward", currentRewardItemCount, [extent](int) { return extent; },
                       [items](eng::Node& n, int i) { fillReward(n, items[static_cast<size_t>(i)]); });
  }
}

void TaskPanel::OnClickBtnGetRewardCallback() {
  TaskMgr* tasks = TaskMgr::Instance;
  // The stage reward can be claimed only while a group is current and none of its orders is open.
  if (!tasks || !tasks->CurrentGroupData() || !tasks->CurrentDatas().empty()) return;
  int32_t stage = PlayerSaving::getInteger(PrefsKey::CurrentTaskStage, 1);
  // The group key is built from the saved stage number: 3 gives "stage3", and without a saved
  // value it is "stage1".
  tasks->GetGroupReward("stage" + std::to_string(stage), stage);
  orderui::PlaySound("effect_Button");
}

void TaskPanel::OnClickBtnUnCompletedCallback() {
  orderui::PlaySound("effect_Button");
  OrderPanelHooks::ShowPopTips(orderui::Localized("UI_ButtonDesTips_010"));
}

void TaskPanel::OnClickBtnCloseCallback() {
  int32_t tutor = PlayerSaving::getInteger("TutorIndex", 1);
  size_t open = TaskMgr::Instance ? TaskMgr::Instance->CurrentDatas().size() : 0;
  spdlog::info("tutor index: {} is playing: {} count: {}", tutor, isPlayFlying ? "True" : "False", open);
  // The guide's stage-reward step: the claim must happen here.
  if (tutor == 15 && open == 0) return;
  // At this step, closing the panel is itself what the guide waits for, so the event goes out
  // before hiding.
  if (tutor == 14) EventDispatcher::Send(EventName::TutorEvent);
  HidePanel();
}

void TaskPanel::FlyStar(eng::Vec3 from, std::function<void()> landed) {
  // Stays set until the star lands on a live panel.
  isPlayFlying = true;
  OrderPanelHooks::FlyStar(from, StarRect(), [landed] {
    // The panel may have gone while the star flew.
    if (TaskPanel* p = livePanel()) {
      p->isPlayFlying = false;
      if (landed) landed();
    }
  });
}

eng::Node* TaskPanel::GetChildForTutor() const {
  // Null when the first card is not in view, so the guide has no target then.
  UITaskPanelCell* c = CellAt(0);
  return c ? c->CompletedTrans() : nullptr;
}
eng::Node* TaskPanel::GetCompletedBtnForTutor() const { return Require("Window/RewardArea/GetRewardBtn"); }
eng::Node* TaskPanel::StarRect() const { return Require("Window/ProgressArea/StarRect"); }
eng::Node* TaskPanel::CloseBtn() const { return Require("Window/CloseBtn"); }

UITaskPanelCell* TaskPanel::CellAt(int index) const {
  eng::Node* n = list ? list->itemAt(index) : nullptr;
  return n ? n->getComponent<UITaskPanelCell>() : nullptr;
}

// The enabled flag alone is not enough: the list may be set to scroll while its node is hidden.
bool TaskPanel::ListScrolls() const { return list && list->enabled() && list->node()->activeInHierarchy(); }

void TaskPanel::CloseTaskPanel() {
  // Uses the close button's handler, so the guide's rules hold here too, and a panel not showing
  // is left alone.
  if (TaskPanel* p = livePanel(); p && p->show) p->OnClickBtnCloseCallback();
}
