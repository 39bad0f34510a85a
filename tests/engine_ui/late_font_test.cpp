/*
 * Runs text drawing against a font file that is missing at first and turns up later. A small Latin
 * font is registered in its place, and the fetcher only records which bundles are asked for, so
 * each test decides when the real file lands by calling arrive(). The tests then compare requests,
 * rebuild counts and lit pixels before and after that moment.
 */
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "engine/core/LateFiles.h"
#include "engine/render/SdlRenderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Font.h"
#include "engine/ui/Text.h"

using namespace eng;

namespace {

namespace fs = std::filesystem;

// The game's font cut to printable ASCII stands in for the whole one, which is still to come.
struct LateFontFixture : ::testing::Test {
  void SetUp() override {
    LateFiles::reset();
    // The process id keeps test processes running at the same time out of each other's directory.
    dir = fs::temp_directory_path() / ("petalune-latefont-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    full = (dir / "full.ttc").string();
    LateFiles::Entry e;
    e.bundle = "font";
    e.standIn = PETALUNE_SOURCE_DIR "/tests/engine_ui/fixtures/wqy-microhei-latin.ttf";
    LateFiles::expect(full, e);
    // The lambda holds this, so it must not be called once the fixture is destroyed.
    LateFiles::setFetcher([this](const std::string& b) { asked.push_back(b); });
    Fonts::setDefaultFile(full);
  }
  void TearDown() override {
    Fonts::setDefaultFile("");
    Fonts::shutdown();
    LateFiles::reset();
    fs::remove_all(dir);
  }
  void arrive() {
    // The file has to be in place before its arrival is announced. copy_file fails if the target
    // exists, so call this once per test.
    fs::copy_file(PETALUNE_SOURCE_DIR "/assets/fonts/wqy-microhei.ttc", full);
    LateFiles::arrived("font");
  }
  void frame() {
    renderer.beginFrame(Color::black());
    canvas->draw(renderer);
    renderer.endFrame();
  }
  // Every label gets the same place, so a test hides one before it counts the pixels of another.
  Text* label(const std::string& s) {
    Node* n = root.createChild("label");
    n->setSize({1000, 200});
    Text* t = n->addComponent<Text>(s);
    t->fontSize = 80;
    t->wrap = false;
    return t;
  }
  // Counts pixels that are not black, with x1 and y1 excluded. The shift drops alpha, the low
  // byte: opaque black 0x000000ff becomes 0 and is not counted.
  int lit(int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if ((renderer.pixel(x, y) >> 8) != 0) ++n;
    return n;
  }

  fs::path dir;
  std::string full;
  std::vector<std::string> asked;
  SoftwareRenderer renderer{540, 960};
  Node root{"Canvas"};
  // Must stay below root, as members are initialised in the order they are declared.
  Canvas* canvas = root.addComponent<Canvas>();
};

}  // namespace

TEST_F(LateFontFixture, AGlyphTheStandInLacksIsDrawnOnceTheWholeFontArrives) {
  Text* latin = label("Name");
  frame();
  EXPECT_TRUE(asked.empty()) << "Latin text needs nothing more than the stand-in";
  ASSERT_NE(latin->renderedPicture(), nullptr);
  const int latinBuilds = latin->rebuildCount();

  // A name typed in Chinese: the stand-in has no such glyphs.
  latin->node()->setActive(false);
  Text* name = label("李明");
  frame();
  EXPECT_EQ(asked, std::vector<std::string>{"font"}) << "the missing glyphs want the whole font at once";
  const int before = lit(0, 0, 540, 960);
  const int builds = name->rebuildCount();
  frame();
  EXPECT_EQ(name->rebuildCount(), builds) << "no rebuild every frame while it is on its way";

  arrive();
  frame();
  EXPECT_EQ(name->rebuildCount(), builds + 1) << "drawn again when the font is here";
  EXPECT_GT(lit(0, 0, 540, 960), before + 300) << "the CJK glyphs are on screen now";
  // Still one request, although two more frames were drawn since it was made.
  EXPECT_EQ(asked.size(), 1u);

  // A text the stand-in could draw keeps its picture.
  latin->node()->setActive(true);
  name->node()->setActive(false);
  frame();
  // latinBuilds dates from before the arrival, so neither the new font nor hiding and showing the
  // label rebuilt it.
  EXPECT_EQ(latin->rebuildCount(), latinBuilds);
}

TEST_F(LateFontFixture, TypingAsksForTheWholeFontBeforeTheFirstKey) {
  Fonts::wantAllGlyphs();
  EXPECT_EQ(asked, std::vector<std::string>{"font"});
  arrive();
  EXPECT_NE(Fonts::faceFor("李明"), 0) << "the whole font draws what the stand-in lacks";
  EXPECT_EQ(Fonts::faceFor("Name"), 0);
  TTF_Font* f = Fonts::use(20, false, 0, Fonts::faceFor("李"));
  ASSERT_NE(f, nullptr);
  // 0x674E is the code point of 李.
  EXPECT_TRUE(TTF_GlyphIsProvided32(f, 0x674E));
  // A glyph no face has falls back to the first face, drawn as the font's empty box.
  EXPECT_EQ(Fonts::faceFor("\xF0\x9F\x98\x80"), 0);
}
