// The shop's pictures: a cream card and a warmer featured card (nine-sliced), a rose ribbon
// for limits and old prices, the two tab states, the gift bag that marks time-limited bags
// (HUD and shop) and the daily gift, and a ring of dots turning while the store works.
//
// Nine-slice borders (left, bottom, right, top): Shop/card 160 x 160: 48 each; Shop/card_featured
// 180 x 180: 56 each; Shop/ribbon 120 x 58: 30, 0, 30, 0; Shop/tab_on|off 200 x 110: 50, 30, 50, 30.
#include "shop_art.h"

#include <cmath>

#include "Palette.h"

namespace uiart {

namespace {

constexpr float kPi = 3.14159265f;

Raster card(Rgba top, Rgba bottom, Rgba rim, int size, float radius) {
  Raster r(size, size);
  const float s = static_cast<float>(size);
  Shape body = roundRect(6, 4, s - 6, s - 10, radius);
  r.fill(moved(body, {0, 6}), kShadow, 0.22f, 5);
  r.fill(grow(body, 3), rim);
  r.fill(body, vertical(4, s - 10, {top, bottom}));
  bevel(r, body, 3, 0.55f, 0.14f);
  return r;
}

Raster ribbon() {
  Raster r(120, 58);
  Shape body = roundRect(4, 6, 116, 50, 22);
  r.fill(moved(body, {0, 3}), kShadow, 0.25f, 3);
  r.fill(body, vertical(6, 50, {kRose, kRoseDeep}));
  r.fillClipped(roundRect(14, 9, 106, 22, 8), body, solid(kWhite), 0.3f, 2);
  return r;
}

Raster tab(bool on) {
  Raster r(200, 110);
  Shape body = roundRect(6, 6, 194, 100, 40);
  r.fill(moved(body, {0, 5}), kShadow, on ? 0.25f : 0.12f, 4);
  if (on) {
    r.fill(grow(body, 3), kPeachDeep);
    r.fill(body, vertical(6, 100, {kGoldLight, kGold}));
  } else {
    r.fill(grow(body, 3), hex(0xE6C9B8));
    r.fill(body, vertical(6, 100, {kCream, kCreamDeep}));
  }
  bevel(r, body, 3, 0.5f, 0.12f);
  return r;
}

Raster giftBag() {
  Raster r(220, 220);
  // The bag: a soft trapezoid with rounded corners, rose with a peach fold.
  Shape bag = grow(polygon({{50, 78}, {170, 78}, {186, 196}, {34, 196}}), 10);
  r.fill(moved(bag, {0, 8}), kShadow, 0.28f, 6);
  r.fill(grow(bag, 4), kPlum);
  r.fill(bag, vertical(70, 206, {kRoseLight, kRose, kRoseDeep}));
  bevel(r, bag, 4, 0.45f, 0.18f);
  r.fillClipped(roundRect(30, 72, 190, 100, 10), bag, solid(kPeach), 0.85f, 1.5f);
  // Handles.
  Shape handle = cut(ellipse({110, 72}, 46, 44), ellipse({110, 74}, 33, 32));
  handle = cut(handle, roundRect(40, 72, 180, 140, 0));
  r.fill(grow(handle, 3), kPlum);
  r.fill(handle, vertical(26, 72, {kGoldLight, kGoldDeep}));
  // A bow with a heart-shaped knot.
  r.fill(grow(petal({110, 132}, -2.4f, 46, 34), 3), kPlum);
  r.fill(grow(petal({110, 132}, -0.74f, 46, 34), 3), kPlum);
  r.fill(petal({110, 132}, -2.4f, 46, 34), vertical(100, 140, {kGoldLight, kGold}));
  r.fill(petal({110, 132}, -0.74f, 46, 34), vertical(100, 140, {kGoldLight, kGold}));
  r.fill(grow(circle({110, 134}, 13), 3), kPlum);
  r.fill(circle({110, 134}, 13), kGoldDeep);
  sparkle(r, {182, 54}, 16, kGold);
  sparkle(r, {36, 120}, 10, kGoldLight);
  return r;
}

Raster spinner() {
  Raster r(150, 150);
  for (int i = 0; i < 8; ++i) {
    const float a = static_cast<float>(i) / 8.f * 2 * kPi;
    const V2 c{75 + 52 * std::cos(a), 75 + 52 * std::sin(a)};
    const float size = 8 + static_cast<float>(i) * 1.4f;
    r.fill(circle(c, size + 2), kPlum, 0.5f);
    r.fill(circle(c, size), mix(kCream, kGold, static_cast<float>(i) / 7.f));
  }
  return r;
}

}  // namespace

void drawShopArt(const std::function<void(const std::string&, const Raster&)>& save) {
  save("Shop/card", card(kCream, kCreamDeep, hex(0xE6C9B8), 160, 40));
  save("Shop/card_featured", card(kGoldLight, hex(0xF8D9A8), kPeachDeep, 180, 48));
  save("Shop/ribbon", ribbon());
  save("Shop/tab_on", tab(true));
  save("Shop/tab_off", tab(false));
  save("Shop/giftbag", giftBag());
  save("Shop/spinner", spinner());
}

}  // namespace uiart
