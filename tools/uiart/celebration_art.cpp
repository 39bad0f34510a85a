// The celebration pictures: the petals a merge throws out (assets/UI/Board/merge_petal) and the
// warm rays behind the level-up badge (assets/UI/Common/levelup_rays). Same palette and soft
// edges as the rest of the board and the start screen.
#include <cmath>
#include <functional>
#include <string>

#include "Palette.h"
#include "Raster.h"

using namespace uiart;

namespace {

constexpr float kPi = 3.14159265f;

// One rose petal with a cream heart, tilted; the view tints and spins it.
Raster mergePetal() {
  Raster r(48, 48);
  V2 base{24, 40};
  Shape leaf = petal(base, -kPi / 2, 32, 20);
  r.fill(moved(grow(leaf, 1.5f), {0, 1.5f}), kShadow, 0.18f, 2);
  r.fill(leaf, vertical(8, 40, {kRoseLight, kPeach, kRoseDeep}));
  r.fill(petal(base, -kPi / 2, 18, 7), kCream, 0.55f, 2);
  bevel(r, leaf, 1.5f, 0.5f, 0.15f);
  return r;
}

// Soft golden rays round a glow, fading to nothing at the rim: turns slowly behind the badge.
Raster levelUpRays() {
  const int size = 640;
  Raster r(size, size);
  V2 c{size / 2.f, size / 2.f};
  r.fill(circle(c, 300), radial(c, 300, {{0, withAlpha(kGoldLight, 0.95f)}, {0.35f, withAlpha(kGold, 0.55f)},
                                           {1, withAlpha(kPeach, 0)}}));
  for (int k = 0; k < 12; ++k) {
    float a = k * 2 * kPi / 12;
    float w = 0.11f;
    Shape ray = polygon({{c.x + std::cos(a - w) * 60, c.y + std::sin(a - w) * 60},
                         {c.x + std::cos(a - w * 0.6f) * 300, c.y + std::sin(a - w * 0.6f) * 300},
                         {c.x + std::cos(a + w * 0.6f) * 300, c.y + std::sin(a + w * 0.6f) * 300},
                         {c.x + std::cos(a + w) * 60, c.y + std::sin(a + w) * 60}});
    r.fill(ray, radial(c, 300, {{0, withAlpha(kWhite, 0.8f)}, {0.6f, withAlpha(kGoldLight, 0.45f)},
                                {1, withAlpha(kGoldLight, 0)}}),
           1.f, 6);
  }
  for (int k = 0; k < 10; ++k) {
    float a = k * 2 * kPi / 10 + 0.3f;
    float d = k % 2 ? 200.f : 255.f;
    sparkle(r, {c.x + std::cos(a) * d, c.y + std::sin(a) * d}, k % 2 ? 12.f : 18.f, kWhite, 0.9f);
  }
  return r;
}

}  // namespace

void DrawCelebrationArt(const std::function<void(const std::string&, const Raster&)>& save) {
  save("Board/merge_petal", mergePetal());
  save("Common/levelup_rays", levelUpRays());
}
