/*
 * Draws the world nodes under a root through a camera and finds the topmost collider under a
 * screen point. Drawing and hit testing build the same sorted list of active nodes on each call;
 * drawing walks it forwards and the hit test backwards, so the node painted last is tried first. A
 * WorldView holds its root and camera as plain pointers and relies on a node destroy listener to
 * clear them.
 */
#include "engine/ui/WorldView.h"

#include <algorithm>
#include <vector>

#include "engine/render/Picture.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Camera.h"
#include "engine/ui/Graphic.h"

namespace eng {

namespace {

// Sort key and world matrix of one node. A sprite of order 20 in a group of order 5 gets the pair
// (5, 20), so a lone sprite of order 7, with (7, 0), draws after it.
struct Entry {
  int order;      // the group's order, or the sprite's own without a group
  int inner;      // the order within the group
  size_t seq;
  Node* node;
  Affine world;  // node frame to world
};

// Active nodes under root in tree order with the sorting order in force for each.
struct Sorting {
  bool grouped = false;
  int group = 0;
  int order = 0;
};

// Sorting is passed by value, so what a node sets reaches its descendants but not its siblings. An
// inactive node, or one about to be destroyed, drops its whole subtree.
void collect(Node& n, const Affine& parent, Sorting st, std::vector<Entry>& out) {
  if (!n.activeSelf() || n.pendingDestroy()) return;
  Affine m = parent * n.localMatrix();
  if (auto* g = n.getComponent<SortingGroup>(); g && g->enabled()) {
    // Only the outermost group sets the main order; a group nested in it just sets the order
    // within.
    if (!st.grouped) {
      st.grouped = true;
      st.group = g->sortingOrder;
      st.order = 0;
    } else {
      st.order = g->sortingOrder;
    }
  }
  if (auto* sr = n.getComponent<SpriteRenderer>(); sr && sr->enabled()) st.order = sr->sortingOrder;
  out.push_back({st.grouped ? st.group : st.order, st.grouped ? st.order : 0, out.size(), &n, m});
  for (size_t i = 0; i < n.childCount(); ++i) collect(*n.child(i), m, st, out);
}

std::vector<Entry> sortedEntries(Node& root) {
  std::vector<Entry> e;
  Affine base = root.parent() ? root.parent()->worldMatrix() : Affine{};
  collect(root, base, Sorting{}, e);
  std::stable_sort(e.begin(), e.end(), [](const Entry& a, const Entry& b) {
    return a.order != b.order ? a.order < b.order : a.inner < b.inner;
  });
  return e;
}

bool tagMatches(const Node& n, std::string_view tag) { return tag.empty() || n.tag() == tag; }

}  // namespace

Rect SpriteRenderer::localBounds() const {
  Vec2 s = size;
  // One missing side is enough to take both from the picture: 200 × 100 pixels at 100 per unit
  // give 2 × 1 units.
  if ((s.x <= 0 || s.y <= 0) && picture && pixelsPerUnit > 0)
    s = {picture->width() / pixelsPerUnit, picture->height() / pixelsPerUnit};
  return {-s.x * 0.5f, -s.y * 0.5f, s.x, s.y};
}

void SpriteRenderer::draw(Renderer& r, const Affine& toScreen, float alpha) const {
  Rect b = localBounds();
  if (b.w <= 0 || b.h <= 0) return;
  Color c{color.r, color.g, color.b, color.a * alpha};
  if (c.a <= 0) return;
  // v runs down from 0 at the top edge, the largest y; a flip swaps the ends of its axis.
  float u0 = flipX ? 1.f : 0.f, u1 = 1.f - u0, vt = flipY ? 1.f : 0.f, vb = 1.f - vt;
  std::vector<Vertex> v = {
      {toScreen.apply({b.x, b.y + b.h}), {u0, vt}, c},
      {toScreen.apply({b.x + b.w, b.y + b.h}), {u1, vt}, c},
      {toScreen.apply({b.x + b.w, b.y}), {u1, vb}, c},
      {toScreen.apply({b.x, b.y}), {u0, vb}, c},
  };
  r.drawTriangles(picture.get(), v, {0, 1, 2, 0, 2, 3});
}

bool BoxCollider2D::containsWorldPoint(Vec2 world) const {
  if (!node()) return false;
  // The inverse matrix brings the point into the node's frame, so rotated and scaled boxes need
  // only this axis-aligned test; the edges count as inside.
  Vec2 p = node()->worldMatrix().inverse().apply(world) - offset;
  return std::abs(p.x) <= size.x * 0.5f && std::abs(p.y) <= size.y * 0.5f;
}

WorldView::WorldView() {
  listener_ = Node::addDestroyListener([this](Node* n) {
    if (n == root_) root_ = nullptr;
    if (camera_ && camera_->node() == n) camera_ = nullptr;
  });
}

// The listener captures this, so it must not outlive the object.
WorldView::~WorldView() { Node::removeDestroyListener(listener_); }

Camera* WorldView::camera() const { return camera_ ? camera_ : Camera::main(); }

void WorldView::drawWorld(Renderer& r) {
  Camera* cam = camera();
  // collect checks activity from root down only; inactive ancestors are caught here.
  if (!root_ || !cam || !root_->activeInHierarchy()) return;
  Affine view = cam->worldToScreenMatrix();
  for (const Entry& e : sortedEntries(*root_)) {
    Affine toScreen = view * e.world;
    for (auto& c : e.node->components()) {
      if (!c->enabled()) continue;
      if (auto* sr = dynamic_cast<SpriteRenderer*>(c.get()))
        sr->draw(r, toScreen);
      else if (auto* g = dynamic_cast<Graphic*>(c.get()))
        g->draw(DrawContext{&r, toScreen, 1.f});
    }
  }
}

Node* hitTestWorld(Node& root, const Camera& camera, Vec2 screenPoint, std::string_view tag) {
  if (!root.activeInHierarchy()) return nullptr;
  Vec3 w = camera.screenToWorld(screenPoint);
  auto entries = sortedEntries(root);
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    if (!tagMatches(*it->node, tag)) continue;
    for (auto& c : it->node->components()) {
      auto* box = dynamic_cast<BoxCollider2D*>(c.get());
      if (!box || !box->enabled()) continue;
      Vec2 p = it->world.inverse().apply({w.x, w.y}) - box->offset;
      if (std::abs(p.x) <= box->size.x * 0.5f && std::abs(p.y) <= box->size.y * 0.5f) return it->node;
    }
  }
  return nullptr;
}

Node* WorldView::hitTestWorld(Vec2 screenPoint, std::string_view tag) const {
  Camera* cam = camera();
  if (!root_ || !cam) return nullptr;
  return eng::hitTestWorld(*root_, *cam, screenPoint, tag);
}

}  // namespace eng
