#include "engine/ui/Image.h"

#include <algorithm>
#include <cmath>

namespace eng {

namespace {

// Adds a quad as two triangles; (x0,y0) bottom-left in the local frame (y up).
void addQuad(std::vector<Vertex>& out, float x0, float y0, float x1, float y1, float u0, float v0, float u1,
             float v1, Color c) {
  // v runs top-down in the picture while y runs up: the top edge (y1) takes v1 < v0 here.
  Vertex bl{{x0, y0}, {u0, v0}, c}, br{{x1, y0}, {u1, v0}, c}, tr{{x1, y1}, {u1, v1}, c}, tl{{x0, y1}, {u0, v1}, c};
  // Top-left first, split along tl-br (as Text and sprites do): SDL's software renderer then
  // recognises an upright quad and copies it exactly; its triangle path misplaces texels on
  // large pictures and can crash on quads that reach past the screen edge.
  out.insert(out.end(), {tl, tr, br, tl, br, bl});
}

// uv of a local point of rect r covered by the whole picture. Clamped: a point a rounding error
// outside r must not take the picture's edge with it (the renderer drops a mesh with any uv
// outside 0..1).
Vec2 uvOf(const Rect& r, Vec2 p) {
  float u = r.w != 0 ? (p.x - r.x) / r.w : 0.f, v = r.h != 0 ? 1.f - (p.y - r.y) / r.h : 0.f;
  return {std::clamp(u, 0.f, 1.f), std::clamp(v, 0.f, 1.f)};
}

// Where a ray from the centre of r at `deg` degrees leaves r.
Vec2 edgePoint(const Rect& r, float deg) {
  float rad = deg * 3.14159265358979f / 180.f;
  float dx = std::cos(rad), dy = std::sin(rad);
  float hw = r.w * 0.5f, hh = r.h * 0.5f;
  float tx = std::abs(dx) > 1e-6f ? hw / std::abs(dx) : 1e30f;
  float ty = std::abs(dy) > 1e-6f ? hh / std::abs(dy) : 1e30f;
  float t = std::min(tx, ty);
  Vec2 c = r.center();
  return {std::clamp(c.x + dx * t, r.x, r.x + r.w), std::clamp(c.y + dy * t, r.y, r.y + r.h)};
}

void buildRadial(std::vector<Vertex>& out, const Rect& r, float amount, FillOrigin origin, bool clockwise, Color col) {
  float start = 0;
  switch (origin) {
    case FillOrigin::Bottom: start = -90; break;
    case FillOrigin::Right: start = 0; break;
    case FillOrigin::Top: start = 90; break;
    case FillOrigin::Left: start = 180; break;
  }
  float sweep = 360.f * amount * (clockwise ? -1.f : 1.f);
  // Corner angles, so that every fan edge runs along one side of the rect.
  float cornerDeg = std::atan2(r.h, r.w) * 180.f / 3.14159265358979f;
  const float corners[4] = {cornerDeg, 180 - cornerDeg, 180 + cornerDeg, 360 - cornerDeg};
  std::vector<float> angles{0.f};
  for (int turn = -2; turn <= 2; ++turn)
    for (float c : corners) {
      float rel = c + 360.f * turn - start;
      if ((sweep > 0 && rel > 0 && rel < sweep) || (sweep < 0 && rel < 0 && rel > sweep)) angles.push_back(rel);
    }
  angles.push_back(sweep);
  std::sort(angles.begin(), angles.end(), [&](float a, float b) { return sweep > 0 ? a < b : a > b; });
  Vec2 c = r.center();
  Vertex vc{c, uvOf(r, c), col};
  for (size_t i = 0; i + 1 < angles.size(); ++i) {
    Vec2 a = edgePoint(r, start + angles[i]), b = edgePoint(r, start + angles[i + 1]);
    out.push_back(vc);
    out.push_back({a, uvOf(r, a), col});
    out.push_back({b, uvOf(r, b), col});
  }
}

}  // namespace

void Image::setNativeSize() {
  if (picture_ && node()) node()->setSize({float(picture_->width()), float(picture_->height())});
}

Rect Image::drawRect() const {
  Rect r = node() ? node()->localRect() : Rect{};
  if (!preserveAspect || !picture_ || picture_->width() <= 0 || picture_->height() <= 0 || type == ImageType::Sliced ||
      r.w <= 0 || r.h <= 0)
    return r;
  float pa = float(picture_->width()) / float(picture_->height());
  float ra = r.w / r.h;
  if (pa > ra) {
    float h = r.w / pa;
    return {r.x, r.y + (r.h - h) * 0.5f, r.w, h};
  }
  float w = r.h * pa;
  return {r.x + (r.w - w) * 0.5f, r.y, w, r.h};
}

void Image::buildMesh(std::vector<Vertex>& out) const {
  out.clear();
  Rect r = drawRect();
  if (r.w <= 0 || r.h <= 0) return;
  const Color c = color;
  switch (type) {
    case ImageType::Simple:
      addQuad(out, r.x, r.y, r.x + r.w, r.y + r.h, 0, 1, 1, 0, c);
      return;
    case ImageType::Sliced: {
      float pw = picture_ ? float(picture_->width()) : 0.f, ph = picture_ ? float(picture_->height()) : 0.f;
      if (border.empty() || pw <= 0 || ph <= 0) {
        addQuad(out, r.x, r.y, r.x + r.w, r.y + r.h, 0, 1, 1, 0, c);
        return;
      }
      float l = border.left * borderScale, rt = border.right * borderScale;
      float b = border.bottom * borderScale, t = border.top * borderScale;
      // A rect smaller than its borders shrinks them in proportion instead of overlapping.
      if (l + rt > r.w && l + rt > 0) {
        float k = r.w / (l + rt);
        l *= k;
        rt *= k;
      }
      if (b + t > r.h && b + t > 0) {
        float k = r.h / (b + t);
        b *= k;
        t *= k;
      }
      const float xs[4] = {r.x, r.x + l, r.x + r.w - rt, r.x + r.w};
      const float ys[4] = {r.y, r.y + b, r.y + r.h - t, r.y + r.h};
      const float us[4] = {0, border.left / pw, 1 - border.right / pw, 1};
      // Picture rows run top-down: bottom of the rect is v = 1.
      const float vs[4] = {1, 1 - border.bottom / ph, border.top / ph, 0};
      for (int iy = 0; iy < 3; ++iy)
        for (int ix = 0; ix < 3; ++ix) {
          if (xs[ix + 1] <= xs[ix] || ys[iy + 1] <= ys[iy]) continue;
          addQuad(out, xs[ix], ys[iy], xs[ix + 1], ys[iy + 1], us[ix], vs[iy], us[ix + 1], vs[iy + 1], c);
        }
      return;
    }
    case ImageType::Filled: {
      float f = std::clamp(fillAmount, 0.f, 1.f);
      if (f <= 0) return;
      if (fillMethod == FillMethod::Radial360) {
        if (f >= 1)
          addQuad(out, r.x, r.y, r.x + r.w, r.y + r.h, 0, 1, 1, 0, c);
        else
          buildRadial(out, r, f, fillOrigin, fillClockwise, c);
        return;
      }
      float x0 = r.x, x1 = r.x + r.w, y0 = r.y, y1 = r.y + r.h;
      float u0 = 0, u1 = 1, v0 = 1, v1 = 0;
      if (fillMethod == FillMethod::Horizontal) {
        if (fillOrigin == FillOrigin::Right) {
          x0 = x1 - r.w * f;
          u0 = 1 - f;
        } else {
          x1 = x0 + r.w * f;
          u1 = f;
        }
      } else {
        if (fillOrigin == FillOrigin::Top) {
          y0 = y1 - r.h * f;
          v0 = f;
        } else {
          y1 = y0 + r.h * f;
          v1 = 1 - f;
        }
      }
      addQuad(out, x0, y0, x1, y1, u0, v0, u1, v1, c);
      return;
    }
  }
}

void Image::draw(const DrawContext& ctx) {
  if (!ctx.renderer) return;
  if (!picture_ && !drawWithoutPicture) return;
  thread_local std::vector<Vertex> mesh;
  buildMesh(mesh);
  if (mesh.empty()) return;
  Color t = tint(ctx);
  if (t.a <= 0) return;
  // A sliced picture's nine pieces meet on whole pixels when upright, so that no seam shows
  // between them at fractional positions or scales.
  const bool snap = type == ImageType::Sliced && ctx.toScreen.b == 0 && ctx.toScreen.c == 0;
  for (auto& v : mesh) {
    v.position = ctx.toScreen.apply(v.position);
    if (snap) v.position = {std::round(v.position.x), std::round(v.position.y)};
    v.color = t;
  }
  ctx.renderer->drawTriangles(picture_.get(), mesh, {});
}

}  // namespace eng
