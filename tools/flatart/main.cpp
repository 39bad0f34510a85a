// flatart: draws the flat screen's pictures into assets/UI/Flat/ — the empty rooms (living
// room, kitchen, bedroom, balcony, bathroom) in the start screen's soft painted style, the decoration
// styles from the Noto Color Emoji font (hue-shifted where one emoji serves several colours)
// on a soft floor shadow, and the screen's small pieces (empty-spot marker, selection ring,
// padlock, the board's home button, news badge, speech bubble).
//
//   flatart [--styles FILE] [--out DIR] [--emoji-font FILE]
//
// Run by hand; the output is committed. Rooms are 1080 x 1240 (drawn 1:1 on the canvas),
// styles 256 x 256 with the emoji standing on the lower edge.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "Palette.h"
#include "Raster.h"

namespace fs = std::filesystem;
using namespace uiart;

namespace {

constexpr float kPi = 3.14159265f;
// Room painters run their full-width fills 10 pixels past these bounds, so a shape's own edge
// falls outside the picture.
constexpr int kW = 1080, kH = 1240;
constexpr int kStyle = 256;
constexpr int kEmojiBitmapSize = 109;  // the only size the colour bitmaps exist at

// One generator with a fixed seed feeds every rnd() call, so a rerun repeats the same pictures.
// Its state carries over from room to room: an extra draw in one room shifts the stars, clouds and
// house heights of the rooms painted after it.
std::mt19937& rng() {
  static std::mt19937 g(20270102);
  return g;
}
float rnd(float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng()); }

Shape rect(float x0, float y0, float x1, float y1, float r = 0) { return roundRect(x0, y0, x1, y1, r); }

// ---------------------------------------------------------------- room pieces

void wall(Raster& r, float floorY, Rgba top, Rgba bottom, Rgba pattern, int kind) {
  // Reaches 10 pixels below floorY so that no gap opens at the seam. The floor painter has to run
  // later and cover that strip.
  r.fill(rect(-10, -10, kW + 10, floorY + 10), vertical(0, floorY, {top, mix(top, bottom, 0.5f), bottom}));
  if (kind == 0) {  // soft stripes and dots, as on the start screen
    // Stripes are 60 wide with 60 between them: 30 to 90, 150 to 210 and so on. Even dot rows
    // start at x = 0, in the gaps, and odd rows at x = 60, on the middle of a stripe.
    for (int x = 0; x < kW; x += 120) r.fill(rect(x + 30, -10, x + 90, floorY), pattern, 0.16f);
    for (int y = 60, row = 0; y < floorY - 40; y += 120, ++row)
      for (int x = (row % 2) * 60; x < kW + 60; x += 120) r.fill(circle({float(x), float(y)}, 5), pattern, 0.35f);
  } else if (kind == 1) {  // tiles
    // Tiles sit on a 90-pixel grid, 82 wide with 8 of joint. Even rows start at x = -45 and odd
    // rows at 0, which gives the half-tile offset and still fills the left edge.
    for (int y = 0; y < floorY; y += 90)
      for (int x = ((y / 90) % 2) * 45 - 45; x < kW; x += 90) {
        Shape t = rect(x + 4, y + 4, x + 86, y + 86, 10);
        r.fill(t, pattern, 0.22f);
        // The tile minus itself moved 3 down leaves a thin strip along its upper edge, the
        // highlight. Clipping to the tile keeps the softened strip off the joints.
        r.fillClipped(cut(t, moved(t, {0, 3})), t, solid(kWhite), 0.35f, 1);
      }
  } else if (kind == 2) {  // little flowers
    // Five petals turned 72 degrees apart make a flower. Odd rows move by 70, half the 140
    // spacing, so flowers stand between those of the row above.
    for (int y = 70, row = 0; y < floorY - 30; y += 140, ++row)
      for (int x = (row % 2) * 70 + 35; x < kW; x += 140)
        for (int k = 0; k < 5; ++k)
          r.fill(petal({float(x), float(y)}, k * 2 * kPi / 5, 16, 11), pattern, 0.3f);
  }
}

void skirting(Raster& r, float floorY) {
  r.fill(rect(-10, floorY - 26, kW + 10, floorY + 4, 4), vertical(floorY - 26, floorY + 4, {hex(0xFFF8EE), hex(0xEBDAC8)}));
  r.fill(rect(-10, floorY + 4, kW + 10, floorY + 20), kShadow, 0.12f, 8);
}

void planks(Raster& r, float floorY, Rgba a, Rgba b) {
  r.fill(rect(-10, floorY, kW + 10, kH + 10), vertical(floorY, kH, {a, mix(a, b, 0.5f), b}));
  // Seams lie 64 apart, the first 26 below floorY: with floorY = 900 they fall at 926, 990, 1054
  // and so on.
  for (int row = 0; floorY + row * 64 < kH; ++row) {
    float y = floorY + 26 + row * 64;
    r.fill(rect(-10, y, kW + 10, y + 3, 1), hex(0xB7876A), 0.45f);
    // End joints alternate by half their 340 spacing: x = 60, 400, 740 on even rows and 230, 570,
    // 910 on odd ones. From the second row on, y - 61 is the lower edge of the 3-pixel seam above,
    // so a joint runs from seam to seam.
    for (float x = (row % 2) * 170 + 60; x < kW; x += 340) r.fill(rect(x, y - 61, x + 3, y, 1), hex(0xB7876A), 0.35f);
  }
}

void floorTiles(Raster& r, float floorY, Rgba a, Rgba b) {
  r.fill(rect(-10, floorY, kW + 10, kH + 10), a);
  for (int row = 0; floorY + row * 80 < kH; ++row)
    for (int col = 0; col * 80 < kW + 80; ++col)
      if ((row + col) % 2) r.fill(rect(col * 80.f, floorY + row * 80, col * 80.f + 80, floorY + row * 80 + 80), b, 0.8f);
  // Shades both tile colours at once, from nothing at the wall to 12% at the front, so it has to
  // follow the checkerboard.
  r.fill(rect(-10, floorY, kW + 10, kH + 10), vertical(floorY, kH, {hex(0xFFFFFF, 0.0f), hex(0x5A3440, 0.12f)}));
}

// Painted from the outside in, since each smaller ellipse covers the middle of the one before.
void rug(Raster& r, V2 c, float rx, float ry, Rgba outer, Rgba inner, Rgba middle) {
  Shape s = ellipse(c, rx, ry);
  r.fill(moved(s, {0, 10}), kShadow, 0.18f, 10);
  r.fill(s, outer);
  r.fill(ellipse(c, rx * 0.9f, ry * 0.85f), mix(outer, kCream, 0.35f));
  // An ellipse with a smaller one cut out, leaving a thin band. For radii 430 and 110 it is 21.5
  // wide at the sides and 8.8 at the top and bottom, which keeps the rug lying flat in
  // perspective.
  r.fill(cut(ellipse(c, rx * 0.75f, ry * 0.66f), ellipse(c, rx * 0.7f, ry * 0.58f)), kCream, 0.8f);
  r.fill(ellipse(c, rx * 0.5f, ry * 0.4f), middle);
  (void)inner;
}

// An arched or square window on a sky; `night` gives the start screen's dusk with the moon.
void window(Raster& r, float x0, float y0, float x1, float y1, bool arched, bool night) {
  // The arch is a half circle as wide as the window, so y0 stays the highest point of the glass.
  // For x from 400 to 680 and y0 = 230 the radius is 140 and the centre lies at y = 370.
  float arch = arched ? (x1 - x0) / 2 : 0;
  // The window's outline grown by g on all sides. Frame, inner edge and glass come from this one
  // function with g = 30, 20 and 0, so they stay parallel for both window forms.
  auto shape = [&](float g) {
    if (!arched) return rect(x0 - g, y0 - g, x1 + g, y1 + g, 10 + g * 0.3f);
    return unite(rect(x0 - g, y0 + arch - g, x1 + g, y1 + g, 8), circle({(x0 + x1) / 2, y0 + arch}, (x1 - x0) / 2 + g));
  };
  r.fill(moved(shape(30), {0, 12}), kShadow, 0.18f, 14);
  r.fill(shape(30), hex(0xFFFAF2));
  r.fill(shape(20), hex(0xF1E2D2));
  // Everything seen through the window is clipped to this shape, which lets the moon's glow, the
  // hill and the bars below be drawn larger than the opening.
  Shape glass = shape(0);
  if (night)
    r.fill(glass, vertical(y0, y1, {hex(0x8E89BC), hex(0xB79BC2), hex(0xE3B2B8), hex(0xF6CDB5)}));
  else
    r.fill(glass, vertical(y0, y1, {hex(0xA9D2EE), hex(0xCBE5F3), hex(0xF3E9DA)}));
  if (night) {
    // Stars keep to the upper half of the glass. They draw from the shared generator, so changing
    // their number also changes what later rooms get from it.
    for (int i = 0; i < 24; ++i)
      r.fillClipped(circle({rnd(x0 + 10, x1 - 10), rnd(y0 + 20, (y0 + y1) / 2)}, rnd(1.5f, 3)), glass, solid(kCream), rnd(0.5f, 0.9f));
    V2 m{x0 + (x1 - x0) * 0.68f, y0 + (y1 - y0) * 0.3f};
    // The glow fades to nothing exactly at its own radius, so the circle shows no rim. It goes
    // under the moon's disc.
    r.fillClipped(circle(m, 110), glass, radial(m, 110, {{0, hex(0xFFF3D6, 0.7f)}, {1, hex(0xFFF3D6, 0)}}));
    r.fillClipped(circle(m, 44), glass, vertical(m.y - 44, m.y + 44, {hex(0xFFF9E8), hex(0xFCE6B8)}));
  } else {
    // Day clouds have fixed places, at 25%, 55% and 85% of the width with the middle one lower, so
    // a day window takes nothing from the random generator.
    for (int i = 0; i < 3; ++i) {
      V2 c{x0 + (x1 - x0) * (0.25f + 0.3f * i), y0 + (y1 - y0) * (0.3f + 0.12f * (i % 2))};
      Shape cloud = unite(unite(circle(c, 30), circle(c + V2{34, 8}, 24)), circle(c + V2{-32, 10}, 22));
      r.fillClipped(cloud, glass, solid(kWhite), 0.85f);
    }
  }
  // Rooftops far away.
  float hy = y1 - (y1 - y0) * 0.18f;
  r.fillClipped(ellipse({(x0 + x1) / 2, y1 + 30}, (x1 - x0) * 0.7f, (y1 - y0) * 0.22f), glass,
                solid(night ? hex(0x9F9AB8) : hex(0xB9D3AE)), 1.f);
  // A house is 60 wide and the loop stops 60 short of the right side, so no wall is cut off by it.
  // A window from 400 to 680 gets two, at x = 430 and 540.
  for (float x = x0 + 30; x < x1 - 60; x += 110) {
    Shape house = unite(rect(x, hy, x + 60, y1, 3), polygon({{x - 8, hy + 2}, {x + 30, hy - 30}, {x + 68, hy + 2}}));
    r.fillClipped(house, glass, solid(night ? hex(0x877FA6) : hex(0xE8C6A4)), 1.f);
    r.fillClipped(rect(x + 20, hy + 14, x + 40, hy + 34, 3), glass, solid(night ? hex(0xFFDFA0) : hex(0xFFF4E0)), 0.9f);
  }
  float mx = (x0 + x1) / 2;
  r.fillClipped(rect(mx - 8, y0 - 40, mx + 8, y1, 4), glass, solid(hex(0xFFFAF2)), 1.f);
  // The crossbar sits halfway between the foot of the arch and the sill: 505 for an arched window
  // with y0 = 230, y1 = 640 and radius 140. Without an arch that is simply mid-height. Both bars
  // overshoot and are trimmed by the glass.
  r.fillClipped(rect(x0 - 20, (y0 + arch + y1) / 2 - 7, x1 + 20, (y0 + arch + y1) / 2 + 7, 4), glass, solid(hex(0xFFFAF2)), 1.f);
  // The sill.
  r.fill(moved(rect(x0 - 40, y1, x1 + 40, y1 + 32, 12), {0, 10}), kShadow, 0.2f, 8);
  // Comes last because the sill, 32 high, has to cover the frame's lower border, which reaches 30
  // below y1.
  r.fill(rect(x0 - 40, y1, x1 + 40, y1 + 32, 12), vertical(y1, y1 + 32, {hex(0xFFFCF6), hex(0xEBDCCB)}));
}

// Call it after window(): the drapes hang in front of the frame and part of the glass. x0 and x1
// are the rod's ends, and each drape grows inward from its end.
void curtains(Raster& r, float x0, float x1, float top, float length, Rgba body, Rgba deep) {
  r.fill(rect(x0, top - 8, x1, top + 8, 8), hex(0xC99A7A));
  r.fill(circle({x0, top}, 14), hex(0xB5866A));
  r.fill(circle({x1, top}, 14), hex(0xB5866A));
  for (int side = 0; side < 2; ++side) {
    // s mirrors the drape: +1 runs rightward from x0, -1 leftward from x1. Every horizontal offset
    // below is multiplied by it.
    float s = side ? -1.f : 1.f, xs = side ? x1 : x0;
    std::vector<V2> pts{{xs, top + 6}, {xs + s * 120, top + 6}};
    for (int i = 0; i <= 20; ++i) {
      float t = i / 20.f;
      // A bell-shaped dip pinches the drape at 60% of its length, as if tied back. With the width
      // formula below, the drape is about 120 wide at the rod, 54 at the tie (36 + 18) and about
      // 149 at the hem.
      float waist = 1 - 0.7f * std::exp(-std::pow((t - 0.6f) / 0.18f, 2));
      pts.push_back({xs + s * (120 * waist + 30 * t), top + 6 + t * length});
    }
    // The last corner lies 20 outside the rod's end, so the outer edge slants outward as the
    // polygon closes back to its first point.
    pts.push_back({xs - s * 20, top + 6 + length});
    Shape drape = polygon(pts);
    r.fill(moved(drape, {s * 6, 8}), kShadow, 0.16f, 8);
    r.fill(drape, vertical(top, top + length, {mix(body, kWhite, 0.2f), body, deep}));
    // Fold shadows 40 and 80 in from the rod's end. At the tie the drape is just 54 wide, so the
    // second fold disappears there; clipping to the drape takes care of it.
    for (int k = 1; k < 3; ++k)
      r.fillClipped(rect(xs + s * k * 40 - 6, top, xs + s * k * 40 + 6, top + length, 6), drape, solid(deep), 0.22f, 5);
  }
}

// y is the board's upper face. The board takes 20 pixels below it and the tapering brackets 24
// more, so keep 44 free under a shelf.
void shelf(Raster& r, float x0, float x1, float y) {
  r.fill(moved(rect(x0, y, x1, y + 20, 6), {0, 8}), kShadow, 0.18f, 6);
  r.fill(rect(x0, y, x1, y + 20, 6), vertical(y, y + 20, {hex(0xE8C6A4), hex(0xC69A78)}));
  for (float x : {x0 + 30, x1 - 30}) r.fill(polygon({{x - 6, y + 20}, {x + 6, y + 20}, {x + 2, y + 44}, {x - 2, y + 44}}), hex(0xB38866));
}

// Has to be a room's last step, so that it darkens everything alike. Shade begins 630 from the
// centre (0.7 of 900), while the edges' midpoints lie 540 and 620 away and the corners about 822.
// So the corners darken, short of the full 20%, and the middles of the edges stay clear.
void vignette(Raster& r) {
  r.fill(rect(-10, -10, kW + 10, kH + 10),
         radial({kW / 2.f, kH / 2.f}, 900, {{0, hex(0x5A3440, 0)}, {0.7f, hex(0x5A3440, 0)}, {1, hex(0x5A3440, 0.2f)}}));
}

void stringLights(Raster& r, float y) {
  std::vector<V2> wire;
  // Three half waves across the picture. y grows downward, so the wire hangs 40 below y at one
  // sixth of the way, rises 40 above it in the middle and hangs again. It starts and ends 20
  // outside the canvas.
  for (int i = 0; i <= 40; ++i) {
    float t = i / 40.f;
    wire.push_back({-20 + t * (kW + 40), y + 40 * std::sin(t * kPi * 3)});
  }
  for (size_t i = 1; i < wire.size(); ++i) r.fill(capsule(wire[i - 1], wire[i], 2.2f), hex(0x8C7A68), 0.8f);
  // Every fourth point from the third carries a bulb: 2, 6, up to 38, ten in all. i / 4 counts
  // them 0 to 9, and its remainder by 3 cycles the colours.
  for (size_t i = 2; i < wire.size(); i += 4) {
    V2 b = wire[i] + V2{0, 20};
    Rgba c = (i / 4) % 3 == 0 ? hex(0xFFE3A0) : (i / 4) % 3 == 1 ? hex(0xFFC9B0) : hex(0xEAF2D0);
    r.fill(circle(b, 44), radial(b, 44, {{0, withAlpha(c, 0.5f)}, {1, withAlpha(c, 0)}}));
    r.fill(ellipse(b, 10, 14), c);
  }
}

// ---------------------------------------------------------------- rooms

Raster living() {
  Raster r(kW, kH);
  const float floorY = 900;
  wall(r, floorY, hex(0xF4DCCB), hex(0xF3DDCB), hex(0xE7B9A8), 0);
  r.fill(ellipse({540, 420}, 520, 380), radial({540, 420}, 520, {{0, hex(0xFFF6E6, 0.8f)}, {1, hex(0xFFF6E6, 0)}}));
  window(r, 400, 230, 680, 640, true, true);
  curtains(r, 330, 750, 200, 560, kRose, hex(0xD4909C));
  shelf(r, 800, 1000, 645);
  stringLights(r, 90);
  skirting(r, floorY);
  planks(r, floorY, hex(0xE6C09E), hex(0xD2A07E));
  // Light falling from the window onto the boards. Its upper edge repeats the window's 400 to 680,
  // so move both together; it belongs after the planks and before the rug that lies on top.
  r.fill(polygon({{400, floorY}, {680, floorY}, {820, kH}, {260, kH}}), vertical(floorY, kH, {hex(0xFFF4E0, 0.35f), hex(0xFFF4E0, 0)}));
  rug(r, {540, 1110}, 430, 110, kSage, kSage, hex(0xF0C8C4));
  vignette(r);
  return r;
}

Raster kitchen() {
  Raster r(kW, kH);
  const float floorY = 1000;
  wall(r, floorY, hex(0xEAF3E6), hex(0xE3EEDD), hex(0xBFD8B4), 1);
  window(r, 420, 400, 660, 680, false, false);
  // Counter along the wall, cupboards above the sides.
  for (float x0 : {40.f, 720.f}) {
    // The two cupboards mirror each other: 40 to 360 and 720 to 1040 leave the same 40 margin at
    // both sides.
    Shape cup = rect(x0, 140, x0 + 320, 330, 14);
    r.fill(moved(cup, {0, 10}), kShadow, 0.16f, 10);
    r.fill(cup, vertical(140, 330, {hex(0xFFFAF2), hex(0xF1E2D2)}));
    r.fill(rect(x0 + 14, 154, x0 + 152, 316, 10), hex(0xF6E9DA));
    r.fill(rect(x0 + 168, 154, x0 + 306, 316, 10), hex(0xF6E9DA));
    for (float k : {x0 + 140, x0 + 180}) r.fill(circle({k, 235}, 7), hex(0xC99A7A));
  }
  shelf(r, 60, 220, 575);
  shelf(r, 760, 960, 515);
  r.fill(moved(rect(30, 865, kW - 30, 1000, 10), {0, 10}), kShadow, 0.18f, 10);
  r.fill(rect(30, 880, kW - 30, 1000, 8), vertical(880, 1000, {hex(0xA3C59B), hex(0x78A474)}));
  // Five doors, 180 wide and 20 apart, from x = 60 to 1040; the counter's front shows 30 beyond
  // them on both sides.
  for (float x = 60; x < kW - 60; x += 200) {
    r.fill(rect(x, 895, x + 180, 985, 10), hex(0xB4D1A6));
    r.fill(rect(x + 70, 905, x + 110, 915, 4), hex(0xFFF8EE), 0.8f);
  }
  // Drawn after the front and 5 pixels over its upper edge (885 against 880), so worktop and front
  // join without a gap.
  r.fill(rect(20, 855, kW - 20, 885, 8), vertical(855, 885, {hex(0xFFFCF6), hex(0xE9D7C2)}));
  floorTiles(r, floorY, hex(0xF8EBDD), hex(0xEED6C0));
  // A table in front, for the treats.
  Shape top = rect(200, 1150, 880, 1180, 14);
  r.fill(moved(top, {0, 10}), kShadow, 0.2f, 10);
  // The legs run to 1250, past the canvas height of 1240, so the table is cut by the picture's
  // lower edge instead of ending above it.
  r.fill(rect(240, 1180, 262, 1250), hex(0xC69A78));
  r.fill(rect(818, 1180, 840, 1250), hex(0xC69A78));
  r.fill(top, vertical(1150, 1180, {hex(0xF0D2B4), hex(0xD9B08C)}));
  vignette(r);
  return r;
}

Raster bedroom() {
  Raster r(kW, kH);
  const float floorY = 900;
  wall(r, floorY, hex(0xE9E1F2), hex(0xE4D9EE), hex(0xC8B3DD), 2);
  window(r, 610, 190, 850, 510, true, true);
  curtains(r, 560, 900, 170, 420, hex(0xB9A6D6), hex(0x9C87BE));
  shelf(r, 60, 240, 530);
  // A dresser under the mirror's place.
  Shape dresser = rect(320, 605, 540, 900, 12);
  r.fill(moved(dresser, {0, 10}), kShadow, 0.18f, 10);
  r.fill(dresser, vertical(605, 900, {hex(0xFFFAF2), hex(0xEFDCC8)}));
  for (int k = 0; k < 3; ++k) {
    // The step of 88 is a drawer's 74 plus a gap of 14.
    float y = 630 + k * 88;
    r.fill(rect(336, y, 524, y + 74, 10), hex(0xF6E9DA));
    r.fill(capsule({410, y + 37}, {450, y + 37}, 5), hex(0xC99A7A));
  }
  // The top board overhangs the dresser by 10 at both sides and hides its rounded upper corners.
  r.fill(rect(310, 595, 550, 615, 8), hex(0xE8C6A4));
  skirting(r, floorY);
  planks(r, floorY, hex(0xE9CDB5), hex(0xD6AF92));
  rug(r, {520, 1120}, 420, 100, hex(0xD9C2EC), hex(0xD9C2EC), hex(0xF6CDD0));
  vignette(r);
  return r;
}

Raster balcony() {
  Raster r(kW, kH);
  const float floorY = 900;
  // Open sky over the town at golden hour.
  r.fill(rect(-10, -10, kW + 10, floorY + 10), vertical(0, floorY, {hex(0x9CC3DF), hex(0xCFE6F5), hex(0xFBE2C8), hex(0xF7C9A8)}));
  r.fill(circle({820, 560}, 220), radial({820, 560}, 220, {{0, hex(0xFFF1C8, 0.8f)}, {1, hex(0xFFF1C8, 0)}}));
  r.fill(circle({820, 560}, 70), vertical(490, 630, {hex(0xFFF6D8), hex(0xFCDDA0)}));
  for (int i = 0; i < 4; ++i) {
    // Random places, taken from the generator after the living room and bedroom have used it. The
    // limits keep cloud centres below the beam and well above the rooftops.
    V2 c{rnd(80, 1000), rnd(120, 380)};
    Shape cloud = unite(unite(circle(c, 40), circle(c + V2{46, 10}, 32)), circle(c + V2{-44, 12}, 30));
    r.fill(cloud, kWhite, 0.8f);
  }
  r.fill(ellipse({300, 900}, 520, 170), hex(0xB9D3AE));
  r.fill(ellipse({860, 920}, 480, 140), hex(0xA3C59B));
  for (float x = 20; x < kW; x += 130) {
    // h sets how high a house rises: walls begin between y = 740 and 800, with the roof's peak 40
    // higher. Walls go down to 900, so the hills behind never show under a house.
    float h = rnd(60, 120), y = 860 - h;
    Shape house = unite(rect(x, y, x + 80, 900, 4), polygon({{x - 10, y + 2}, {x + 40, y - 40}, {x + 90, y + 2}}));
    r.fill(house, hex(0xE8C6A4));
    r.fill(rect(x + 28, y + 20, x + 52, y + 44, 3), hex(0xFFF4E0), 0.9f);
  }
  // A beam above with the hooks for hanging things.
  r.fill(moved(rect(-10, 0, kW + 10, 60), {0, 8}), kShadow, 0.18f, 8);
  r.fill(rect(-10, 0, kW + 10, 60), vertical(0, 60, {hex(0xD9B08C), hex(0xC69A78)}));
  // Deck and railing.
  r.fill(rect(-10, floorY, kW + 10, kH + 10), vertical(floorY, kH, {hex(0xD9B08C), hex(0xC69A78)}));
  for (float y = floorY + 50; y < kH; y += 56) r.fill(rect(-10, y, kW + 10, y + 3), hex(0xA9846A), 0.5f);
  // The scene is painted from far to near, so the railing has to come after the town it stands in
  // front of.
  r.fill(rect(-10, 700, kW + 10, 724, 8), vertical(700, 724, {hex(0xFFFAF2), hex(0xE9D7C2)}));
  for (float x = 20; x < kW; x += 70) {
    r.fill(moved(rect(x, 724, x + 16, floorY), {4, 0}), kShadow, 0.12f, 3);
    r.fill(rect(x, 724, x + 16, floorY, 6), hex(0xFFF8EE));
  }
  // The lower rail covers the feet of the posts and the line where the deck begins, both at
  // floorY.
  r.fill(rect(-10, floorY - 12, kW + 10, floorY + 8, 4), hex(0xF3E4D2));
  vignette(r);
  return r;
}

Raster bathroom() {
  Raster r(kW, kH);
  const float floorY = 900;
  wall(r, floorY, hex(0xE6F1F7), hex(0xDCEBF3), hex(0xA9CBE0), 1);
  // A band of darker tiles at hand height, as bathrooms have.
  r.fill(rect(-10, 760, kW + 10, 790), hex(0x9CC3DF), 0.45f);
  window(r, 420, 200, 660, 470, false, false);
  shelf(r, 60, 260, 625);
  shelf(r, 700, 940, 705);
  skirting(r, floorY);
  floorTiles(r, floorY, hex(0xF4F8FB), hex(0xD7EAF6));
  // A soft bath mat.
  Shape mat = roundRect(220, 1130, 860, 1210, 36);
  r.fill(moved(mat, {0, 8}), kShadow, 0.16f, 8);
  r.fill(mat, hex(0xB9D6AE));
  r.fill(roundRect(240, 1145, 840, 1195, 26), hex(0xCFE6C4));
  // The fringe runs from x = 260 to 820, inside the straight part of the mat's lower edge: corners
  // of radius 36 leave 256 to 824. Sharing the mat's colour, the threads seem to grow out of it.
  for (float x = 260; x < 840; x += 40) r.fill(capsule({x, 1210}, {x, 1224}, 4), hex(0xB9D6AE));
  vignette(r);
  return r;
}

// ---------------------------------------------------------------- styles

void hueShift(Raster& r, float degrees) {
  if (degrees == 0) return;
  float a = degrees * kPi / 180, c = std::cos(a), s = std::sin(a);
  for (int y = 0; y < r.height(); ++y)
    for (int x = 0; x < r.width(); ++x) {
      float* p = r.at(x, y);
      // Colours are stored multiplied by alpha. Fully clear pixels are skipped because the next
      // line divides by alpha.
      if (p[3] <= 0) continue;
      float R = p[0] / p[3], G = p[1] / p[3], B = p[2] / p[3];
      // Rotate the chroma in YIQ, keeping the brightness.
      float Y = 0.299f * R + 0.587f * G + 0.114f * B, I = 0.596f * R - 0.274f * G - 0.322f * B,
            Q = 0.211f * R - 0.523f * G + 0.312f * B;
      float I2 = I * c - Q * s, Q2 = I * s + Q * c;
      float nr = Y + 0.956f * I2 + 0.621f * Q2, ng = Y - 0.272f * I2 - 0.647f * Q2, nb = Y - 1.106f * I2 + 1.703f * Q2;
      // Clamps before multiplying alpha back in, so that no channel ends up larger than its
      // pixel's alpha.
      p[0] = std::clamp(nr, 0.f, 1.f) * p[3];
      p[1] = std::clamp(ng, 0.f, 1.f) * p[3];
      p[2] = std::clamp(nb, 0.f, 1.f) * p[3];
    }
}

// Code points without the presentation selector, which the font does not draw as a glyph.
std::string withoutSelector(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // EF B8 8F is U+FE0F in UTF-8. Adding 2 here and 1 in the loop steps over all three bytes, so
    // E2 9D A4 EF B8 8F comes out as E2 9D A4.
    if (i + 2 < s.size() && (unsigned char)s[i] == 0xEF && (unsigned char)s[i + 1] == 0xB8 && (unsigned char)s[i + 2] == 0x8F) {
      i += 2;
      continue;
    }
    out += s[i];
  }
  return out;
}

// On failure it returns false with the reason in err and leaves out untouched; on success out is
// replaced by a new kStyle square.
bool style(TTF_Font* font, const std::string& emoji, float hue, Raster& out, std::string& err) {
  SDL_Surface* s = TTF_RenderUTF8_Blended(font, withoutSelector(emoji).c_str(), SDL_Color{255, 255, 255, 255});
  if (!s) {
    err = TTF_GetError();
    return false;
  }
  Raster glyph = Raster::fromSurface(s);
  SDL_FreeSurface(s);
  // Crop to what shows.
  int x0 = glyph.width(), y0 = glyph.height(), x1 = -1, y1 = -1;
  // The bounds start inside out (x0 at the width, x1 at -1), so the first visible pixel sets all
  // four. Alpha up to 0.03 counts as empty, which keeps a faint fringe from widening the crop.
  for (int y = 0; y < glyph.height(); ++y)
    for (int x = 0; x < glyph.width(); ++x)
      if (glyph.at(x, y)[3] > 0.03f) {
        x0 = std::min(x0, x); x1 = std::max(x1, x); y0 = std::min(y0, y); y1 = std::max(y1, y);
      }
  if (x1 < 0) {
    err = "the emoji font draws nothing for " + emoji;
    return false;
  }
  // Both bounds are inclusive, hence the + 1.
  Raster crop(x1 - x0 + 1, y1 - y0 + 1);
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) std::copy_n(glyph.at(x, y), 4, crop.at(x - x0, y - y0));
  hueShift(crop, hue);
  out = Raster(kStyle, kStyle);
  // The tighter side decides, so the emoji keeps its proportions, and small ones are enlarged too.
  // A 128 x 100 crop gets min(1.72, 2.16) = 1.72 and becomes 220 x 172, standing on y = 238 with
  // 18 free at both sides.
  float scale = std::min(220.f / crop.width(), 216.f / crop.height());
  float w = crop.width() * scale, h = crop.height() * scale;
  float bottom = kStyle - 18;
  // Goes in before the emoji, which then stands on it. The 18 pixels left under the emoji make
  // room for the shadow's lower half and its soft edge.
  out.fill(ellipse({kStyle / 2.f, bottom - 4}, w * 0.42f, 14), kShadow, 0.22f, 8);
  out.draw(crop, (kStyle - w) / 2, bottom - h, scale);
  return true;
}

// ---------------------------------------------------------------- small pieces

Raster spotMarker() {
  Raster r(140, 140);
  V2 c{70, 70};
  r.fill(circle(c, 62), kWhite, 0.55f, 2);
  // Sixteen dots, 22.5 degrees apart. At distance 56 with radius 5 they reach 61, just inside the
  // disc's 62.
  for (int k = 0; k < 16; ++k) {
    float a = k * 2 * kPi / 16;
    V2 p{c.x + std::cos(a) * 56, c.y + std::sin(a) * 56};
    r.fill(circle(p, 5), kPlumSoft, 0.9f);
  }
  r.fill(capsule({70, 44}, {70, 96}, 8), kPeachDeep);
  r.fill(capsule({44, 70}, {96, 70}, 8), kPeachDeep);
  return r;
}

Raster selectionRing() {
  Raster r(200, 200);
  V2 c{100, 100};
  r.fill(circle(c, 96), kGoldLight, 0.35f, 4);
  // The ring is 12 wide, with a 4-wide white line along its middle. Inside it there is just the
  // faint glow, so whatever the ring is laid over stays visible.
  r.fill(cut(circle(c, 92), circle(c, 80)), kGold, 1.f);
  r.fill(cut(circle(c, 88), circle(c, 84)), kWhite, 0.6f);
  return r;
}

Raster padlock() {
  Raster r(160, 180);
  // The shackle's ends reach y = 110, well below the body's upper edge at 76; the body is drawn
  // over them and hides where they stop.
  r.fill(cut(roundRect(38, 10, 122, 110, 42), roundRect(56, 28, 104, 110, 26)), vertical(10, 110, {hex(0xD8D2DC), hex(0xA89CB0)}));
  Shape body = roundRect(20, 76, 140, 172, 22);
  r.fill(moved(body, {0, 6}), kShadow, 0.25f, 6);
  r.fill(body, vertical(76, 172, {kGoldLight, kGold, kGoldDeep}));
  bevel(r, body, 5);
  r.fill(circle({80, 116}, 14), kPlum);
  r.fill(roundRect(74, 118, 86, 150, 5), kPlum);
  return r;
}

Raster homeButton() {
  Raster r(140, 140);
  Shape disc = circle({70, 70}, 64);
  r.fill(moved(disc, {0, 5}), kShadow, 0.25f, 6);
  r.fill(disc, vertical(6, 134, {hex(0xFFD2A8), hex(0xF6A676), hex(0xE38A62)}));
  bevel(r, disc, 5);
  Shape roof = grow(polygon({{30, 70}, {70, 34}, {110, 70}}), 6);
  // Roof and walls become one shape, so they cast a single shadow and show no seam between them.
  Shape house = unite(roof, roundRect(42, 66, 98, 106, 8));
  r.fill(moved(house, {0, 4}), kShadow, 0.2f, 4);
  r.fill(house, kCream);
  r.fill(roundRect(62, 80, 78, 106, 5), kRoseDeep);
  // The chimney has the house's cream, so it shows just where it rises past the right slope of the
  // roof.
  r.fill(roundRect(84, 40, 94, 60, 3), kCream);
  return r;
}

Raster newsBadge() {
  Raster r(64, 64);
  Shape disc = circle({32, 32}, 28);
  r.fill(moved(disc, {0, 3}), kShadow, 0.25f, 4);
  r.fill(disc, vertical(4, 60, {hex(0xF28C8C), hex(0xD95F6A)}));
  r.fill(capsule({32, 18}, {32, 36}, 5), kWhite);
  r.fill(circle({32, 46}, 5), kWhite);
  return r;
}

Raster bubble() {
  Raster r(400, 150);
  // The tail starts at y = 110, 8 above the body's lower edge, so the union leaves no line between
  // them. Its tip at y = 146 needs the canvas to be taller than the body.
  Shape b = unite(roundRect(8, 8, 392, 118, 40), polygon({{60, 110}, {110, 110}, {56, 146}}));
  r.fill(moved(b, {0, 6}), kShadow, 0.2f, 6);
  r.fill(b, kCream);
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App cli{"Draws the flat screen's pictures into assets/UI/Flat/"};
  std::string out = std::string(PETALUNE_SOURCE_DIR) + "/assets/UI/Flat";
  std::string stylesFile = std::string(PETALUNE_SOURCE_DIR) + "/tools/flatart/styles.json";
  std::string emojiFont = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";
  cli.add_option("--out", out, "output folder");
  cli.add_option("--styles", stylesFile, "emoji and hue of each decoration style");
  cli.add_option("--emoji-font", emojiFont, "colour emoji font");
  std::string sheetFile;
  cli.add_option("--sheet", sheetFile, "also writes every style on one picture, to look them over");
  // Returns from main here for --help or bad arguments, before SDL is started or a file is
  // written.
  CLI11_PARSE(cli, argc, argv);

  // IMG_Init returns the formats it could load, so 0 means failure, while the other two return 0
  // for success. SDL_Init(0) starts no subsystem, so no display is needed.
  if (SDL_Init(0) != 0 || TTF_Init() != 0 || IMG_Init(IMG_INIT_PNG) == 0) {
    std::fprintf(stderr, "SDL start-up failed: %s\n", SDL_GetError());
    return 1;
  }
  int failures = 0;
  fs::create_directories(out);
  // A picture that cannot be saved is counted and the run goes on; the count decides the exit code
  // at the end.
  auto save = [&](const std::string& name, const Raster& r, bool opaque = false) {
    fs::path p = fs::path(out) / (name + ".png");
    if (r.savePng(p.string(), opaque))
      std::printf("%-34s %4d x %-4d %7.1f KB\n", name.c_str(), r.width(), r.height(), fs::file_size(p) / 1024.0);
    else
      ++failures;
  };
  // Keep this order: the living room, bedroom and balcony take their random numbers from one
  // generator in turn, so swapping them changes the pictures. Rooms are saved as opaque, since
  // their walls and floors fill the whole canvas.
  save("room_living", living(), true);
  save("room_kitchen", kitchen(), true);
  save("room_bedroom", bedroom(), true);
  save("room_balcony", balcony(), true);
  save("room_bathroom", bathroom(), true);
  save("spot_empty", spotMarker());
  save("spot_ring", selectionRing());
  save("lock", padlock());
  save("home_btn", homeButton());
  save("badge", newsBadge());
  save("bubble", bubble());

  // By now the rooms and small pieces are on disk, so a missing font or a bad styles file costs
  // just the decoration styles.
  TTF_Font* font = TTF_OpenFont(emojiFont.c_str(), kEmojiBitmapSize);
  if (!font) {
    std::fprintf(stderr, "cannot open emoji font %s: %s\n", emojiFont.c_str(), TTF_GetError());
    return 1;
  }
  std::ifstream in(stylesFile);
  // With exceptions turned off, broken JSON gives a discarded value. A file that cannot be opened
  // reads as empty input and ends in the same message.
  nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
  if (doc.is_discarded() || !doc.contains("styles")) {
    std::fprintf(stderr, "%s: not a list of styles\n", stylesFile.c_str());
    return 1;
  }
  const int perRow = 12, cell = 128;
  const int count = static_cast<int>(doc["styles"].size());
  // Rounds the rows up: 30 styles give (30 + 11) / 12 = 3 rows, a sheet 384 high.
  Raster sheet(perRow * cell, ((count + perRow - 1) / perRow) * cell);
  sheet.fill(roundRect(-1, -1, sheet.width() + 1, sheet.height() + 1, 0), kCreamDeep);
  int index = 0;
  for (const auto& s : doc["styles"]) {
    Raster r;
    std::string err;
    if (!style(font, s.value("emoji", ""), s.value("hue", 0.f), r, err)) {
      std::fprintf(stderr, "%s: %s\n", s.value("icon", "?").c_str(), err.c_str());
      ++failures;
      continue;
    }
    save(s.value("icon", "?"), r);
    // Places the style at half size: index 14 goes to column 2, row 1, at (256, 128). index moves
    // on just for styles that were drawn, so a failed one leaves no hole in the sheet.
    sheet.draw(r, (index % perRow) * cell, (index / perRow) * cell, float(cell) / kStyle);
    ++index;
  }
  if (!sheetFile.empty() && !sheet.savePng(sheetFile, true)) ++failures;
  // The font has to be closed while SDL_ttf is still running, so this comes before TTF_Quit.
  TTF_CloseFont(font);
  TTF_Quit();
  IMG_Quit();
  SDL_Quit();
  return failures ? 1 : 0;
}
