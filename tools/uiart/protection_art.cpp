// The identity check and the play-time notice, into UI/Protection/: the text field, the
// shield of the notice, the ID card of the form, the moon of the "not now" tip and the
// waiting ring.
//
// Nine-slice borders (left, bottom, right, top, in picture pixels):
//   Protection/field_bg 200 × 110: 44 on every side
#include <cmath>
#include <functional>
#include <string>

#include "Palette.h"
#include "Raster.h"

using namespace uiart;

namespace {

constexpr float kPi = 3.14159265f;

Raster fieldBg() {
  Raster r(200, 110);
  Shape outer = roundRect(4, 4, 196, 104, 40);
  r.fill(outer, vertical(4, 104, {hex(0xE9C9B4), hex(0xF1D7C5)}));
  Shape inner = roundRect(9, 9, 191, 99, 35);
  r.fill(inner, vertical(9, 99, {hex(0xFCF1E6), kWhite}));
  // An inset: shade under the upper rim, light above the lower one.
  r.fillClipped(cut(inner, moved(inner, {0, 6})), inner, solid(kShadow), 0.14f, 1.5f);
  r.fillClipped(cut(inner, moved(inner, {0, -4})), inner, solid(kWhite), 0.6f, 1.2f);
  return r;
}

Shape shieldShape(float cx, float top, float w, float h) {
  std::vector<V2> pts;
  // Upper edge bows up a little; the sides curve in to a rounded point.
  for (int i = 0; i <= 20; ++i) {
    float t = i / 20.f;
    float x = cx - w / 2 + w * t;
    float y = top + 8 * std::sin(t * kPi) * -1 + 8;
    pts.push_back({x, y});
  }
  for (int i = 1; i <= 30; ++i) {
    float t = i / 30.f;
    float x = cx + w / 2 * std::cos(t * kPi / 2) * (1 - 0.15f * t);
    float y = top + 8 + (h - 8) * std::sin(t * kPi / 2);
    pts.push_back({x, y});
  }
  for (int i = 29; i >= 1; --i) {
    float t = i / 30.f;
    float x = cx - w / 2 * std::cos(t * kPi / 2) * (1 - 0.15f * t);
    float y = top + 8 + (h - 8) * std::sin(t * kPi / 2);
    pts.push_back({x, y});
  }
  return grow(polygon(pts), 6);
}

Raster shield() {
  Raster r(220, 240);
  Shape body = shieldShape(110, 18, 160, 196);
  r.fill(moved(body, {0, 8}), kShadow, 0.22f, 7);
  r.fill(body, vertical(18, 220, {hex(0xB9D7AE), kSageDeep}));
  Shape inner = shieldShape(110, 34, 124, 160);
  r.fill(inner, vertical(34, 200, {kCream, hex(0xF3E3D0)}));
  bevel(r, body, 4, 0.4f, 0.15f);
  // A heart in the middle: the care the rules are for.
  Shape heart = unite(unite(circle({92, 104}, 22), circle({128, 104}, 22)),
                      polygon({{72, 114}, {148, 114}, {110, 160}}));
  heart = grow(heart, 2);
  r.fill(moved(heart, {0, 4}), kShadow, 0.18f, 3);
  r.fill(heart, vertical(80, 162, {kRoseLight, kRoseDeep}));
  r.fill(circle({96, 96}, 7), kWhite, 0.75f, 2);
  sparkle(r, {178, 40}, 14, kGoldLight);
  return r;
}

Raster idCard() {
  Raster r(240, 170);
  Shape card = roundRect(12, 14, 228, 152, 22);
  r.fill(moved(card, {0, 7}), kShadow, 0.2f, 6);
  r.fill(card, vertical(14, 152, {kBlueLight, hex(0xB9D6EC)}));
  bevel(r, card, 4, 0.5f, 0.15f);
  // Photo with a little person.
  Shape photo = roundRect(30, 40, 96, 126, 12);
  r.fill(photo, vertical(40, 126, {kCream, kCreamDeep}));
  r.fill(circle({63, 72}, 15), kPeachDeep);
  r.fill(meet(ellipse({63, 122}, 28, 26), photo), kPeach);
  // Lines of writing.
  for (int i = 0; i < 3; ++i) {
    float y = 54 + i * 28.f;
    r.fill(capsule({114, y}, {i == 2 ? 170.f : 206.f, y}, 7), kBlueDeep, 0.8f);
  }
  return r;
}

Raster moon() {
  Raster r(200, 200);
  Shape m = crescent({96, 104}, 70, {34, -24}, 0.9f);
  r.fill(moved(m, {0, 7}), kShadow, 0.2f, 7);
  r.fill(m, vertical(30, 180, {kGoldLight, kGoldDeep}));
  bevel(r, m, 4, 0.45f, 0.15f);
  sparkle(r, {152, 58}, 16, kGoldLight);
  sparkle(r, {170, 118}, 10, kGoldLight, 0.9f);
  sparkle(r, {128, 150}, 8, kGoldLight, 0.8f);
  return r;
}

Raster waitingRing() {
  Raster r(140, 140);
  for (int i = 0; i < 8; ++i) {
    float a = i * kPi / 4 - kPi / 2;
    V2 c{70 + 46 * std::cos(a), 70 + 46 * std::sin(a)};
    float k = 0.35f + 0.65f * (i / 7.f);
    r.fill(circle(c, 7 + 5 * k), mix(kRoseLight, kRoseDeep, k), 0.5f + 0.5f * k);
  }
  return r;
}

}  // namespace

void DrawProtectionArt(const std::function<void(const std::string&, const Raster&)>& save) {
  save("Protection/field_bg", fieldBg());
  save("Protection/shield", shield());
  save("Protection/id_card", idCard());
  save("Protection/moon", moon());
  save("Protection/waiting", waitingRing());
}
