/*
 * Finds what lies under a point by walking the node trees against the draw order, so whatever is
 * drawn last is tried first. hitTestScreen goes through the canvases from the top and stops at the
 * first hit; within a canvas, Probe carries the point down the tree and converts it to each node's
 * frame. inputHitTest builds the input layer's answer on that, searching the world separately when
 * UI was hit.
 */
#include "engine/ui/HitTest.h"

#include <vector>

#include "engine/input/Input.h"
#include "engine/scene/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Mask.h"
#include "engine/ui/RaycastFilter.h"
#include "engine/ui/WorldView.h"

namespace eng {

// Looks at components alone; whether the node itself is active is left to the caller.
bool isRaycastTarget(const Node& n) {
  for (auto& c : n.components()) {
    if (!c->enabled()) continue;
    if (auto* g = dynamic_cast<Graphic*>(c.get()); g && g->raycastTarget) return true;
    if (dynamic_cast<Button*>(c.get())) return true;
  }
  return false;
}

// With a null ancestor, or one that is not above n, the path runs from the root; when n is the
// ancestor it is empty.
std::string relativePath(const Node& n, const Node* ancestor) {
  std::vector<const Node*> chain;
  for (const Node* p = &n; p && p != ancestor; p = p->parent()) chain.push_back(p);
  std::string out;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (!out.empty()) out += '/';
    out += (*it)->name();
  }
  return out;
}

namespace {

// Holds the point in both spaces: node rects are tested from canvas space, while filters and world
// views take pixels.
struct Probe {
  Canvas& canvas;
  Vec2 point;   // canvas space
  Vec2 screen;  // pixels
  std::string_view tag;

  // m maps the node's frame to canvas space. Returning true ends the whole walk with out filled
  // in.
  bool visit(Node& n, const Affine& m, UiHit& out) {
    if (!n.activeSelf() || n.pendingDestroy()) return false;
    // Such a matrix has no inverse, so the point could not be brought into the node's frame.
    if (m.a * m.d - m.b * m.c == 0) return false;  // collapsed to nothing
    Vec2 local = m.inverse().apply(point);
    Rect r = n.localRect();
    // A miss here drops the node and its whole subtree, as the mask clips both.
    if (auto* mask = n.getComponent<Mask>(); mask && mask->enabled() && !r.contains(local)) return false;
    // Children come before the node's own components and need not lie inside its rect.
    for (size_t i = n.childCount(); i-- > 0;) {
      Node* ch = n.child(i);
      if (visit(*ch, m * ch->localMatrix(), out)) return true;
    }
    // A filter that refuses the point leaves the node's own targets out.
    if (auto* f = n.getComponent<RaycastFilter>(); f && f->enabled() && !f->isRaycastLocationValid(screen)) return false;
    const auto& comps = n.components();
    for (size_t i = comps.size(); i-- > 0;) {
      Component* c = comps[i].get();
      if (!c->enabled()) continue;
      if (auto* wv = dynamic_cast<WorldView*>(c)) {
        if (Node* hit = wv->hitTestWorld(screen, tag)) {
          out = {HitKind::World, hit, hit->path(), wv, &canvas};
          return true;
        }
        // With no world hit the view blocks nothing, and the search goes on to the UI beneath it.
        continue;
      }
      bool target = dynamic_cast<Button*>(c) != nullptr;
      if (auto* g = dynamic_cast<Graphic*>(c)) target = g->raycastTarget;
      if (target && r.contains(local)) {
        out = {HitKind::Ui, &n, relativePath(n, canvas.node()), nullptr, &canvas};
        return true;
      }
    }
    return false;
  }
};

}  // namespace

UiHit hitTest(Canvas& canvas, Vec2 canvasPoint, std::string_view worldTag) {
  UiHit out;
  if (!canvas.node() || !canvas.isActiveAndEnabled()) return out;
  Probe p{canvas, canvasPoint, canvas.canvasToScreen(canvasPoint), worldTag};
  // The walk starts in the canvas node's own frame, so that node's localMatrix is not applied.
  p.visit(*canvas.node(), Affine{}, out);
  return out;
}

UiHit hitTestScreen(Vec2 screenPoint, std::string_view worldTag) {
  auto all = Canvas::canvases();
  for (auto it = all.rbegin(); it != all.rend(); ++it) {
    UiHit h = hitTest(**it, (*it)->screenToCanvas(screenPoint), worldTag);
    if (h) return h;
  }
  return {};
}

namespace {
// The first world view of the topmost canvases that has a world node under the point.
std::pair<Node*, WorldView*> worldUnder(Vec2 screen, std::string_view tag) {
  auto all = Canvas::canvases();
  for (auto it = all.rbegin(); it != all.rend(); ++it) {
    Node* root = (*it)->node();
    if (!root || !(*it)->isActiveAndEnabled()) continue;
    std::pair<Node*, WorldView*> found{nullptr, nullptr};
    root->visit([&](Node& n) {
      // The first find is kept; later nodes are passed over by this check.
      if (found.first || !n.activeInHierarchy()) return;
      if (auto* wv = n.getComponent<WorldView>(); wv && wv->enabled())
        if (Node* hit = wv->hitTestWorld(screen, tag)) found = {hit, wv};
    });
    if (found.first) return found;
  }
  return {nullptr, nullptr};
}

Vec2 worldPoint(WorldView* wv, Vec2 screen) {
  Camera* cam = wv ? wv->camera() : Camera::main();
  if (!cam) return {};
  Vec3 w = cam->screenToWorld(screen);
  return {w.x, w.y};
}
}  // namespace

HitResult inputHitTest(Vec2 screen, std::string_view worldTag) {
  HitResult out;
  UiHit h = hitTestScreen(screen, worldTag);
  Canvas* canvas = h.canvas;
  if (!canvas) {
    auto all = Canvas::canvases();
    // With no hit, the last canvas in sorting order still supplies the space for uiPosition.
    if (!all.empty()) canvas = all.back();
  }
  if (canvas) out.uiPosition = canvas->screenToCanvas(screen);
  if (h.kind == HitKind::Ui) {
    out.ui = h.node;
    // The walk stopped at the UI node, so the world beneath needs its own search, which ignores
    // masks and filters.
    auto [w, wv] = worldUnder(screen, worldTag);
    out.world = w;
    out.worldPosition = worldPoint(wv, screen);
  } else {
    out.world = h.node;
    // Without a hit worldView is null, and worldPoint falls back to the main camera.
    out.worldPosition = worldPoint(h.worldView, screen);
  }
  return out;
}

}  // namespace eng
