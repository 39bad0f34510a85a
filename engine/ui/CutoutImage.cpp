/*
 * Fills a node's rect with one colour while leaving a hole in the shape of another node's picture.
 * Each draw clips the rect to the output, maps the hole into the same screen space, fills the
 * bands around it, then lays an alpha-inverted copy of the picture over the hole. That copy is
 * kept between draws and rebuilt when the picture's id or version changes.
 */
#include "engine/ui/CutoutImage.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"

namespace eng {

namespace {
// Rounds the edges, not the width, so rects that share an edge still share it: x 0.4, w 10.3 gives
// 0 to 11, and a neighbour starting at 10.7 also starts at 11.
Rect snapped(const Rect& r) {
  const float x0 = std::round(r.x), y0 = std::round(r.y);
  return {x0, y0, std::round(r.x + r.w) - x0, std::round(r.y + r.h) - y0};
}
}  // namespace

// Rows are read as 32-bit pixels, so the source surface must have four bytes per pixel.
std::shared_ptr<Picture> CutoutImage::invertedAlpha(const Picture& source) {
  SDL_Surface* src = source.surface();
  if (!src) return nullptr;
  SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, src->w, src->h, 32, SDL_PIXELFORMAT_RGBA32);
  if (!out) return nullptr;
  SDL_LockSurface(src);
  for (int y = 0; y < src->h; ++y) {
    const auto* in = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(src->pixels) + y * src->pitch);
    auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(out->pixels) + y * out->pitch);
    for (int x = 0; x < src->w; ++x) {
      Uint8 r, g, b, a;
      SDL_GetRGBA(in[x], src->format, &r, &g, &b, &a);
      // White leaves the vertex colour unchanged when multiplied in; an alpha of 200 becomes 55.
      row[x] = SDL_MapRGBA(out->format, 255, 255, 255, Uint8(255 - a));
    }
  }
  SDL_UnlockSurface(src);
  return std::make_shared<Picture>(out, source.name() + "#inverted");
}

void CutoutImage::draw(const DrawContext& ctx) {
  if (!ctx.renderer || !node()) return;
  const Color t = tint(ctx);
  if (t.a <= 0) return;
  const OutputSize out = ctx.renderer->outputSize();
  // Nothing is drawn off screen, however large the rect.
  Rect area = snapped(transformedBounds(ctx.toScreen, node()->localRect()).intersect({0, 0, float(out.w), float(out.h)}));
  if (area.w <= 0 || area.h <= 0) return;

  Image* shape = hole ? hole->getComponent<Image>() : nullptr;
  Canvas* canvas = hole ? hole->getComponentInParent<Canvas>() : nullptr;
  if (!hole || !canvas || canvas != node()->getComponentInParent<Canvas>()) {
    ctx.renderer->fillRect(area, t);
    return;
  }
  // Read from the right: hole frame to canvas, canvas to this node's frame, then to the screen.
  const Affine holeToScreen = ctx.toScreen * canvas->nodeToCanvas(*node()).inverse() * canvas->nodeToCanvas(*hole);
  const Rect holeLocal = shape ? shape->drawRect() : hole->localRect();
  // Whole pixels, so that the bands and the hole's picture meet without a seam.
  const Rect h = snapped(transformedBounds(holeToScreen, holeLocal)).intersect(area);
  if (h.w <= 0 || h.h <= 0) {
    ctx.renderer->fillRect(area, t);
    return;
  }
  // The four bands round the hole's bounds.
  const float ax1 = area.x + area.w, ay1 = area.y + area.h, hx1 = h.x + h.w, hy1 = h.y + h.h;
  // The bands must not overlap, or a translucent colour would blend twice there. The first two
  // span the full width, the side ones just the hole's height.
  const Rect bands[4] = {{area.x, area.y, area.w, h.y - area.y},
                         {area.x, hy1, area.w, ay1 - hy1},
                         {area.x, h.y, h.x - area.x, h.h},
                         {hx1, h.y, ax1 - hx1, h.h}};
  for (const Rect& b : bands)
    if (b.w > 0 && b.h > 0) ctx.renderer->fillRect(b, t);

  // Inside the bounds: what the shape leaves out.
  if (!shape || !shape->picture()) return;
  const Picture& pic = *shape->picture();
  if (!inverted_ || invertedOf_ != pic.id() || invertedVersion_ != pic.version()) {
    inverted_ = invertedAlpha(pic);
    invertedOf_ = pic.id();
    invertedVersion_ = pic.version();
  }
  if (!inverted_) return;
  thread_local std::vector<Vertex> mesh;
  shape->buildMesh(mesh);
  const bool upright = holeToScreen.b == 0 && holeToScreen.c == 0;
  // Rounds as snapped() does, and replaces the shape's own colour with this node's tint.
  for (auto& v : mesh) {
    v.position = holeToScreen.apply(v.position);
    if (upright) v.position = {std::round(v.position.x), std::round(v.position.y)};
    v.color = t;
  }
  ctx.renderer->drawTriangles(inverted_.get(), mesh, {});
}

}  // namespace eng
