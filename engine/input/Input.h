#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/input/PointerHandler.h"
#include "engine/input/TextReceiver.h"

namespace eng {

class Node;
class Component;

enum class PointerAction { Down, Move, Up, Cancel };

// One raw pointer sample, from SDL (mouse or touch) or the QA driver.
struct PointerInput {
  PointerAction action = PointerAction::Down;
  int pointerId = 0;
  Vec2 screen;  // pixels, origin top-left
};

// What lies under a screen point. The UI answer comes first: `ui` is the topmost UI node
// that catches the pointer (null when the point is not over UI); `world` is the topmost world
// node there (board items, cell anchors).
struct HitResult {
  Node* ui = nullptr;
  Vec2 uiPosition;  // canvas position of the point
  Node* world = nullptr;
  Vec2 worldPosition;
};

// Turns pointer samples into presses, taps, long taps and drags on nodes.
//
// The node that gets a gesture is picked at pointer down: the UI node under the point if it or
// an ancestor has a PointerHandler, otherwise the world node, unless the press is over UI and
// gestures over UI are off. Each event goes to the first enabled handler on that node or up its
// ancestors that wants the event's type; a drag stays with the handler that took its begin until
// the pointer is released, wherever the pointer goes. Only one pointer counts at a time.
//
// Event order on release: Up, then Tap (not after a drag or a long tap), then DragEnd.
// DragBegin fires on the move that crosses the threshold, with the movement since the press
// as its delta; Drag fires on every later move with the movement since the previous one.
class Input {
 public:
  using HitTester = std::function<HitResult(Vec2 screen)>;
  using PointMapper = std::function<Vec2(Vec2 screen)>;

  Input();
  ~Input();
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;

  void setHitTester(HitTester fn) { hitTester_ = std::move(fn); }
  // Map later pointer positions (drags) into the space of the gesture's target.
  void setScreenToCanvas(PointMapper fn) { toCanvas_ = std::move(fn); }
  void setScreenToWorld(PointMapper fn) { toWorld_ = std::move(fn); }
  // Whether presses that start over UI still reach world nodes (off by default: a panel over
  // the board keeps its taps).
  void setGesturesOverUi(bool on) { gesturesOverUi_ = on; }
  bool gesturesOverUi() const { return gesturesOverUi_; }

  // Screen pixels the pointer may move before a press becomes a drag.
  void setDragThreshold(float px) { dragThreshold_ = px; }
  float dragThreshold() const { return dragThreshold_; }
  void setLongTapSeconds(float s) { longTapSeconds_ = s; }
  float longTapSeconds() const { return longTapSeconds_; }
  // A switch for the whole input (a blocking curtain, a modal tutorial step).
  void setEnabled(bool on);
  bool enabled() const { return enabled_; }

  // Queue a sample; handled in the next update().
  void push(const PointerInput& in) { queue_.push_back(in); }
  void pointerDown(Vec2 screen, int id = 0) { push({PointerAction::Down, id, screen}); }
  void pointerMove(Vec2 screen, int id = 0) { push({PointerAction::Move, id, screen}); }
  void pointerUp(Vec2 screen, int id = 0) { push({PointerAction::Up, id, screen}); }
  void cancel() { push({PointerAction::Cancel, activeId_, lastScreen_}); }

  // Advances the long-tap clock by the frame's real seconds and handles the queued samples.
  void update(float unscaledDt);

  bool pressed() const { return pressed_; }
  bool dragging() const { return dragging_; }
  Node* pressTarget() const { return target_; }
  Vec2 pointerScreen() const { return lastScreen_; }

  // Typed text and editing keys, from the window's text input (SDL, with the system's input
  // method) or the QA driver; delivered in update(), after the pointer samples, to the field
  // that has the focus. Dropped when no field has it.
  void pushText(std::string utf8) { textQueue_.push_back({false, TextKey::Backspace, std::move(utf8)}); }
  void pushTextKey(TextKey key) { textQueue_.push_back({true, key, {}}); }
  // The field that takes typed text (null: none). The previous one is told nothing; fields
  // give the focus up themselves.
  void setTextFocus(TextReceiver* receiver);
  TextReceiver* textFocus() const { return textFocus_; }
  // Called when text input starts (a field took the focus) or stops, so the window can open
  // or close the system's input method.
  void setTextInputObserver(std::function<void(bool active)> fn) { textObserver_ = std::move(fn); }

  // Every event dispatched, before the handlers see it (tutorial masks, the QA log).
  void setObserver(std::function<void(const PointerEvent&)> fn) { observer_ = std::move(fn); }

  // The handler that takes `type` on the node or its nearest ancestor, or null.
  static PointerHandler* findHandler(Node* node, PointerEventType type);

 private:
  void handle(const PointerInput& in);
  void onDown(const PointerInput& in);
  void onMove(const PointerInput& in);
  void onUp(const PointerInput& in, bool cancelled);
  void checkLongTap();
  PointerEvent makeEvent(PointerEventType type, Vec2 screen);
  Vec2 mapToTarget(Vec2 screen) const;
  void dispatch(PointerEvent& ev);
  bool handlerAlive() const;
  void nodeDestroyed(Node* n);
  void resetPress();

  HitTester hitTester_;
  PointMapper toCanvas_, toWorld_;
  std::function<void(const PointerEvent&)> observer_;
  bool gesturesOverUi_ = false;
  bool enabled_ = true;
  float dragThreshold_ = 20;
  float longTapSeconds_ = 0.5f;
  struct TextInput {
    bool isKey;
    TextKey key;
    std::string text;
  };
  std::vector<TextInput> textQueue_;
  TextReceiver* textFocus_ = nullptr;
  std::function<void(bool)> textObserver_;
  std::vector<PointerInput> queue_;
  std::vector<PointerInput> work_;
  double now_ = 0;

  // the press in progress
  bool pressed_ = false;
  int activeId_ = 0;
  Node* target_ = nullptr;
  bool targetIsUi_ = false;
  bool overUi_ = false;
  bool dragging_ = false;
  bool longTapped_ = false;
  bool releasing_ = false;
  double downTime_ = 0;
  Vec2 pressScreen_, pressPos_;
  Vec2 lastScreen_, lastPos_;
  PointerHandler* dragHandler_ = nullptr;
  Node* dragHandlerNode_ = nullptr;
  int destroyListener_ = 0;
};

}  // namespace eng
