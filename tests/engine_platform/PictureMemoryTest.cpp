// Pictures read from files keep their pixels only while needed: decoded when first drawn, let
// go once a texture holds them, read again when a texture has to be made anew; and what is
// drawn stays exactly what a picture held in memory draws.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <random>

#include "TempDir.h"
#include "engine/core/Log.h"
#include "engine/platform/Files.h"
#include "engine/render/DrawList.h"
#include "engine/render/Picture.h"
#include "engine/render/SdlRenderer.h"

using namespace eng;

namespace {

// Random colours, every other row half see-through.
SDL_Surface* noiseSurface(int w, int h, unsigned seed) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
  std::mt19937 rng(seed);
  auto* px = static_cast<Uint8*>(s->pixels);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      Uint8* p = px + y * s->pitch + 4 * x;
      p[0] = Uint8(rng()), p[1] = Uint8(rng()), p[2] = Uint8(rng());
      p[3] = y % 2 ? 128 : 255;
    }
  return s;
}

bool samePixels(SDL_Surface* a, SDL_Surface* b) {
  if (!a || !b || a->w != b->w || a->h != b->h) return false;
  for (int y = 0; y < a->h; ++y)
    if (std::memcmp(static_cast<Uint8*>(a->pixels) + y * a->pitch, static_cast<Uint8*>(b->pixels) + y * b->pitch,
                    size_t(a->w) * 4) != 0)
      return false;
  return true;
}

void quad(std::vector<Vertex>& out, Rect r, Color c) {
  Vertex tl{{r.x, r.y}, {0, 0}, c}, tr{{r.x + r.w, r.y}, {1, 0}, c};
  Vertex br{{r.x + r.w, r.y + r.h}, {1, 1}, c}, bl{{r.x, r.y + r.h}, {0, 1}, c};
  out.insert(out.end(), {tl, tr, br, tl, br, bl});
}

// The picture unscaled, scaled up, scaled down, tinted, and as two triangles that are no quad.
void drawScene(SoftwareRenderer& r, const Picture& pic) {
  r.beginFrame({0.2f, 0.3f, 0.4f, 1});
  std::vector<Vertex> vs;
  quad(vs, {2, 2, 24, 16}, Color::white());
  quad(vs, {30, 4, 61, 37}, Color::white());
  quad(vs, {4, 40, 13, 9}, Color::white());
  r.drawTriangles(&pic, vs, {});
  vs.clear();
  quad(vs, {40, 50, 30, 20}, {1, 0.5f, 0.25f, 0.75f});
  r.drawTriangles(&pic, vs, {});
  std::vector<Vertex> tri{{{10, 60}, {0, 0}, Color::white()}, {{60, 70}, {1, 0}, Color::white()},
                          {{20, 90}, {0.5f, 1}, Color::white()}};
  r.drawTriangles(&pic, tri, {});
  r.endFrame();
}

class FilePictures : public ::testing::Test {
 protected:
  void SetUp() override {
    original = noiseSurface(24, 16, 7);
    png = dir / "noise.png";
    ASSERT_EQ(IMG_SavePNG(original, png.c_str()), 0);
  }
  void TearDown() override { SDL_FreeSurface(original); }
  // The same pixels as a picture that only lives in memory.
  std::shared_ptr<Picture> inMemory() const {
    return std::make_shared<Picture>(SDL_ConvertSurfaceFormat(original, SDL_PIXELFORMAT_RGBA32, 0), "mem");
  }

  TempDir dir;
  std::string png;
  SDL_Surface* original = nullptr;
};

}  // namespace

TEST_F(FilePictures, PngPixelsComeWhenAskedForAndComeBackAfterRelease) {
  auto pic = Picture::fromFile(png);
  ASSERT_TRUE(pic);
  EXPECT_EQ(pic->width(), 24);
  EXPECT_EQ(pic->height(), 16);
  EXPECT_FALSE(pic->resident());  // the header was enough
  EXPECT_TRUE(pic->reloadable());
  EXPECT_TRUE(samePixels(pic->surface(), original));
  EXPECT_TRUE(pic->resident());
  EXPECT_FALSE(pic->opaque());

  pic->releasePixels();
  EXPECT_FALSE(pic->resident());
  EXPECT_FALSE(pic->opaque());  // known without the pixels
  EXPECT_TRUE(samePixels(pic->surface(), original));

  // Pixels edited in place are no longer the file's: they stay.
  static_cast<Uint8*>(pic->surface()->pixels)[0] ^= 0xff;
  pic->markChanged();
  EXPECT_FALSE(pic->reloadable());
  pic->releasePixels();
  EXPECT_TRUE(pic->resident());
  EXPECT_FALSE(samePixels(pic->surface(), original));

  // Pictures made in memory have nowhere to read their pixels from again.
  auto mem = inMemory();
  mem->releasePixels();
  EXPECT_TRUE(mem->resident());
}

TEST_F(FilePictures, BrokenAndOtherFiles) {
  // A sound header over a truncated body: the size is known, the pixels fail once, logged once.
  std::string bytes = *Files::readBytes(png);
  const std::string cut = dir / "cut.png";
  ASSERT_TRUE(Files::writeAtomic(cut, bytes.substr(0, 40)));
  LogCapture log;
  auto broken = Picture::fromFile(cut);
  ASSERT_TRUE(broken);
  EXPECT_EQ(broken->width(), 24);
  EXPECT_EQ(broken->surface(), nullptr);
  EXPECT_EQ(broken->surface(), nullptr);
  EXPECT_EQ(log.count("cut.png could not be loaded"), 1u) << log.text();
  SoftwareRenderer r(32, 32);
  std::vector<Vertex> vs;
  quad(vs, {0, 0, 24, 16}, Color::white());
  r.beginFrame({0, 0, 0, 1});
  r.drawTriangles(broken.get(), vs, {});  // draws nothing, throws nothing
  r.endFrame();
  EXPECT_EQ(r.pixel(5, 5), 0x000000ffu);

  // A header naming a size no picture has, and a file that is no PNG, are decoded at once.
  std::string huge = bytes;
  huge[16] = 0x7f;  // width 2^30 and more
  const std::string hugePath = dir / "huge.png";
  ASSERT_TRUE(Files::writeAtomic(hugePath, huge));
  EXPECT_EQ(Picture::fromFile(hugePath), nullptr);
  const std::string bmp = dir / "noise.bmp";
  ASSERT_EQ(SDL_SaveBMP(original, bmp.c_str()), 0);
  auto fromBmp = Picture::fromFile(bmp);
  ASSERT_TRUE(fromBmp);
  EXPECT_TRUE(fromBmp->resident());
  EXPECT_EQ(Picture::fromFile(dir / "absent.png"), nullptr);
}

// Drawn from a file, the picture lets its pixels go and still draws what a picture kept in
// memory draws; its idle texture goes after a while and, made again, draws the same.
TEST_F(FilePictures, DrawnTheSameWithoutTheirPixelsAndAfterTheirTextureWent) {
  auto fromFile = Picture::fromFile(png);
  auto mem = inMemory();
  SoftwareRenderer a(100, 100), b(100, 100);
  drawScene(a, *fromFile);
  drawScene(b, *mem);
  EXPECT_FALSE(fromFile->resident());
  EXPECT_TRUE(samePixels(a.surface(), b.surface()));
  EXPECT_GT(a.scaledCount(), 0u);  // the scaled copies were made from the texture's pixels

  a.setIdleTextureFrames(3);
  b.setIdleTextureFrames(3);
  for (int i = 0; i < 32; ++i) {
    a.beginFrame({0, 0, 0, 1});
    a.endFrame();
    b.beginFrame({0, 0, 0, 1});
    b.endFrame();
  }
  EXPECT_EQ(a.cachedTextureCount(), 0u);
  EXPECT_EQ(a.scaledCount(), 0u);
  EXPECT_EQ(b.cachedTextureCount(), 1u);  // nothing to make it again from: kept

  drawScene(a, *fromFile);
  drawScene(b, *mem);
  EXPECT_EQ(a.cachedTextureCount(), 1u);
  EXPECT_FALSE(fromFile->resident());
  EXPECT_TRUE(samePixels(a.surface(), b.surface()));
}

// Drawn often, a texture stays however many frames go by.
TEST_F(FilePictures, TexturesInUseStay) {
  auto fromFile = Picture::fromFile(png);
  SoftwareRenderer r(100, 100);
  r.setIdleTextureFrames(3);
  for (int i = 0; i < 40; ++i) drawScene(r, *fromFile);
  EXPECT_EQ(r.cachedTextureCount(), 1u);
}

// A frame that makes a big texture first lets go of the big file textures it does not draw
// (the screen changed); small ones, pictures only in memory and pictures it draws stay, and a
// frame that makes no big texture (a popup over the same screen) frees nothing.
TEST_F(FilePictures, AScreenChangeFreesTheOldScreensBigTexturesFirst) {
  SDL_Surface* bigSurface = noiseSurface(512, 512, 3);  // exactly a big texture
  const std::string oldPng = dir / "old.png", newPng = dir / "new.png";
  ASSERT_EQ(IMG_SavePNG(bigSurface, oldPng.c_str()), 0);
  ASSERT_EQ(IMG_SavePNG(bigSurface, newPng.c_str()), 0);
  auto oldBig = Picture::fromFile(oldPng), newBig = Picture::fromFile(newPng), small = Picture::fromFile(png);
  auto memBig = std::make_shared<Picture>(bigSurface, "memBig");
  SoftwareRenderer r(100, 100);
  auto frame = [&](std::vector<const Picture*> pics) {
    DrawList walk(r.outputSize());
    for (Renderer* to : {static_cast<Renderer*>(&walk), static_cast<Renderer*>(&r)}) {
      if (to == &r) r.comingPictures(walk.pictures());
      to->beginFrame(Color::black());
      for (const Picture* p : pics) {
        std::vector<Vertex> vs;
        quad(vs, {0, 0, 50, 50}, Color::white());
        to->drawTriangles(p, vs, {});
        to->drawTriangles(p, vs, {});  // listed once all the same
      }
      to->endFrame();
    }
    return walk.pictures().size();
  };
  EXPECT_EQ(frame({oldBig.get(), small.get(), memBig.get()}), 3u);
  EXPECT_EQ(r.cachedTextureCount(), 3u);
  frame({small.get()});  // nothing new and big: all stay
  EXPECT_EQ(r.cachedTextureCount(), 3u);
  frame({newBig.get(), small.get()});  // the old big file texture goes before the new is made
  EXPECT_EQ(r.cachedTextureCount(), 3u) << "small, memBig and newBig";
  // What went comes back when drawn again, and a frame drawing both big ones keeps both.
  frame({newBig.get(), oldBig.get()});
  EXPECT_EQ(r.cachedTextureCount(), 4u);
}
