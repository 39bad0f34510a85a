/*
 * Fits canvases to the output size, converts between canvas, screen and world positions, and draws
 * the node trees. Drawing walks the trees twice in the same order: the first walk numbers the
 * drawable components and finds the last image that hides everything before it, the second draws
 * from that number on. Both walks must therefore see the same tree and skip the same nodes.
 * Enabled canvases sit in a shared registry, which supplies the list for drawing them all.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <optional>

#include "engine/core/Services.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Camera.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/Mask.h"
#include "engine/ui/WorldView.h"

namespace eng {

namespace {
std::vector<Canvas*>& registry() {
  static std::vector<Canvas*> r;
  return r;
}

// An image that paints every pixel of the screen opaquely: whatever was drawn before it
// cannot show. Only the plain cases count: a whole upright quad, no clip, no see-through pixel.
bool coversScreen(const Image& img, const Affine& m, OutputSize out) {
  // With rotation or shear the bounding box is larger than the quad itself, so the box test at the
  // end would claim corners that the image leaves bare.
  if (out.w <= 0 || out.h <= 0 || m.b != 0 || m.c != 0) return false;
  if (img.type == ImageType::Sliced) return false;
  if (img.type == ImageType::Filled && img.fillAmount < 1) return false;
  if (img.color.a < 1) return false;
  const auto& pic = img.picture();
  if (pic ? !pic->opaque() : !img.drawWithoutPicture) return false;
  Rect r = img.drawRect();
  if (r.w <= 0 || r.h <= 0) return false;
  Rect b = transformedBounds(m, r);
  return b.x <= 0 && b.y <= 0 && b.x + b.w >= float(out.w) && b.y + b.h >= float(out.h);
}

struct Walk {
  Renderer& r;
  Affine toScreen;  // canvas space to pixels
  // Counting pass: numbers every graphic and world view in draw order and keeps the number
  // of the last screen-covering image. Drawing pass: skips everything numbered below skipBelow.
  bool counting = false;
  OutputSize out{};
  long next = 0;
  long lastCover = -1;
  long skipBelow = 0;

  void node(Node& n, const Affine& m, const std::optional<Rect>& clip) {
    if (!n.activeSelf() || n.pendingDestroy()) return;
    std::optional<Rect> inner = clip;
    Mask* mask = n.getComponent<Mask>();
    if (mask && mask->enabled()) {
      Rect b = transformedBounds(toScreen * m, n.localRect());
      inner = clip ? clip->intersect(b) : b;
      // Leaving before setClip means there is no clip to restore. Both passes return here, so the
      // numbering stays equal.
      if (inner->w <= 0 || inner->h <= 0) return;  // nothing of the subtree can show
      if (!counting) r.setClip(*inner);
    }
    DrawContext ctx{&r, toScreen * m, 1.f};
    for (auto& c : n.components()) {
      if (!c->enabled()) continue;
      if (auto* g = dynamic_cast<Graphic*>(c.get())) {
        // A hidden mask image is skipped before it takes a number, in both passes alike.
        if (mask && !mask->showMaskGraphic && dynamic_cast<Image*>(g)) continue;
        const long index = next++;
        if (counting) {
          auto* img = dynamic_cast<Image*>(g);
          // Under a mask the image may be cut off, so only an unclipped one can count as a cover.
          if (img && !inner && coversScreen(*img, ctx.toScreen, out)) lastCover = index;
        } else if (index >= skipBelow) {
          g->draw(ctx);
        }
      } else if (auto* wv = dynamic_cast<WorldView*>(c.get())) {
        const long index = next++;
        if (!counting && index >= skipBelow) wv->drawWorld(r);
      }
    }
    for (size_t i = 0; i < n.childCount(); ++i) {
      Node* ch = n.child(i);
      node(*ch, m * ch->localMatrix(), inner);
    }
    if (counting) return;
    // Siblings drawn after this subtree need the parent's clip back, so it is restored once the
    // children are done.
    if (inner != clip) {
      if (clip)
        r.setClip(*clip);
      else
        r.clearClip();
    }
  }
};
}  // namespace

void Canvas::setScreenSize(int w, int h) {
  screen_ = {float(std::max(1, w)), float(std::max(1, h))};
  applySize();
}

// With a reference of 1000 x 2000 and a screen of 500 x 800, the ratios are 0.5 and 0.4. The
// smaller one gives a canvas of 1250 x 2000, which holds the whole reference area; matchWidth
// takes 0.5 and gives 1000 x 1600.
float Canvas::scaleFactor() const {
  float sx = screen_.x / referenceResolution.x, sy = screen_.y / referenceResolution.y;
  return matchWidth ? sx : std::min(sx, sy);
}

Vec2 Canvas::size() const {
  float s = scaleFactor();
  return {screen_.x / s, screen_.y / s};
}

Affine Canvas::canvasToScreenMatrix() const {
  float s = scaleFactor();
  // Canvas origin is the screen centre with y up, while pixels run down. On an 800 x 600 screen at
  // scale 2, canvas (10, 10) lands on pixel (420, 280).
  return {s, 0, 0, -s, screen_.x * 0.5f, screen_.y * 0.5f};
}

Vec2 Canvas::canvasToScreen(Vec2 p) const { return canvasToScreenMatrix().apply(p); }

Vec2 Canvas::screenToCanvas(Vec2 p) const { return canvasToScreenMatrix().inverse().apply(p); }

Affine Canvas::nodeToCanvas(const Node& n) const {
  if (!node()) return n.worldMatrix();
  return node()->worldMatrix().inverse() * n.worldMatrix();
}

void Canvas::applySize() {
  if (!node()) return;
  RectTransform& rt = node()->rect();
  rt.anchorMin = rt.anchorMax = {0.5f, 0.5f};
  rt.pivot = {0.5f, 0.5f};
  rt.sizeDelta = size();
}

void Canvas::awake() { applySize(); }

void Canvas::onEnable() {
  auto& r = registry();
  if (std::find(r.begin(), r.end(), this) == r.end()) r.push_back(this);
  applySize();
}

void Canvas::onDisable() { std::erase(registry(), this); }
void Canvas::onDestroy() { std::erase(registry(), this); }

void Canvas::update(float) {
  if (Renderer* r = services().renderer) {
    OutputSize s = r->outputSize();
    if (s.w > 0 && s.h > 0 && (s.w != int(screen_.x) || s.h != int(screen_.y))) setScreenSize(s.w, s.h);
  }
}

void Canvas::fitOutput(Renderer& r) {
  OutputSize out = r.outputSize();
  if (out.w > 0 && out.h > 0 && (out.w != int(screen_.x) || out.h != int(screen_.y))) setScreenSize(out.w, out.h);
}

void Canvas::draw(Renderer& r) { drawAll(r, {this}); }

void Canvas::drawAll(Renderer& r, const std::vector<Canvas*>& list) {
  // Sizes are settled before the counting pass, since the cover test depends on each canvas's
  // scale and layout.
  for (Canvas* c : list)
    if (c->node()) c->fitOutput(r);
  // First find the last image that hides everything below it, then draw from there on.
  const OutputSize out = r.outputSize();
  // Numbers run on across canvases, so an image in a later canvas can hide earlier ones. With
  // three graphics in the first canvas, a cover that is second in the next has number 4, and 0 to
  // 3 are skipped.
  long skipBelow = 0, next = 0;
  for (Canvas* c : list) {
    if (!c->node()) continue;
    Walk w{r, c->canvasToScreenMatrix(), true, out, next};
    w.node(*c->node(), Affine{}, std::nullopt);
    if (w.lastCover >= 0) skipBelow = w.lastCover;
    next = w.next;
  }
  next = 0;
  for (Canvas* c : list) {
    if (!c->node()) continue;
    Walk w{r, c->canvasToScreenMatrix(), false, out, next, -1, skipBelow};
    // The canvas node's own frame is canvas space.
    w.node(*c->node(), Affine{}, std::nullopt);
    next = w.next;
    r.clearClip();
  }
}

std::vector<Canvas*> Canvas::canvases() {
  // Sorting a copy leaves the registry in the order of enabling, and the stable sort keeps that
  // order among canvases with equal sortingOrder.
  std::vector<Canvas*> out = registry();
  std::stable_sort(out.begin(), out.end(), [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
  return out;
}

void Canvas::drawAll(Renderer& r) {
  std::vector<Canvas*> list;
  for (Canvas* c : canvases())
    if (c->isActiveAndEnabled()) list.push_back(c);
  drawAll(r, list);
}

Vec2 Canvas::worldToCanvas(Vec3 world, const Camera& camera) const {
  return screenToCanvas(camera.worldToScreen(world));
}

Vec3 Canvas::canvasToWorld(Vec2 c, const Camera& camera) const { return camera.screenToWorld(canvasToScreen(c)); }

}  // namespace eng
