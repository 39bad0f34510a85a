/*
 * Builds rectangles from four corners and six indices and hands them to the backend's
 * drawTriangles, so a backend need only handle triangles.
 */
#include "engine/render/Renderer.h"

#include "engine/render/Picture.h"

namespace eng {

void Renderer::drawPicture(const Picture& picture, const Rect& screenRect, Color tint) {
  drawPicture(picture, Rect{0, 0, float(picture.width()), float(picture.height())}, screenRect, tint);
}

void Renderer::drawPicture(const Picture& picture, const Rect& src, const Rect& dst, Color tint) {
  float pw = picture.width() > 0 ? float(picture.width()) : 1.f;
  float ph = picture.height() > 0 ? float(picture.height()) : 1.f;
  // Picture pixels become 0..1 coordinates: in a picture 200 wide, x 50 and width 100 give u from
  // 0.25 to 0.75.
  float u0 = src.x / pw, v0 = src.y / ph, u1 = (src.x + src.w) / pw, v1 = (src.y + src.h) / ph;
  std::vector<Vertex> v = {
      {{dst.x, dst.y}, {u0, v0}, tint},
      {{dst.x + dst.w, dst.y}, {u1, v0}, tint},
      {{dst.x + dst.w, dst.y + dst.h}, {u1, v1}, tint},
      {{dst.x, dst.y + dst.h}, {u0, v1}, tint},
  };
  // Both triangles share the top-left to bottom-right diagonal;
  // SdlRendererBase::drawQuadsPrescaled recognises upright quads by exactly this corner order.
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
