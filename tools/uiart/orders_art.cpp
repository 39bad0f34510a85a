// The order strip, order panel and collection book pieces, into UI/Orders/. Same warm palette
// as the rest of the UI art (the values are repeated here, not shared, to keep this file apart).
//
// Nine-slice borders (left, bottom, right, top, in picture pixels):
//   Orders/card_bg 200 × 200: 56 on every side
//   Orders/strip_bg 200 × 160: 70, 70, 70, 70
//   Orders/bubble 160 × 160: 56 on every side
//   Orders/btn_grey 240 × 132: 64 on every side (as the common buttons)
#include <functional>
#include <string>

#include "Palette.h"
#include "Raster.h"

using namespace uiart;

namespace {


Paint down(float y0, float y1, Rgba a, Rgba b) { return linear({0, y0}, {0, y1}, {{0, a}, {1, b}}); }

// A soft light rim at the top and shade at the bottom, kept inside the body.
void softBevel(Raster& r, const Shape& body, float depth) {
  r.fillClipped(cut(body, moved(body, {0, depth})), body, solid(kWhite), 0.45f, 1.2f);
  r.fillClipped(cut(body, moved(body, {0, -depth})), body, solid(kShadow), 0.18f, 1.2f);
}

Raster cardBg() {
  Raster r(200, 200);
  Shape outer = roundRect(6, 4, 194, 188, 44);
  r.fill(moved(outer, {0, 6}), kShadow, 0.2f, 5);
  r.fill(outer, down(4, 188, hex(0xF8D7C2), hex(0xEFBFA4)));
  Shape inner = roundRect(14, 12, 186, 178, 36);
  r.fill(inner, down(12, 178, kCream, hex(0xFCEFE2)));
  r.fillClipped(cut(inner, moved(inner, {0, 5})), inner, solid(hex(0xD9A48C)), 0.3f, 1.2f);
  return r;
}

Raster stripBg() {
  Raster r(200, 160);
  Shape body = roundRect(6, 6, 194, 148, 60);
  r.fill(moved(body, {0, 6}), kShadow, 0.22f, 6);
  r.fill(grow(body, 0), kRoseDeep);
  Shape inner = roundRect(13, 12, 187, 141, 54);
  r.fill(inner, down(12, 141, hex(0xFFF9F1, 0.96f), hex(0xF9E7DA, 0.96f)));
  r.fillClipped(cut(inner, moved(inner, {0, 6})), inner, solid(hex(0xC98E78)), 0.25f, 1.5f);
  return r;
}

Raster bubble() {
  Raster r(160, 160);
  Shape body = roundRect(6, 6, 154, 150, 50);
  r.fill(body, down(6, 150, hex(0xFDE9DC), hex(0xF7D3C0)));
  r.fillClipped(cut(body, moved(body, {0, 4})), body, solid(kWhite), 0.6f, 1);
  return r;
}

Raster itemSlot() {
  Raster r(128, 128);
  Shape s = roundRect(6, 6, 122, 122, 34);
  r.fill(s, down(6, 122, hex(0xF3E1D1), hex(0xEBD3C0)));
  r.fillClipped(cut(s, moved(s, {0, -5})), s, solid(kWhite), 0.5f, 1.2f);
  r.fillClipped(cut(s, moved(s, {0, 5})), s, solid(hex(0xC9A48E)), 0.35f, 1.2f);
  return r;
}

Raster tick() {
  Raster r(56, 56);
  Shape disc = circle({28, 28}, 24);
  r.fill(moved(disc, {0, 2}), kShadow, 0.25f, 2);
  r.fill(grow(disc, 2), kCream);
  r.fill(disc, down(4, 52, hex(0xB9DBA9), kSageDeep));
  Shape t = unite(capsule({17, 29}, {25, 37}, 3.6f), capsule({25, 37}, {40, 20}, 3.6f));
  r.fill(t, kWhite);
  return r;
}

Raster badge() {
  Raster r(80, 80);
  Shape disc = circle({40, 40}, 32);
  r.fill(moved(disc, {0, 3}), kShadow, 0.3f, 3);
  r.fill(grow(disc, 4), kCream);
  r.fill(disc, down(8, 72, hex(0xF4B6B4), kRoseDeep));
  softBevel(r, disc, 3);
  r.fill(capsule({40, 22}, {40, 44}, 5.5f), kWhite);
  r.fill(circle({40, 56}, 5.5f), kWhite);
  return r;
}

// The guide's pointer: a plump arrow pointing down.
Raster pointer() {
  Raster r(120, 120);
  Shape shaft = roundRect(44, 8, 76, 64, 14);
  Shape head = grow(polygon({{22, 58}, {98, 58}, {60, 104}}), 6);
  Shape s = unite(shaft, head);
  r.fill(moved(s, {0, 5}), kShadow, 0.28f, 4);
  r.fill(grow(s, 5), kPlum);
  r.fill(grow(s, 2), kCream);
  r.fill(s, down(8, 110, kGoldLight, kGoldDeep));
  r.fillClipped(roundRect(50, 12, 58, 52, 4), s, solid(kWhite), 0.6f, 1);
  return r;
}

Raster nextArrow() {
  Raster r(56, 56);
  Shape a = unite(capsule({18, 14}, {38, 28}, 6), capsule({38, 28}, {18, 42}, 6));
  r.fill(moved(a, {0, 2}), kShadow, 0.2f, 2);
  r.fill(a, down(8, 48, kPeach, kPeachDeep));
  return r;
}

Raster collectionCell(int kind) {
  Raster r(160, 160);
  Shape s = roundRect(8, 8, 152, 152, 36);
  if (kind == 2) r.fill(grow(s, 6), kGold, 0.9f, 4);
  r.fill(moved(s, {0, 4}), kShadow, 0.18f, 3);
  Rgba top = kind == 1 ? hex(0xE6DCD3) : kind == 2 ? kGoldLight : hex(0xEAF3DF);
  Rgba bottom = kind == 1 ? hex(0xD3C6BB) : kind == 2 ? hex(0xF8DC92) : hex(0xCFE3C2);
  r.fill(grow(s, 3), kind == 2 ? kGoldDeep : kind == 1 ? hex(0xBFAEA2) : kSage);
  r.fill(s, down(8, 152, top, bottom));
  softBevel(r, s, 4);
  return r;
}

// The button shown while an order or a stage still misses something: the common button's
// shape in warm greys, so it reads as not ready yet.
Raster greyButton() {
  Raster r(240, 132);
  Shape lip = roundRect(6, 14, 234, 124, 52);
  Shape body = roundRect(6, 6, 234, 114, 52);
  r.fill(moved(lip, {0, 4}), kShadow, 0.25f, 4);
  r.fill(lip, hex(0x9A8D84));
  r.fill(body, down(6, 114, hex(0xE2D9D2), hex(0xC4B8AF)));
  r.fillClipped(roundRect(26, 14, 214, 50, 18), body, solid(kWhite), 0.35f, 2);
  softBevel(r, body, 3);
  return r;
}

Raster producerTips() {
  Raster r(56, 56);
  Shape disc = circle({28, 28}, 22);
  r.fill(grow(disc, 3), kCream);
  r.fill(disc, down(6, 50, hex(0xCFE6F5), hex(0x6E9CC6)));
  Shape plus = unite(capsule({28, 17}, {28, 39}, 4), capsule({17, 28}, {39, 28}, 4));
  r.fill(plus, kWhite);
  return r;
}

}  // namespace

void DrawOrdersArt(const std::function<void(const std::string&, const Raster&)>& save) {
  save("Orders/card_bg", cardBg());
  save("Orders/strip_bg", stripBg());
  save("Orders/bubble", bubble());
  save("Orders/item_slot", itemSlot());
  save("Orders/tick", tick());
  save("Orders/badge", badge());
  save("Orders/pointer", pointer());
  save("Orders/next_arrow", nextArrow());
  save("Orders/cell_obtained", collectionCell(0));
  save("Orders/cell_locked", collectionCell(1));
  save("Orders/cell_chosen", collectionCell(2));
  save("Orders/producer_tips", producerTips());
  save("Orders/btn_grey", greyButton());
  (void)kRose;
  (void)kPlumSoft;
  (void)kCreamDeep;
}
