#pragma once
#include "engine/scene/Node.h"

namespace eng {

// Clips the node's subtree (the node's own picture included) to the node's rect, taken as
// its axis-aligned bounds on screen. Masks inside masks clip to the overlap of both.
// Hit tests ignore whatever lies outside the rect.
class Mask : public Component {
 public:
  // Whether the node's own Image draws (false: it only clips).
  bool showMaskGraphic = true;
};

}  // namespace eng
