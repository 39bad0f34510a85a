/*
 * Builds a small asset folder on disk and checks how Resources turns extensionless names into
 * texts, paths and pictures. The fixture writes the files anew for each test, and each test makes
 * its own Resources, so no cache carries over. Picture tests delete files or drop their references
 * to tell a cached answer from a fresh read.
 */
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include "TempDir.h"
#include "engine/core/Log.h"
#include "engine/platform/Files.h"
#include "engine/platform/Resources.h"
#include "engine/render/Picture.h"

namespace {

using eng::Files;
using eng::Resources;

class ResourcesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = dir / "assets";
    put("Prefebs/UI/SplashPanel.json", "{\"panelType\":7}");
    put("Prefebs/UI/SplashPanel.txt", "not this one");
    put("Config/Audio/AudioData.txt", "[1,2]");
    put("Notes/readme", "bare");
    put("Audio/click.ogg", "ogg");
    put("Audio/click.wav", "wav");
    // This file really exists beside the asset folder, so when "../secret" yields nothing, that
    // shows a refusal and not merely a missing file.
    Files::writeAtomic(dir / "secret.json", "outside");
    // IMG_SavePNG does not create folders, so Icons has to exist first.
    ASSERT_TRUE(Files::createDirectories(root + "/Icons"));
    // Width and height differ so that swapping them would show.
    auto pic = eng::Picture::solid(3, 2, 0xff0000ff);
    ASSERT_EQ(IMG_SavePNG(pic->surface(), (root + "/Icons/10101.png").c_str()), 0);
  }
  void put(const std::string& rel, const std::string& text) { ASSERT_TRUE(Files::writeAtomic(root + "/" + rel, text)); }

  TempDir dir;
  std::string root;
};

TEST_F(ResourcesTest, TextsTryJsonThenTxtThenTheBareName) {
  Resources res(root);
  EXPECT_EQ(res.loadText("Prefebs/UI/SplashPanel"), "{\"panelType\":7}");
  EXPECT_EQ(res.loadText("Config/Audio/AudioData"), "[1,2]");
  EXPECT_EQ(res.loadText("Notes/readme"), "bare");
  EXPECT_EQ(res.loadText("Prefebs/UI/NoSuchPanel"), std::nullopt);
  // Both click files exist, so the order of the list decides: .wav comes first and wins. On the
  // next line .mp3 is absent and the search moves on to .ogg.
  EXPECT_EQ(res.resolve("Audio/click", {".wav", ".ogg"}), root + "/Audio/click.wav");
  EXPECT_EQ(res.resolve("Audio/click", {".mp3", ".ogg"}), root + "/Audio/click.ogg");
  EXPECT_EQ(res.resolve("Audio/click", {".mp3"}), std::nullopt);
}

TEST_F(ResourcesTest, PathsOutsideTheFolderAreRefused) {
  Resources res(root);
  eng::LogCapture log;
  for (const std::string& bad : std::vector<std::string>{"../secret", "Prefebs/../../secret", "..\\secret", "..", "/etc/passwd",
                                dir.path + "/secret", "C:/secret", ""}) {
    EXPECT_EQ(res.loadText(bad), std::nullopt) << bad;
    EXPECT_EQ(res.loadPicture(bad), nullptr) << bad;
  }
  // Eight bad paths, each tried as a text and as a picture, must leave at least eight refusals in
  // the log.
  EXPECT_GE(log.count("refused"), 8u);
  // Names that merely contain dots are fine.
  EXPECT_TRUE(Resources::isSafePath("Config/v1..2/file"));
  EXPECT_TRUE(Resources::isSafePath(".hidden/a"));
}

TEST_F(ResourcesTest, PicturesAreCachedAndAMissingOneIsLoggedOnce) {
  Resources res(root);
  eng::LogCapture log;
  auto first = res.loadPicture("Icons/10101");
  ASSERT_TRUE(first);
  EXPECT_EQ(first->width(), 3);
  EXPECT_EQ(first->height(), 2);
  Files::remove(root + "/Icons/10101.png");
  EXPECT_EQ(res.loadPicture("Icons/10101"), first);  // from the cache, not the disk

  EXPECT_EQ(res.loadPicture("Icons/99999"), nullptr);
  EXPECT_EQ(res.loadPicture("Icons/99999"), nullptr);
  EXPECT_EQ(log.count("Icons/99999"), 1u) << log.text();

  res.clearCache();
  // first still holds the picture, but the cleared cache no longer knows it and its file was
  // deleted above, so the load fails.
  EXPECT_EQ(res.loadPicture("Icons/10101"), nullptr);
}

// The cache does not keep pictures alive: one nobody holds goes (and its texture with it), and
// asked for again it is read afresh.
TEST_F(ResourcesTest, PicturesNobodyHoldsLeaveTheCache) {
  Resources res(root);
  std::weak_ptr<eng::Picture> gone;
  {
    auto pic = res.loadPicture("Icons/10101");
    ASSERT_TRUE(pic);
    // A weak_ptr watches the picture without keeping it alive; a second shared_ptr here would
    // defeat the test.
    gone = pic;
    EXPECT_EQ(res.cachedPictures(), 1u);
  }
  EXPECT_TRUE(gone.expired());
  EXPECT_EQ(res.cachedPictures(), 0u);
  auto again = res.loadPicture("Icons/10101");
  ASSERT_TRUE(again);
  // Asking for the surface makes the picture decode its pixels, which a width read from the PNG
  // header would not prove.
  ASSERT_NE(again->surface(), nullptr);
  EXPECT_EQ(again->surface()->w, 3);
}

}  // namespace
