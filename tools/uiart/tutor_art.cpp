// The guide's pictures, into UI/Tutor/: the shapes of the opening, the dialogue box and its
// pointers, the bouncing arrow and the pointing hand. Same warm palette and soft forms as the
// rest of the UI art.
//
// Nine-slice borders (left, bottom, right, top, in picture pixels):
//   Tutor/focus_cell 200 × 200: 64 on every side
//   Tutor/dialogue_bg 240 × 180: 72 on every side
//   Tutor/focus_round 256 × 256, Tutor/pointer 64 × 44, Tutor/arrow 120 × 150,
//   Tutor/hand 260 × 280, Tutor/tap_ring 160 × 160: whole pictures
#include <cmath>
#include <functional>
#include <string>

#include "Palette.h"
#include "Raster.h"

using namespace uiart;

namespace {

// A soft disc: full in the middle, fading over its outer fifth, so the opening has no hard rim.
Raster focusRound() {
  Raster r(256, 256);
  r.fill(circle({128, 128}, 112), kWhite, 1.f, 12);
  return r;
}

// A rounded square that slices into a rounded rectangle of any size.
Raster focusCell() {
  Raster r(200, 200);
  r.fill(roundRect(4, 4, 196, 196, 56), kWhite, 1.f, 2.5f);
  return r;
}

Raster dialogueBg() {
  Raster r(240, 180);
  Shape outer = roundRect(8, 6, 232, 166, 60);
  r.fill(moved(outer, {0, 8}), kShadow, 0.28f, 6);
  r.fill(outer, kPeachDeep);
  Shape inner = roundRect(16, 14, 224, 158, 52);
  r.fill(inner, vertical(14, 158, {kCream, hex(0xFCEEE0)}));
  r.fillClipped(cut(inner, moved(inner, {0, 6})), inner, solid(hex(0xD49A80)), 0.3f, 1.5f);
  return r;
}

// The box's pointer: a rounded triangle pointing up, in the box's rim colour with its cream inside.
Raster pointer() {
  Raster r(64, 44);
  Shape tri = grow(polygon({{32, 6}, {58, 40}, {6, 40}}), 2);
  r.fill(tri, kPeachDeep);
  r.fill(polygon({{32, 16}, {48, 40}, {16, 40}}), kCream);
  return r;
}

Raster arrow() {
  Raster r(120, 150);
  Shape head = grow(polygon({{60, 12}, {108, 70}, {12, 70}}), 4);
  Shape shaft = roundRect(38, 60, 82, 138, 16);
  Shape body = unite(head, shaft);
  r.fill(moved(body, {0, 6}), kShadow, 0.25f, 4);
  r.fill(grow(body, 5), kPlum);
  r.fill(body, vertical(12, 138, {kGoldLight, kGold, kGoldDeep}));
  bevel(r, body, 4, 0.5f, 0.2f);
  return r;
}

// A white cartoon glove pointing up and to the left; the fingertip's pad is at (56, 36).
Raster hand() {
  Raster r(260, 280);
  const V2 pivot{110, 130};
  const float turn = -0.55f;  // radians: leaning towards the top-left
  auto lean = [&](Shape s) { return rotated(s, pivot, turn); };
  Shape finger = lean(capsule({112, 40}, {112, 150}, 26));
  Shape palm = lean(roundRect(88, 118, 198, 232, 44));
  Shape knuckles = lean(unite(capsule({146, 130}, {146, 160}, 22), capsule({176, 138}, {176, 166}, 20)));
  Shape thumb = lean(capsule({92, 178}, {62, 146}, 22));
  Shape cuff = lean(roundRect(98, 222, 192, 256, 14));
  Shape glove = unite(unite(finger, palm), unite(knuckles, thumb));
  r.fill(moved(unite(glove, cuff), {0, 8}), kShadow, 0.3f, 6);
  r.fill(grow(glove, 6), kPlum);
  r.fill(grow(cuff, 6), kPlum);
  r.fill(glove, vertical(10, 240, {kWhite, hex(0xFBF1EA)}));
  r.fill(cuff, vertical(222, 256, {kRoseLight, kRose}));
  // Lines between the curled fingers and a soft shade on the palm.
  r.fillClipped(cut(knuckles, moved(knuckles, {-3, 2})), glove, solid(kPlumSoft), 0.5f, 1.2f);
  r.fillClipped(cut(glove, moved(glove, {0, -6})), glove, solid(hex(0xD9B8AE)), 0.45f, 2);
  bevel(r, finger, 3, 0.5f, 0.0f);
  return r;
}

// The ring that pulses under the fingertip as it taps.
Raster tapRing() {
  Raster r(160, 160);
  Shape ring = cut(circle({80, 80}, 70), circle({80, 80}, 56));
  r.fill(ring, kWhite, 0.9f, 2);
  r.fill(circle({80, 80}, 56), kGoldLight, 0.35f, 6);
  return r;
}

}  // namespace

void DrawTutorArt(const std::function<void(const std::string&, const Raster&)>& save) {
  save("Tutor/focus_round", focusRound());
  save("Tutor/focus_cell", focusCell());
  save("Tutor/dialogue_bg", dialogueBg());
  save("Tutor/pointer", pointer());
  save("Tutor/arrow", arrow());
  save("Tutor/hand", hand());
  save("Tutor/tap_ring", tapRing());
}
