/*
 * Finds the nodes under a world point by walking each active tree and testing hit areas in the
 * node's local frame. Matches are gathered with their depth and visiting order, then sorted
 * topmost first.
 */
#include "engine/input/HitArea.h"

#include <algorithm>

namespace eng {

bool HitArea::contains(Vec2 worldPoint) const {
  if (!node()) return false;
  Vec2 local = node()->worldMatrix().inverse().apply(worldPoint);
  return rect.contains(local);
}

namespace {
struct Hit {
  Node* node;
  float z;
  int order;
};

void collect(Node& n, Vec2 p, std::string_view tag, std::vector<Hit>& out, int& order) {
  // An inactive or dying node hides its whole subtree, whereas a tag mismatch below skips only the
  // node itself.
  if (!n.activeSelf() || n.pendingDestroy()) return;
  ++order;
  if (tag.empty() || n.tag() == tag) {
    for (auto& c : n.components()) {
      auto* area = dynamic_cast<HitArea*>(c.get());
      if (area && area->enabled() && area->contains(p)) {
        out.push_back({&n, n.worldPosition().z, order});
        // One matching area is enough; going on could list the node twice.
        break;
      }
    }
  }
  for (size_t i = 0; i < n.childCount(); ++i) collect(*n.child(i), p, tag, out, order);
}
}  // namespace

std::vector<Node*> hitTestWorld(const std::vector<Node*>& roots, Vec2 worldPoint, std::string_view tag) {
  std::vector<Hit> hits;
  int order = 0;
  for (Node* r : roots)
    if (r && r->activeInHierarchy()) collect(*r, worldPoint, tag, hits, order);
  std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
    if (a.z != b.z) return a.z < b.z;
    // At equal z the node visited later wins, so order 5 comes before order 3 and a child before
    // its parent.
    return a.order > b.order;
  });
  std::vector<Node*> out;
  out.reserve(hits.size());
  for (auto& h : hits) out.push_back(h.node);
  return out;
}

Node* hitTestWorldFirst(const std::vector<Node*>& roots, Vec2 worldPoint, std::string_view tag) {
  auto all = hitTestWorld(roots, worldPoint, tag);
  return all.empty() ? nullptr : all.front();
}

}  // namespace eng
