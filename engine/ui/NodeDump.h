#pragma once
#include <nlohmann/json.hpp>

#include "engine/core/Math.h"

namespace eng {

class Canvas;
class Node;

// The node tree as JSON for the QA driver: per node "name", "active" (self),
// "activeInHierarchy", "rect" {x, y, w, h} (bounds in top-left canvas coordinates: origin at
// the canvas's top-left corner, y down) for nodes with a rect, "text" of a Text, "image"
// (picture name, or null without a picture) of an Image, "button" {"interactable"}, and
// "children" in order.
nlohmann::ordered_json dumpNodes(const Node& root, const Canvas& canvas);

// Bounds of a node in top-left canvas coordinates.
Rect nodeRectTopLeft(const Node& n, const Canvas& canvas);
// Centre of a node in top-left canvas coordinates.
Vec2 nodeCenterTopLeft(const Node& n, const Canvas& canvas);
// Top-left canvas coordinates ↔ canvas space and screen pixels.
Vec2 topLeftToCanvas(Vec2 p, const Canvas& canvas);
Vec2 canvasToTopLeft(Vec2 p, const Canvas& canvas);
Vec2 topLeftToScreen(Vec2 p, const Canvas& canvas);
Vec2 screenToTopLeft(Vec2 screen, const Canvas& canvas);

}  // namespace eng
