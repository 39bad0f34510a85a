#pragma once
// A small software painter for the UI art: a float RGBA picture, shapes given by signed
// distance functions (negative inside), paints (solid, linear and radial gradients) and
// picture compositing. Shape edges are antialiased by supersampling each edge pixel 4 × 4.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace uiart {

struct V2 {
  float x = 0, y = 0;
};
inline V2 operator+(V2 a, V2 b) { return {a.x + b.x, a.y + b.y}; }
inline V2 operator-(V2 a, V2 b) { return {a.x - b.x, a.y - b.y}; }
inline V2 operator*(V2 a, float s) { return {a.x * s, a.y * s}; }
inline float dot(V2 a, V2 b) { return a.x * b.x + a.y * b.y; }
inline float len(V2 a) { return std::sqrt(dot(a, a)); }

// Straight (not premultiplied) colour, 0..1.
struct Rgba {
  float r = 0, g = 0, b = 0, a = 0;
};
Rgba hex(uint32_t rgb, float a = 1.f);
Rgba mix(Rgba a, Rgba b, float t);
inline Rgba withAlpha(Rgba c, float a) { return {c.r, c.g, c.b, a}; }

struct Box {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  Box grow(float d) const { return {x0 - d, y0 - d, x1 + d, y1 + d}; }
  Box unite(const Box& o) const {
    return {std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1)};
  }
  Box meet(const Box& o) const {
    return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
  }
};

// A region: its signed distance (pixels; negative inside) and a box that holds it.
struct Shape {
  std::function<float(float, float)> sdf;
  Box box;
};

Shape circle(V2 c, float r);
Shape ellipse(V2 c, float rx, float ry);
Shape roundRect(float x0, float y0, float x1, float y1, float radius);
Shape capsule(V2 a, V2 b, float r);
Shape polygon(std::vector<V2> pts);
// Unites, intersects, cuts away, grows (negative: shrinks; grows round the corners).
Shape unite(Shape a, Shape b);
Shape meet(Shape a, Shape b);
Shape cut(Shape a, Shape b);
Shape grow(Shape a, float r);
Shape moved(Shape a, V2 d);
// Rotated by `radians` about `pivot`.
Shape rotated(Shape a, V2 pivot, float radians);
// A crescent: a disc with a disc of radius r × k, moved by off, taken out.
Shape crescent(V2 c, float r, V2 off, float k);
// A petal: a rounded teardrop from its base `a` to its tip direction, length l, width w.
Shape petal(V2 base, float angle, float l, float w);
// A rounded five-pointed star.
Shape star(V2 c, float rOuter, float rInner, float rounding, float rotation = 0);

using Paint = std::function<Rgba(float, float)>;
Paint solid(Rgba c);
struct Stop {
  float t;
  Rgba c;
};
Paint linear(V2 a, V2 b, std::vector<Stop> stops);
Paint radial(V2 c, float r, std::vector<Stop> stops);

// A picture of premultiplied float RGBA.
class Raster {
 public:
  Raster() = default;
  Raster(int w, int h) : w_(w), h_(h), px_(size_t(w) * h * 4, 0.f) {}
  int width() const { return w_; }
  int height() const { return h_; }
  float* at(int x, int y) { return &px_[(size_t(y) * w_ + x) * 4]; }
  const float* at(int x, int y) const { return &px_[(size_t(y) * w_ + x) * 4]; }

  // Source over, with a coverage 0..1 and a straight colour.
  void blend(int x, int y, Rgba c, float coverage);
  // Fills a shape. feather > 0 gives a soft edge of that half-width (shadows, glows).
  void fill(const Shape& s, const Paint& p, float opacity = 1.f, float feather = 0.f);
  void fill(const Shape& s, Rgba c, float opacity = 1.f, float feather = 0.f) { fill(s, solid(c), opacity, feather); }
  // Fills a shape only where `clip` is (used for highlights kept inside a body).
  void fillClipped(const Shape& s, const Shape& clip, const Paint& p, float opacity = 1.f, float feather = 0.f);
  // Draws a picture with its top-left corner at (x, y), scaled, area-sampled.
  void draw(const Raster& src, float x, float y, float scale = 1.f, float opacity = 1.f);
  // Multiplies the colour of every pixel (keeps alpha) — a tint for white glyphs.
  void tint(Rgba c);

  // Writes the picture as PNG; opaque pictures are written without alpha.
  bool savePng(const std::string& path, bool opaque) const;
  static Raster fromSurface(SDL_Surface* s);

 private:
  int w_ = 0, h_ = 0;
  std::vector<float> px_;
};

// A signed distance field sampled from a coverage mask (text), in target pixels.
class Field {
 public:
  // alpha: w × h coverage; pixelsPerUnit: mask pixels per target pixel; origin: where the
  // mask's top-left corner lands in target pixels.
  Field(const std::vector<float>& alpha, int w, int h, float pixelsPerUnit, V2 origin);
  float sample(float x, float y) const;
  Shape shape() const;

 private:
  int w_, h_;
  float ppu_;
  V2 origin_;
  std::vector<float> d_;
};

}  // namespace uiart
