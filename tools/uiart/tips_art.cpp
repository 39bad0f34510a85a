// The pictures of the item tips bar, its order-ready banner and the reward and prompt panels:
// assets/UI/Tips/. Same warm palette and soft bevelled forms as the common pieces.
//
// Nine-slice borders (left, bottom, right, top, in picture pixels):
//   Tips/banner_bg 200 × 160: 60 on every side
//   Tips/cell_bg 120 × 120: 40 on every side
//   Tips/count_pill 96 × 44: 22, 0, 22, 0
//   Tips/btn_grey 240 × 132: 64 on every side (as the common buttons)
#include "tips_art.h"

#include <cmath>

#include "Palette.h"

namespace uiart {

namespace {


// An icon body as the HUD icons have it: plum line, cream rim, bevel.
void iconBody(Raster& r, const Shape& s, const Paint& p) {
  r.fill(moved(grow(s, 6), {0, 5}), kShadow, 0.28f, 4);
  r.fill(grow(s, 6), kPlum);
  r.fill(grow(s, 3), kCream);
  r.fill(s, p);
  bevel(r, s, 3, 0.5f, 0.22f);
}

// The banner: a sage rim round a cream field, so it reads apart from the peach panels.
Raster bannerBg() {
  Raster r(200, 160);
  Shape outer = roundRect(8, 6, 192, 146, 46);
  r.fill(moved(outer, {0, 8}), kShadow, 0.28f, 5);
  r.fill(outer, vertical(6, 146, {hex(0xC4DDB8), kSageDeep}));
  bevel(r, outer, 3, 0.5f, 0.2f);
  Shape inner = roundRect(20, 18, 180, 134, 34);
  r.fill(inner, vertical(18, 134, {kCream, hex(0xFBEFDF)}));
  r.fillClipped(cut(inner, moved(inner, {0, 6})), inner, solid(hex(0x6C8F66)), 0.3f, 1.5f);
  return r;
}

// A slot for one item: a sunk cream tile.
Raster cellBg() {
  Raster r(120, 120);
  Shape tile = roundRect(6, 6, 114, 114, 28);
  r.fill(tile, vertical(6, 114, {kCreamDeep, hex(0xF1D8C4)}));
  r.fillClipped(cut(tile, moved(tile, {0, 7})), tile, solid(hex(0xB98671)), 0.45f, 1.5f);
  r.fillClipped(cut(tile, moved(tile, {0, -4})), tile, solid(kWhite), 0.6f, 1);
  return r;
}

Raster countPill() {
  Raster r(96, 44);
  Shape pill = roundRect(2, 2, 94, 42, 20);
  r.fill(pill, vertical(2, 42, {hex(0x946270), kPlum}));
  bevel(r, pill, 2, 0.25f, 0.2f);
  return r;
}

Raster greyButton() {
  Raster r(240, 132);
  Shape lip = roundRect(6, 14, 234, 124, 52);
  Shape body = roundRect(6, 6, 234, 114, 52);
  r.fill(moved(lip, {0, 4}), kShadow, 0.25f, 4);
  r.fill(lip, hex(0xA89890));
  r.fill(body, vertical(6, 114, {hex(0xE9E1DA), hex(0xC9BDB4)}));
  r.fillClipped(roundRect(26, 14, 214, 50, 18), body, solid(kWhite), 0.3f, 2);
  bevel(r, body, 3, 0.35f, 0.12f);
  return r;
}

// A video: a rounded screen with a play mark.
Raster iconVideo() {
  Raster r(96, 96);
  Shape screen = roundRect(12, 20, 84, 76, 16);
  iconBody(r, screen, vertical(20, 76, {kRoseLight, hex(0xE7A3AE), kRoseDeep}));
  Shape play = grow(polygon({{40, 34}, {40, 62}, {63, 48}}), 3);
  r.fill(moved(play, {0, 2}), hex(0x8E4E60), 0.45f, 1);
  r.fill(play, kCream);
  return r;
}

// The collection book: an open book of two blue pages.
Raster iconBook() {
  Raster r(96, 96);
  Shape left = rotated(roundRect(12, 24, 49, 76, 8), {49, 76}, 0.08f);
  Shape right = rotated(roundRect(47, 24, 84, 76, 8), {47, 76}, -0.08f);
  Shape book = unite(left, right);
  iconBody(r, book, vertical(22, 78, {kBlueLight, kBlue, kBlueDeep}));
  r.fill(capsule({48, 28}, {48, 74}, 2.2f), kPlum, 0.6f);
  for (int k = 0; k < 3; ++k) {
    float y = 38 + k * 10.f;
    r.fill(capsule({20, y}, {40, y + 1.5f}, 2.2f), kWhite, 0.8f);
    r.fill(capsule({56, y + 1.5f}, {76, y}, 2.2f), kWhite, 0.8f);
  }
  return r;
}

// A tick for a finished order cell.
Raster iconTick() {
  Raster r(64, 64);
  Shape disc = circle({32, 32}, 24);
  iconBody(r, disc, vertical(8, 56, {hex(0xC6E3B6), kSage, kSageDeep}));
  Shape tick = unite(capsule({21, 33}, {29, 41}, 4), capsule({29, 41}, {44, 24}, 4));
  r.fill(tick, kCream);
  return r;
}

}  // namespace

void drawTipsArt(const std::function<void(const std::string&, const Raster&)>& save) {
  save("Tips/banner_bg", bannerBg());
  save("Tips/cell_bg", cellBg());
  save("Tips/count_pill", countPill());
  save("Tips/btn_grey", greyButton());
  save("Tips/icon_video", iconVideo());
  save("Tips/icon_book", iconBook());
  save("Tips/icon_tick", iconTick());
}

}  // namespace uiart
