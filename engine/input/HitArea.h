#pragma once
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/scene/Node.h"

namespace eng {

// A rectangle that world hit tests see (a collider of a cell anchor or a board item), in the
// node's local frame; by default a unit square centred on the node.
class HitArea : public Component {
 public:
  HitArea() = default;
  explicit HitArea(Rect r) : rect(r) {}
  Rect rect{-0.5f, -0.5f, 1, 1};
  bool contains(Vec2 worldPoint) const;
};

// Nodes under the roots (roots included) whose active HitArea contains the world point,
// topmost first: later siblings and children draw above earlier ones, and a smaller z is nearer
// the camera. An empty tag takes every node.
std::vector<Node*> hitTestWorld(const std::vector<Node*>& roots, Vec2 worldPoint, std::string_view tag = {});
// The first of those, or null.
Node* hitTestWorldFirst(const std::vector<Node*>& roots, Vec2 worldPoint, std::string_view tag = {});

}  // namespace eng
