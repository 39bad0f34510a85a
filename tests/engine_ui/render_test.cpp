#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/render/NullRenderer.h"
#include "engine/render/Picture.h"
#include "engine/render/SdlRenderer.h"
#include "engine/scene/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Mask.h"
#include "engine/ui/WorldView.h"

using namespace eng;

namespace {

// 540 × 960 screen: the canvas is the 1080 × 1920 reference at scale 0.5.
struct Scene {
  SoftwareRenderer renderer{540, 960};
  Node root{"Canvas"};
  Canvas* canvas = root.addComponent<Canvas>();

  // An image whose rect is given in canvas units from the canvas's top-left corner.
  Image* add(Node& parent, const char* name, Rect topLeft, std::shared_ptr<Picture> pic = nullptr) {
    Node* n = parent.createChild(name);
    auto& rt = n->rect();
    rt.anchorMin = rt.anchorMax = {0, 1};
    rt.pivot = {0, 1};
    rt.sizeDelta = {topLeft.w, topLeft.h};
    rt.anchoredPosition = {topLeft.x, -topLeft.y};
    return n->addComponent<Image>(std::move(pic));
  }
  void frame() {
    renderer.beginFrame(Color::black());
    canvas->draw(renderer);
    renderer.endFrame();
  }
};

uint32_t at(SDL_Surface* s, int x, int y) {
  Uint32 raw = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch)[x];
  Uint8 r, g, b, a;
  SDL_GetRGBA(raw, s->format, &r, &g, &b, &a);
  return (uint32_t(r) << 24) | (uint32_t(g) << 16) | (uint32_t(b) << 8) | a;
}

bool near(uint32_t got, uint32_t want, int tol = 6) {
  for (int sh = 8; sh < 32; sh += 8) {
    int a = int((got >> sh) & 0xff), b = int((want >> sh) & 0xff);
    if (std::abs(a - b) > tol) return false;
  }
  return true;
}

// 30 × 30: a 10-pixel blue frame round a green centre.
std::shared_ptr<Picture> framedPicture() {
  auto p = Picture::solid(30, 30, 0x0000ffff, "frame");
  SDL_Rect inner{10, 10, 10, 10};
  SDL_FillRect(p->surface(), &inner, SDL_MapRGBA(p->surface()->format, 0, 255, 0, 255));
  return p;
}

}  // namespace

TEST(SoftwareRenderer, SimpleSlicedAndFilledImagesLandInThePng) {
  Scene s;
  s.add(s.root, "red", {100, 100, 200, 200})->color = {1, 0, 0, 1};

  Image* sliced = s.add(s.root, "sliced", {100, 400, 600, 300}, framedPicture());
  sliced->type = ImageType::Sliced;
  sliced->border = {10, 10, 10, 10};

  Image* bar = s.add(s.root, "bar", {100, 800, 400, 100}, Picture::solid(4, 4, 0xffff00ff, "yellow"));
  bar->type = ImageType::Filled;
  bar->fillMethod = FillMethod::Horizontal;
  bar->fillOrigin = FillOrigin::Left;
  bar->fillAmount = 0.5f;

  Image* clock = s.add(s.root, "clock", {600, 800, 400, 400}, Picture::solid(4, 4, 0xffffffff, "white"));
  clock->type = ImageType::Filled;
  clock->fillMethod = FillMethod::Radial360;
  clock->fillOrigin = FillOrigin::Top;
  clock->fillAmount = 0.25f;  // clockwise from 12 to 3 o'clock

  Image* half = s.add(s.root, "half", {100, 1300, 200, 200}, Picture::solid(4, 4, 0xffffffff, "white"));
  half->color = {1, 0, 0, 0.5f};

  // A 2:1 picture kept in proportion inside a square: bands above and below stay empty.
  Image* wide = s.add(s.root, "wide", {600, 1300, 200, 200}, Picture::solid(4, 2, 0x00ffffff, "cyan"));
  wide->preserveAspect = true;

  s.frame();
  auto path = std::filesystem::path(PETALUNE_BINARY_DIR) / "engine_ui_render.png";
  ASSERT_TRUE(s.renderer.savePng(path.string()));

  SDL_Surface* png = IMG_Load(path.string().c_str());
  ASSERT_NE(png, nullptr) << IMG_GetError();
  ASSERT_EQ(png->w, 540);
  ASSERT_EQ(png->h, 960);
  struct Spot {
    const char* what;
    int x, y;  // screen pixels (canvas units / 2)
    uint32_t rgba;
  } spots[] = {
      {"plain red image", 100, 100, 0xff0000ff},
      {"outside every image", 20, 20, 0x000000ff},
      {"sliced corner keeps the frame", 52, 202, 0x0000ffff},
      {"sliced centre", 200, 275, 0x00ff00ff},
      // A stretched picture would still be blue here (its frame a third of the width).
      {"sliced border stays 5 pixels", 60, 275, 0x00ff00ff},
      {"sliced left edge", 52, 275, 0x0000ffff},
      {"filled half: left part", 70, 425, 0xffff00ff},
      {"filled half: right part empty", 230, 425, 0x000000ff},
      {"radial quarter: top right", 450, 430, 0xffffffff},
      {"radial quarter: top left empty", 350, 430, 0x000000ff},
      {"radial quarter: bottom right empty", 450, 580, 0x000000ff},
      {"half-transparent red over black", 100, 700, 0x800000ff},
      {"kept aspect: middle", 350, 700, 0x00ffffff},
      {"kept aspect: band above", 350, 660, 0x000000ff},
      {"kept aspect: band below", 350, 740, 0x000000ff},
  };
  for (auto& sp : spots)
    EXPECT_TRUE(near(at(png, sp.x, sp.y), sp.rgba)) << sp.what << ": got " << std::hex << at(png, sp.x, sp.y);
  SDL_FreeSurface(png);
}

TEST(SoftwareRenderer, MaskClipsItsSubtreeAndNestedMasksIntersect) {
  Scene s;
  Image* outer = s.add(s.root, "outer", {100, 100, 400, 400});
  outer->color = {0, 0, 1, 1};
  outer->node()->addComponent<Mask>();
  // Sticks out of the mask on every side.
  Image* big = s.add(*outer->node(), "big", {-100, -100, 600, 600});
  big->color = {1, 0, 0, 1};
  big->node()->addComponent<Mask>()->showMaskGraphic = true;
  // Inner mask at x 200..300 of outer: only its overlap with outer shows.
  Image* inner = s.add(*big->node(), "inner", {300, 0, 600, 200});
  inner->color = {0, 1, 0, 1};
  inner->node()->addComponent<Mask>();
  Image* deep = s.add(*inner->node(), "deep", {-1000, -1000, 3000, 3000});
  deep->color = {1, 1, 1, 1};
  s.frame();

  auto px = [&](int cx, int cy) { return s.renderer.pixel(cx / 2, cy / 2); };
  EXPECT_TRUE(near(px(150, 150), 0xff0000ff)) << "inside the outer mask";
  EXPECT_TRUE(near(px(60, 60), 0x000000ff)) << "big image clipped by the outer mask";
  EXPECT_TRUE(near(px(300, 150), 0xffffffff)) << "deep image inside both masks";
  EXPECT_TRUE(near(px(300, 350), 0xff0000ff)) << "deep image clipped below the inner mask";
  EXPECT_TRUE(near(px(540, 150), 0x000000ff)) << "inner mask clipped by the outer one";
}

TEST(SoftwareRenderer, TexturesFollowTheirPictures) {
  Scene s;
  Image* img = s.add(s.root, "img", {0, 0, 100, 100}, Picture::solid(2, 2, 0xff0000ff));
  s.frame();
  EXPECT_EQ(s.renderer.cachedTextureCount(), 1u);
  s.frame();
  EXPECT_EQ(s.renderer.cachedTextureCount(), 1u) << "made once, reused";

  // Pixels edited in place are uploaded again.
  auto pic = img->picture();
  SDL_FillRect(pic->surface(), nullptr, SDL_MapRGBA(pic->surface()->format, 0, 255, 0, 255));
  pic->markChanged();
  s.frame();
  EXPECT_TRUE(near(s.renderer.pixel(25, 25), 0x00ff00ff));

  img->setPicture(nullptr);
  pic.reset();
  EXPECT_EQ(s.renderer.cachedTextureCount(), 0u) << "freed with the picture";
}

TEST(Renderers, ScreenshotsFailLoudlyWhenNothingCanBeWritten) {
  NullRenderer null;
  EXPECT_FALSE(null.savePng((std::filesystem::path(PETALUNE_BINARY_DIR) / "null.png").string()));
  SoftwareRenderer soft(8, 8);
  soft.beginFrame(Color::white());
  soft.endFrame();
  EXPECT_FALSE(soft.savePng("/nonexistent-dir/x.png"));
}

TEST(SoftwareRenderer, WorldViewDrawsTheBoardBetweenUiLayers) {
  Scene s;
  Camera cam;
  cam.orthographicSize = 9.6f;  // 1 world unit = 50 pixels on this 540 × 960 screen
  cam.setViewportSize(540, 960);
  Node world("Board");
  auto sprite = [&](const char* name, Vec3 pos, uint32_t rgba, int order) {
    Node* n = world.createChild(name);
    n->localPosition = pos;
    auto* sr = n->addComponent<SpriteRenderer>();
    sr->picture = Picture::solid(2, 2, rgba);
    sr->size = {2, 2};
    sr->sortingOrder = order;
    return n;
  };
  sprite("dragged", {1, 0, 0}, 0x00ff00ff, 5);  // first in the tree, drawn last
  sprite("resting", {0, 0, 0}, 0xff0000ff, 0);

  s.add(s.root, "MainScene", {0, 0, 1080, 1920})->color = {0, 0, 1, 1};
  Node* layer = s.root.createChild("Board");
  auto* wv = layer->addComponent<WorldView>();
  wv->setWorldRoot(&world);
  wv->setCamera(&cam);
  s.add(s.root, "PopUp", {540, 1000, 100, 100})->color = {1, 1, 1, 1};  // canvas 540..640 = pixels 270..320
  s.frame();

  auto px = [&](int x, int y) { return s.renderer.pixel(x, y); };
  EXPECT_TRUE(near(px(10, 10), 0x0000ffff)) << "UI below the board";
  EXPECT_TRUE(near(px(230, 480), 0xff0000ff)) << "resting item";
  EXPECT_TRUE(near(px(290, 470), 0x00ff00ff)) << "higher sorting order on top";
  EXPECT_TRUE(near(px(300, 520), 0xffffffff)) << "UI above the board";
}

TEST(WindowRenderer, SavesTheLastPresentedFrame) {
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  {
    SdlWindowRenderer w("test", 64, 48, false);
    ASSERT_TRUE(w.valid());
    EXPECT_EQ(w.outputSize().w, 64);
    w.beginFrame({0, 0, 0, 1});
    w.fillRect({8, 8, 16, 16}, {1, 0.5f, 0, 1});
    w.endFrame();
    auto path = (std::filesystem::path(PETALUNE_BINARY_DIR) / "engine_ui_window.png").string();
    ASSERT_TRUE(w.savePng(path));
    SDL_Surface* png = IMG_Load(path.c_str());
    ASSERT_NE(png, nullptr);
    EXPECT_TRUE(near(at(png, 12, 12), 0xff8000ff)) << std::hex << at(png, 12, 12);
    EXPECT_TRUE(near(at(png, 40, 40), 0x000000ff));
    SDL_FreeSurface(png);
  }
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// In software the window draws straight into its own surface (no second frame-sized target):
// what is saved is still the last frame presented, after presenting and after a later frame.
TEST(WindowRenderer, SoftwareWindowDrawsIntoItsSurfaceAndSavesTheLastFrame) {
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  {
    SdlWindowRenderer w("test", 64, 48, false);
    ASSERT_TRUE(w.valid());
    EXPECT_TRUE(w.drawsToWindow());
    auto path = (std::filesystem::path(PETALUNE_BINARY_DIR) / "engine_ui_window_direct.png").string();
    EXPECT_FALSE(w.savePng(path)) << "nothing drawn yet";
    w.beginFrame({0, 0, 1, 1});
    w.fillRect({0, 0, 64, 48}, {0, 1, 0, 0.5f});
    w.endFrame();
    w.beginFrame({0, 0, 0, 1});
    w.fillRect({40, 30, 8, 8}, {1, 1, 1, 1});
    w.endFrame();
    ASSERT_TRUE(w.savePng(path));
    SDL_Surface* png = IMG_Load(path.c_str());
    ASSERT_NE(png, nullptr);
    EXPECT_TRUE(near(at(png, 44, 34), 0xffffffff)) << std::hex << at(png, 44, 34);
    EXPECT_TRUE(near(at(png, 4, 4), 0x000000ff)) << "the first frame is gone: " << std::hex << at(png, 4, 4);
    SDL_FreeSurface(png);
    // Saving in the middle of a frame shows what is drawn so far.
    w.beginFrame({1, 0, 0, 1});
    ASSERT_TRUE(w.savePng(path));
    png = IMG_Load(path.c_str());
    ASSERT_NE(png, nullptr);
    EXPECT_TRUE(near(at(png, 44, 34), 0xff0000ff)) << std::hex << at(png, 44, 34);
    SDL_FreeSurface(png);
    w.endFrame();
  }
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

namespace {

// A 200 × 2 picture: a red row over a blue row.
std::shared_ptr<Picture> redOverBlue() {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 200, 2, 32, SDL_PIXELFORMAT_RGBA32);
  SDL_Rect top{0, 0, 200, 1}, bottom{0, 1, 200, 1};
  SDL_FillRect(s, &top, SDL_MapRGBA(s->format, 255, 0, 0, 255));
  SDL_FillRect(s, &bottom, SDL_MapRGBA(s->format, 0, 0, 255, 255));
  return std::make_shared<Picture>(s, "redOverBlue");
}

Vertex vtx(float x, float y, float u, float v) { return {{x, y}, {u, v}, Color::white()}; }

}  // namespace

// Geometry reaching far past the frame is trimmed before it reaches the rasteriser: upright
// quads keep mapping the picture exactly, and any other triangle still draws its visible part.
TEST(SoftwareRenderer, GeometryPastTheFrameIsTrimmedAndStillMapsThePicture) {
  SoftwareRenderer r{100, 100};
  auto pic = redOverBlue();
  // An upright quad four frames tall: its upper half (red) lies far above the frame.
  r.beginFrame(Color::black());
  r.drawTriangles(pic.get(), {vtx(0, -300, 0, 0), vtx(100, -300, 1, 0), vtx(100, 100, 1, 1), vtx(0, -300, 0, 0),
                              vtx(100, 100, 1, 1), vtx(0, 100, 0, 1)},
                  {});
  r.endFrame();
  for (int y : {5, 50, 95}) EXPECT_EQ(r.pixel(50, y), 0x0000ffffu) << "row " << y;

  // The same with shared vertices and indices, partly left of the frame.
  r.beginFrame(Color::black());
  r.drawTriangles(pic.get(), {vtx(-300, 0, 0, 0), vtx(100, 0, 1, 0), vtx(100, 100, 1, 1), vtx(-300, 100, 0, 1)},
                  {0, 1, 2, 0, 2, 3});
  r.endFrame();
  EXPECT_EQ(r.pixel(50, 20), 0xff0000ffu);
  EXPECT_EQ(r.pixel(50, 80), 0x0000ffffu);

  // A tilted triangle far bigger than the frame covers all of it.
  r.beginFrame(Color::black());
  r.drawTriangles(nullptr, {{{-20000, -15000}, {0, 0}, Color::white()}, {{30000, -10000}, {0, 0}, Color::white()},
                            {{-5000, 40000}, {0, 0}, Color::white()}},
                  {});
  r.endFrame();
  EXPECT_EQ(r.pixel(0, 0), 0xffffffffu);
  EXPECT_EQ(r.pixel(99, 99), 0xffffffffu);

  // Wholly outside: nothing is drawn.
  r.beginFrame(Color::black());
  r.drawTriangles(nullptr, {vtx(200, 200, 0, 0), vtx(300, 200, 0, 0), vtx(300, 300, 0, 0)}, {});
  r.endFrame();
  EXPECT_EQ(r.pixel(50, 50), 0x000000ffu);
}

namespace {

// Keeps the triangles it is handed.
class KeepingRenderer : public Renderer {
 public:
  std::vector<Vertex> vertices;
  OutputSize outputSize() const override { return {1080, 1920}; }
  void beginFrame(Color) override {}
  void drawTriangles(const Picture*, const std::vector<Vertex>& v, const std::vector<int>&) override {
    vertices.insert(vertices.end(), v.begin(), v.end());
  }
  void setClip(const Rect&) override {}
  void clearClip() override {}
  void endFrame() override {}
  bool savePng(const std::string&) override { return false; }
};

}  // namespace

TEST(SlicedImages, ThePiecesMeetOnWholePixelsSoNoSeamShows) {
  Node root("Canvas");
  Node* n = root.createChild("frame");
  Image* img = n->addComponent<Image>();
  img->setPicture(Picture::solid(40, 40, 0xffffffff, "white"));
  img->type = ImageType::Sliced;
  img->border = {10, 10, 10, 10};
  n->rect().sizeDelta = {101.3f, 57.7f};
  KeepingRenderer r;
  // A fractional place and scale, as the panel layout gives on tall phones and pads.
  img->draw(DrawContext{&r, Affine::translate(10.4f, 20.6f) * Affine::scale(0.73f, 0.73f)});
  ASSERT_EQ(r.vertices.size(), 9u * 6u);
  for (const Vertex& v : r.vertices) {
    EXPECT_EQ(v.position.x, std::round(v.position.x));
    EXPECT_EQ(v.position.y, std::round(v.position.y));
  }
}

// The renderer refuses a whole mesh when one uv leaves 0..1, so a radial fill whose fan edge
// lands a rounding error past the rect's side makes the cooldown dial vanish for that frame.
TEST(RadialFill, EveryUvStaysOnThePictureForAnyAmountAndRect) {
  struct Box {
    const char* what;
    Rect r;
  } boxes[] = {
      {"board dial (world units)", {-0.23f, -0.23f, 0.46f, 0.46f}},
      {"canvas clock", {-46, -46, 92, 92}},
      {"off-centre wide rect", {13.7f, -5.1f, 123.3f, 41.9f}},
  };
  Node n{"dial"};
  Image* img = n.addComponent<Image>(Picture::solid(4, 4, 0xffffffff, "white"));
  img->type = ImageType::Filled;
  img->fillMethod = FillMethod::Radial360;
  std::vector<Vertex> mesh;
  for (const Box& b : boxes)
    for (FillOrigin origin : {FillOrigin::Top, FillOrigin::Right, FillOrigin::Bottom, FillOrigin::Left})
      for (bool clockwise : {true, false}) {
        n.rect().anchorMin = n.rect().anchorMax = {0.5f, 0.5f};
        n.rect().pivot = {-b.r.x / b.r.w, -b.r.y / b.r.h};
        n.rect().sizeDelta = {b.r.w, b.r.h};
        img->fillOrigin = origin;
        img->fillClockwise = clockwise;
        int bad = 0;
        for (int tenth = 1; tenth < 3600; ++tenth) {
          img->fillAmount = float(tenth) / 3600.f;
          img->buildMesh(mesh);
          ASSERT_FALSE(mesh.empty()) << b.what;
          for (const Vertex& v : mesh)
            if (!(v.uv.x >= 0 && v.uv.x <= 1 && v.uv.y >= 0 && v.uv.y <= 1)) ++bad;
        }
        EXPECT_EQ(bad, 0) << b.what << " origin " << int(origin) << " clockwise " << clockwise;
      }
}
