// A frame drawn only where it differs from the frame before gives exactly the pixels of the
// same frame drawn whole: random scenes of scaled, cut, clipped, tinted, rotated and plain
// calls, a few of them changed between two frames, offscreen and in a window.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <random>

#include "engine/render/DrawList.h"
#include "engine/render/Picture.h"
#include "engine/render/SdlRenderer.h"

using namespace eng;

namespace {

std::shared_ptr<Picture> noisePicture(int w, int h, bool opaque, std::mt19937& rng) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
  auto* px = static_cast<Uint8*>(s->pixels);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      Uint8* p = px + y * s->pitch + 4 * x;
      for (int c = 0; c < 3; ++c) p[c] = Uint8(rng());
      // Rows of every kind of stretch: see-through, soft and solid.
      const unsigned k = rng() % 4;
      p[3] = opaque ? 255 : k == 0 ? 0 : k == 1 ? Uint8(rng()) : 255;
    }
  return std::make_shared<Picture>(s, "noise");
}

struct Call {
  int picture = -1;  // -1: an untextured fill
  std::vector<Vertex> vertices;
  std::vector<int> indices;
  bool clipped = false;
  Rect clip;
};

Vertex vtx(float x, float y, float u, float v, Color c) { return {{x, y}, {u, v}, c}; }

// One random call over a w x h frame: quads scaled up and down, cut by the frame or a clip,
// tinted or see-through, parts of pictures, rotated triangles and plain fills.
Call randomCall(std::mt19937& rng, int pictures, int w, int h) {
  auto real = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
  Call c;
  const unsigned kind = rng() % 10;
  const Color tint = rng() % 3 == 0 ? Color{real(0, 1), real(0, 1), real(0, 1), real(0.2f, 1)} : Color::white();
  float x = std::floor(real(-0.3f * w, 0.9f * w)), y = std::floor(real(-0.3f * h, 0.9f * h));
  if (rng() % 2) x += real(0, 1), y += real(0, 1);
  const float rw = real(4, 0.8f * w), rh = real(4, 0.8f * h);
  if (kind < 7) {
    c.picture = int(rng() % unsigned(pictures));
    const float u0 = rng() % 3 == 0 ? real(0, 0.4f) : 0, v0 = rng() % 3 == 0 ? real(0, 0.4f) : 0;
    const float u1 = rng() % 3 == 0 ? real(0.6f, 1) : 1, v1 = rng() % 3 == 0 ? real(0.6f, 1) : 1;
    Vertex tl = vtx(x, y, u0, v0, tint), tr = vtx(x + rw, y, u1, v0, tint);
    Vertex br = vtx(x + rw, y + rh, u1, v1, tint), bl = vtx(x, y + rh, u0, v1, tint);
    if (kind < 4) {
      c.vertices = {tl, tr, br, tl, br, bl};
    } else {
      c.vertices = {tl, tr, br, bl};
      c.indices = {0, 1, 2, 0, 2, 3};
    }
  } else if (kind < 9) {
    // A turned picture: anything but an upright rectangle.
    c.picture = kind == 7 ? int(rng() % unsigned(pictures)) : -1;
    const float cx = x + rw / 2, cy = y + rh / 2, a = real(0.1f, 1.4f);
    for (int k = 0; k < 4; ++k) {
      const float t = a + k * 1.5707963f;
      c.vertices.push_back(vtx(cx + rw / 2 * std::cos(t), cy + rh / 2 * std::sin(t), k == 1 || k == 2, k >= 2, tint));
    }
    c.indices = {0, 1, 2, 0, 2, 3};
  } else {
    const Color fill{real(0, 1), real(0, 1), real(0, 1), rng() % 2 ? 1.f : real(0, 1)};
    c.vertices = {vtx(x, y, 0, 0, fill), vtx(x + rw, y, 1, 0, fill), vtx(x + rw, y + rh, 1, 1, fill),
                  vtx(x, y + rh, 0, 1, fill)};
    c.indices = {0, 1, 2, 0, 2, 3};
  }
  if (rng() % 4 == 0) {
    c.clipped = true;
    c.clip = {std::floor(real(0, 0.6f * w)) + 0.3f, std::floor(real(0, 0.6f * h)), real(10, 0.7f * w), real(10, 0.7f * h)};
  }
  return c;
}

void record(DrawList& list, const std::vector<Call>& calls, const std::vector<std::shared_ptr<Picture>>& pictures,
            OutputSize size) {
  list.reset(size);
  list.beginFrame({0.96f, 0.92f, 0.86f, 1});
  for (const Call& c : calls) {
    if (c.clipped)
      list.setClip(c.clip);
    else
      list.clearClip();
    list.drawTriangles(c.picture < 0 ? nullptr : pictures[size_t(c.picture)].get(), c.vertices, c.indices);
  }
  list.clearClip();
}

// Draws `after` over `before` in parts on one renderer, and whole on another; false with the
// number of the scene when a pixel differs.
void checkScenes(Renderer& parts, Renderer& whole, const std::function<SDL_Surface*(Renderer&)>& pixels,
                 unsigned seeds) {
  const OutputSize size = parts.outputSize();
  unsigned inParts = 0;
  for (unsigned seed = 1; seed <= seeds; ++seed) {
    std::mt19937 rng(seed);
    std::vector<std::shared_ptr<Picture>> pictures;
    // Small pictures kept scaled, and big ones stretched at each draw.
    for (int i = 0; i < 3; ++i) pictures.push_back(noisePicture(8 + int(rng() % 60), 8 + int(rng() % 60), i == 0, rng));
    pictures.push_back(noisePicture(400 + int(rng() % 200), 300 + int(rng() % 200), rng() % 2 == 0, rng));
    std::vector<Call> before;
    for (int i = 0; i < 14; ++i) before.push_back(randomCall(rng, int(pictures.size()), size.w, size.h));
    std::vector<Call> after = before;
    for (int n = 0; n < 3; ++n) {
      const size_t at = rng() % after.size();
      switch (rng() % 4) {
        case 0:  // moved a little, as the bob of an indicator
          for (Vertex& v : after[at].vertices) v.position.y += 1.5f;
          break;
        case 1:
          after[at] = randomCall(rng, int(pictures.size()), size.w, size.h);
          break;
        case 2:
          after.erase(after.begin() + long(at));
          break;
        default:
          after.insert(after.begin() + long(at), randomCall(rng, int(pictures.size()), size.w, size.h));
      }
    }
    DrawList a, b;
    a.setTarget(&parts);
    b.setTarget(&parts);
    record(a, before, pictures, size);
    record(b, after, pictures, size);
    DrawListSummary shown;
    const std::vector<PixelRect> all{{0, 0, size.w, size.h}};
    parts.beginPartialFrame(a.clearColour(), all);
    a.playRegions(parts, all);
    parts.endFrame();
    a.summarise(shown);
    const auto regions = b.changedSince(shown);
    parts.beginPartialFrame(b.clearColour(), regions);
    b.playRegions(parts, regions);
    parts.endFrame();
    whole.beginFrame(b.clearColour());
    b.play(whole);
    whole.endFrame();
    long painted = 0;
    for (const PixelRect& r : regions) painted += r.area();
    inParts += painted * 2 < long(size.w) * size.h;

    SDL_Surface* p = pixels(parts);
    SDL_Surface* w = pixels(whole);
    ASSERT_EQ(p->w, w->w);
    size_t differ = 0;
    for (int y = 0; y < p->h; ++y)
      differ += std::memcmp(static_cast<Uint8*>(p->pixels) + y * p->pitch, static_cast<Uint8*>(w->pixels) + y * w->pitch,
                            size_t(p->w) * 4) != 0;
    ASSERT_EQ(differ, 0u) << "scene " << seed << ": rows differ between the frame drawn in parts and whole";
  }
  // Not every frame may turn into a whole one: the parts must be parts.
  EXPECT_GE(inParts, seeds / 4) << "scenes drawn in less than half the frame";
}

}  // namespace

TEST(PartialFrames, OffscreenPartsPaintWhatWholeFramesPaint) {
  SoftwareRenderer parts(320, 480), whole(320, 480);
  ASSERT_TRUE(parts.valid() && whole.valid());
  checkScenes(parts, whole, [](Renderer& r) { return static_cast<SoftwareRenderer&>(r).surface(); }, 150);
}

// A window stretches cut copies itself, so that its parts keep the texels of the whole.
TEST(PartialFrames, WindowPartsPaintWhatWholeFramesPaint) {
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  {
    SdlWindowRenderer parts("parts", 320, 480, false), whole("whole", 320, 480, false);
    ASSERT_TRUE(parts.valid() && whole.valid());
    if (!parts.drawsToWindow()) GTEST_SKIP() << "the window does not draw in software here";
    checkScenes(parts, whole, [](Renderer& r) { return SDL_GetWindowSurface(static_cast<SdlWindowRenderer&>(r).window()); },
                150);
  }
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Which regions a frame repaints: none for the same calls, the old and new places of a moved
// one, and the place of one gone or come; calls in another order repaint where they overlap.
TEST(PartialFrames, ChangedRegionsFollowTheCalls) {
  const OutputSize size{400, 400};
  auto fill = [](DrawList& l, Rect r, Color c = Color::white()) { l.fillRect(r, c); };
  struct Case {
    const char* what;
    std::function<void(DrawList&)> before, after;
    std::vector<PixelRect> want;
  } cases[] = {
      {"the same", [&](DrawList& l) { fill(l, {10, 10, 20, 20}); }, [&](DrawList& l) { fill(l, {10, 10, 20, 20}); }, {}},
      {"moved far",
       [&](DrawList& l) { fill(l, {10, 10, 20, 20}), fill(l, {300, 300, 20, 20}); },
       [&](DrawList& l) { fill(l, {10, 10, 20, 20}), fill(l, {100, 50, 20, 20}); },
       {{299, 299, 22, 22}, {99, 49, 22, 22}}},
      {"gone", [&](DrawList& l) { fill(l, {10, 10, 20, 20}), fill(l, {100, 100, 10, 10}); },
       [&](DrawList& l) { fill(l, {10, 10, 20, 20}); }, {{99, 99, 12, 12}}},
      {"come", [&](DrawList& l) { fill(l, {10, 10, 20, 20}); },
       [&](DrawList& l) { fill(l, {200, 10, 5, 5}), fill(l, {10, 10, 20, 20}); }, {{199, 9, 7, 7}}},
      {"another colour", [&](DrawList& l) { fill(l, {0, 0, 50, 50}); },
       [&](DrawList& l) { fill(l, {0, 0, 50, 50}, {1, 0, 0, 1}); }, {{0, 0, 51, 51}}},
      {"the whole screen", [&](DrawList& l) { fill(l, {0, 0, 400, 400}); },
       [&](DrawList& l) { fill(l, {0, 0, 400, 400}, {0, 0, 1, 1}); }, {{0, 0, 400, 400}}},
  };
  for (const Case& c : cases) {
    DrawList a(size), b(size);
    a.beginFrame(Color::black());
    c.before(a);
    b.beginFrame(Color::black());
    c.after(b);
    DrawListSummary s;
    a.summarise(s);
    auto got = b.changedSince(s);
    std::sort(got.begin(), got.end(), [](const PixelRect& p, const PixelRect& q) { return p.y != q.y ? p.y > q.y : p.x < q.x; });
    auto want = c.want;
    std::sort(want.begin(), want.end(), [](const PixelRect& p, const PixelRect& q) { return p.y != q.y ? p.y > q.y : p.x < q.x; });
    EXPECT_EQ(got, want) << c.what;
  }
  DrawList fresh(size);
  fresh.beginFrame(Color::black());
  EXPECT_EQ(fresh.changedSince(DrawListSummary{}), (std::vector<PixelRect>{{0, 0, 400, 400}})) << "nothing to compare with";
}
