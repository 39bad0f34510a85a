// The desktop test advertisement's pictures: a soft lilac screen, a cream card with a big play
// mark, and a gold badge for the countdown. Stretched pictures are plain gradients so they
// scale without showing it.
#include "ads_art.h"

#include "Palette.h"

namespace uiart {

namespace {

Raster screen() {
  Raster r(216, 384);
  Shape all = roundRect(-10, -10, 226, 394, 0);
  r.fill(all, vertical(0, 384, {hex(0xE9DDF2), hex(0xD9C6E8), hex(0xC9B3DD)}));
  r.fill(circle({40, 70}, 60), kWhite, 0.18f, 30);
  r.fill(circle({190, 300}, 80), kWhite, 0.14f, 40);
  return r;
}

Raster card() {
  Raster r(640, 640);
  Shape body = roundRect(20, 16, 620, 608, 72);
  r.fill(moved(body, {0, 12}), kShadow, 0.25f, 8);
  r.fill(grow(body, 6), kPlum);
  r.fill(grow(body, 3), kCream);
  r.fill(body, vertical(16, 608, {kCream, kCreamDeep}));
  bevel(r, body, 4, 0.5f, 0.18f);
  // A film strip along the top and bottom edges.
  for (int i = 0; i < 9; ++i) {
    float x = 70 + i * 62.f;
    r.fill(roundRect(x, 40, x + 34, 64, 8), kRoseLight);
    r.fill(roundRect(x, 560, x + 34, 584, 8), kRoseLight);
  }
  Shape disc = circle({320, 312}, 170);
  r.fill(moved(disc, {0, 10}), kShadow, 0.25f, 6);
  r.fill(disc, vertical(142, 482, {kRose, kRoseDeep}));
  bevel(r, disc, 5, 0.45f, 0.2f);
  Shape tri = polygon({{270, 222}, {270, 402}, {420, 312}});
  r.fill(grow(tri, 14), kCream);
  r.fill(grow(tri, 10), kWhite);
  sparkle(r, {500, 150}, 18, kGold);
  sparkle(r, {140, 470}, 12, kGoldLight);
  return r;
}

Raster badge() {
  Raster r(180, 180);
  Shape disc = circle({90, 86}, 78);
  r.fill(moved(disc, {0, 6}), kShadow, 0.28f, 5);
  r.fill(grow(disc, 5), kPlum);
  r.fill(grow(disc, 2), kCream);
  r.fill(disc, vertical(8, 164, {kGoldLight, kGold, kGoldDeep}));
  bevel(r, disc, 4, 0.5f, 0.2f);
  return r;
}

}  // namespace

void drawAdsArt(const std::function<void(const std::string&, const Raster&, bool opaque)>& save) {
  save("Ads/screen_bg", screen(), true);
  save("Ads/ad_card", card(), false);
  save("Ads/count_badge", badge(), false);
}

}  // namespace uiart
