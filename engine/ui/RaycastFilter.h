#pragma once
#include "engine/core/Math.h"
#include "engine/scene/Node.h"

namespace eng {

// Narrows where its node takes pointer hits: the node's own graphics and button count as hit
// only where the filter accepts the point. Its children are tested as usual; a refused point
// goes on to whatever lies beneath.
class RaycastFilter : public Component {
 public:
  // screenPoint in pixels (origin top-left, y down).
  virtual bool isRaycastLocationValid(Vec2 screenPoint) const = 0;
};

}  // namespace eng
