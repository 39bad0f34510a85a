/*
 * Tests files that are named in a list but arrive later, in bundles. Each test writes a
 * tab-separated list, reads it into LateFiles and follows files from late to present: drawing or
 * requesting one asks the fetcher for its bundle, and arrived() ends the wait. LateFiles is
 * reached through static calls and shared by the whole process, so the fixture resets it before
 * and after each test. The fetcher used here brings nothing; it records the bundle names in the
 * order they were asked for.
 */
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <vector>

#include "TempDir.h"
#include "engine/core/LateFiles.h"
#include "engine/platform/Files.h"
#include "engine/platform/Resources.h"
#include "engine/render/Picture.h"

namespace {

using eng::Files;
using eng::LateFiles;
using eng::Resources;

class LateFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LateFiles::reset();
    root = dir / "assets";
    ASSERT_TRUE(Files::createDirectories(root + "/UI/Hud"));
    auto pic = eng::Picture::solid(3, 2, 0x00ff00ff);
    // This picture is on disk from the start and in no list, so it shows that ordinary files load
    // as usual.
    ASSERT_EQ(IMG_SavePNG(pic->surface(), (root + "/UI/Hud/here.png").c_str()), 0);
    LateFiles::setFetcher([this](const std::string& b) { asked.push_back(b); });
  }
  void TearDown() override { LateFiles::reset(); }
  void list(const std::string& text) { ASSERT_TRUE(Files::writeAtomic(root + "/late-files.txt", text)); }
  // What the page does when a bundle comes: the files, then the word.
  void bring(const std::string& bundle, const std::string& rel, int w, int h) {
    auto pic = eng::Picture::solid(w, h, 0xff0000ff);
    ASSERT_TRUE(Files::createDirectories(root + "/UI/Flat"));
    ASSERT_EQ(IMG_SavePNG(pic->surface(), (root + "/" + rel).c_str()), 0);
    // The files must be on disk before this call: from here on a listed file that is absent counts
    // as missing, no longer as late.
    LateFiles::arrived(bundle);
  }

  TempDir dir;
  std::string root;
  std::vector<std::string> asked;
};

TEST_F(LateFilesTest, ListLinesAndWhatIsRefused) {
  list("# comment\n"
       "file\tpictures\tUI/Flat/room.png\t40\t30\n"
       "file\tfont\tfonts/full.ttc\n"
       "standin\tfonts/full.ttc\tfonts/cut.ttf\n"
       "file\tpictures\t../outside.png\t1\t1\n"
       "file\tpictures\t/abs.png\t1\t1\n"
       "file\tpictures\tUI/a.png\t-1\t3\n"
       "file\tpictures\tUI/b.png\t4\n"
       "what\tever\n");
  EXPECT_EQ(LateFiles::readList(root + "/late-files.txt", root), 2);
  const LateFiles::Entry* room = LateFiles::find(root + "/UI/Flat/room.png");
  ASSERT_NE(room, nullptr);
  EXPECT_EQ(room->bundle, "pictures");
  EXPECT_EQ(room->width, 40);
  EXPECT_EQ(room->height, 30);
  const LateFiles::Entry* font = LateFiles::find(root + "/fonts/full.ttc");
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->standIn, root + "/fonts/cut.ttf");
  // The climbing path is looked up both as written and with its dots dropped, so neither form may
  // have been stored.
  for (const char* refused : {"/outside.png", "/../outside.png", "/UI/a.png", "/UI/b.png"})
    EXPECT_EQ(LateFiles::find(root + refused), nullptr) << refused;
  EXPECT_EQ(LateFiles::find("/abs.png"), nullptr);
  // No list: nothing is late.
  LateFiles::reset();
  EXPECT_EQ(LateFiles::readList(root + "/none.txt", root), 0);
  EXPECT_FALSE(LateFiles::pending(root + "/UI/Flat/room.png"));
}

TEST_F(LateFilesTest, PictureKnowsItsSizeAtOnceAndDrawsWhenItsBundleArrives) {
  list("file\tpictures\tUI/Flat/room.png\t4\t3\nfile\tpictures\tUI/Flat/sofa.png\t2\t2\nfile\tfont\tf.ttc\n");
  ASSERT_EQ(LateFiles::readList(root + "/late-files.txt", root), 3);
  Resources res(root);
  auto room = res.loadPicture("UI/Flat/room");
  ASSERT_NE(room, nullptr) << "a late picture is not a missing one";
  // The size comes from the list; the picture's folder does not even exist yet.
  EXPECT_EQ(room->width(), 4);
  EXPECT_EQ(room->height(), 3);
  EXPECT_TRUE(asked.empty()) << "nothing is fetched before it is drawn or asked for";
  const uint64_t before = room->version();
  EXPECT_EQ(room->surface(), nullptr);
  EXPECT_EQ(room->surface(), nullptr);
  EXPECT_EQ(asked, std::vector<std::string>{"pictures"}) << "drawing it wants its bundle, once";
  EXPECT_EQ(room->version(), before);

  // Another bundle arriving changes nothing for it.
  LateFiles::arrived("font");
  EXPECT_EQ(room->version(), before);
  EXPECT_EQ(room->surface(), nullptr);

  // A fatal assertion inside a helper leaves only the helper, so this wrapper is what stops the
  // test if the bundle could not be written.
  ASSERT_NO_FATAL_FAILURE(bring("pictures", "UI/Flat/room.png", 4, 3));
  EXPECT_NE(room->version(), before) << "renderers that kept no texture for it make one now";
  ASSERT_NE(room->surface(), nullptr);
  EXPECT_EQ(room->surface()->w, 4);
  EXPECT_FALSE(LateFiles::pending(root + "/UI/Flat/room.png"));

  // A file the bundle should have brought and did not is an ordinary missing picture now.
  EXPECT_EQ(res.loadPicture("UI/Flat/sofa"), nullptr);
  // Files that were always here are untouched by all of this.
  auto here = res.loadPicture("UI/Hud/here");
  ASSERT_NE(here, nullptr);
  EXPECT_NE(here->surface(), nullptr);
}

TEST_F(LateFilesTest, RequestsGoOutOnceABundleAndOnlyWithAFetcher) {
  list("file\tpictures\ta.png\t1\t1\nfile\tpictures\tb.png\t1\t1\nfile\tfont\tf.ttc\n");
  LateFiles::setFetcher(nullptr);
  ASSERT_EQ(LateFiles::readList(root + "/late-files.txt", root), 3);
  LateFiles::requestAll();  // no fetcher yet: remembered by nobody, asked again later
  LateFiles::setFetcher([this](const std::string& b) { asked.push_back(b); });
  LateFiles::request(root + "/a.png");
  LateFiles::request(root + "/b.png");
  LateFiles::request(root + "/not-late.png");
  // Both pictures share one bundle, so the second request adds nothing, and a path outside the
  // list has no bundle to ask for.
  EXPECT_EQ(asked, std::vector<std::string>{"pictures"});
  LateFiles::requestAll();
  // The pictures bundle is already on its way, so only the font is new here.
  EXPECT_EQ(asked, (std::vector<std::string>{"pictures", "font"}));
  const uint64_t g = LateFiles::generation();
  LateFiles::arrived("font");
  LateFiles::arrived("font");
  // The second arrival of the same bundle is ignored; otherwise the generation would be g + 2.
  EXPECT_EQ(LateFiles::generation(), g + 1);
  LateFiles::requestAll();
  EXPECT_EQ(asked.size(), 2u) << "nothing is asked twice";
}

}  // namespace
