#pragma once
#include <functional>
#include <vector>

#include "engine/input/PointerHandler.h"
#include "engine/scene/Node.h"

namespace eng {

enum class PressFeedback { None, Scale, Tint };

// A tappable node. The input layer delivers pointer down/up/tap; a tap calls click().
// Drags are left to the ancestors (a list view under the finger keeps scrolling).
class Button : public Component, public PointerHandler {
 public:
  bool interactable = true;
  PressFeedback feedback = PressFeedback::Scale;
  float pressedScale = 0.92f;
  // Multiplied into the node's Graphic colour while pressed (Tint feedback), and while
  // not interactable.
  Color pressedTint{0.78f, 0.78f, 0.78f, 1};
  Color disabledTint{0.6f, 0.6f, 0.6f, 1};
  bool tintWhenDisabled = false;

  // Returns an id for removeClickListener.
  int addClickListener(std::function<void()> fn);
  void removeClickListener(int id);
  void removeAllClickListeners() { listeners_.clear(); }
  size_t clickListenerCount() const { return listeners_.size(); }

  // Calls every listener, in the order they were added, when the button is interactable
  // and active. Returns whether it did.
  bool click();
  bool pressed() const { return pressed_; }

  bool wantsPointer(PointerEventType type) const override;
  void onPointerDown(const PointerEvent&) override;
  void onPointerUp(const PointerEvent&) override;
  void onTap(const PointerEvent&) override;

  void onDisable() override;
  void update(float) override;

 private:
  void press();
  void releasePress();

  std::vector<std::pair<int, std::function<void()>>> listeners_;
  int nextId_ = 1;
  bool pressed_ = false;
  Vec3 restScale_{1, 1, 1};
  Color restColor_;
  bool tintedDisabled_ = false;
};

}  // namespace eng
