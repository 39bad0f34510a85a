/*
 * Turns pointer events into a visible press and a run of click callbacks. A down event saves the
 * node's scale or colour and changes it; up, tap, disabling or loss of interactability puts the
 * saved value back, and a tap then calls the listeners. The press tint and the disabled tint share
 * one saved colour, so a press is undone before the disabled tint saves its own.
 */
#include "engine/ui/Button.h"

#include "engine/ui/Graphic.h"

namespace eng {

namespace {
Color times(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }
}

int Button::addClickListener(std::function<void()> fn) {
  listeners_.emplace_back(nextId_, std::move(fn));
  return nextId_++;
}

void Button::removeClickListener(int id) {
  std::erase_if(listeners_, [id](auto& p) { return p.first == id; });
}

bool Button::click() {
  if (!interactable || !isActiveAndEnabled()) return false;
  // A listener may add or remove listeners, or destroy the button: call a copy.
  auto copy = listeners_;
  for (auto& [id, fn] : copy)
    if (fn) fn();
  return true;
}

bool Button::wantsPointer(PointerEventType type) const {
  return type == PointerEventType::Down || type == PointerEventType::Up || type == PointerEventType::Tap;
}

void Button::press() {
  // A second down while pressed must not save again: the shrunken scale would become the rest
  // scale, and a factor of 0.92 would compound to 0.8464.
  if (pressed_ || !interactable || !node()) return;
  pressed_ = true;
  if (feedback == PressFeedback::Scale) {
    restScale_ = node()->localScale;
    node()->localScale = {restScale_.x * pressedScale, restScale_.y * pressedScale, restScale_.z};
  } else if (feedback == PressFeedback::Tint) {
    if (auto* g = node()->getComponent<Graphic>()) {
      restColor_ = g->color;
      g->color = times(restColor_, pressedTint);
    }
  }
}

void Button::releasePress() {
  if (!pressed_ || !node()) return;
  pressed_ = false;
  if (feedback == PressFeedback::Scale) {
    node()->localScale = restScale_;
  } else if (feedback == PressFeedback::Tint) {
    if (auto* g = node()->getComponent<Graphic>()) g->color = restColor_;
  }
}

void Button::onPointerDown(const PointerEvent&) { press(); }
void Button::onPointerUp(const PointerEvent&) { releasePress(); }

void Button::onTap(const PointerEvent&) {
  releasePress();
  click();
}

void Button::onDisable() { releasePress(); }

void Button::update(float) {
  if (!interactable && pressed_) releasePress();
  if (!tintWhenDisabled || !node()) return;
  auto* g = node()->getComponent<Graphic>();
  if (!g) return;
  // The flag limits this to one tint per disabled spell; without it a factor of 0.6 would compound
  // to 0.36 on the next frame.
  if (!interactable && !tintedDisabled_) {
    restColor_ = g->color;
    g->color = times(restColor_, disabledTint);
    tintedDisabled_ = true;
  } else if (interactable && tintedDisabled_) {
    g->color = restColor_;
    tintedDisabled_ = false;
  }
}

}  // namespace eng
