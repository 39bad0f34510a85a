/*
 * Maps between world units and output pixels through one affine matrix, rebuilt on each call from
 * the viewport size, position and orthographicSize, so nothing needs refreshing when one of them
 * changes. The main camera is a global pointer without ownership that clears itself when that
 * camera goes away.
 */
#include "engine/scene/Camera.h"

#include "engine/core/Services.h"
#include "engine/render/Renderer.h"

namespace eng {

namespace {
Camera* g_main = nullptr;
}

Camera* Camera::main() { return g_main; }
void Camera::setMain(Camera* c) { g_main = c; }

Camera::~Camera() {
  if (g_main == this) g_main = nullptr;
}

void Camera::onDestroy() {
  if (g_main == this) g_main = nullptr;
}

Vec3 Camera::position() const { return node() ? node()->worldPosition() : position_; }

void Camera::setPosition(Vec3 p) {
  if (node())
    node()->setWorldPosition(p);
  else
    position_ = p;
}

Vec2 Camera::viewportSize() const {
  if (viewportW_ > 0 && viewportH_ > 0) return {float(viewportW_), float(viewportH_)};
  if (Renderer* r = services().renderer) {
    OutputSize s = r->outputSize();
    if (s.w > 0 && s.h > 0) return {float(s.w), float(s.h)};
  }
  return {1080, 1920};
}

float Camera::aspect() const {
  Vec2 v = viewportSize();
  return v.x / v.y;
}

float Camera::pixelsPerUnit() const {
  // A zero or negative size becomes a tiny positive one, which keeps this division finite.
  float half = orthographicSize > 0 ? orthographicSize : 1e-6f;
  return viewportSize().y / (2 * half);
}

// With a 1080 × 1920 output and size 5, k is 1920 / 10 = 192 pixels per unit, and the camera's own
// position lands on pixel (540, 960).
Affine Camera::worldToScreenMatrix() const {
  Vec2 v = viewportSize();
  Vec3 p = position();
  float k = pixelsPerUnit();
  // x' = (x - px)·k + w/2,  y' = h/2 - (y - py)·k
  return {k, 0, 0, -k, v.x * 0.5f - p.x * k, v.y * 0.5f + p.y * k};
}

Vec2 Camera::worldToScreen(Vec3 w) const { return worldToScreenMatrix().apply({w.x, w.y}); }

Vec3 Camera::screenToWorld(Vec2 s) const {
  Vec2 p = worldToScreenMatrix().inverse().apply(s);
  return {p.x, p.y, 0};
}

Vec2 Camera::worldToViewport(Vec3 w) const {
  Vec2 v = viewportSize();
  Vec2 s = worldToScreen(w);
  return {s.x / v.x, 1.f - s.y / v.y};
}

Vec3 Camera::viewportToWorld(Vec2 vp) const {
  Vec2 v = viewportSize();
  return screenToWorld({vp.x * v.x, (1.f - vp.y) * v.y});
}

}  // namespace eng
