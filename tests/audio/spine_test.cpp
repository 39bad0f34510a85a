/*
 * Exercises loading and playing skeleton animations from two sources: the built-in asset folder,
 * which is ready within the Create call, and packed archives, which arrive through the download
 * manager some frames later. Create returns an object at once and hands the same object to a
 * callback when the data is in. DoAnim then plays a clip and reports its end. Time passes through
 * run(), which drives the scene, the managers and the routines together, so waiting and playback
 * need it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "content/DataDownLoader.h"
#include "content/PkgCodec.h"
#include "engine/anim/SkeletonAnimation.h"
#include "engine/core/Log.h"
#include "engine/core/Services.h"
#include "engine/platform/Files.h"
#include "engine/platform/Resources.h"
#include "engine/render/Picture.h"
#include "engine/scene/Node.h"
#include "engine/scene/Routine.h"
#include "ui/SpineLoader.h"

namespace fs = std::filesystem;

namespace {

const std::string kAssets = std::string(PETALUNE_SOURCE_DIR) + "/assets";

// Binary mode keeps the picture bytes unchanged. A file that cannot be opened gives an empty
// string.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Two trees are kept: root for the hosts of the animations, and managers for the downloader, which
// the archive tests alone create.
class SpineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("petalune_spine_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    // Built-in archives are looked up in the Android folder of the packaged directory, so the
    // archive test writes its file there.
    fs::create_directories(dir / "packaged" / "Android");
    files = std::make_unique<eng::Files>((dir / "data").string(), (dir / "packaged").string());
    auto& s = eng::services();
    s.resources = &resources;
    s.routines = &routines;
    s.files = files.get();
    root = std::make_unique<eng::Node>("Canvas");
  }
  void TearDown() override {
    // Both trees go before the services they use. The asset table is static and would otherwise
    // carry loaded archives into the next test.
    root.reset();
    managers.reset();
    auto& s = eng::services();
    s.resources = nullptr;
    s.routines = nullptr;
    s.files = nullptr;
    GameAssets::assets.clear();
    fs::remove_all(dir);
  }
  // Frames of 1/60 s until `seconds` have passed.
  void run(double seconds) {
    // Adding 0.5 rounds to the nearest frame, so that 0.3 s gives 18 frames even if the product
    // comes out slightly below 18.
    for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5); ++i) {
      root->updateTree(1.0f / 60);
      if (managers) managers->updateTree(1.0f / 60);
      routines.tick(1.0f / 60, 1.0f / 60);
    }
  }
  // The callback writes through the given pointer, so the caller's variable has to live until
  // loading has ended.
  std::shared_ptr<SpineObject> loadCurtain(std::shared_ptr<SpineObject>* created) {
    auto* host = root->createChild("loadingAnimObj");
    return SpineObject::Create(host, SpineAnimType::UI, "zhuanchang", "zhuanchangdonghua_SkeletonData",
                               SpineLoadType::localFolder,
                               [created](std::shared_ptr<SpineObject> o) { *created = std::move(o); });
  }
  void startDownloader() {
    managers = std::make_unique<eng::Node>("Managers");
    managers->addComponent<DataDownLoader>();
  }

  fs::path dir;
  eng::Resources resources{kAssets};
  eng::RoutineScheduler routines;
  std::unique_ptr<eng::Files> files;
  std::unique_ptr<eng::Node> root;
  std::unique_ptr<eng::Node> managers;
};

TEST_F(SpineTest, CurtainClosesThenOpensReportingEachClipOnce) {
  std::shared_ptr<SpineObject> created;
  auto obj = loadCurtain(&created);
  ASSERT_EQ(created, obj);  // built-in data is ready at once
  auto* skg = obj->UIObjAnimator->mySkg;
  ASSERT_NE(skg, nullptr);
  EXPECT_NEAR(skg->clipDuration("guanbi"), 0.6f, 1e-4);
  EXPECT_NEAR(skg->clipDuration("dakai"), 0.6f, 1e-4);
  ASSERT_TRUE(skg->slotPicture("curtain_left"));
  ASSERT_TRUE(skg->slotPicture("curtain_right"));
  eng::Node* left = skg->slotNode("curtain_left");
  eng::Node* right = skg->slotNode("curtain_right");

  std::vector<std::string> done;
  // The callback receives the data of the clip that ended; collecting names shows the order and
  // any repeat.
  obj->DoAnim("guanbi", false, 0, [&](SpineAnimData& d) { done.push_back(d.animName); });
  run(0.3);
  EXPECT_TRUE(done.empty());
  // Now 0.8 s in total, past the 0.6 s of the clip.
  run(0.5);
  ASSERT_EQ(done, std::vector<std::string>{"guanbi"});
  // Closed: the two halves meet in the middle and cover the screen.
  EXPECT_NEAR(left->rect().anchoredPosition.x, -270, 1);
  // The halves stand at -270 and 270 here. Once open, below, they have moved outwards by about 540
  // to beyond 809 on both sides.
  EXPECT_NEAR(right->rect().anchoredPosition.x, 270, 1);
  run(1.0);  // a clip played once reports once
  EXPECT_EQ(done.size(), 1u);

  obj->DoAnim("dakai", false, 0, [&](SpineAnimData& d) { done.push_back(d.animName); });
  run(0.8);
  EXPECT_EQ(done, (std::vector<std::string>{"guanbi", "dakai"}));
  // The clip started last stays the current one after it has ended.
  EXPECT_EQ(obj->animaData.animName, "dakai");
  EXPECT_LE(left->rect().anchoredPosition.x, -809);
  EXPECT_GE(right->rect().anchoredPosition.x, 809);
}

TEST_F(SpineTest, SecondAnimationReplacesTheFirstAndItsCallback) {
  std::shared_ptr<SpineObject> created;
  auto obj = loadCurtain(&created);
  int first = 0, second = 0;
  obj->DoAnim("guanbi", false, 0, [&](SpineAnimData&) { ++first; });
  // 0.2 s is less than the 0.6 s of the clip, so the first clip is cut off before its end and its
  // callback must not run, then or later.
  run(0.2);
  obj->DoAnim("dakai", true, 0, [&](SpineAnimData& d) {
    EXPECT_EQ(d.animName, "dakai");
    ++second;
  });
  // The new clip starts from its beginning: 1.9 s holds three full cycles and 0.1 s of a fourth.
  run(1.9);  // a looping clip reports every cycle: 0.6, 1.2, 1.8
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 3);
}

TEST_F(SpineTest, SlotPictureCanBeReplaced) {
  std::shared_ptr<SpineObject> created;
  auto obj = loadCurtain(&created);
  auto pic = eng::Picture::solid(4, 4, 0xFFFFFFFF, "white");
  // Replaces the picture of one slot by name and marks the animator as having a custom skin. An
  // unknown slot is logged by name.
  obj->ChangeSkin("curtain_left", pic);
  EXPECT_TRUE(obj->UIObjAnimator->customSkin);
  EXPECT_EQ(obj->UIObjAnimator->mySkg->slotPicture("curtain_left"), pic);
  eng::LogCapture cap;
  obj->ChangeSkin("no_slot", pic);
  EXPECT_TRUE(cap.contains(spdlog::level::err, "no_slot"));
}

TEST_F(SpineTest, MissingBuiltInDataIsLoggedAndOnlyTheCanvasCreatorHearsOfIt) {
  // The canvas loader tells its creator there is nothing (the curtain then goes on without
  // it); the scene loader stays silent, as for a failed archive.
  struct Case {
    SpineAnimType type;
    int expectCalls;
  };
  for (auto c : {Case{SpineAnimType::Sprite, 0}, Case{SpineAnimType::UI, 1}}) {
    eng::LogCapture cap;
    int calls = 0;
    std::shared_ptr<SpineObject> got;
    // Create returns an object even when there is nothing to load, so the caller can still hold it
    // and call it.
    auto obj = SpineObject::Create(root->createChild("host"), c.type, "nothing_here", "none",
                                   SpineLoadType::localFolder, [&](std::shared_ptr<SpineObject> o) {
                                     ++calls;
                                     got = std::move(o);
                                   });
    EXPECT_EQ(calls, c.expectCalls);
    EXPECT_EQ(got, nullptr);
    // The type decides which of the two animators is set; the other stays null, and animator()
    // spares callers the choice.
    EXPECT_EQ(obj->SpriteObjAnimator != nullptr, c.type == SpineAnimType::Sprite);
    EXPECT_EQ(obj->UIObjAnimator != nullptr, c.type == SpineAnimType::UI);
    EXPECT_TRUE(cap.contains(spdlog::level::err, "SpineAnim/nothing_here/none"));
    obj->DoAnim("guanbi", false, 0, {});  // nothing loaded: harmless
  }
}

TEST_F(SpineTest, ArchiveSourceLoadsTheDataAndPicturesFromTheArchive) {
  // A built-in archive holding the curtain, as the download manager finds it.
  const std::string folder = kAssets + "/SpineAnim/zhuanchang/";
  // The names in the archive carry no folder; the skeleton data and the pictures it uses sit side
  // by side, as in the asset folder.
  std::vector<pkgfmt::Entry> entries = {
      {"zhuanchangdonghua_SkeletonData.json", slurp(folder + "zhuanchangdonghua_SkeletonData.json")},
      {"curtain_left.png", slurp(folder + "curtain_left.png")},
      {"curtain_right.png", slurp(folder + "curtain_right.png")}};
  std::string packed, err;
  ASSERT_TRUE(pkgfmt::compress(pkgfmt::encodeBody(1, entries), packed, err)) << err;
  { std::ofstream(dir / "packaged" / "Android" / "curtain_pack", std::ios::binary) << packed; }
  // The braces above close the stream, so the archive is complete on disk before the downloader
  // can open it.
  startDownloader();

  // The second pass asks the same downloader for an archive it has already handled, which has to
  // work as well.
  for (auto type : {SpineAnimType::UI, SpineAnimType::Sprite}) {
    std::shared_ptr<SpineObject> created;
    bool called = false;
    auto* host = root->createChild("host");
    eng::LogCapture cap;
    auto obj = SpineObject::Create(host, type, "curtain_pack", "zhuanchangdonghua_SkeletonData",
                                   SpineLoadType::assetBundle, [&](std::shared_ptr<SpineObject> o) {
                                     called = true;
                                     created = std::move(o);
                                   });
    // The archive is delivered through routines over several frames; 0.1 s gives six of them.
    run(0.1);
    ASSERT_TRUE(called);
    ASSERT_EQ(created, obj);
    EXPECT_TRUE(cap.contains("finish"));
    auto* skg = obj->animator()->mySkg;
    EXPECT_TRUE(skg->slotPicture("curtain_right"));
    int completions = 0;
    obj->DoAnim("guanbi", false, 0, [&](SpineAnimData&) { ++completions; });
    // Slightly more than the 0.6 s clip and less than two cycles, so one completion is due.
    run(0.7);
    EXPECT_EQ(completions, 1);
  }
}

TEST_F(SpineTest, FailedArchiveTellsOnlyTheCanvasCreator) {
  startDownloader();  // no built-in copy and no network: the job fails
  struct Case {
    SpineAnimType type;
    bool expectCall;
  };
  for (auto c : {Case{SpineAnimType::UI, true}, Case{SpineAnimType::Sprite, false}}) {
    // Counting the calls instead of noting a flag also catches a creator that is told twice.
    int calls = 0;
    std::shared_ptr<SpineObject> got;
    auto obj = SpineObject::Create(root->createChild("host"), c.type, "missing_pack", "data",
                                   SpineLoadType::assetBundle, [&](std::shared_ptr<SpineObject> o) {
                                     ++calls;
                                     got = std::move(o);
                                   });
    run(0.1);
    EXPECT_EQ(calls, c.expectCall ? 1 : 0);
    EXPECT_EQ(got, nullptr);
    // The scene loader tells its creator nothing, so this is the sign that its wait has ended and
    // it does not hang on a failed job.
    EXPECT_FALSE(obj->animator()->waitingForArchive());
  }
}

}  // namespace
