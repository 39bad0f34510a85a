#pragma once
#include "engine/core/Math.h"

namespace eng {

class Node;

enum class PointerEventType { Down, Up, Tap, LongTap, DragBegin, Drag, DragEnd };

// One pointer or gesture event as a handler sees it.
struct PointerEvent {
  PointerEventType type = PointerEventType::Down;
  int pointerId = 0;
  Vec2 screenPosition;   // pixels, origin top-left
  Vec2 position;         // in the target's space (canvas for UI, world for world nodes), from the hit tester
  Vec2 delta;            // change of `position` since the previous event of this gesture (drags)
  Vec2 screenDelta;      // change of `screenPosition` since the previous event of this gesture
  Vec2 pressScreenPosition;  // where the pointer went down
  Vec2 pressPosition;        // the same, in the target's space
  Node* target = nullptr;    // the node picked at pointer down
  bool overUi = false;       // the press started over UI
  float heldSeconds = 0;     // time since the pointer went down
};

// Implemented by components that react to the pointer (buttons, board items, ...).
// The input system picks a node at pointer down and asks that node's components, then its
// ancestors', for the first handler that wants the event type. A drag stays with the handler
// that took its begin until the pointer is released.
class PointerHandler {
 public:
  virtual ~PointerHandler() = default;
  // Whether this handler takes events of this type; others pass them up the ancestors.
  virtual bool wantsPointer(PointerEventType type) const { return true; }

  virtual void onPointerDown(const PointerEvent&) {}
  virtual void onPointerUp(const PointerEvent&) {}
  virtual void onTap(const PointerEvent&) {}
  virtual void onLongTap(const PointerEvent&) {}
  virtual void onDragBegin(const PointerEvent&) {}
  virtual void onDrag(const PointerEvent&) {}
  virtual void onDragEnd(const PointerEvent&) {}
};

}  // namespace eng
