/*
 * Checks how Text turns strings into pictures and how breakLines splits them, using a real font
 * and a software renderer. Tests add labels through label(), call frame() to draw the canvas, then
 * look at lit pixels or at the picture each Text keeps. Pictures, pixel sizes and rebuild counts
 * are read after frame(), since drawing is what brings them up to date. The canvas is drawn at
 * scale 0.5, so sizes in canvas units are twice those in pixels.
 */
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include "engine/render/SdlRenderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Font.h"
#include "engine/ui/Text.h"

using namespace eng;

namespace {

struct TextFixture : ::testing::Test {
  // Runs once before the suite's tests, so the font is set before a label is drawn or Fonts::use
  // is called.
  static void SetUpTestSuite() { Fonts::setDefaultFile(PETALUNE_SOURCE_DIR "/assets/fonts/wqy-microhei.ttc"); }

  SoftwareRenderer renderer{540, 960};
  Node root{"Canvas"};
  Canvas* canvas = root.addComponent<Canvas>();

  Text* label(const std::string& s, Vec2 size) {
    Node* n = root.createChild("label");
    n->setSize(size);
    return n->addComponent<Text>(s);
  }
  void frame() {
    renderer.beginFrame(Color::black());
    canvas->draw(renderer);
    renderer.endFrame();
  }
  // Lit pixels inside a screen rectangle.
  int lit(int x0, int y0, int x1, int y1) {
    // The alpha byte is shifted out because the cleared black background is opaque and would
    // otherwise count as lit. x1 and y1 are exclusive.
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if ((renderer.pixel(x, y) >> 8) != 0) ++n;
    return n;
  }
};

}  // namespace

TEST_F(TextFixture, MixedLatinAndChineseStringDrawsBothScripts) {
  Text* t = label("Hello 你好世界", {1000, 200});
  t->fontSize = 80;
  t->wrap = false;
  t->color = {1, 1, 0, 1};
  frame();
  ASSERT_NE(t->renderedPicture(), nullptr);
  EXPECT_EQ(t->renderedPixelSize(), 40) << "font size follows the canvas scale (0.5)";
  // The label spans screen x 20..520, y 430..530; Latin on the left, CJK after it.
  EXPECT_GT(lit(20, 430, 120, 530), 100) << "Latin glyphs";
  EXPECT_GT(lit(140, 430, 300, 530), 300) << "CJK glyphs";
  EXPECT_EQ(lit(0, 0, 540, 400), 0) << "nothing outside the label";

  // The CJK part really is there: the Latin word alone is much narrower.
  Text* latin = label("Hello", {1000, 200});
  // This label lands on the same centred spot as the first, so the pixel counts had to be taken
  // before it was drawn.
  latin->fontSize = 80;
  frame();
  EXPECT_GT(t->renderedPicture()->width(), latin->renderedPicture()->width() * 2);
}

TEST_F(TextFixture, LineBreaking) {
  TTF_Font* f = Fonts::use(20);
  ASSERT_NE(f, nullptr);
  int w;
  // Measuring the width with the font itself makes exactly three characters fit, whatever the
  // glyph sizes are.
  TTF_SizeUTF8(f, "你好世", &w, nullptr);

  // A width of 0 turns wrapping off, leaving only newlines to break. In the second case three
  // characters fit, but the full stop would then open a line, so 世 moves down with it.
  struct Case {
    const char* text;
    int width;
    std::vector<std::string> lines;
  } cases[] = {
      {"你好世界你好", w, {"你好世", "界你好"}},
      {"你好世。界", w, {"你好", "世。界"}},  // the full stop never opens a line
      {"a\nb", 0, {"a", "b"}},
      {"one two", 0, {"one two"}},
  };
  for (auto& c : cases) {
    TextLines tl = breakLines(f, c.text, c.width);
    EXPECT_EQ(tl.lines, c.lines) << c.text;
  }

  int helloW, worldW;
  TTF_SizeUTF8(f, "hello", &helloW, nullptr);
  TTF_SizeUTF8(f, "world", &worldW, nullptr);
  // The wider word sets the limit, so either word fits alone but not both together.
  int wordW = std::max(helloW, worldW);
  EXPECT_EQ(breakLines(f, "hello world", wordW + 2).lines, (std::vector<std::string>{"hello", "world"}))
      << "Latin breaks at spaces only";
  TextLines longWord = breakLines(f, "abcdefghijklmnop", wordW);
  EXPECT_GT(longWord.lines.size(), 1u) << "a word wider than the line is split";
  for (int lw : longWord.widths) EXPECT_LE(lw, wordW);
}

TEST_F(TextFixture, PictureIsRebuiltOnlyWhenItsLookChanges) {
  Text* t = label("Score 100", {600, 100});
  frame();
  frame();
  EXPECT_EQ(t->rebuildCount(), 1);
  t->color = {1, 0, 0, 0.5f};  // a fade or tint is applied when drawing
  frame();
  EXPECT_EQ(t->rebuildCount(), 1);
  t->setText("Score 200");
  frame();
  EXPECT_EQ(t->rebuildCount(), 2);
  t->fontSize = 50;
  frame();
  EXPECT_EQ(t->rebuildCount(), 3);
  // Turning the outline on takes the count from 3 to 4, and the new colour takes it to 5.
  t->outline = true;
  frame();
  t->color = {0, 1, 0, 1};  // baked into an outlined picture
  frame();
  EXPECT_EQ(t->rebuildCount(), 5);
}

TEST_F(TextFixture, BestFitShrinksIntoTheRectAndWrapKeepsWithinIt) {
  const std::string longText = "这是一段很长的说明文字 that goes on and on 直到放不下为止";
  Text* fit = label(longText, {300, 100});
  fit->fontSize = 60;
  fit->bestFit = true;
  Text* wrapped = label(longText, {300, 1000});
  wrapped->fontSize = 60;
  frame();
  ASSERT_NE(fit->renderedPicture(), nullptr);
  // 60 units would be 30 pixels at this scale, so anything less shows the text was shrunk. The 300
  // × 100 rect likewise becomes 150 × 50 pixels.
  EXPECT_LT(fit->renderedPixelSize(), 30);
  EXPECT_LE(fit->renderedPicture()->width(), 150);
  EXPECT_LE(fit->renderedPicture()->height(), 50);

  ASSERT_NE(wrapped->renderedPicture(), nullptr);
  EXPECT_LE(wrapped->renderedPicture()->width(), 150);
  // preferredSize is in canvas units, so its limit is 300 where the picture's was 150; a height
  // above 120 is more than two font sizes.
  Vec2 pref = wrapped->preferredSize();
  EXPECT_LE(pref.x, 300);
  EXPECT_GT(pref.y, 120) << "several lines";
  EXPECT_GT(wrapped->preferredSize(0).x, 300) << "unwrapped it is one long line";
}
