// What a frame draws and what it leaves out: pictures scaled once and copied, opaque covers
// hiding what lies beneath, headless frames drawn only when looked at, and a window that
// presents only frames that differ from the one it shows.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>

#include "engine/core/Services.h"
#include "engine/render/DrawList.h"
#include "engine/render/Picture.h"
#include "engine/render/SdlRenderer.h"
#include "engine/runtime/App.h"
#include "engine/scene/Node.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Mask.h"

using namespace eng;

namespace {

// A picture of random colours, partly see-through unless opaque.
std::shared_ptr<Picture> noise(int w, int h, bool opaque, unsigned seed) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
  std::mt19937 rng(seed);
  auto* px = static_cast<Uint8*>(s->pixels);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w * 4; ++x) px[y * s->pitch + x] = Uint8(rng());
  if (opaque)
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) px[y * s->pitch + 4 * x + 3] = 255;
  return std::make_shared<Picture>(s, "noise");
}

// A round badge of random colours: transparent corners, an opaque middle, a soft rim, and a
// see-through stripe across it: rows of every kind of stretch.
std::shared_ptr<Picture> badge(int w, int h, unsigned seed) {
  auto pic = noise(w, h, true, seed);
  auto* px = static_cast<Uint8*>(pic->surface()->pixels);
  const float cx = w / 2.f, cy = h / 2.f, radius = std::min(cx, cy);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
      const float a = std::clamp((radius - d) / 4.f, 0.f, 1.f);
      Uint8& alpha = px[y * pic->surface()->pitch + 4 * x + 3];
      alpha = Uint8(std::lround(a * 255));
      if (y >= h / 3 && y < h / 3 + 3 && alpha == 255) alpha = 128;
    }
  pic->markChanged();
  return pic;
}

// tl, tr, br, tl, br, bl: the order Image draws its quads in.
void quad(std::vector<Vertex>& out, Rect r, Rect uv, Color c) {
  Vertex tl{{r.x, r.y}, {uv.x, uv.y}, c}, tr{{r.x + r.w, r.y}, {uv.x + uv.w, uv.y}, c};
  Vertex br{{r.x + r.w, r.y + r.h}, {uv.x + uv.w, uv.y + uv.h}, c}, bl{{r.x, r.y + r.h}, {uv.x, uv.y + uv.h}, c};
  out.insert(out.end(), {tl, tr, br, tl, br, bl});
}

// The four corners tl, tr, br, bl and the index list 0 1 2 0 2 3: how sprites and texts draw.
void indexedQuad(std::vector<Vertex>& out, std::vector<int>& indices, Rect r, Rect uv, Color c) {
  std::vector<Vertex> six;
  quad(six, r, uv, c);
  const int base = int(out.size());
  out.insert(out.end(), {six[0], six[1], six[2], six[5]});
  for (int k : {0, 1, 2, 0, 2, 3}) indices.push_back(base + k);
}

// The same triangles straight through SDL_RenderGeometry with a blending texture: how every
// picture was drawn before copies of scaled pictures were kept.
void drawDirect(SoftwareRenderer& r, const Picture& pic, const std::vector<Vertex>& vs,
                const std::vector<int>& indices = {}) {
  SDL_Texture* tex = SDL_CreateTextureFromSurface(r.sdlRenderer(), pic.surface());
  SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
  std::vector<SDL_Vertex> sv;
  for (const Vertex& v : vs)
    sv.push_back({{v.position.x, v.position.y},
                  {Uint8(std::lround(v.color.r * 255)), Uint8(std::lround(v.color.g * 255)),
                   Uint8(std::lround(v.color.b * 255)), Uint8(std::lround(v.color.a * 255))},
                  {v.uv.x, v.uv.y}});
  SDL_RenderGeometry(r.sdlRenderer(), tex, sv.data(), int(sv.size()), indices.empty() ? nullptr : indices.data(),
                     int(indices.size()));
  SDL_RenderFlush(r.sdlRenderer());
  SDL_DestroyTexture(tex);
}

size_t differingPixels(SDL_Surface* a, SDL_Surface* b) {
  size_t n = 0;

  for (int y = 0; y < a->h; ++y)
    for (int x = 0; x < a->w; ++x) {
      const Uint8* pa = static_cast<Uint8*>(a->pixels) + y * a->pitch + 4 * x;
      const Uint8* pb = static_cast<Uint8*>(b->pixels) + y * b->pitch + 4 * x;
      if (std::memcmp(pa, pb, 4) != 0) ++n;
    }
  return n;
}

}  // namespace

// Scaled, sliced, tinted, see-through and opaque pictures at fractional positions: a copy of
// the picture scaled once gives exactly the pixels of a scaled copy made at every draw.
TEST(ScaledPictures, CopiesOfScaledPicturesMatchScalingAtEveryDraw) {
  struct Case {
    const char* what;
    int pw, ph;
    bool opaque;
    Rect dst, uv;
    Color tint;
    bool round = false;  // a badge, not noise
  } cases[] = {
      {"icon up-scaled", 64, 64, false, {10.4f, 20.7f, 151.3f, 149.9f}, {0, 0, 1, 1}, Color::white()},
      {"icon down-scaled", 256, 256, false, {200.2f, 33.5f, 97.6f, 101.1f}, {0, 0, 1, 1}, Color::white()},
      {"opaque background", 108, 192, true, {0, 0, 300, 300}, {0, 0, 1, 1}, Color::white()},
      {"opaque, see-through tint", 50, 40, true, {5, 5, 170, 130}, {0, 0, 1, 1}, {1, 1, 1, 0.5f}},
      {"coloured tint", 40, 40, false, {33.3f, 66.6f, 120, 80}, {0, 0, 1, 1}, {1, 0.5f, 0.25f, 0.8f}},
      {"slice of a picture", 90, 90, false, {50, 50, 200, 31.5f}, {0.1f, 0.3f, 0.5f, 0.2f}, Color::white()},
      {"same size: no scaling", 60, 45, false, {12, 14, 60, 45}, {0, 0, 1, 1}, Color::white()},
      {"same size, out of the frame", 60, 45, false, {-20, 270, 60, 45}, {0, 0, 1, 1}, Color::white()},
      {"round badge, same size", 64, 48, false, {100, 120, 64, 48}, {0, 0, 1, 1}, Color::white(), true},
      {"round badge up-scaled", 48, 48, false, {20.5f, 30.25f, 146, 146}, {0, 0, 1, 1}, Color::white(), true},
      {"round badge down-scaled", 200, 160, false, {3, 7, 121.6f, 97.3f}, {0, 0, 1, 1}, Color::white(), true},
  };
  // Each as six corners (images) and as four corners with an index list (sprites, texts).
  for (const Case& c : cases)
    for (bool indexed : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (indexed ? ", indexed" : ""));
      auto pic = c.round ? badge(c.pw, c.ph, 7) : noise(c.pw, c.ph, c.opaque, 7);
      std::vector<Vertex> vs;
      std::vector<int> indices;
      if (indexed)
        indexedQuad(vs, indices, c.dst, c.uv, c.tint);
      else
        quad(vs, c.dst, c.uv, c.tint);
      SoftwareRenderer fresh{300, 300}, reference{300, 300};
      for (auto* r : {&fresh, &reference}) {
        r->beginFrame({0.2f, 0.4f, 0.6f, 1});
        r->fillRect({0, 150, 300, 150}, {0.9f, 0.1f, 0.3f, 0.5f});
      }
      fresh.drawTriangles(pic.get(), vs, indices);
      fresh.drawTriangles(pic.get(), vs, indices);  // the second draw comes from the kept copy
      fresh.endFrame();
      drawDirect(reference, *pic, vs, indices);
      drawDirect(reference, *pic, vs, indices);
      reference.endFrame();
      EXPECT_EQ(differingPixels(fresh.surface(), reference.surface()), 0u);
      const bool scaled = c.dst.w != float(c.pw) * c.uv.w || c.dst.h != float(c.ph) * c.uv.h;
      EXPECT_EQ(fresh.scaledCount(), scaled ? 1u : 0u);
    }
}

TEST(ScaledPictures, KeptCopiesFollowThePictureAndStayWithinTheirBudget) {
  SoftwareRenderer r{200, 200};
  auto pic = Picture::solid(10, 10, 0xff0000ff, "red");
  std::vector<Vertex> vs;
  quad(vs, {0, 0, 100, 100}, {0, 0, 1, 1}, Color::white());
  r.beginFrame(Color::black());
  r.drawTriangles(pic.get(), vs, {});
  r.endFrame();
  EXPECT_EQ(r.pixel(50, 50), 0xff0000ffu);
  ASSERT_EQ(r.scaledCount(), 1u);
  EXPECT_EQ(r.scaledBytes(), 100u * 100u * 4u);

  // Pixels edited in place: the next frame scales the new ones.
  SDL_FillRect(pic->surface(), nullptr, SDL_MapRGBA(pic->surface()->format, 0, 255, 0, 255));
  pic->markChanged();
  r.beginFrame(Color::black());
  r.drawTriangles(pic.get(), vs, {});
  r.endFrame();
  EXPECT_EQ(r.pixel(50, 50), 0x00ff00ffu);
  EXPECT_EQ(r.scaledCount(), 1u) << "the copy of the old pixels is gone";

  // Drawn at three sizes within a budget for two: the least recently drawn goes.
  r.setScaledBudget(2 * 100 * 100 * 4);
  for (float size : {100.f, 101.f, 102.f}) {
    vs.clear();
    quad(vs, {0, 0, size, size}, {0, 0, 1, 1}, Color::white());
    r.drawTriangles(pic.get(), vs, {});
  }
  EXPECT_LE(r.scaledBytes(), size_t(2 * 100 * 100 * 4));
  EXPECT_EQ(r.scaledCount(), 1u);

  // Larger than the whole budget: drawn scaled on the spot, nothing kept.
  vs.clear();
  quad(vs, {0, 0, 200, 200}, {0, 0, 1, 1}, Color::white());
  r.beginFrame(Color::black());
  r.drawTriangles(pic.get(), vs, {});
  r.endFrame();
  EXPECT_EQ(r.pixel(150, 150), 0x00ff00ffu);
  EXPECT_LE(r.scaledBytes(), size_t(2 * 100 * 100 * 4));

  pic.reset();
  EXPECT_EQ(r.scaledCount(), 0u) << "a picture's copies go with it";
  EXPECT_EQ(r.scaledBytes(), 0u);
}

// A see-through picture's copy keeps where its opaque and see-through stretches lie; that
// counts against the budget too, and a copy that would not fit with it is not kept.
TEST(ScaledPictures, StretchesOfSeeThroughCopiesCountAgainstTheBudget) {
  auto pic = badge(20, 20, 3);
  std::vector<Vertex> vs;
  quad(vs, {10, 10, 80, 80}, {0, 0, 1, 1}, Color::white());
  SoftwareRenderer kept{100, 100}, tight{100, 100}, reference{100, 100};
  tight.setScaledBudget(80 * 80 * 4);
  for (auto* r : {&kept, &tight, &reference}) r->beginFrame({0.2f, 0.4f, 0.6f, 1});
  kept.drawTriangles(pic.get(), vs, {});
  tight.drawTriangles(pic.get(), vs, {});
  drawDirect(reference, *pic, vs);
  for (auto* r : {&kept, &tight, &reference}) r->endFrame();
  ASSERT_EQ(kept.scaledCount(), 1u);
  EXPECT_GT(kept.scaledBytes(), size_t(80 * 80 * 4));
  EXPECT_EQ(tight.scaledCount(), 0u);
  EXPECT_EQ(tight.scaledBytes(), 0u);
  EXPECT_EQ(differingPixels(kept.surface(), reference.surface()), 0u);
  EXPECT_EQ(differingPixels(tight.surface(), reference.surface()), 0u);
}

TEST(Picture, OpaqueOnlyWhenEveryPixelIs) {
  auto pic = Picture::solid(8, 8, 0x123456ff);
  EXPECT_TRUE(pic->opaque());
  static_cast<Uint8*>(pic->surface()->pixels)[pic->surface()->pitch * 7 + 4 * 7 + 3] = 254;
  EXPECT_TRUE(pic->opaque()) << "looked at once a version";
  pic->markChanged();
  EXPECT_FALSE(pic->opaque());
  EXPECT_FALSE(Picture::solid(4, 4, 0xffffff00)->opaque());
}

namespace {

// A 1080 × 1920 canvas on a 540 × 960 screen, counting what reaches the renderer.
struct CoverScene {
  Node root{"Canvas"};
  Canvas* canvas = root.addComponent<Canvas>();
  CoverScene() { canvas->setScreenSize(540, 960); }

  Image* add(Node& parent, Rect topLeft, std::shared_ptr<Picture> pic = nullptr) {
    Node* n = parent.createChild("img");
    auto& rt = n->rect();
    rt.anchorMin = rt.anchorMax = {0, 1};
    rt.pivot = {0, 1};
    rt.sizeDelta = {topLeft.w, topLeft.h};
    rt.anchoredPosition = {topLeft.x, -topLeft.y};
    return n->addComponent<Image>(std::move(pic));
  }
  size_t drawCalls() {
    DrawList calls({540, 960});
    canvas->draw(calls);
    return calls.size();
  }
};

}  // namespace

// Three small images, then a would-be cover, then one image on top: only a cover that paints
// every pixel opaquely hides the three beneath it.
TEST(Canvas, OnlyAnOpaqueFullScreenImageHidesWhatIsBeneathIt) {
  struct Case {
    const char* what;
    std::function<void(CoverScene&, Image&)> change;
    size_t calls;
  } cases[] = {
      {"opaque colour over the whole screen", [](CoverScene&, Image&) {}, 2},
      {"opaque picture larger than the screen",
       [](CoverScene&, Image& c) {
         c.setPicture(Picture::solid(4, 4, 0x336699ff));
         c.node()->rect().sizeDelta = {1300, 2100};
         c.node()->rect().anchoredPosition = {-100, 100};
       },
       2},
      {"see-through colour", [](CoverScene&, Image& c) { c.color.a = 0.99f; }, 5},
      {"picture with see-through pixels",
       [](CoverScene&, Image& c) { c.setPicture(Picture::solid(4, 4, 0x336699fe)); }, 5},
      {"one pixel short of the bottom", [](CoverScene&, Image& c) { c.node()->rect().sizeDelta = {1080, 1918}; }, 5},
      {"turned a little", [](CoverScene&, Image& c) { c.node()->localRotation = 1; }, 5},
      {"filled only in part",
       [](CoverScene&, Image& c) {
         c.type = ImageType::Filled;
         c.fillAmount = 0.5f;
       },
       5},
      {"under a mask",
       [](CoverScene&, Image& c) { c.node()->parent()->addComponent<Mask>(); },
       5},
      {"hidden itself", [](CoverScene&, Image& c) { c.node()->setActive(false); }, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CoverScene s;
    for (int i = 0; i < 3; ++i) s.add(s.root, {100.f * i, 100, 80, 80})->color = {1, 0, 0, 1};
    Node* holder = s.root.createChild("holder");
    holder->rect().anchorMin = {0, 0};
    holder->rect().anchorMax = {1, 1};
    holder->rect().sizeDelta = {0, 0};
    Image* cover = s.add(*holder, {0, 0, 1080, 1920});
    cover->color = {0.2f, 0.3f, 0.4f, 1};
    s.add(s.root, {500, 500, 80, 80});
    c.change(s, *cover);
    EXPECT_EQ(s.drawCalls(), c.calls);
  }
}

TEST(Canvas, ACoverInALaterCanvasHidesEarlierCanvases) {
  CoverScene back, front;
  front.canvas->sortingOrder = 1;
  back.add(back.root, {0, 0, 200, 200});
  back.add(back.root, {300, 300, 200, 200});
  front.add(front.root, {0, 0, 1080, 1920})->color = {0, 0, 0, 1};
  front.add(front.root, {10, 10, 50, 50});
  DrawList calls({540, 960});
  Canvas::drawAll(calls, {back.canvas, front.canvas});
  EXPECT_EQ(calls.size(), 2u);
}

namespace {

// Moves its node one canvas unit to the right every frame.
class Drift : public Component {
 public:
  void update(float) override { node()->rect().anchoredPosition.x += 10; }
};

AppOptions appOptions(const char* name, bool headless) {
  AppOptions opt;
  opt.headless = headless;
  opt.fixedDt = 1.0 / 60;
  opt.width = 108;
  opt.height = 192;
  opt.dataDir = (std::filesystem::temp_directory_path() / name).string();
  std::filesystem::remove_all(opt.dataDir);
  opt.assetsDir = PETALUNE_SOURCE_DIR "/assets";
  opt.logLevel = "warn";
  return opt;
}

// A canvas with a white square that drifts to the right, on the App's scene.
Node* driftingSquare(App& app) {
  Node* root = app.scenes().addRoot(std::make_unique<Node>("Canvas"));
  root->addComponent<Canvas>();
  Node* sq = root->createChild("square");
  auto& rt = sq->rect();
  rt.anchorMin = rt.anchorMax = {0, 1};
  rt.pivot = {0, 1};
  rt.sizeDelta = {100, 100};
  rt.anchoredPosition = {0, 0};
  sq->addComponent<Image>()->color = {1, 1, 1, 1};
  return sq;
}

}  // namespace

// Headless frames run their logic but draw nothing until a screenshot is asked for; it then
// shows the state of the last frame.
TEST(App, HeadlessFramesAreDrawnOnlyForScreenshots) {
  auto opt = appOptions("petalune-frame-cost-headless", true);
  App app(opt);
  ASSERT_TRUE(app.init());
  Node* sq = driftingSquare(app);
  sq->addComponent<Drift>();
  for (int i = 0; i < 30; ++i) app.frame();
  EXPECT_EQ(app.framesDrawn(), 0u);
  EXPECT_EQ(app.framesSkipped(), 30u);
  const float x = sq->rect().anchoredPosition.x;
  EXPECT_GE(x, 290.f) << "every frame's logic ran";

  const std::string png = opt.dataDir + "/shot.png";
  ASSERT_TRUE(app.saveScreenshot(png, nullptr));
  EXPECT_EQ(app.framesDrawn(), 1u);
  auto& sw = static_cast<SoftwareRenderer&>(app.renderer());
  // Canvas units to pixels: a tenth. The square now starts at x / 10.
  EXPECT_EQ(sw.pixel(int(x / 10) + 5, 5), 0xffffffffu);
  EXPECT_NE(sw.pixel(int(x / 10) - 2, 5), 0xffffffffu);
  ASSERT_TRUE(app.saveScreenshot(png, nullptr));
  EXPECT_EQ(app.framesDrawn(), 1u) << "nothing stepped since: the drawn frame is still current";
}

TEST(App, HeadlessDrawsEveryNthFrameWhenAsked) {
  auto opt = appOptions("petalune-frame-cost-every", true);
  opt.headlessDrawEvery = 3;
  App app(opt);
  ASSERT_TRUE(app.init());
  driftingSquare(app);
  for (int i = 0; i < 9; ++i) app.frame();
  EXPECT_EQ(app.framesDrawn(), 3u);
}

// A window presents a frame only when it differs from the one on screen, and still shows a
// fresh one every second.
TEST(App, WindowDrawsOnlyFramesThatChange) {
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
  auto opt = appOptions("petalune-frame-cost-window", false);
  App app(opt);
  ASSERT_TRUE(app.init());
  Node* sq = driftingSquare(app);
  for (int i = 0; i < 20; ++i) app.frame();
  EXPECT_EQ(app.framesDrawn(), 1u) << "a still screen is drawn once";

  sq->getComponent<Image>()->color = {1, 0, 0, 1};
  app.frame();
  EXPECT_EQ(app.framesDrawn(), 2u) << "a colour change is drawn";
  sq->rect().anchoredPosition.y -= 0.5f;
  app.frame();
  EXPECT_EQ(app.framesDrawn(), 3u) << "half a unit of movement is drawn";
  sq->setActive(false);
  app.frame();
  EXPECT_EQ(app.framesDrawn(), 4u) << "a node going away is drawn";

  sq->setActive(true);
  sq->addComponent<Drift>();
  for (int i = 0; i < 10; ++i) app.frame();
  EXPECT_EQ(app.framesDrawn(), 14u) << "moving things are drawn every frame";

  sq->getComponent<Drift>()->setEnabled(false);
  for (int i = 0; i < 70; ++i) app.frame();
  EXPECT_EQ(app.framesDrawn(), 15u) << "still again: one fresh frame after a second";
}
