#include <SDL.h>
#include <gtest/gtest.h>

#include "engine/render/Picture.h"
#include "engine/render/SdlRenderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CutoutImage.h"
#include "engine/ui/HitTest.h"
#include "engine/ui/Image.h"
#include "engine/ui/Mask.h"
#include "engine/ui/RaycastFilter.h"

using namespace eng;

namespace {

// 540 × 960 pixels: the 1080 × 1920 canvas at half scale. Pixel (x, y) is canvas (2x, 2y) from
// the top-left.
struct CutoutScene {
  SoftwareRenderer renderer{540, 960};
  Node root{"Canvas"};
  Canvas* canvas = root.addComponent<Canvas>();
  Node* hole = nullptr;
  CutoutImage* dim = nullptr;

  CutoutScene() {
    canvas->setScreenSize(540, 960);
    // A white backdrop, a hole at the canvas centre and the dimming inside it.
    root.createChild("Back")->addComponent<Image>()->color = Color::white();
    root.find("Back")->setSize({1080, 1920});
    hole = root.createChild("Hole");
    hole->setSize({400, 400});
    Node* light = hole->createChild("Dim");
    light->setSize({8000, 8000});
    dim = light->addComponent<CutoutImage>();
    dim->hole = hole;
    dim->color = {0, 0, 0, 0.5f};
  }
  uint32_t frame(int x, int y) {
    renderer.beginFrame(Color::black());
    canvas->draw(renderer);
    renderer.endFrame();
    return renderer.pixel(x, y);
  }
  uint32_t at(int x, int y) const { return renderer.pixel(x, y); }
};

int red(uint32_t rgba) { return int(rgba >> 24); }

// A white disc on a clear square, as a round opening's shape.
std::shared_ptr<Picture> disc(int size) {
  auto p = Picture::solid(size, size, 0x00000000, "disc");
  SDL_Surface* s = p->surface();
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      float dx = x + 0.5f - size / 2.f, dy = y + 0.5f - size / 2.f;
      if (dx * dx + dy * dy <= (size / 2.f) * (size / 2.f))
        reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch)[x] =
            SDL_MapRGBA(s->format, 255, 255, 255, 255);
    }
  p->markChanged();
  return p;
}

}  // namespace

TEST(CutoutImage, DimsEverythingButTheHoleShape) {
  CutoutScene s;
  // No picture on the hole: a plain rectangle stays clear.
  s.frame(0, 0);
  EXPECT_NEAR(red(s.at(270, 480)), 255, 3) << "centre of the hole";
  EXPECT_NEAR(red(s.at(270 + 95, 480 + 95)), 255, 3) << "corner inside the rectangle";
  EXPECT_NEAR(red(s.at(270 + 105, 480)), 128, 4) << "just right of the hole";
  EXPECT_NEAR(red(s.at(5, 5)), 128, 4) << "screen corner";
  EXPECT_NEAR(red(s.at(270, 950)), 128, 4) << "below the hole";

  // A round shape, kept disabled so that it only lends the shape: the rectangle's corners are
  // dimmed, the disc stays clear.
  auto* shape = s.hole->addComponent<Image>(disc(64));
  shape->setEnabled(false);
  s.frame(0, 0);
  EXPECT_NEAR(red(s.at(270, 480)), 255, 3);
  EXPECT_NEAR(red(s.at(270 + 95, 480 + 95)), 128, 6) << "corner of the square, outside the disc";
  EXPECT_NEAR(red(s.at(270 + 105, 480)), 128, 4);

  // The hole moves and scales with its node; the dimming follows.
  s.hole->rect().anchoredPosition = {0, 500};
  s.hole->localScale = {1.5f, 1.5f, 1};
  s.frame(0, 0);
  EXPECT_NEAR(red(s.at(270, 480)), 128, 4) << "the old place is dimmed now";
  EXPECT_NEAR(red(s.at(270, 230 + 140)), 255, 3) << "inside the grown disc";
  EXPECT_NEAR(red(s.at(270, 230 - 160)), 128, 4) << "above the grown disc";
}

TEST(CutoutImage, BandsMeetWithoutASeamAtFractionalPositions) {
  CutoutScene s;
  s.hole->setSize({301, 301});
  s.hole->rect().anchoredPosition = {0.7f, 0.3f};
  s.frame(0, 0);
  // The columns beside the hole cross the top band, a side band and the bottom band.
  for (int x : {5, 534})
    for (int y = 0; y < 960; ++y) ASSERT_NEAR(red(s.at(x, y)), 128, 4) << "x " << x << " y " << y;
}

TEST(CutoutImage, InvertedAlphaTurnsTheShapeInsideOut) {
  auto inv = CutoutImage::invertedAlpha(*disc(16));
  ASSERT_NE(inv, nullptr);
  SDL_Surface* s = inv->surface();
  auto alpha = [&](int x, int y) {
    Uint8 r, g, b, a;
    SDL_GetRGBA(reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch)[x], s->format, &r, &g, &b, &a);
    return int(a);
  };
  EXPECT_EQ(alpha(8, 8), 0);
  EXPECT_EQ(alpha(0, 0), 255);
}

namespace {
struct RightHalfOnly : RaycastFilter {
  bool isRaycastLocationValid(Vec2 screen) const override { return screen.x >= 540; }
};
}  // namespace

TEST(RaycastFilter, RefusedPointsGoToWhatLiesBeneath) {
  Node root{"Canvas"};
  auto* canvas = root.addComponent<Canvas>();
  canvas->setScreenSize(1080, 1920);
  Node* under = root.createChild("Under");
  under->setSize({1080, 1920});
  under->addComponent<Image>();
  Node* over = root.createChild("Over");
  over->setSize({1080, 1920});
  over->addComponent<Image>();
  Node* child = over->createChild("Child");
  child->setSize({100, 100});
  child->rect().anchoredPosition = {-300, 0};
  child->addComponent<Image>();
  over->addComponent<RightHalfOnly>();
  EXPECT_EQ(hitTest(*canvas, {300, 0}).path, "Over");
  EXPECT_EQ(hitTest(*canvas, {-100, 0}).path, "Under") << "refused: the point passes through";
  EXPECT_EQ(hitTest(*canvas, {-300, 0}).path, "Over/Child") << "children are tested as usual";
}
