/*
 * Turns queued pointer samples into press, tap, long-tap and drag events for one pointer at a
 * time. Each update advances the clock, plays the samples through the press state and then
 * delivers text to the focused receiver. The target is fixed when the press starts, and most
 * events look for a handler from there up through its ancestors; a drag stays with the handler
 * that took its beginning. Node destruction is listened to, so that a handler may destroy nodes in
 * the middle of a press.
 */
#include "engine/input/Input.h"

#include <spdlog/spdlog.h>

#include "engine/scene/Node.h"

namespace eng {

namespace {
constexpr PointerEventType kAllTypes[] = {PointerEventType::Down,      PointerEventType::Up,
                                          PointerEventType::Tap,       PointerEventType::LongTap,
                                          PointerEventType::DragBegin, PointerEventType::Drag,
                                          PointerEventType::DragEnd};

// Lets onDown tell a UI node that can react to something from mere decoration.
bool hasAnyHandler(Node* n) {
  for (auto t : kAllTypes)
    if (Input::findHandler(n, t)) return true;
  return false;
}

void call(PointerHandler* h, const PointerEvent& ev) {
  switch (ev.type) {
    case PointerEventType::Down: h->onPointerDown(ev); break;
    case PointerEventType::Up: h->onPointerUp(ev); break;
    case PointerEventType::Tap: h->onTap(ev); break;
    case PointerEventType::LongTap: h->onLongTap(ev); break;
    case PointerEventType::DragBegin: h->onDragBegin(ev); break;
    case PointerEventType::Drag: h->onDrag(ev); break;
    case PointerEventType::DragEnd: h->onDragEnd(ev); break;
  }
}
}  // namespace

Input::Input() {
  queue_.reserve(32);
  work_.reserve(32);
  // The callback captures this, so the destructor has to remove it.
  destroyListener_ = Node::addDestroyListener([this](Node* n) { nodeDestroyed(n); });
}

Input::~Input() { Node::removeDestroyListener(destroyListener_); }

// The nearest node wins, and within a node the first enabled component that wants this type.
// Because the search is made per type, the tap and the drag of one press can go to different
// ancestors.
PointerHandler* Input::findHandler(Node* node, PointerEventType type) {
  if (!node || !node->activeInHierarchy()) return nullptr;
  for (Node* n = node; n; n = n->parent()) {
    for (auto& c : n->components()) {
      if (!c->enabled()) continue;
      auto* h = dynamic_cast<PointerHandler*>(c.get());
      if (h && h->wantsPointer(type)) return h;
    }
  }
  return nullptr;
}

void Input::setEnabled(bool on) {
  if (enabled_ == on) return;
  // An open press is ended while input still counts as enabled, so its handlers get Up, and
  // DragEnd if dragging, but no Tap.
  if (!on && pressed_) onUp({PointerAction::Cancel, activeId_, lastScreen_}, true);
  enabled_ = on;
}

void Input::update(float unscaledDt) {
  now_ += unscaledDt;
  // Runs before the samples, so a hold that reaches its limit in this frame reports LongTap ahead
  // of a release in the same frame, which then is no Tap.
  checkLongTap();
  // Handlers may queue samples of their own; those wait for the next frame.
  work_.swap(queue_);
  for (const PointerInput& in : work_)
    if (enabled_) handle(in);
  work_.clear();
  checkLongTap();
  // Text after the pointer: a tap on a field and the typing that follows it in one frame
  // reach the field that tap focused.
  std::vector<TextInput> text;
  // Swapped out first, so text queued by a receiver waits for the next update.
  text.swap(textQueue_);
  for (const TextInput& t : text) {
    // Focus is read again for each item, since the previous one may have moved or cleared it.
    if (!enabled_ || !textFocus_) continue;
    if (t.isKey) textFocus_->onTextKey(t.key);
    else textFocus_->onTextInput(t.text);
  }
}

void Input::setTextFocus(TextReceiver* receiver) {
  if (receiver == textFocus_) return;
  const bool wasActive = textFocus_ != nullptr;
  textFocus_ = receiver;
  // The observer hears only of focus appearing or vanishing, not of a move from one receiver to
  // another.
  if (textObserver_ && wasActive != (receiver != nullptr)) textObserver_(receiver != nullptr);
}

void Input::handle(const PointerInput& in) {
  switch (in.action) {
    case PointerAction::Down: onDown(in); break;
    case PointerAction::Move: onMove(in); break;
    case PointerAction::Up: onUp(in, false); break;
    case PointerAction::Cancel: onUp(in, true); break;
  }
}

void Input::resetPress() {
  pressed_ = dragging_ = longTapped_ = false;
  target_ = nullptr;
  dragHandler_ = nullptr;
  dragHandlerNode_ = nullptr;
}

void Input::onDown(const PointerInput& in) {
  if (pressed_) return;  // one pointer at a time
  HitResult hit = hitTester_ ? hitTester_(in.screen) : HitResult{};
  // Stays true for UI without handlers, so the press is still known to have begun over UI.
  overUi_ = hit.ui != nullptr;
  target_ = nullptr;
  targetIsUi_ = false;
  Vec2 pos = in.screen;
  // UI comes first if something in its parent chain can react. Otherwise the world node gets the
  // press, but under UI only when gesturesOverUi_ allows it.
  if (hit.ui && hasAnyHandler(hit.ui)) {
    target_ = hit.ui;
    targetIsUi_ = true;
    pos = hit.uiPosition;
  } else if (hit.world && (!overUi_ || gesturesOverUi_)) {
    target_ = hit.world;
    pos = hit.worldPosition;
  } else if (hit.ui) {
    pos = hit.uiPosition;
  }
  // The press state is complete before Down goes out, because makeEvent reads it and a handler may
  // cancel the press at once.
  pressed_ = true;
  activeId_ = in.pointerId;
  dragging_ = longTapped_ = false;
  downTime_ = now_;
  pressScreen_ = lastScreen_ = in.screen;
  pressPos_ = lastPos_ = pos;
  PointerEvent ev = makeEvent(PointerEventType::Down, in.screen);
  dispatch(ev);
}

void Input::onMove(const PointerInput& in) {
  if (!pressed_ || in.pointerId != activeId_) return;
  Vec2 pos = mapToTarget(in.screen);
  if (!dragging_) {
    // Only movement beyond the threshold starts a drag. With a threshold of 10, a press at x = 100
    // that moves to 104 and then 112 sends DragBegin with a screen delta of 12, so the first 4 are
    // not lost.
    if ((in.screen - pressScreen_).length() > dragThreshold_) {
      dragging_ = true;
      PointerEvent ev = makeEvent(PointerEventType::DragBegin, in.screen);
      ev.position = pos;
      ev.delta = pos - pressPos_;
      ev.screenDelta = in.screen - pressScreen_;
      // Stored before dispatch, so a handler that cancels the press releases it at this point and
      // not at the previous one.
      lastScreen_ = in.screen;
      lastPos_ = pos;
      dispatch(ev);
      return;
    }
  } else {
    PointerEvent ev = makeEvent(PointerEventType::Drag, in.screen);
    ev.position = pos;
    ev.delta = pos - lastPos_;
    ev.screenDelta = in.screen - lastScreen_;
    lastScreen_ = in.screen;
    lastPos_ = pos;
    dispatch(ev);
    return;
  }
  lastScreen_ = in.screen;
  lastPos_ = pos;
}

void Input::onUp(const PointerInput& in, bool cancelled) {
  if (!pressed_ || releasing_ || in.pointerId != activeId_) return;
  // A release at a new place is played as a move first. It may start or continue a drag, and
  // DragEnd then has no distance left to report.
  if (!cancelled && !(in.screen == lastScreen_)) onMove({PointerAction::Move, in.pointerId, in.screen});
  if (!pressed_) return;  // a handler of that move cancelled the press
  Vec2 screen = cancelled ? lastScreen_ : in.screen;
  releasing_ = true;  // a handler that disables input now must not release the press twice
  bool wasDragging = dragging_;
  // Decided before Up is sent, so what its handler does to the clock or the flags cannot turn the
  // release into a tap.
  bool isTap = !cancelled && !dragging_ && !longTapped_ &&
               (screen - pressScreen_).length() <= dragThreshold_ && now_ - downTime_ < longTapSeconds_;

  PointerEvent up = makeEvent(PointerEventType::Up, screen);
  dispatch(up);
  if (isTap && pressed_) {
    PointerEvent tap = makeEvent(PointerEventType::Tap, screen);
    dispatch(tap);
  }
  if (wasDragging && pressed_) {
    PointerEvent end = makeEvent(PointerEventType::DragEnd, screen);
    end.delta = end.position - lastPos_;
    end.screenDelta = screen - lastScreen_;
    dispatch(end);
  }
  releasing_ = false;
  // Cleared last, as Up, Tap and DragEnd still need the target and the press position.
  resetPress();
}

void Input::checkLongTap() {
  if (!pressed_ || dragging_ || longTapped_) return;
  // The small slack absorbs rounding in the summed frame times: with a limit of 0.5, a sum of
  // 0.4999999 already counts.
  if (now_ - downTime_ + 1e-6 < longTapSeconds_) return;
  // Set before dispatch so that the hold reports once. It rules out a Tap, but a drag can still
  // follow.
  longTapped_ = true;
  PointerEvent ev = makeEvent(PointerEventType::LongTap, lastScreen_);
  dispatch(ev);
}

Vec2 Input::mapToTarget(Vec2 screen) const {
  // The space chosen at the press is kept, so positions and deltas stay comparable when the
  // pointer leaves the target. The direct converters are preferred, then a new hit test, then the
  // raw screen point.
  if (targetIsUi_ || (!target_ && overUi_)) {
    if (toCanvas_) return toCanvas_(screen);
    if (hitTester_) return hitTester_(screen).uiPosition;
  } else {
    if (toWorld_) return toWorld_(screen);
    if (hitTester_) return hitTester_(screen).worldPosition;
  }
  return screen;
}

PointerEvent Input::makeEvent(PointerEventType type, Vec2 screen) {
  PointerEvent ev;
  ev.type = type;
  ev.pointerId = activeId_;
  ev.screenPosition = screen;
  // An unmoved pointer reuses the stored position, which saves a mapping and keeps Up exactly
  // where the last move ended.
  ev.position = screen == lastScreen_ ? lastPos_ : mapToTarget(screen);
  ev.pressScreenPosition = pressScreen_;
  ev.pressPosition = pressPos_;
  ev.target = target_;
  ev.overUi = overUi_;
  ev.heldSeconds = static_cast<float>(now_ - downTime_);
  return ev;
}

bool Input::handlerAlive() const {
  // The handler pointer is only compared with the node's present components and not followed,
  // since its component may be gone.
  if (!dragHandler_ || !dragHandlerNode_) return false;
  // Removed from its node, disabled or put away (pooled) since the drag began: it hears no more.
  for (auto& c : dragHandlerNode_->components())
    if (dynamic_cast<PointerHandler*>(c.get()) == dragHandler_) return c->isActiveAndEnabled();
  return false;
}

void Input::dispatch(PointerEvent& ev) {
  if (observer_) observer_(ev);
  // Tested after the observer, which sees events without a target too and may itself have
  // destroyed the target.
  if (!target_) return;
  PointerHandler* h = nullptr;
  // If no handler took DragBegin, the rest of that drag reaches the observer alone.
  if (ev.type == PointerEventType::Drag || ev.type == PointerEventType::DragEnd) {
    if (!handlerAlive()) return;
    h = dragHandler_;
  } else {
    h = findHandler(target_, ev.type);
    if (ev.type == PointerEventType::DragBegin) {
      // Remembered before the call, so if the handler destroys its own node, nodeDestroyed can
      // clear both pointers.
      dragHandler_ = h;
      auto* comp = dynamic_cast<Component*>(h);
      dragHandlerNode_ = comp ? comp->node() : nullptr;
      if (!dragHandlerNode_) dragHandler_ = nullptr;
    }
  }
  if (h) call(h, ev);
}

void Input::nodeDestroyed(Node* n) {
  // The press itself goes on without a target, so its release is still tracked.
  if (n == target_) target_ = nullptr;
  if (n == dragHandlerNode_) {
    dragHandler_ = nullptr;
    dragHandlerNode_ = nullptr;
  }
}

}  // namespace eng
