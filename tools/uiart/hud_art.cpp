// The board screen's pictures (assets/UI/Hud/). Nine-slice borders for the templates:
//   Hud/pill 200 x 80: 40, 0, 40, 0          Hud/count 72 x 52: 26, 0, 26, 0
//   Hud/row 200 x 120: 48 on every side      Hud/home 1440 x 1920: whole (drawn for 9:16 at
//   its middle 1080, the sides for wider or taller screens)
#include <cmath>
#include <random>

#include "HudArt.h"
#include "Palette.h"

namespace uiart {
namespace {

constexpr float kPi = 3.14159265f;

// A counter's pill: cream body with a plum rim and a soft drop.
Raster pill() {
  // The corners start at x 4 with radius 32 and so end at x 36, inside the 40 pixel side border;
  // the stretched middle holds only straight edges. Keep inset plus radius within the border when
  // changing either.
  Raster r(200, 80);
  Shape body = roundRect(4, 6, 196, 70, 32);
  r.fill(moved(body, {0, 4}), kShadow, 0.25f, 3);
  r.fill(body, kPlumSoft);
  Shape inner = roundRect(8, 10, 192, 66, 28);
  r.fill(inner, vertical(10, 66, {kCream, kCreamDeep}));
  // The inner shape minus a copy 4 pixels lower leaves a thin band under the top edge. Clipping to
  // the inner shape keeps the softened band off the plum rim.
  r.fillClipped(cut(inner, moved(inner, {0, 4})), inner, solid(hex(0xC9A08E)), 0.35f, 1.2f);
  return r;
}

// The gift count's badge: a rose pill.
Raster countBadge() {
  // The side borders of 26 cover the corners, which end at x 25 (3 + 22), and leave 20 columns in
  // the middle to stretch for longer numbers.
  Raster r(72, 52);
  Shape body = roundRect(3, 3, 69, 47, 22);
  r.fill(moved(body, {0, 3}), kShadow, 0.25f, 2);
  r.fill(grow(body, 0), kCream);
  Shape inner = roundRect(6, 6, 66, 44, 19);
  r.fill(inner, vertical(6, 44, {hex(0xF0A9AE), kRoseDeep}));
  bevel(r, inner, 2, 0.4f, 0.15f);
  return r;
}

// The settings rows' backing.
Raster row() {
  // The corners reach 44 pixels in from the left and top (4 + 40), within the 48 pixel border, so
  // a row can stretch both ways without bending them.
  Raster r(200, 120);
  Shape body = roundRect(4, 4, 196, 114, 40);
  r.fill(body, hex(0xF3DECF));
  r.fillClipped(cut(body, moved(body, {0, 4})), body, solid(hex(0xC9A08E)), 0.35f, 1.2f);
  return r;
}

// Round buttons: a cream rim around a coloured disc with a bevel.
void roundButton(Raster& r, V2 c, float R, Rgba light, Rgba deep) {
  // Layers go from back to front, each smaller than the last: plum shows from R + 2 to R + 5,
  // cream from R to R + 2. The shadow reaches R + 10 below the centre before softening, so the
  // caller's canvas needs that room; the gear has 54 + 56 = 110 of 112.
  Shape disc = circle(c, R);
  r.fill(moved(grow(disc, 5), {0, 5}), kShadow, 0.3f, 4);
  r.fill(grow(disc, 5), kPlumSoft);
  r.fill(grow(disc, 2), kCream);
  r.fill(disc, vertical(c.y - R, c.y + R, {light, deep}));
  bevel(r, disc, 3, 0.45f, 0.2f);
}

// Builds the cog as a single silhouette, so that its shadow and its cream face come from the same
// shape and the blue disc shows through the hole.
Raster gear() {
  Raster r(112, 112);
  V2 c{56, 54};
  roundButton(r, c, 46, hex(0xCFE6F5), kBlueDeep);
  Shape cog = circle(c, 22);
  for (int k = 0; k < 8; ++k) {
    // Teeth sit 45 degrees apart. Each starts 18 from the centre, inside the hub's radius of 22,
    // so the union has no gap between hub and tooth.
    float a = k * kPi / 4;
    V2 d{std::cos(a), std::sin(a)};
    cog = unite(cog, capsule(c + d * 18, c + d * 28, 6.5f));
  }
  cog = cut(cog, circle(c, 9));
  r.fill(moved(cog, {0, 2}), hex(0x3F5F82), 0.45f, 1);
  r.fill(cog, kCream);
  return r;
}

// Paints the present from the ground up: shadow, outline, box, lid, ribbon, then the bow over the
// lid. The outlines come from box and lid united, so no plum line runs between them; the lid is
// filled after the box because they overlap from y 54 to 62.
Raster gift() {
  Raster r(128, 128);
  r.fill(ellipse({64, 112}, 44, 9), kShadow, 0.25f, 5);
  Shape box = roundRect(20, 54, 108, 112, 10);
  Shape lid = roundRect(12, 38, 116, 62, 10);
  r.fill(grow(unite(box, lid), 5), kPlum);
  r.fill(grow(unite(box, lid), 2), kCream);
  r.fill(box, vertical(54, 112, {hex(0xF4B3B8), kRoseDeep}));
  r.fill(lid, vertical(38, 62, {hex(0xF8C7CA), hex(0xDE8E9A)}));
  bevel(r, lid, 2.5f, 0.5f, 0.2f);
  Shape ribbon = unite(roundRect(55, 38, 73, 112, 3), roundRect(12, 46, 116, 54, 2));
  // The clip trims the ends of the cross band to the lid's rounded corners.
  r.fillClipped(ribbon, unite(box, lid), vertical(38, 112, {kGoldLight, kGoldDeep}), 1.f);
  // The bow.
  Shape loopL = ellipse({48, 30}, 17, 11), loopR = ellipse({80, 30}, 17, 11);
  // The loops turn by opposite angles about their own centres, which lie 16 either side of x 64,
  // so the bow stays symmetrical round the knot.
  Shape bow = unite(rotated(loopL, {48, 30}, 0.35f), rotated(loopR, {80, 30}, -0.35f));
  r.fill(grow(bow, 4), kPlum);
  r.fill(grow(bow, 1.5f), kCream);
  r.fill(bow, vertical(18, 42, {kGoldLight, kGold, kGoldDeep}));
  r.fill(circle({64, 36}, 8), kGoldDeep);
  r.fill(circle({62, 34}, 3), kWhite, 0.6f);
  return r;
}

// The level-up hint: a green disc with an arrow.
Raster levelUp() {
  // The gradient's ends, 7 and 55, are the disc's top and bottom (31 - 24 and 31 + 24). Move them
  // along with the centre or radius.
  Raster r(64, 64);
  V2 c{32, 31};
  Shape disc = circle(c, 24);
  r.fill(moved(grow(disc, 4), {0, 3}), kShadow, 0.3f, 3);
  r.fill(grow(disc, 4), kCream);
  r.fill(disc, vertical(7, 55, {hex(0xC2E2B2), kSageDeep}));
  Shape arrow = unite(polygon({{32, 14}, {46, 30}, {38, 30}, {38, 46}, {26, 46}, {26, 30}, {18, 30}}), circle(c, 0.1f));
  r.fill(grow(arrow, 1.5f), kCream);
  return r;
}

// The energy counter's "more" mark.
Raster plus() {
  Raster r(56, 56);
  V2 c{28, 27};
  Shape disc = circle(c, 21);
  r.fill(moved(grow(disc, 3), {0, 3}), kShadow, 0.3f, 3);
  r.fill(grow(disc, 3), kCream);
  r.fill(disc, vertical(6, 48, {hex(0xC2E2B2), kSageDeep}));
  // Both strokes are united before filling, so the cross is one shape. Its arms reach 14 from the
  // centre (10 plus the 4 of the round end), well within the disc's 21.
  r.fill(unite(capsule({18, 27}, {38, 27}, 4), capsule({28, 17}, {28, 37}, 4)), kCream);
  return r;
}

// Settings icons, 88 x 88, plum line art on a tinted disc.
Raster settingIcon(int kind) {
  Raster r(88, 88);
  V2 c{44, 43};
  Rgba tints[] = {kRoseLight, hex(0xFBE3C2), kBlueLight};
  // kind indexes the three tints before the branches below look at it, so it must be 0, 1 or 2
  // even though the last branch has no test of its own.
  r.fill(circle(c, 38), tints[kind]);
  Rgba ink = kPlum;
  if (kind == 0) {  // a note
    r.fill(ellipse({33, 60}, 10, 8), ink);
    r.fill(ellipse({59, 54}, 10, 8), ink);
    r.fill(roundRect(39, 22, 45, 60, 2), ink);
    r.fill(roundRect(65, 18, 71, 54, 2), ink);
    r.fill(polygon({{39, 22}, {71, 14}, {71, 24}, {39, 32}}), ink);
  } else if (kind == 1) {  // a speaker with waves
    r.fill(unite(roundRect(18, 34, 32, 52, 3), polygon({{30, 34}, {46, 22}, {46, 64}, {30, 52}})), ink);
    // A wave is a ring 5 pixels thick (16 - 11) with everything left of x 50 cut away, which
    // leaves an arc facing away from the speaker. The outer wave is cut at x 54 instead.
    r.fill(cut(cut(circle({46, 43}, 16), circle({46, 43}, 11)), roundRect(20, 10, 50, 80, 0)), ink);
    r.fill(cut(cut(circle({46, 43}, 26), circle({46, 43}, 21)), roundRect(20, 10, 54, 80, 0)), ink);
  } else {  // a phone shaking
    Shape phone = roundRect(32, 18, 56, 68, 6);
    r.fill(phone, ink);
    r.fill(roundRect(36, 24, 52, 58, 2), hex(0xD7EAF6));
    r.fill(circle({44, 63}, 2.2f), hex(0xD7EAF6));
    // s mirrors the shake lines about the phone's centre line at x 44: the near pair falls at x 25
    // and 63, the fainter far pair at 18 and 70.
    for (float s : {-1.f, 1.f}) {
      float x = 44 + s * 19;
      r.fill(capsule({x, 30}, {x, 56}, 2.5f), ink);
      r.fill(capsule({x + s * 7, 35}, {x + s * 7, 51}, 2.5f), ink, 0.7f);
    }
  }
  return r;
}

// A twinkle for the flight's trail, white so the template can tint it.
Raster trailSparkle() {
  Raster r(48, 48);
  sparkle(r, {24, 24}, 20, kWhite);
  return r;
}

// ---------------------------------------------------------------- home backdrop

std::mt19937& rng() {
  // One generator with a fixed seed serves the whole backdrop, so repeated runs of the same build
  // give the same picture. Every draw advances it: adding or removing one moves whatever is
  // scattered afterwards, flowers and petals alike.
  static std::mt19937 g(20240611);
  return g;
}

void flowerDot(Raster& r, V2 c, float s, Rgba col, float o) {
  // Petals are 72 degrees apart. The quarter turn subtracted makes the first one point up, since y
  // grows downwards.
  for (int k = 0; k < 5; ++k) r.fill(petal(c, k * 2 * kPi / 5 - kPi / 2, s, s * 0.7f), col, o);
  r.fill(circle(c, s * 0.28f), kGold, o);
}

// base lies near the pot's rim, not at its foot: the pot runs from base.y - 14 to base.y + 84,
// plus 4 of growth. In home() a base at 1160 puts the foot at 1248, just past the floor line at
// 1240.
void plant(Raster& r, V2 base, float h) {
  // Leaves fanning out of a pot.
  for (int k = 0; k < 7; ++k) {
    float a = -kPi / 2 + (k - 3) * 0.32f;
    // The middle leaf gets the full h and the outer ones about 0.69 of it: with h 230 they run
    // from 230 down to about 159. The pot is painted later and hides their roots.
    float l = h * (0.75f + 0.25f * std::cos((k - 3) * 0.6f));
    r.fill(petal({base.x, base.y - 10}, a, l, l * 0.28f), k % 2 ? kSageDeep : kSage);
  }
  Shape pot = polygon({{base.x - 52, base.y - 14}, {base.x + 52, base.y - 14}, {base.x + 40, base.y + 84}, {base.x - 40, base.y + 84}});
  pot = grow(pot, 4);
  r.fill(moved(pot, {0, 8}), kShadow, 0.2f, 6);
  r.fill(pot, vertical(base.y - 14, base.y + 84, {hex(0xF0A98C), kPeachDeep}));
  r.fill(roundRect(base.x - 60, base.y - 22, base.x + 60, base.y + 2, 8), hex(0xF3BCA2));
}

// base is the foot on the floor and h the distance up to the shade. The glow is filled after the
// pole but before the shade, so it warms the wall and pole and leaves the shade's own colours
// alone.
void lamp(Raster& r, V2 base, float h) {
  r.fill(ellipse({base.x, base.y}, 70, 14), kShadow, 0.18f, 8);
  r.fill(roundRect(base.x - 5, base.y - h, base.x + 5, base.y, 4), hex(0xB38470));
  r.fill(ellipse({base.x, base.y - 4}, 46, 10), hex(0xB38470));
  Shape shade = grow(polygon({{base.x - 50, base.y - h - 10}, {base.x + 50, base.y - h - 10},
                              {base.x + 86, base.y - h + 110}, {base.x - 86, base.y - h + 110}}), 6);
  r.fill(circle({base.x, base.y - h + 130}, 220), kGoldLight, 0.35f, 120);
  r.fill(shade, vertical(base.y - h - 16, base.y - h + 116, {hex(0xFFF1C8), kGold}));
  bevel(r, shade, 3, 0.4f, 0.15f);
}

// Paints the room from back to front on fixed coordinates, so the order of the fills is the depth
// of the scene: wall, window, curtains, floor, rug, furniture, petals.
Raster home() {
  const int W = 1440, H = 1920;
  Raster r(W, H);
  const float floorY = 1240;
  // Wall: warm peach to cream, with soft vertical stripes and little flowers.
  r.fill(roundRect(-2, -2, W + 2, floorY + 2, 0), vertical(0, floorY, {hex(0xF8D9C4), hex(0xFBE8D9), hex(0xFCEFE3)}));
  for (int x = 0; x < W; x += 96) r.fill(roundRect(x + 30, -2, x + 66, floorY, 0), kWhite, 0.16f);
  auto& g = rng();
  std::uniform_real_distribution<float> jitter(-8, 8);
  // Odd rows shift by 48, half the 96 pitch, and each flower takes two random numbers for up to 8
  // pixels of jitter. Every third row is rose.
  for (int y = 60, row = 0; y < floorY - 120; y += 120, ++row)
    for (int x = (row % 2) * 48; x < W; x += 96)
      flowerDot(r, {x + jitter(g), y + jitter(g)}, 9, row % 3 == 0 ? kRose : kPeach, 0.35f);
  // Window with curtains, below the HUD's strip.
  const float wy = 230;
  // wy is added to each height in the window and curtains, so changing that one value moves the
  // group together.
  Shape frame = roundRect(470, 150 + wy, 970, 640 + wy, 60);
  r.fill(moved(frame, {0, 14}), kShadow, 0.18f, 12);
  r.fill(frame, hex(0xFFFBF4));
  Shape glass = roundRect(500, 180 + wy, 940, 610 + wy, 44);
  r.fill(glass, vertical(180 + wy, 610 + wy, {hex(0xBFE0F2), hex(0xDDF0F7), hex(0xF6F1DF)}));
  r.fill(ellipse({620, 300 + wy}, 90, 34), kWhite, 0.8f, 10);
  r.fill(ellipse({820, 380 + wy}, 70, 26), kWhite, 0.7f, 10);
  r.fill(roundRect(714, 180 + wy, 726, 610 + wy, 2), hex(0xFFFBF4));
  r.fill(roundRect(500, 390 + wy, 940, 402 + wy, 2), hex(0xFFFBF4));
  for (float s : {-1.f, 1.f}) {
    // The curtains hang round x 460 and 980. Subtracting s * 30 at the hem leans both towards the
    // window's middle at 720.
    float x0 = 720 + s * 260;
    Shape curtain = polygon({{x0 - 70, 120 + wy}, {x0 + 70, 120 + wy}, {x0 + 40 - s * 30, 700 + wy}, {x0 - 40 - s * 30, 700 + wy}});
    curtain = grow(curtain, 10);
    r.fill(moved(curtain, {0, 10}), kShadow, 0.16f, 10);
    r.fill(curtain, vertical(120 + wy, 700 + wy, {kRoseLight, kRose}));
    for (int k = -1; k <= 1; ++k)
      r.fill(capsule({x0 + k * 38, 140 + wy}, {x0 + k * 30 - s * 20, 690 + wy}, 5), kRoseDeep, 0.25f, 3);
  }
  r.fill(roundRect(420, 104 + wy, 1020, 126 + wy, 11), hex(0xB38470));
  // Wainscot rail and the floor: honey planks.
  r.fill(roundRect(-2, floorY - 150, W + 2, floorY, 0), hex(0xF6E2D0));
  r.fill(roundRect(-2, floorY - 160, W + 2, floorY - 146, 0), hex(0xE8C3A8));
  r.fill(roundRect(-2, floorY, W + 2, H + 2, 0), vertical(floorY, H, {hex(0xE3B48C), hex(0xD49E74)}));
  r.fill(roundRect(-2, floorY, W + 2, floorY + 16, 0), kShadow, 0.18f, 6);
  for (float y = floorY + 80; y < H; y += 90) {
    r.fill(roundRect(-2, y, W + 2, y + 4, 0), hex(0xB98460), 0.5f);
    // Staggers the plank joints from row to row: y 1320 gives 2244 mod 300 = 144, and y 1410 gives
    // 297.
    float off = std::fmod(y * 1.7f, 300.f);
    for (float x = off; x < W; x += 300) r.fill(roundRect(x, y - 86, x + 4, y, 0), hex(0xB98460), 0.35f);
  }
  // A round rug under the board and the furniture peeking at the sides.
  r.fill(ellipse({720, 1640}, 560, 170), kShadow, 0.12f, 20);
  r.fill(ellipse({720, 1630}, 540, 160), hex(0xF3CFC0));
  r.fill(cut(ellipse({720, 1630}, 500, 140), ellipse({720, 1630}, 484, 128)), kCream, 0.8f);
  plant(r, {270, 1160}, 230);
  lamp(r, {1170, 1230}, 330);
  // A few petals drifting, as on the start screen.
  std::uniform_real_distribution<float> ux(0, W), uy(80, floorY - 80);
  for (int k = 0; k < 14; ++k) {
    V2 at{ux(g), uy(g)};
    // The horizontal range is reused for the angle: dividing by W turns the draw into a fraction
    // of a full turn.
    r.fill(petal(at, ux(g) / W * 2 * kPi, 16, 11), kRoseLight, 0.5f);
  }
  return r;
}

}  // namespace

// Paints one picture at a time and hands it to save with a name relative to the UI folder and
// without an extension. The last argument marks the picture as opaque, which is true just for the
// backdrop, whose wall and floor cover the canvas. Each raster is a temporary, so save must finish
// with it before returning.
void drawHudArt(const SaveFn& save) {
  save("Hud/pill", pill(), false);
  save("Hud/count", countBadge(), false);
  save("Hud/row", row(), false);
  save("Hud/gear", gear(), false);
  save("Hud/gift", gift(), false);
  save("Hud/lvup", levelUp(), false);
  save("Hud/plus", plus(), false);
  save("Hud/icon_music", settingIcon(0), false);
  save("Hud/icon_sound", settingIcon(1), false);
  save("Hud/icon_vibrate", settingIcon(2), false);
  save("Hud/sparkle", trailSparkle(), false);
  save("Hud/home", home(), true);
}

}  // namespace uiart
