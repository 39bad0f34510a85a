/*
 * Paints pictures in memory from shapes and paints, both held as functions of position. A shape
 * pairs a signed distance with a box around it; the combinators wrap these functions in new ones,
 * so nothing is computed until a fill asks for a pixel. A fill walks the box, turns distance into
 * coverage, asks the paint for a straight colour and blends it over premultiplied pixels, so the
 * order of calls is the order of layers. Pictures also come in from SDL surfaces and go out as
 * PNG, changing between straight and premultiplied colour on the way. A coverage mask can become a
 * shape too, through a distance transform.
 */
#include "Raster.h"

#include <SDL_image.h>

#include <cstdio>
#include <limits>

namespace uiart {

Rgba hex(uint32_t rgb, float a) {
  return {((rgb >> 16) & 255) / 255.f, ((rgb >> 8) & 255) / 255.f, (rgb & 255) / 255.f, a};
}

Rgba mix(Rgba a, Rgba b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// ---------------------------------------------------------------- shapes

Shape circle(V2 c, float r) {
  return {[c, r](float x, float y) { return len(V2{x, y} - c) - r; }, {c.x - r, c.y - r, c.x + r, c.y + r}};
}

// Scales the point by the radii (k0, which is 1 on the contour) and divides by the local slope k1
// to get back to pixels. This is an approximation off the axes. With rx 20, ry 10 and a point 30
// right of the centre: k0 = 1.5, k1 = 0.075, distance 1.5 * 0.5 / 0.075 = 10.
Shape ellipse(V2 c, float rx, float ry) {
  return {[c, rx, ry](float x, float y) {
            float px = (x - c.x), py = (y - c.y);
            float k0 = std::sqrt((px * px) / (rx * rx) + (py * py) / (ry * ry));
            float k1 = std::sqrt((px * px) / (rx * rx * rx * rx) + (py * py) / (ry * ry * ry * ry));
            // At the centre k0 and k1 are both zero and the division would give NaN; the nearest
            // contour point there is the smaller radius away.
            if (k1 < 1e-6f) return -std::min(rx, ry);
            return k0 * (k0 - 1.f) / k1;
          },
          {c.x - rx, c.y - ry, c.x + rx, c.y + ry}};
}

Shape roundRect(float x0, float y0, float x1, float y1, float radius) {
  V2 c{(x0 + x1) * 0.5f, (y0 + y1) * 0.5f};
  V2 half{(x1 - x0) * 0.5f, (y1 - y0) * 0.5f};
  // Capped at half the shorter side so the inner box that the corners are rounded around never
  // turns inside out.
  float r = std::min({radius, half.x, half.y});
  return {[c, half, r](float x, float y) {
            // Distances past that inner box, by symmetry for one quarter only. For a 100 x 40 box
            // with radius 10, the corner gives qx = qy = 10, so the result is 14.1 - 10 = 4.1: the
            // square corner lies outside the rounded one.
            float qx = std::fabs(x - c.x) - (half.x - r), qy = std::fabs(y - c.y) - (half.y - r);
            float ox = std::max(qx, 0.f), oy = std::max(qy, 0.f);
            return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.f) - r;
          },
          {x0, y0, x1, y1}};
}

Shape capsule(V2 a, V2 b, float r) {
  return {[a, b, r](float x, float y) {
            V2 pa = V2{x, y} - a, ba = b - a;
            // The nearest place along the segment, 0 at a and 1 at b. The floor on the divisor
            // lets a and b coincide, which gives a circle.
            float h = std::clamp(dot(pa, ba) / std::max(dot(ba, ba), 1e-6f), 0.f, 1.f);
            return len(pa - ba * h) - r;
          },
          Box{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)}.grow(r)};
}

// Takes the distance to the nearest edge and the sign from an even-odd count, so the points may
// run either way round. The outline closes itself; at least one point is needed.
Shape polygon(std::vector<V2> pts) {
  Box box{1e9f, 1e9f, -1e9f, -1e9f};
  for (V2 p : pts) box = box.unite({p.x, p.y, p.x, p.y});
  return {[pts = std::move(pts)](float x, float y) {
            V2 p{x, y};
            size_t n = pts.size();
            float d = dot(p - pts[0], p - pts[0]);
            float s = 1;
            for (size_t i = 0, j = n - 1; i < n; j = i, ++i) {
              V2 e = pts[j] - pts[i], w = p - pts[i];
              V2 b = w - e * std::clamp(dot(w, e) / std::max(dot(e, e), 1e-9f), 0.f, 1.f);
              d = std::min(d, dot(b, b));
              // The sign flips when the horizontal line through p crosses this edge on one side of
              // p. One comparison includes equality and the other doesn't, so a vertex shared by
              // two edges isn't counted twice, and a zero-length edge never flips it.
              bool c1 = p.y >= pts[i].y, c2 = p.y < pts[j].y, c3 = e.x * w.y > e.y * w.x;
              if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
            }
            return s * std::sqrt(d);
          },
          box};
}

Shape unite(Shape a, Shape b) {
  Box box = a.box.unite(b.box);
  return {[a = std::move(a.sdf), b = std::move(b.sdf)](float x, float y) { return std::min(a(x, y), b(x, y)); }, box};
}

// The larger distance is negative only where both are. Past a corner where the two contours meet
// it is less than the true distance, so feathering or growing the result differs there from a true
// rounded edge.
Shape meet(Shape a, Shape b) {
  Box box = a.box.meet(b.box);
  return {[a = std::move(a.sdf), b = std::move(b.sdf)](float x, float y) { return std::max(a(x, y), b(x, y)); }, box};
}

// Negating b turns it inside out, so this is the overlap of a with the outside of b. Cutting a
// body by itself moved 4 down leaves a strip up to 4 high along its upper edges, which is how the
// bevels are made.
Shape cut(Shape a, Shape b) {
  Box box = a.box;
  return {[a = std::move(a.sdf), b = std::move(b.sdf)](float x, float y) { return std::max(a(x, y), -b(x, y)); }, box};
}

Shape grow(Shape a, float r) {
  // A shrunk shape keeps its old box, which is larger than needed but still holds it.
  Box box = a.box.grow(std::max(r, 0.f));
  return {[a = std::move(a.sdf), r](float x, float y) { return a(x, y) - r; }, box};
}

Shape moved(Shape a, V2 d) {
  Box box{a.box.x0 + d.x, a.box.y0 + d.y, a.box.x1 + d.x, a.box.y1 + d.y};
  return {[a = std::move(a.sdf), d](float x, float y) { return a(x - d.x, y - d.y); }, box};
}

Shape rotated(Shape a, V2 pivot, float radians) {
  float c = std::cos(radians), s = std::sin(radians);
  // The rotated box: the corners of the old one, turned.
  Box box{1e9f, 1e9f, -1e9f, -1e9f};
  for (V2 p : {V2{a.box.x0, a.box.y0}, V2{a.box.x1, a.box.y0}, V2{a.box.x0, a.box.y1}, V2{a.box.x1, a.box.y1}}) {
    V2 q = p - pivot;
    V2 r{pivot.x + q.x * c - q.y * s, pivot.y + q.x * s + q.y * c};
    box = box.unite({r.x, r.y, r.x, r.y});
  }
  return {[a = std::move(a.sdf), pivot, c, s](float x, float y) {
            float qx = x - pivot.x, qy = y - pivot.y;
            // The sample point is turned the opposite way to the box corners, because it has to be
            // taken back into the unrotated shape. As y runs down the picture, a positive angle
            // turns clockwise on screen.
            return a(pivot.x + qx * c + qy * s, pivot.y - qx * s + qy * c);
          },
          box};
}

Shape crescent(V2 c, float r, V2 off, float k) { return cut(circle(c, r), circle(c + off, r * k)); }

namespace {
// sin(pi) comes out a hair below zero; a fractional power of that would be NaN.
float petalHalfWidth(float t, float w) {
  float s = std::max(0.f, std::sin(3.14159265f * std::pow(t, 0.8f)));
  // The sine peaks where t^0.8 = 0.5, at t of about 0.42, giving a half-width near 0.45 w. The
  // growth by 0.06 w in petal brings that to about half of w.
  return w * 0.5f * std::pow(s, 0.9f) * (1.f - 0.25f * t);
}
}  // namespace

Shape petal(V2 base, float angle, float l, float w) {
  // A teardrop along +x, round at its widest third, pointed at the tip; then turned.
  std::vector<V2> pts;
  const int n = 40;
  for (int i = 0; i <= n; ++i) {
    float t = float(i) / n;  // 0 at the base, 1 at the tip
    pts.push_back({base.x + t * l, base.y - petalHalfWidth(t, w)});
  }
  // Goes back from tip to base so the outline doesn't cross itself. The width is zero at both
  // ends, so the points there repeat, which polygon copes with.
  for (int i = n; i >= 0; --i) {
    float t = float(i) / n;
    pts.push_back({base.x + t * l, base.y + petalHalfWidth(t, w)});
  }
  return rotated(grow(polygon(pts), w * 0.06f), base, angle);
}

Shape star(V2 c, float rOuter, float rInner, float rounding, float rotation) {
  std::vector<V2> pts;
  for (int i = 0; i < 10; ++i) {
    // Starts straight up and steps by 36 degrees, alternating tips and notches.
    float a = rotation - 3.14159265f / 2 + i * 3.14159265f / 5;
    // The rounding is taken off here and put back by grow, so the tips still reach rOuter: radius
    // 24 with rounding 3.5 puts the points at 20.5.
    float r = (i % 2 ? rInner : rOuter) - rounding;
    pts.push_back({c.x + std::cos(a) * r, c.y + std::sin(a) * r});
  }
  return grow(polygon(pts), rounding);
}

// ---------------------------------------------------------------- paints

Paint solid(Rgba c) {
  return [c](float, float) { return c; };
}

namespace {
// Needs at least one stop, in rising order of t. Outside the range the end colours hold.
Rgba sampleStops(const std::vector<Stop>& stops, float t) {
  if (t <= stops.front().t) return stops.front().c;
  if (t >= stops.back().t) return stops.back().c;
  for (size_t i = 1; i < stops.size(); ++i)
    if (t <= stops[i].t) {
      float k = (t - stops[i - 1].t) / std::max(stops[i].t - stops[i - 1].t, 1e-6f);
      // Smooth between stops: gradients read softer without visible joints.
      k = k * k * (3 - 2 * k);
      return mix(stops[i - 1].c, stops[i].c, k);
    }
  return stops.back().c;
}
}  // namespace

Paint linear(V2 a, V2 b, std::vector<Stop> stops) {
  V2 ab = b - a;
  // If a and b coincide the floor keeps the division finite, and the first stop's colour is used
  // throughout.
  float l2 = std::max(dot(ab, ab), 1e-6f);
  return [a, ab, l2, stops = std::move(stops)](float x, float y) {
    return sampleStops(stops, dot(V2{x, y} - a, ab) / l2);
  };
}

Paint radial(V2 c, float r, std::vector<Stop> stops) {
  return [c, r, stops = std::move(stops)](float x, float y) { return sampleStops(stops, len(V2{x, y} - c) / r); };
}

// ---------------------------------------------------------------- raster

void Raster::blend(int x, int y, Rgba c, float coverage) {
  // Colour alpha and coverage act as one opacity. There is no bounds check here: callers keep x
  // and y within the picture.
  float a = std::clamp(c.a * coverage, 0.f, 1.f);
  if (a <= 0) return;
  float* p = at(x, y);
  float k = 1 - a;
  // The incoming colour is straight and gets multiplied by a here; the stored one is already
  // premultiplied and is only scaled down.
  p[0] = c.r * a + p[0] * k;
  p[1] = c.g * a + p[1] * k;
  p[2] = c.b * a + p[2] * k;
  p[3] = a + p[3] * k;
}

namespace {
float smooth(float e0, float e1, float x) {
  float t = std::clamp((x - e0) / (e1 - e0), 0.f, 1.f);
  return t * t * (3 - 2 * t);
}

// Coverage of the pixel whose top-left corner is (x, y).
float coverage(const std::function<float(float, float)>& sdf, int x, int y, float feather) {
  float d = sdf(x + 0.5f, y + 0.5f);
  // Coverage is 1 at feather inside the contour, one half on it and 0 at feather outside.
  if (feather > 0) return 1 - smooth(-feather, feather, d);
  // A pixel's corner is about 0.71 from its centre, so a centre 1.5 from the contour means no edge
  // passes through and one evaluation is enough. Only the pixels between take the 16 samples; 6
  // hits give 0.375.
  if (d <= -1.5f) return 1;
  if (d >= 1.5f) return 0;
  int in = 0;
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i)
      if (sdf(x + (i + 0.5f) / 4, y + (j + 0.5f) / 4) < 0) ++in;
  return in / 16.f;
}
}  // namespace

void Raster::fill(const Shape& s, const Paint& p, float opacity, float feather) {
  // The soft edge reaches past the contour by feather, and the extra 2 leaves room for the
  // antialiased pixels.
  Box b = s.box.grow(feather + 2);
  // Clamping to the picture lets shapes hang over its edges.
  int x0 = std::max(0, int(std::floor(b.x0))), y0 = std::max(0, int(std::floor(b.y0)));
  int x1 = std::min(w_, int(std::ceil(b.x1))), y1 = std::min(h_, int(std::ceil(b.y1)));
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      float c = coverage(s.sdf, x, y, feather);
      if (c > 0) blend(x, y, p(x + 0.5f, y + 0.5f), c * opacity);
    }
}

void Raster::fillClipped(const Shape& s, const Shape& clip, const Paint& p, float opacity, float feather) {
  Box b = s.box.grow(feather + 2).meet(clip.box.grow(2));
  int x0 = std::max(0, int(std::floor(b.x0))), y0 = std::max(0, int(std::floor(b.y0)));
  int x1 = std::min(w_, int(std::ceil(b.x1))), y1 = std::min(h_, int(std::ceil(b.y1)));
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      float c = coverage(s.sdf, x, y, feather);
      if (c <= 0) continue;
      // The two coverages multiply, so a pixel half inside each gets a quarter.
      c *= coverage(clip.sdf, x, y, 0);
      if (c > 0) blend(x, y, p(x + 0.5f, y + 0.5f), c * opacity);
    }
}

void Raster::draw(const Raster& src, float ox, float oy, float scale, float opacity) {
  if (src.w_ == 0 || src.h_ == 0 || scale <= 0) return;
  int x0 = std::max(0, int(std::floor(ox))), y0 = std::max(0, int(std::floor(oy)));
  int x1 = std::min(w_, int(std::ceil(ox + src.w_ * scale))), y1 = std::min(h_, int(std::ceil(oy + src.h_ * scale)));
  // Enough samples per destination pixel to average the source area it covers.
  int n = std::clamp(int(std::ceil(1.f / scale)) * 2, 2, 16);
  auto bilinear = [&src](float u, float v, float out[4]) {
    // Pixel centres sit at half positions; after the shift, the floor picks the upper left of the
    // four neighbours to mix.
    u -= 0.5f;
    v -= 0.5f;
    int iu = int(std::floor(u)), iv = int(std::floor(v));
    float fu = u - iu, fv = v - iv;
    for (int k = 0; k < 4; ++k) out[k] = 0;
    for (int j = 0; j < 2; ++j)
      for (int i = 0; i < 2; ++i) {
        int sx = iu + i, sy = iv + j;
        // Neighbours beyond the source count as transparent, so its borders fade out softly.
        if (sx < 0 || sy < 0 || sx >= src.w_ || sy >= src.h_) continue;
        float w = (i ? fu : 1 - fu) * (j ? fv : 1 - fv);
        const float* p = src.at(sx, sy);
        for (int k = 0; k < 4; ++k) out[k] += p[k] * w;
      }
  };
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      float acc[4] = {0, 0, 0, 0}, s[4];
      for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
          bilinear((x + (i + 0.5f) / n - ox) / scale, (y + (j + 0.5f) / n - oy) / scale, s);
          for (int k = 0; k < 4; ++k) acc[k] += s[k];
        }
      float inv = opacity / float(n * n);
      float a = acc[3] * inv;
      if (a <= 0) continue;
      float* d = at(x, y);
      // Because both pictures are premultiplied, the same formula serves colour and alpha, with
      // opacity already in inv.
      for (int k = 0; k < 4; ++k) d[k] = acc[k] * inv + d[k] * (1 - a);
    }
}

// Works directly on premultiplied colour, since scaling by c gives the same result before or
// after. The alpha of c is ignored.
void Raster::tint(Rgba c) {
  for (size_t i = 0; i < px_.size(); i += 4) {
    px_[i] *= c.r;
    px_[i + 1] *= c.g;
    px_[i + 2] *= c.b;
  }
}

bool Raster::savePng(const std::string& path, bool opaque) const {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w_, h_, opaque ? 24 : 32,
                                                  opaque ? SDL_PIXELFORMAT_RGB24 : SDL_PIXELFORMAT_RGBA32);
  if (!s) return false;
  auto q = [](float v) { return uint8_t(std::clamp(int(std::lround(v * 255.f)), 0, 255)); };
  for (int y = 0; y < h_; ++y) {
    // Rows are stepped by pitch because SDL may pad them beyond the pixel data.
    uint8_t* row = static_cast<uint8_t*>(s->pixels) + size_t(y) * s->pitch;
    for (int x = 0; x < w_; ++x) {
      const float* p = at(x, y);
      float a = p[3];
      if (opaque) {
        // Opaque pictures sit on a solid base already; alpha is dropped.
        row[x * 3] = q(p[0]);
        row[x * 3 + 1] = q(p[1]);
        row[x * 3 + 2] = q(p[2]);
      } else {
        // PNG stores straight colour, so the premultiplication is undone: 0.25 at alpha 0.5
        // becomes 0.5, written as 128. Nearly transparent pixels become black instead of being
        // divided by almost zero.
        float inv = a > 1e-6f ? 1.f / a : 0.f;
        row[x * 4] = q(p[0] * inv);
        row[x * 4 + 1] = q(p[1] * inv);
        row[x * 4 + 2] = q(p[2] * inv);
        row[x * 4 + 3] = q(a);
      }
    }
  }
  bool ok = IMG_SavePNG(s, path.c_str()) == 0;
  if (!ok) std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), IMG_GetError());
  SDL_FreeSurface(s);
  return ok;
}

Raster Raster::fromSurface(SDL_Surface* in) {
  // Converts into a new surface with bytes in the order R, G, B, A; that copy is freed below and
  // the caller keeps its own.
  SDL_Surface* s = SDL_ConvertSurfaceFormat(in, SDL_PIXELFORMAT_RGBA32, 0);
  Raster r(s->w, s->h);
  for (int y = 0; y < s->h; ++y) {
    const uint8_t* row = static_cast<const uint8_t*>(s->pixels) + size_t(y) * s->pitch;
    for (int x = 0; x < s->w; ++x) {
      float a = row[x * 4 + 3] / 255.f;
      float* p = r.at(x, y);
      p[0] = row[x * 4] / 255.f * a;
      p[1] = row[x * 4 + 1] / 255.f * a;
      p[2] = row[x * 4 + 2] / 255.f * a;
      p[3] = a;
    }
  }
  SDL_FreeSurface(s);
  return r;
}

// ---------------------------------------------------------------- distance field

namespace {
// Stands for "no feature here". It is finite because subtracting two infinities in edt1d would
// give NaN.
constexpr float kFar = 1e20f;

// Squared distance transform of one row (Felzenszwalb & Huttenlocher).
void edt1d(const std::vector<float>& f, int n, std::vector<float>& d, std::vector<int>& v, std::vector<float>& z) {
  int k = 0;
  v[0] = 0;
  z[0] = -kFar;
  z[1] = kFar;
  for (int q = 1; q < n; ++q) {
    // Each cell q carries a parabola of height f[q]; v lists those on the lower envelope and z
    // where each takes over. s is where q's parabola crosses the last one kept. With features at
    // cells 0 and 3 of four, s = 9 / 6 = 1.5, so cells 0 and 1 measure to 0, cells 2 and 3 to 3,
    // giving 0, 1, 1, 0.
    float s = ((f[q] + float(q) * q) - (f[v[k]] + float(v[k]) * v[k])) / (2.f * q - 2.f * v[k]);
    // A parabola overtaken before its own start is dropped. The loop ends by k = 0, because s
    // doesn't go below about -5e19 while z[0] is -1e20.
    while (s <= z[k]) {
      --k;
      s = ((f[q] + float(q) * q) - (f[v[k]] + float(v[k]) * v[k])) / (2.f * q - 2.f * v[k]);
    }
    ++k;
    v[k] = q;
    z[k] = s;
    z[k + 1] = kFar;
  }
  k = 0;
  for (int q = 0; q < n; ++q) {
    while (z[k + 1] < q) ++k;
    d[q] = float(q - v[k]) * (q - v[k]) + f[v[k]];
  }
}

// Squared distance of every cell to the nearest cell where feature is true.
std::vector<float> edt(const std::vector<bool>& feature, int w, int h) {
  int n = std::max(w, h);
  // The scratch rows fit the longer side and serve both passes; z has one more entry for the
  // closing bound.
  std::vector<float> grid(size_t(w) * h), f(n), d(n), z(n + 1);
  std::vector<int> v(n);
  for (size_t i = 0; i < grid.size(); ++i) grid[i] = feature[i] ? 0.f : kFar;
  // Squared distances add up by axis, so columns are done first and rows then run on their
  // results. A feature 3 across and 4 down gives 16 after the columns and 16 + 9 = 25 after the
  // rows.
  for (int x = 0; x < w; ++x) {
    for (int y = 0; y < h; ++y) f[y] = grid[size_t(y) * w + x];
    edt1d(f, h, d, v, z);
    for (int y = 0; y < h; ++y) grid[size_t(y) * w + x] = d[y];
  }
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) f[x] = grid[size_t(y) * w + x];
    edt1d(f, w, d, v, z);
    for (int x = 0; x < w; ++x) grid[size_t(y) * w + x] = d[x];
  }
  return grid;
}
}  // namespace

Field::Field(const std::vector<float>& alpha, int w, int h, float pixelsPerUnit, V2 origin)
    : w_(w), h_(h), ppu_(pixelsPerUnit), origin_(origin), d_(size_t(w) * h) {
  std::vector<bool> in(alpha.size()), out(alpha.size());
  for (size_t i = 0; i < alpha.size(); ++i) {
    in[i] = alpha[i] >= 0.5f;
    out[i] = !in[i];
  }
  std::vector<float> toIn = edt(in, w, h), toOut = edt(out, w, h);
  for (size_t i = 0; i < d_.size(); ++i) {
    // The mask's own grey edge refines the contour to a fraction of a pixel.
    float edge = 0.5f - alpha[i];
    // The transforms measure between pixel centres, while the contour runs about half a pixel
    // before the nearest pixel of the other kind.
    float dist = in[i] ? -(std::sqrt(toOut[i]) - 0.5f) : std::sqrt(toIn[i]) - 0.5f;
    // Pixels directly beside the contour come out at 0.5 either way, so the mask value replaces
    // that: alpha 0.75 gives -0.25.
    if (std::fabs(dist) <= 0.5f) dist = edge;
    d_[i] = dist / ppu_;
  }
}

float Field::sample(float x, float y) const {
  float u = (x - origin_.x) * ppu_ - 0.5f, v = (y - origin_.y) * ppu_ - 0.5f;
  int iu = int(std::floor(u)), iv = int(std::floor(v));
  float fu = u - iu, fv = v - iv;
  auto get = [this](int i, int j) {
    // Beyond the mask the border values repeat, so the distance stops growing there.
    i = std::clamp(i, 0, w_ - 1);
    j = std::clamp(j, 0, h_ - 1);
    return d_[size_t(j) * w_ + i];
  };
  float a = get(iu, iv) * (1 - fu) + get(iu + 1, iv) * fu;
  float b = get(iu, iv + 1) * (1 - fu) + get(iu + 1, iv + 1) * fu;
  return a * (1 - fv) + b * fv;
}

Shape Field::shape() const {
  // The shape refers to this Field without copying it, so the Field must outlive the shape and
  // stay where it is.
  return {[this](float x, float y) { return sample(x, y); },
          {origin_.x, origin_.y, origin_.x + w_ / ppu_, origin_.y + h_ / ppu_}};
}

}  // namespace uiart
