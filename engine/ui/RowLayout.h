#pragma once
#include "engine/core/Math.h"
#include "engine/scene/Node.h"

namespace eng {

enum class LayoutAxis { Horizontal, Vertical };
enum class ChildAlignment { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };

struct Padding {
  float left = 0, right = 0, top = 0, bottom = 0;
};

// Places the active children of its node in a row (Horizontal: left to right) or a column
// (Vertical: top to bottom) inside the node's rect, minus padding, with spacing between.
// The children get point anchors at the top-left corner of the parent.
// With controlChildWidth/Height the layout also sets that size: along the row the children
// share the room equally, across it they fill it.
class RowLayout : public Component {
 public:
  LayoutAxis axis = LayoutAxis::Horizontal;
  Padding padding;
  float spacing = 0;
  ChildAlignment childAlignment = ChildAlignment::UpperLeft;
  bool controlChildWidth = false;
  bool controlChildHeight = false;

  // Lays the children out at once (it also runs every frame while active).
  void layoutNow();
  // Width and height the children need (padding included), after the last layout.
  Vec2 contentSize() const { return content_; }

  void update(float) override { layoutNow(); }

 private:
  Vec2 content_{};
};

}  // namespace eng
