// curtaingen: draws the two halves of the scene-transition curtain as PNG.
//   curtaingen <output dir>      (normally assets/SpineAnim/zhuanchang)
// Soft fabric: a warm rose gradient with vertical folds, a fine twill and a cream trim on
// the inner edge. Deterministic output.
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

namespace {

constexpr int kW = 270;  // half of a 540-wide reference, scaled 4x by the slot
constexpr int kH = 960;
constexpr double kPi = 3.14159265358979323846;

struct Rgb {
  double r, g, b;
};

Rgb mix(Rgb a, Rgb b, double t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

// innerAtRight: the edge that meets the other half is on the right.
SDL_Surface* drawHalf(bool innerAtRight) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_RGBA32);
  if (!s) return nullptr;
  const Rgb top{0.80, 0.47, 0.42};     // dusty rose
  const Rgb bottom{0.62, 0.31, 0.29};  // deeper terracotta
  const Rgb trim{0.96, 0.88, 0.74};    // cream
  const Rgb gold{0.86, 0.67, 0.38};
  auto* px = static_cast<uint8_t*>(s->pixels);
  for (int y = 0; y < kH; ++y) {
    double v = static_cast<double>(y) / (kH - 1);
    Rgb base = mix(top, bottom, v * v * 0.8 + v * 0.2);
    for (int x = 0; x < kW; ++x) {
      double u = static_cast<double>(x) / (kW - 1);
      double fromInner = innerAtRight ? 1.0 - u : u;  // 0 at the meeting edge
      // Folds: a few soft waves, wider near the outer edge where the fabric gathers.
      double fold = 0.5 + 0.5 * std::sin(2 * kPi * (fromInner * 5.5 + 0.15 * std::sin(v * 3.0)));
      double shade = 0.80 + 0.24 * fold;
      // Weave: a fine regular twill (compresses far better than random grain).
      double grain = ((x + y) & 3) == 0 ? -0.018 : (((x - y) & 3) == 0 ? 0.008 : 0.0);
      Rgb c{base.r * shade + grain, base.g * shade + grain, base.b * shade + grain};
      // Cream trim with a thin gold line along the inner edge.
      double edgePx = fromInner * (kW - 1);
      if (edgePx < 14) c = mix(trim, c, std::clamp((edgePx - 10) / 4.0, 0.0, 1.0));
      if (edgePx >= 14 && edgePx < 17) c = gold;
      // Heavier hem at the bottom.
      if (y > kH - 40) c = mix(c, bottom, 0.5);
      if (y > kH - 46 && y <= kH - 42) c = gold;
      uint8_t* p = px + y * s->pitch + x * 4;
      p[0] = static_cast<uint8_t>(std::clamp(c.r, 0.0, 1.0) * 255 + 0.5);
      p[1] = static_cast<uint8_t>(std::clamp(c.g, 0.0, 1.0) * 255 + 0.5);
      p[2] = static_cast<uint8_t>(std::clamp(c.b, 0.0, 1.0) * 255 + 0.5);
      p[3] = 255;
    }
  }
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output dir>\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  bool ok = true;
  for (bool left : {true, false}) {
    SDL_Surface* s = drawHalf(left);
    const std::string path = dir + (left ? "/curtain_left.png" : "/curtain_right.png");
    if (!s || IMG_SavePNG(s, path.c_str()) != 0) {
      std::fprintf(stderr, "%s: %s\n", path.c_str(), SDL_GetError());
      ok = false;
    } else {
      std::printf("%s\n", path.c_str());
    }
    if (s) SDL_FreeSurface(s);
  }
  return ok ? 0 : 1;
}
