// The board's pictures (assets/UI/Board/): the tray with its cells, the selection frame, the
// lock veil, the item marks (top level, wanted by an order), the cooldown dial, the producer
// badge and its sparkles, the merge burst and the drag hint. Same soft, rounded style and
// palette values as the start screen. The board is drawn at 100 pixels per world unit; a cell
// is 146 pixels.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "Palette.h"
#include "Raster.h"

namespace fs = std::filesystem;
using namespace uiart;

namespace {

constexpr float kPi = 3.14159265f;
constexpr int kCell = 146;

// The start screen's palette values.

Paint vertical(float y0, float y1, Rgba a, Rgba b) { return linear({0, y0}, {0, y1}, {{0, a}, {1, b}}); }

void softBevel(Raster& r, const Shape& body, float depth) {
  r.fillClipped(cut(body, moved(body, {0, depth})), body, solid(kWhite), 0.5f, 0.8f);
  r.fillClipped(cut(body, moved(body, {0, -depth})), body, solid(kShadow), 0.2f, 0.8f);
}

// A badge: plum outline, cream rim, painted body, bevel.
void badge(Raster& r, const Shape& s, const Paint& p) {
  r.fill(moved(grow(s, 4), {0, 3}), kShadow, 0.28f, 2.5f);
  r.fill(grow(s, 4), kPlum);
  r.fill(grow(s, 2), kCream);
  r.fill(s, p);
  softBevel(r, s, 2);
}

void twinkle(Raster& r, V2 c, float s, Rgba colour, float opacity = 1.f) {
  float t = s * 0.24f;
  Shape spark = polygon({{c.x, c.y - s}, {c.x + t, c.y - t}, {c.x + s, c.y}, {c.x + t, c.y + t}, {c.x, c.y + s},
                         {c.x - t, c.y + t}, {c.x - s, c.y}, {c.x - t, c.y - t}});
  r.fill(circle(c, s * 0.8f), colour, 0.3f * opacity, s * 0.5f);
  r.fill(grow(spark, 0.5f), colour, opacity);
}

// The tray: a rounded cream board with a soft shadow and 7 × 8 sunken cells in two tones.
Raster boardBack() {
  const int pad = 18;
  Raster r(7 * kCell + 2 * pad, 8 * kCell + 2 * pad);
  float w = float(r.width()), h = float(r.height());
  Shape tray = roundRect(4, 4, w - 4, h - 4, 44);
  r.fill(moved(tray, {0, 5}), kShadow, 0.22f, 6);
  r.fill(tray, vertical(0, h, hex(0xF3DCC6), hex(0xEBCDB4)));
  r.fill(cut(tray, grow(tray, -5)), kPlumSoft, 0.35f, 0.8f);
  for (int x = 0; x < 7; ++x)
    for (int y = 0; y < 8; ++y) {
      float x0 = pad + x * kCell + 5.f, y0 = pad + y * kCell + 5.f;
      Shape cell = roundRect(x0, y0, x0 + kCell - 10, y0 + kCell - 10, 24);
      bool light = (x + y) % 2 == 0;
      r.fill(cell, light ? kCream : hex(0xFBEBDD));
      // Sunken: a faint shade under the top edge, a light line along the bottom.
      r.fillClipped(cut(cell, moved(cell, {0, 4})), cell, solid(kPeachDeep), 0.22f, 1.0f);
      r.fillClipped(cut(cell, moved(cell, {0, -3})), cell, solid(kWhite), 0.6f, 0.8f);
    }
  return r;
}

// The selection frame: a warm gold ring with rounded corners and a soft glow.
Raster selectedFrame() {
  Raster r(150, 150);
  Shape outer = roundRect(8, 8, 142, 142, 30);
  Shape ring = cut(outer, roundRect(17, 17, 133, 133, 22));
  r.fill(grow(ring, 4), kGoldLight, 0.55f, 4);
  r.fill(grow(ring, 1.5f), kPlum, 0.85f);
  r.fill(ring, vertical(8, 142, kGoldLight, kGoldDeep));
  r.fillClipped(cut(ring, moved(ring, {0, 2.5f})), ring, solid(kWhite), 0.6f, 0.6f);
  for (V2 c : {V2{20, 20}, V2{130, 130}}) twinkle(r, c, 10, kWhite);
  return r;
}

// The lock veil: the item shows dimly through a cream veil, with a padlock in the corner.
Raster lockOverlay() {
  Raster r(136, 136);
  Shape veil = roundRect(4, 4, 132, 132, 24);
  r.fill(veil, kCream, 0.42f);
  V2 c{104, 102};
  Shape shackle = cut(roundRect(c.x - 13, c.y - 30, c.x + 13, c.y + 2, 13), roundRect(c.x - 7, c.y - 24, c.x + 7, c.y, 7));
  Shape body = roundRect(c.x - 19, c.y - 10, c.x + 19, c.y + 20, 8);
  r.fill(moved(grow(unite(shackle, body), 4), {0, 3}), kShadow, 0.3f, 2.5f);
  r.fill(grow(unite(shackle, body), 3.5f), kPlum);
  r.fill(shackle, vertical(c.y - 30, c.y, hex(0xE8E2DE), hex(0xB9ADA8)));
  r.fill(body, vertical(c.y - 10, c.y + 20, kGoldLight, kGoldDeep));
  softBevel(r, body, 2);
  r.fill(circle({c.x, c.y + 3}, 4), kPlum);
  r.fill(capsule({c.x, c.y + 4}, {c.x, c.y + 12}, 2), kPlum);
  return r;
}

// Top level of its family: a gold star badge.
Raster markTop() {
  Raster r(60, 60);
  Shape s = star({30, 31}, 24, 11, 3.5f);
  badge(r, s, vertical(6, 55, kGoldLight, kGoldDeep));
  r.fillClipped(circle({25, 23}, 5), s, solid(kWhite), 0.55f, 2);
  return r;
}

// Wanted by an order: a sage disc with a cream tick.
Raster markOrder() {
  Raster r(60, 60);
  Shape disc = circle({30, 30}, 22);
  badge(r, disc, vertical(8, 52, kSage, kSageDeep));
  Shape tick = unite(capsule({19, 31}, {27, 39}, 3.6f), capsule({27, 39}, {42, 22}, 3.6f));
  r.fill(moved(tick, {0, 1.5f}), kSageDark, 0.6f, 0.8f);
  r.fill(tick, kCream);
  return r;
}

// The cooldown dial: a cream clock face; the arc (drawn as a radial fill) is a soft blue disc.
Raster dialBack() {
  Raster r(64, 64);
  Shape face = circle({32, 32}, 25);
  badge(r, face, vertical(7, 57, kCream, kCreamDeep));
  return r;
}

Raster dialFill() {
  Raster r(48, 48);
  Shape disc = circle({24, 24}, 22);
  r.fill(disc, vertical(2, 46, kBlueLight, kBlueDeep));
  r.fill(cut(disc, circle({24, 24}, 19.5f)), kBlueDeep, 0.5f, 0.6f);
  r.fill(circle({24, 24}, 3), kPlum, 0.8f);
  return r;
}

// Ready to produce: a small lightning badge.
Raster producerFlag() {
  Raster r(48, 48);
  Shape disc = circle({24, 24}, 17);
  badge(r, disc, vertical(7, 41, kRoseLight, kPeach));
  Shape bolt = grow(polygon({{27, 11}, {15, 26}, {23, 26}, {19, 37}, {33, 21}, {25, 21}, {29, 11}}), 0.8f);
  r.fill(moved(bolt, {0, 1.2f}), kPeachDeep, 0.7f, 0.6f);
  r.fill(bolt, vertical(10, 38, hex(0xFFF6C8), kGold));
  return r;
}

Raster sparklePic() {
  Raster r(32, 32);
  twinkle(r, {16, 16}, 14, kGoldLight);
  r.fill(circle({16, 16}, 3), kWhite, 0.9f, 1.5f);
  return r;
}

// The merge burst: a warm glow with a ring of twinkles, faded out by the view.
Raster mergeBurst() {
  Raster r(190, 190);
  V2 c{95, 95};
  r.fill(circle(c, 80), radial(c, 80, {{0, withAlpha(kGoldLight, 0.85f)}, {0.55f, withAlpha(kPeach, 0.45f)},
                                          {1, withAlpha(kPeach, 0)}}));
  r.fill(cut(circle(c, 74), circle(c, 66)), kWhite, 0.55f, 2.5f);
  for (int k = 0; k < 8; ++k) {
    float a = k * 2 * kPi / 8 + 0.2f;
    float d = k % 2 ? 58.f : 70.f;
    twinkle(r, {c.x + std::cos(a) * d, c.y + std::sin(a) * d}, k % 2 ? 8.f : 12.f, kWhite);
  }
  return r;
}

// The drag hint under an equal item: a soft sage glow ring.
Raster dragHint() {
  Raster r(156, 156);
  Shape outer = roundRect(6, 6, 150, 150, 34);
  Shape ring = cut(outer, roundRect(16, 16, 140, 140, 26));
  r.fill(outer, kSage, 0.25f, 6);
  r.fill(ring, vertical(6, 150, hex(0xD3E8CB), kSageDeep), 0.9f, 1.2f);
  return r;
}

}  // namespace

// Writes the board's pictures into out/Board; returns the number of failures.
int drawBoardArt(const std::string& out) {
  int failures = 0;
  auto save = [&](const std::string& name, const Raster& r) {
    fs::path p = fs::path(out) / "Board" / (name + ".png");
    fs::create_directories(p.parent_path());
    if (r.savePng(p.string(), false))
      std::printf("%-28s %4d x %-4d %7.1f KB\n", ("Board/" + name).c_str(), r.width(), r.height(),
                  fs::file_size(p) / 1024.0);
    else
      ++failures;
  };
  save("board_back", boardBack());
  save("selected", selectedFrame());
  save("lock_overlay", lockOverlay());
  save("mark_top", markTop());
  save("mark_order", markOrder());
  save("dial_bg", dialBack());
  save("dial_fill", dialFill());
  save("producer_flag", producerFlag());
  save("sparkle", sparklePic());
  save("merge_burst", mergeBurst());
  save("drag_hint", dragHint());
  return failures;
}
