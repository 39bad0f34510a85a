#pragma once
#include <string>
#include <string_view>

#include "engine/core/Math.h"

namespace eng {

class Canvas;
class Node;
class WorldView;

enum class HitKind { None, Ui, World };

struct UiHit {
  HitKind kind = HitKind::None;
  Node* node = nullptr;
  // Ui: path from the canvas ("PopUp/TaskPanel/MoveParent/CloseBtn"); World: the node's path.
  std::string path;
  // World: the view whose world was hit.
  WorldView* worldView = nullptr;
  Canvas* canvas = nullptr;
  explicit operator bool() const { return node != nullptr; }
};

// Whether a node takes pointer hits: an enabled Graphic with raycastTarget, or a Button.
bool isRaycastTarget(const Node& n);

// The topmost hit under a canvas point, in reverse draw order: later siblings and children
// before their parents. Inactive nodes, areas outside masks and non-target graphics are
// passed over. A WorldView on the way tests the world (colliders with worldTag, empty: any):
// a world hit there beats the UI under the view and loses to the UI above it.
UiHit hitTest(Canvas& canvas, Vec2 canvasPoint, std::string_view worldTag = {});
// Over every enabled canvas, topmost canvas first; the point in screen pixels.
UiHit hitTestScreen(Vec2 screenPoint, std::string_view worldTag = {});

// The answer the input layer asks for (Input::setHitTester): the UI node over the world, or
// the world node with nothing of the UI above it; with a UI hit, `world` is still the world
// node under the point (for gestures over UI). Positions: canvas and world space.
struct HitResult;
HitResult inputHitTest(Vec2 screenPoint, std::string_view worldTag = {});

// Path of a node relative to an ancestor (the ancestor's name left out).
std::string relativePath(const Node& n, const Node* ancestor);

}  // namespace eng
