/*
 * Writes a node tree as JSON, depth first, and converts between canvas space and coordinates
 * counted from the top-left corner. Canvas space here has its origin in the centre with y up, and
 * the screen conversions build on the same pair of shifts. The rect in a dump comes from that
 * conversion too, so a point taken from it can be passed to topLeftToScreen.
 */
#include "engine/ui/NodeDump.h"

#include <cmath>

#include "engine/scene/Node.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace eng {

namespace {
// Two decimals are plenty for QA checks and keep the dump readable.
double tidy(float v) { return std::round(double(v) * 100.0) / 100.0; }

nlohmann::ordered_json dumpOne(const Node& n, const Canvas& canvas) {
  nlohmann::ordered_json j;
  j["name"] = n.name();
  j["active"] = n.activeSelf();
  j["activeInHierarchy"] = n.activeInHierarchy();
  if (n.hasRect()) {
    Rect r = nodeRectTopLeft(n, canvas);
    j["rect"] = {{"x", tidy(r.x)}, {"y", tidy(r.y)}, {"w", tidy(r.w)}, {"h", tidy(r.h)}};
  }
  if (auto* t = n.getComponent<Text>()) j["text"] = t->text();
  if (auto* img = n.getComponent<Image>()) {
    if (img->picture())
      j["image"] = img->picture()->name();
    else
      j["image"] = nullptr;
  }
  if (auto* b = n.getComponent<Button>()) j["button"] = {{"interactable", b->interactable}};
  auto kids = nlohmann::ordered_json::array();
  // Nodes waiting for destruction are left out with their subtrees; inactive ones stay and show it
  // in their flags.
  for (auto& c : n.children())
    if (!c->pendingDestroy()) kids.push_back(dumpOne(*c, canvas));
  j["children"] = std::move(kids);
  return j;
}
}  // namespace

nlohmann::ordered_json dumpNodes(const Node& root, const Canvas& canvas) { return dumpOne(root, canvas); }

Vec2 canvasToTopLeft(Vec2 p, const Canvas& canvas) {
  Vec2 s = canvas.size();
  // On an 800 x 600 canvas the centre (0, 0) becomes (400, 300) and (-400, 300) becomes (0, 0).
  return {p.x + s.x * 0.5f, s.y * 0.5f - p.y};
}

Vec2 topLeftToCanvas(Vec2 p, const Canvas& canvas) {
  Vec2 s = canvas.size();
  return {p.x - s.x * 0.5f, s.y * 0.5f - p.y};
}

Vec2 topLeftToScreen(Vec2 p, const Canvas& canvas) { return canvas.canvasToScreen(topLeftToCanvas(p, canvas)); }

Vec2 screenToTopLeft(Vec2 screen, const Canvas& canvas) { return canvasToTopLeft(canvas.screenToCanvas(screen), canvas); }

Rect nodeRectTopLeft(const Node& n, const Canvas& canvas) {
  Rect b = transformedBounds(canvas.nodeToCanvas(n), n.localRect());
  // With y up, the top edge is b.y + b.h.
  Vec2 tl = canvasToTopLeft({b.x, b.y + b.h}, canvas);
  return {tl.x, tl.y, b.w, b.h};
}

Vec2 nodeCenterTopLeft(const Node& n, const Canvas& canvas) {
  Rect r = nodeRectTopLeft(n, canvas);
  return r.center();
}

}  // namespace eng
