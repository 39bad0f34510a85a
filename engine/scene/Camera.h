#pragma once
#include "engine/core/Math.h"
#include "engine/scene/Node.h"

namespace eng {

// Orthographic 2D camera looking down -z: `orthographicSize` world units from the centre of
// the screen to its top edge; the width follows the output's aspect. Its position is its
// node's world position (or its own, when not on a node).
class Camera : public Component {
 public:
  float orthographicSize = 5;

  Vec3 position() const;
  void setPosition(Vec3 p);
  // Output size in pixels; unset (0) follows the renderer in services(), else 1080 × 1920.
  void setViewportSize(int w, int h) { viewportW_ = w; viewportH_ = h; }
  Vec2 viewportSize() const;
  float aspect() const;
  float pixelsPerUnit() const;

  // Screen: pixels, origin top-left, y down. Viewport: 0..1, origin bottom-left, y up.
  Vec2 worldToScreen(Vec3 world) const;
  Vec3 screenToWorld(Vec2 screen) const;
  Vec2 worldToViewport(Vec3 world) const;
  Vec3 viewportToWorld(Vec2 viewport) const;
  // World plane to screen pixels, as a matrix (for drawing).
  Affine worldToScreenMatrix() const;

  // The scene's main camera: set by whoever builds the scene; cleared when it goes away.
  static Camera* main();
  static void setMain(Camera* c);

  ~Camera() override;
  void onDestroy() override;

 private:
  Vec3 position_{0, 0, -10};
  int viewportW_ = 0, viewportH_ = 0;
};

}  // namespace eng
