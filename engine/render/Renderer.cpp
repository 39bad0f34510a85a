/*
 * Supplies the rectangle arithmetic for pixel regions and the drawing helpers shared by the
 * backends. Pictures and fills become four corners and six indices for the backend's
 * drawTriangles, and a partial frame starts as a whole one unless overridden.
 */
#include "engine/render/Renderer.h"

#include "engine/render/Picture.h"

#include <algorithm>

namespace eng {

PixelRect PixelRect::intersect(const PixelRect& o) const {
  const int x0 = std::max(x, o.x), y0 = std::max(y, o.y);
  const int x1 = std::min(x + w, o.x + o.w), y1 = std::min(y + h, o.y + o.h);
  // Rectangles that only touch share no pixel: columns 0-9 and 10-19 give x0 = x1 = 10, hence an
  // empty result.
  if (x1 <= x0 || y1 <= y0) return {};
  return {x0, y0, x1 - x0, y1 - y0};
}

PixelRect PixelRect::unite(const PixelRect& o) const {
  // Without these checks an empty rectangle at 0,0 would stretch one at 50,50 of 10 x 10 to 60 x
  // 60.
  if (o.empty()) return *this;
  if (empty()) return o;
  const int x0 = std::min(x, o.x), y0 = std::min(y, o.y);
  const int x1 = std::max(x + w, o.x + o.w), y1 = std::max(y + h, o.y + o.h);
  return {x0, y0, x1 - x0, y1 - y0};
}

void Renderer::beginPartialFrame(Color clear, const std::vector<PixelRect>&) { beginFrame(clear); }

void Renderer::clearRegion(const PixelRect& r, Color color) {
  setClip(Rect{float(r.x), float(r.y), float(r.w), float(r.h)});
  fillRect(Rect{float(r.x), float(r.y), float(r.w), float(r.h)}, color);
  // A clip set before this call is gone afterwards.
  clearClip();
}

void Renderer::drawPicture(const Picture& picture, const Rect& screenRect, Color tint) {
  drawPicture(picture, Rect{0, 0, float(picture.width()), float(picture.height())}, screenRect, tint);
}

void Renderer::drawPicture(const Picture& picture, const Rect& src, const Rect& dst, Color tint) {
  // A side of 0 counts as 1 to avoid dividing by zero.
  float pw = picture.width() > 0 ? float(picture.width()) : 1.f;
  float ph = picture.height() > 0 ? float(picture.height()) : 1.f;
  float u0 = src.x / pw, v0 = src.y / ph, u1 = (src.x + src.w) / pw, v1 = (src.y + src.h) / ph;
  std::vector<Vertex> v = {
      {{dst.x, dst.y}, {u0, v0}, tint},
      {{dst.x + dst.w, dst.y}, {u1, v0}, tint},
      {{dst.x + dst.w, dst.y + dst.h}, {u1, v1}, tint},
      {{dst.x, dst.y + dst.h}, {u0, v1}, tint},
  };
  // SdlRendererBase::parseQuads accepts only this corner order as a rectangle; another order loses
  // its exact copy.
  drawTriangles(&picture, v, {0, 1, 2, 0, 2, 3});
}

void Renderer::fillRect(const Rect& r, Color color) {
  std::vector<Vertex> v = {
      {{r.x, r.y}, {0, 0}, color},
      {{r.x + r.w, r.y}, {1, 0}, color},
      {{r.x + r.w, r.y + r.h}, {1, 1}, color},
      {{r.x, r.y + r.h}, {0, 1}, color},
  };
  drawTriangles(nullptr, v, {0, 1, 2, 0, 2, 3});
}

}  // namespace eng
