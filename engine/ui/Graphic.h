#pragma once
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Node.h"

namespace eng {

// What a drawable gets from the walk that draws it.
struct DrawContext {
  Renderer* renderer = nullptr;
  // From the node's local frame to screen pixels (y down).
  Affine toScreen;
  // Multiplies every colour's alpha (fades of a whole subtree).
  float alpha = 1;
};

// Base of everything the canvas draws (Image, Text). Drawn in node order, depth first.
class Graphic : public Component {
 public:
  Color color = Color::white();
  // Taken by the UI hit test (buttons, blockers); off for pure decoration.
  bool raycastTarget = true;

  virtual void draw(const DrawContext& ctx) = 0;

 protected:
  // Tint in force for this draw (colour times the walk's alpha).
  Color tint(const DrawContext& ctx) const { return {color.r, color.g, color.b, color.a * ctx.alpha}; }
};

}  // namespace eng
