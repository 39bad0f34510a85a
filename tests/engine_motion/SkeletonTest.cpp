/*
 * Plays keyframed clips from a small JSON skeleton and checks the resulting slots. The text is
 * parsed into SkeletonData, handed to a SkeletonAnimation, and advanced in steps of 0.1 s by
 * updating the node tree; the pose is then read from the slot nodes and finished clips from a
 * completion callback. Further tests place the slots in world space, feed in broken input and load
 * the data from a folder on disk.
 */
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/SkeletonAnimation.h"
#include "engine/core/Log.h"
#include "engine/platform/Resources.h"
#include "engine/render/Picture.h"
#include "engine/ui/Image.h"
#include "engine/ui/WorldView.h"

using namespace eng;

namespace {

// A curtain: two halves sliding in ("guanbi") and out ("dakai"), a glow that switches picture.
const char* kCurtain = R"({
  "size": [1080, 1920],
  "slots": [
    {"name": "left", "picture": "half", "position": [-1080, 0], "size": [540, 1920]},
    {"name": "glow", "picture": "dim", "alpha": 0}
  ],
  "animations": {
    "guanbi": {"duration": 0.6, "slots": {
      "left": {"position": [{"time": 0, "value": [-1080, 0]}, {"time": 0.4, "value": [-270, 0]}]},
      "glow": {"alpha": [{"time": 0, "value": 0}, {"time": 0.6, "value": 1}],
               "picture": [{"time": 0.3, "value": "bright"}]}
    }},
    "dakai": {"duration": 0.5, "slots": {
      "left": {"position": [{"time": 0, "value": [-270, 0]}, {"time": 0.5, "value": [-1080, 0]}]}
    }},
    "bare": {"slots": {"left": {"scale": [{"time": 0, "value": 1}, {"time": 0.8, "value": 2}]}}}
  }
})";

// Pictures are obtained by name through the callback, so no image files are needed. Each is 4 by 2
// pixels and bears the requested name, which lets tests tell "dim" from "bright".
std::shared_ptr<SkeletonData> curtain() {
  return SkeletonData::parse(
      kCurtain, [](const std::string& n) { return Picture::solid(4, 2, n == "half" ? 0xff0000ff : 0xffffffff, n); },
      "curtain");
}

struct SkeletonFixture : ::testing::Test {
  Node root{"root"};
  Node* holder = root.createChild("loading");
  SkeletonAnimation* anim = nullptr;
  std::vector<std::string> done;

  void SetUp() override {
    holder->rect();
    anim = holder->addComponent<SkeletonAnimation>();
    anim->setData(curtain());
    // Entries combine track and clip, as in "0:guanbi", so a report from the wrong track would
    // show.
    anim->setOnComplete([this](int track, const std::string& clip) { done.push_back(std::to_string(track) + ":" + clip); });
  }
  // Frames of 0.1 s through the node tree, as the frame loop runs it.
  void frames(int n) {
    for (int i = 0; i < n; ++i) root.updateTree(0.1f);
  }
};

TEST_F(SkeletonFixture, OnceClipReportsAtItsEndAndLoopsPerCycle) {
  ASSERT_TRUE(anim->setAnimation(0, "guanbi", false));
  // The clip lasts 0.6 s: five frames leave it at 0.5 and the sixth completes it.
  frames(5);
  EXPECT_TRUE(done.empty());
  frames(1);
  EXPECT_EQ(done, (std::vector<std::string>{"0:guanbi"}));
  frames(5);  // holds the last pose, no second report
  EXPECT_EQ(done.size(), 1u);
  EXPECT_EQ(anim->currentClip(0), "guanbi");

  done.clear();
  anim->setAnimation(0, "dakai", true);
  frames(10);
  // One second of a 0.5 s loop gives two reports.
  EXPECT_EQ(done, (std::vector<std::string>{"0:dakai", "0:dakai"}));
  anim->timeScale = 2;
  // At double speed five frames cover 1.0 s of clip time, two more cycles, which brings the total
  // to four.
  frames(5);
  EXPECT_EQ(done.size(), 4u);
  EXPECT_FLOAT_EQ(anim->clipDuration("guanbi"), 0.6f);
  EXPECT_FLOAT_EQ(anim->clipDuration("bare"), 0.8f);  // no duration: its last key
}

TEST_F(SkeletonFixture, KeyframesInterpolateAndPicturesSwitchAtTheirKey) {
  anim->setAnimation(0, "guanbi", false);
  Node* left = anim->slotNode("left");
  Node* glow = anim->slotNode("glow");
  ASSERT_NE(left, nullptr);
  EXPECT_EQ(left->name(), "left");
  EXPECT_EQ(left->rect().sizeDelta, (Vec2{540, 1920}));
  // No frame has run yet, so this is the slot's own picture, before the clip's key at 0.3 s.
  EXPECT_EQ(anim->slotPicture("glow")->name(), "dim");
  frames(2);
  // At 0.2 s, halfway between the keys at 0 and 0.4, x is -1080 + 0.5 * 810 = -675. Alpha runs
  // over 0.6 s instead and has reached a third.
  EXPECT_NEAR(left->rect().anchoredPosition.x, -675, 1e-2f);  // half way through its keys
  EXPECT_NEAR(glow->getComponent<Image>()->color.a, 1.f / 3, 1e-4f);
  frames(1);
  // Pictures cannot be blended, so the switch happens in the frame that reaches the key at 0.3 s.
  EXPECT_EQ(anim->slotPicture("glow")->name(), "bright");
  frames(2);
  EXPECT_EQ(left->rect().anchoredPosition, (Vec2{-270, 0}));  // held after the last key
  EXPECT_FALSE(glow->getComponent<Image>()->raycastTarget);
}

TEST_F(SkeletonFixture, SecondClipReplacesTheFirstAndUnknownClipsChangeNothing) {
  anim->setAnimation(0, "guanbi", false);
  frames(3);
  anim->setAnimation(0, "dakai", false);
  frames(5);
  // The first clip was cut off at 0.3 s of 0.6, and a replaced clip reports no completion.
  EXPECT_EQ(done, (std::vector<std::string>{"0:dakai"}));

  LogCapture cap;
  EXPECT_FALSE(anim->setAnimation(0, "nope", true));
  EXPECT_FALSE(anim->addAnimation(1, "nope", true));
  EXPECT_EQ(anim->clipDuration("nope"), 0.f);
  EXPECT_TRUE(cap.contains(spdlog::level::err, "nope"));
  // A refused clip leaves the track as it was, finished clip included, and the ten frames that
  // follow bring no second report.
  EXPECT_EQ(anim->currentClip(0), "dakai");
  frames(10);
  EXPECT_EQ(done.size(), 1u);
}

TEST_F(SkeletonFixture, QueuedClipFollowsAndCallbacksMayChainClips) {
  anim->setAnimation(0, "guanbi", false);
  anim->addAnimation(0, "dakai", false);
  // Six frames end the first clip, and the queued one becomes current in that same update, so five
  // more frames are enough for its 0.5 s.
  frames(6);
  EXPECT_EQ(anim->currentClip(0), "dakai");
  frames(5);
  EXPECT_EQ(done, (std::vector<std::string>{"0:guanbi", "0:dakai"}));

  // The curtain's own pattern: play the next clip from the completion of the first.
  done.clear();
  // Replaces the fixture's callback. It starts a clip on the very track that is reporting, so the
  // animation has to cope with its track changing during the call.
  anim->setOnComplete([this](int, const std::string& clip) {
    done.push_back(clip);
    if (clip == "guanbi") anim->setAnimation(0, "dakai", false);
  });
  anim->setAnimation(0, "guanbi", false);
  // Two seconds are well over the 1.1 s both clips need, so a repeated report would have time to
  // appear.
  frames(20);
  EXPECT_EQ(done, (std::vector<std::string>{"guanbi", "dakai"}));
}

TEST_F(SkeletonFixture, SlotPictureReplacesTheAttachmentUntilCleared) {
  auto avatar = Picture::solid(8, 8, 0x00ff00ff, "avatar");
  EXPECT_TRUE(anim->setSlotPicture("glow", avatar));
  anim->setAnimation(0, "guanbi", false);
  frames(4);  // past the clip's own picture key
  EXPECT_EQ(anim->slotPicture("glow"), avatar);
  EXPECT_EQ(anim->slotNode("glow")->getComponent<Image>()->picture(), avatar);
  EXPECT_EQ(anim->slotNode("glow")->rect().sizeDelta, (Vec2{8, 8}));  // no size given: the picture's
  anim->setSlotPicture("glow", nullptr);
  // Clearing brings back "bright", not the initial "dim": the clip kept switching pictures
  // underneath while the override was shown.
  EXPECT_EQ(anim->slotPicture("glow")->name(), "bright");
  LogCapture cap;
  EXPECT_FALSE(anim->setSlotPicture("nowhere", avatar));
  EXPECT_TRUE(cap.contains("nowhere"));
}

TEST(SkeletonWorld, SlotsBecomeSpritesInWorldUnits) {
  Node root("root");
  auto* anim = root.addComponent<SkeletonAnimation>(SkeletonSpace::World);
  anim->setData(curtain());
  anim->setAnimation(0, "dakai", false);
  Node* left = anim->slotNode("left");
  auto* sr = left->getComponent<SpriteRenderer>();
  ASSERT_NE(sr, nullptr);
  // World units are a hundredth of the skeleton's: -270 becomes -2.7 and 540 becomes 5.4. The
  // slot's own x of -1080 would give -10.8, so the clip's first key is applied by setAnimation()
  // without waiting for an update.
  EXPECT_NEAR(left->localPosition.x, -2.7f, 1e-4f);
  EXPECT_NEAR(sr->size.x, 5.4f, 1e-4f);
  EXPECT_EQ(sr->picture->name(), "half");
}

TEST(SkeletonData, BadInputIsLoggedNotFatal) {
  LogCapture cap;
  // Text that does not parse and text without slots both give null, whereas missing pictures below
  // still give usable data.
  EXPECT_EQ(SkeletonData::parse("{not json", nullptr, "broken"), nullptr);
  EXPECT_EQ(SkeletonData::parse(R"({"animations": {}})", nullptr, "noslots"), nullptr);
  auto d = SkeletonData::parse(kCurtain, [](const std::string&) { return std::shared_ptr<Picture>(); }, "nopics");
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(cap.contains("broken"));
  EXPECT_TRUE(cap.contains("\"half\" is missing"));
  // The slot and its clips survive a missing picture; just the lookup yields null, so callers have
  // to check it.
  EXPECT_EQ(d->picture("half"), nullptr);
  EXPECT_EQ(d->clipNames().size(), 3u);
}

TEST(SkeletonData, LoadsFromTheResourcesFolderWithItsPictures) {
  namespace fs = std::filesystem;
  fs::path dir = fs::path(PETALUNE_BINARY_DIR) / "test_engine_motion_res";
  // Clears what an earlier run left behind, since a leftover picture could hide a missing one.
  fs::remove_all(dir);
  fs::create_directories(dir / "SpineAnim/curtain");
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before anything reads it.
  std::ofstream(dir / "SpineAnim/curtain/curtain_SkeletonData.json") << kCurtain;
  // Leaves out "bright", which is named only by a clip key, to show that pictures used by keys are
  // looked up too.
  for (const char* name : {"half", "dim"}) {
    auto pic = Picture::solid(3, 5, 0x336699ff);
    ASSERT_EQ(IMG_SavePNG(pic->surface(), (dir / "SpineAnim/curtain" / (std::string(name) + ".png")).c_str()), 0);
  }
  Resources res(dir.string());
  LogCapture cap;
  auto d = SkeletonData::loadResource(res, "SpineAnim/curtain/curtain_SkeletonData");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->name(), "curtain_SkeletonData");
  ASSERT_NE(d->picture("half"), nullptr);
  // The size of 3 by 5 differs from the 4 by 2 used elsewhere, so it can only come from the saved
  // file.
  EXPECT_EQ(d->picture("half")->width(), 3);
  EXPECT_EQ(d->picture("bright"), nullptr);  // not shipped: logged
  EXPECT_TRUE(cap.contains("\"bright\" is missing"));
  EXPECT_EQ(SkeletonData::loadResource(res, "SpineAnim/none/none"), nullptr);
}

}  // namespace
