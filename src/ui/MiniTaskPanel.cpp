/*
 * Draws the strip of open orders and keeps it in step with the board. Init binds the template's
 * nodes once; InitData takes the order manager's change slot, and from then on a reported change
 * runs Refresh. Refresh copies the current orders, lays out one card per order and decides whether
 * the strip may scroll and whether the ready badge and the guide's hand show. A tap leads the
 * other way, to the order panel and, early in the tutorial, to the guide's event.
 */
#include "ui/MiniTaskPanel.h"

#include <spdlog/spdlog.h>

#include "common/EventDispatcher.h"
#include "common/EventName.h"
#include "common/PlayerSaving.h"
#include "engine/core/Services.h"
#include "engine/tween/TweenManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/ListView.h"
#include "orders/TaskMgr.h"
#include "ui/OrderRows.h"
#include "ui/TaskPanel.h"
#include "ui/UIMgr.h"

namespace {
// Looked up by name on each call, so the callback left in the order manager holds no panel
// pointer; the cast gives null when the lookup finds nothing or another class.
MiniTaskPanel* livePanel() { return dynamic_cast<MiniTaskPanel*>(UIPanelMgr::Instance().getPanel("MiniTaskPanel")); }
}  // namespace

void MiniTaskPanel::Init() {
  // moveParent serves as the first-run mark and is read before the base Init. A repeated call
  // returns early, so the click listener is not added twice.
  bool first = moveParent == nullptr;
  UIPanel::Init();
  if (!first) return;
  orderTrans = Require("OrderTrans");
  readyAnim = Require("OrderTrans/ReadyAnim");
  tutorHand = Require("OrderTrans/TutorHand");
  if (eng::Node* v = Find("OrderTrans/Viewport")) {
    list = v->getComponent<eng::ListView>();
    if (!list) list = v->addComponent<eng::ListView>();
    list->direction = eng::LayoutAxis::Horizontal;
    list->spacing = templateData.value("spacing", 12.0f);
    list->paddingStart = list->paddingEnd = 6;
  }
  if (orderTrans)
    if (auto* btn = orderTrans->getComponent<eng::Button>()) btn->addClickListener([this] { OnClickBtnCallback(); });
  if (readyAnim) readyAnim->setActive(false);
  if (tutorHand) tutorHand->setActive(false);
}

void MiniTaskPanel::Show(bool) { UIPanel::Show(false); }

void MiniTaskPanel::InitData() {
  if (TaskMgr::Instance)
    TaskMgr::Instance->OnItemChangeCallbackEvent = [] {
      if (MiniTaskPanel* p = livePanel()) p->Refresh();
    };
  Refresh();
}

void MiniTaskPanel::Refresh() {
  TaskMgr* tasks = TaskMgr::Instance;
  shownOrders.clear();
  if (tasks && tasks->CurrentGroupData()) shownOrders = tasks->CurrentDatas();
  if (shownOrders.empty()) {
    // Every order delivered but the stage reward not claimed (the game may have ended in between):
    // the strip stays, with its badge, so that the order list and its claim stay within reach.
    const bool unclaimed = tasks && tasks->CurrentGroupData();
    // A count of zero clears the cards left from the last draw.
    if (unclaimed && list)
      orderui::SetUpList(list, templateData.value("orderItem", nlohmann::json()), "OrderItem", 0,
                         [](int) { return 0.f; }, [](eng::Node&, int) {});
    SetAttention(unclaimed, false);
    if (orderTrans) orderTrans->setActive(unclaimed);
    return;
  }
  if (orderTrans) orderTrans->setActive(true);
  size_t entries = 0;
  std::vector<size_t> counts;
  for (const TaskData* t : shownOrders) {
    auto demand = TaskMgr::ConvertTaskItemToList(t->taskId, t->demandItem);
    // A demand that cannot be converted counts as 0 instead of being skipped, so counts[i] still
    // belongs to shownOrders[i].
    counts.push_back(demand ? demand->size() : 0);
    // Scrolling depends on demands over all orders, not on cards: orders with 2 and 1 entries give
    // 3 and stay fixed, 2 and 2 give 4 and may scroll.
    entries += counts.back();
  }
  if (list) {
    list->setEnabled(false);
    nlohmann::json itemDesc = templateData.value("taskItem", nlohmann::json());
    nlohmann::json styles = templateData;
    // The list keeps the callbacks after Refresh returns, so they capture copies. The TaskData
    // behind the pointers is not copied and has to outlive them.
    auto orders = shownOrders;
    orderui::SetUpList(
        list, templateData.value("orderItem", nlohmann::json()), "OrderItem", static_cast<int>(orders.size()),
        [counts](int i) { return i >= 0 && i < static_cast<int>(counts.size()) ? UIOrderItem::WidthFor(counts[i]) : 0.f; },
        [orders, itemDesc, styles](eng::Node& n, int i) {
          auto* item = n.getComponent<UIOrderItem>();
          if (!item) item = n.addComponent<UIOrderItem>();
          item->Init(i, orders[static_cast<size_t>(i)], itemDesc, styles);
        });
    // Settle at the start first; only then may the finger move the strip, if it overflows.
    bool overflow = static_cast<int>(entries) >= sliderCount;
    if (auto* tweens = eng::services().tweens) {
      eng::ListView* lv = list;
      // Drops the settling sequence of an earlier refresh, whose callback could otherwise apply an
      // outdated overflow.
      tweens->kill(list->node(), false);
      auto seq = tweens->sequence(list->node());
      seq.appendInterval(0.1f);
      seq.append(tweens->value(lv->scrollPosition(), 0, 0.05f, [lv](float v) { lv->setScrollPosition(v); }, lv->node()));
      seq.appendCallback([lv, overflow] { lv->setEnabled(overflow); });
    } else {
      list->setEnabled(overflow);
    }
  }
  bool anyReady = tasks && !tasks->ReadyDatas().empty();
  // anyReady is true only with a manager, so tasks may be dereferenced after it. At TutorIndex 11
  // the hand stays hidden, at 12 it can show.
  bool hand = anyReady && tasks->CurrentGroupData() && tasks->CurrentGroupData()->id == "stage1" &&
              PlayerSaving::getInteger("TutorIndex", 0) > 11;
  SetAttention(anyReady, hand);
}

void MiniTaskPanel::SetAttention(bool on, bool hand) {
  if (tutorHand) tutorHand->setActive(hand);
  if (!readyAnim) return;
  auto* tweens = eng::services().tweens;
  // With nothing changed the running pulse goes on instead of starting over at each board change.
  // The node's own state is compared too, because Init hides the badge without touching
  // attention_.
  if (on == attention_ && readyAnim->activeSelf() == on) return;
  attention_ = on;
  if (tweens) tweens->kill(readyAnim, false);
  // The killed pulse may have stopped anywhere up to 1.18, so the scale goes back to one before
  // the next pulse starts from it.
  readyAnim->localScale = {1, 1, 1};
  readyAnim->setActive(on);
  if (on && tweens) tweens->scaleTo(readyAnim, {1.18f, 1.18f, 1}, 0.45f).setEase(eng::Ease::InOutSine).setLoops(-1, eng::LoopType::Yoyo);
}

void MiniTaskPanel::OnClickBtnCallback() {
  if (!UIMgr::Instance) return;
  auto* panel = dynamic_cast<TaskPanel*>(UIMgr::Instance->getPanel("TaskPanel"));
  if (panel) {
    UIMgr::Instance->ShowPanel(panel);
    panel->InitData();
  }
  // Sent whether or not the panel was found; a save without the key reads as 0 and sends too.
  if (PlayerSaving::getInteger("TutorIndex", 0) <= 14) EventDispatcher::Send(EventName::TutorEvent);
}

// Follows the list's enabled flag, so with tweens it stays false until the settling after a
// Refresh has ended.
bool MiniTaskPanel::ScrollAllowed() const { return list && list->enabled(); }
bool MiniTaskPanel::AttentionShown() const { return readyAnim && readyAnim->activeInHierarchy(); }
bool MiniTaskPanel::TutorHandShown() const { return tutorHand && tutorHand->activeInHierarchy(); }

UIOrderItem* MiniTaskPanel::OrderItemAt(int index) const {
  eng::Node* n = list ? list->itemAt(index) : nullptr;
  return n ? n->getComponent<UIOrderItem>() : nullptr;
}
