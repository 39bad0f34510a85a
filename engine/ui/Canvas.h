#pragma once
#include <vector>

#include "engine/core/Math.h"
#include "engine/scene/Node.h"

namespace eng {

class Camera;
class Renderer;

// Root of a UI tree. Canvas space: canvas units, origin at the centre, y up. The canvas is
// authored for a 1080 × 1920 portrait reference. On phones it "expands": the scale is the
// smaller of the two axis ratios so the reference rectangle always fits, and the canvas grows
// along the other axis. With matchWidth (pads) the scale follows the width alone.
// The canvas node's rect is kept at the canvas size.
class Canvas : public Component {
 public:
  static constexpr Vec2 kReferenceResolution{1080, 1920};

  Vec2 referenceResolution = kReferenceResolution;
  bool matchWidth = false;
  // Canvases draw in ascending order (ties: the order they were enabled); hit tests reverse.
  int sortingOrder = 0;

  // Screen size in pixels the canvas fits; drawing keeps it at the renderer's output size.
  void setScreenSize(int w, int h);
  Vec2 screenSize() const { return screen_; }
  Vec2 size() const;
  float scaleFactor() const;
  Vec2 screenToCanvas(Vec2 screen) const;
  Vec2 canvasToScreen(Vec2 canvasPoint) const;
  Affine canvasToScreenMatrix() const;
  // World points seen through a camera, in this canvas's space (origin at its centre, y up).
  Vec2 worldToCanvas(Vec3 world, const Camera& camera) const;
  Vec3 canvasToWorld(Vec2 canvasPoint, const Camera& camera) const;
  // From a node's local frame to canvas space (the node must be under this canvas).
  Affine nodeToCanvas(const Node& n) const;

  // Draws the active tree depth first in child order: each node's graphics and world views,
  // then its children; masks clip their subtrees. Whatever an opaque image covering the whole
  // screen hides is not drawn at all.
  void draw(Renderer& r);
  // Every enabled canvas in sorting order.
  static void drawAll(Renderer& r);
  // These canvases in this order, as one picture (a cover in a later canvas hides earlier ones).
  static void drawAll(Renderer& r, const std::vector<Canvas*>& list);
  static std::vector<Canvas*> canvases();

  void awake() override;
  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;
  void update(float dt) override;

 private:
  void applySize();
  // Keeps the canvas at the renderer's output size.
  void fitOutput(Renderer& r);
  Vec2 screen_{1080, 1920};
};

}  // namespace eng
