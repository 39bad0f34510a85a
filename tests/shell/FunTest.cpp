/*
 * Checks the shared helpers for time, text conversion, hashing, geometry, files, configuration
 * lookup, screen mapping and coin flights by comparing results with fixed expected values. The
 * fixture-based tests run on a hand-set clock and a private scratch folder, while the plain ones
 * need neither. Much of the code under test keeps process-wide state, such as paths, the clock,
 * the main canvas and camera, and the tween service. A test that points this state at its own
 * local objects has to detach it again before they are destroyed.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "common/Fun.h"
#include "common/GlobalData.h"
#include "content/CFunc.h"
#include "content/CommonUtil.h"
#include "engine/core/Clock.h"
#include "engine/core/Log.h"

namespace fs = std::filesystem;

namespace {

// The result is dereferenced unchecked, so pass only real calendar values; left-out time parts
// mean midnight.
eng::DateTime dt(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) { return *eng::makeDateTime(y, mo, d, h, mi, s); }

class FunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // With a zero offset local time equals UTC, so the expected dates hold in any time zone.
    clock->setLocalOffsetSeconds(0);
    eng::setClock(clock);
    // Tests run side by side in separate processes: each gets a folder of its own.
    dir = fs::path(PETALUNE_BINARY_DIR) / "test-tmp" /
          (std::string("fun-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Leftovers of an earlier run must go: the file test expects "new" not to exist yet.
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override {
    // The clock and the data path outlive the fixture, so both are reset for whatever runs next in
    // this process.
    eng::setClock(nullptr);
    Fun::persistentDataPath.clear();
  }
  std::shared_ptr<eng::ManualClock> clock = std::make_shared<eng::ManualClock>();  // 2026-01-01 00:00 UTC
  fs::path dir;
};

TEST_F(FunTest, TimeHelpers) {
  EXPECT_EQ(Fun::DateTime2Str(dt(2023, 5, 2, 20, 15, 7)), "2023-05-02 20:15:07");
  EXPECT_EQ(Fun::ObjToDateTime(std::string("2023-05-02 20:15:07")), dt(2023, 5, 2, 20, 15, 7));
  // Without FunManager the game clock is the device's.
  EXPECT_EQ(Fun::ObjToDateTime(std::string("not a date")), dt(2026, 1, 1));
  EXPECT_EQ(Fun::ObjToDateTime(std::nullopt), dt(2026, 1, 1));

  // Cycles count from 0001-01-01, so one day later is cycle 1. With a day-long period the number
  // changes at midnight, and a period of 0 yields 0.
  EXPECT_EQ(Fun::TimeCycle(dt(1, 1, 2), 86400), 1);
  EXPECT_EQ(Fun::TimeCycle(dt(2026, 3, 4, 0, 0, 1), 86400), Fun::TimeCycle(dt(2026, 3, 4, 23, 59, 59), 86400));
  EXPECT_EQ(Fun::TimeCycle(dt(2026, 3, 5, 0, 0, 1), 86400), Fun::TimeCycle(dt(2026, 3, 4, 23, 59, 59), 86400) + 1);
  EXPECT_EQ(Fun::TimeCycle(dt(2026, 3, 5), 0), 0);

  clock->setUtcMillis(1768046400000);  // 2026-01-10 12:00
  // Past dates count positive, future ones negative. From noon on the 10th, the 1st is 9.5 days
  // back and gives 9; midnight on the 12th is 1.5 days ahead and gives -2, so cutting toward zero
  // would fail. Unreadable text gives 0, the same as today.
  EXPECT_EQ(CommonUtil::DaysToTargetDate("2026-01-01"), 9);
  EXPECT_EQ(CommonUtil::DaysToTargetDate("2026-01-10 08:00:00"), 0);
  EXPECT_EQ(CommonUtil::DaysToTargetDate("2026-01-12"), -2);
  EXPECT_EQ(CommonUtil::DaysToTargetDate("someday"), 0);
}

TEST(FunConversions, NumbersAndTexts) {
  struct End {
    const char* id;
    int where;
    int32_t want;
  };
  // Letters are skipped and the last `where` digits are joined: "a1b2c3" holds 1, 2, 3, so two
  // digits give 23. Too few digits, a count of 0, or a value beyond 32 bits gives 0.
  for (End c : {End{"a1b2c3", 2, 23}, End{"x7", 2, 0}, End{"123", 3, 123}, End{"id-0042", 4, 42},
                End{"99999999999", 11, 0}, End{"", 1, 0}, End{"12345", 0, 0}}) {
    EXPECT_EQ(Fun::Get_EndNumber(c.id, c.where), c.want) << c.id;
  }
  struct Int {
    std::optional<std::string> text;
    int32_t want;
  };
  // Surrounding blanks and a sign are accepted, but the whole text must be an integer: "3.5" gives
  // 0, not 3. 2147483648 is one past the largest int32 and also gives 0.
  for (const Int& c : {Int{"42", 42}, Int{" -7 ", -7}, Int{"+5", 5}, Int{"3.5", 0}, Int{"abc", 0}, Int{"", 0},
                       Int{"2147483648", 0}, Int{std::nullopt, 0}}) {
    EXPECT_EQ(Fun::ObjToInt32(c.text), c.want) << c.text.value_or("(absent)");
  }
  EXPECT_EQ(Fun::ObjToInt32(12), 12);
  EXPECT_EQ(Fun::ObjToInt32(int64_t{1} << 40), 0);

  EXPECT_EQ(Fun::ObjToStr(std::optional<int>{}), "");
  EXPECT_EQ(Fun::ObjToStr(12), "12");
  EXPECT_EQ(Fun::ObjToStr(1.5), "1.5");
  EXPECT_EQ(Fun::ObjToStr(true), "True");
  EXPECT_EQ(CFunc::ObjToStr(nlohmann::json()), "");
  EXPECT_EQ(CFunc::ObjToStr(nlohmann::json("x")), "x");

  for (auto [text, md5] : {std::pair{"", "d41d8cd98f00b204e9800998ecf8427e"},
                           std::pair{"abc", "900150983cd24fb0d6963f7d28e17f72"},
                           std::pair{"中文", "a7bac2239fcdcb3a067903d8077c4a07"}}) {
    EXPECT_EQ(CFunc::CommonMD5(text), md5) << text;
  }
  // Lengths around the block's end: the length field fits in the last block, or needs another.
  for (auto [text, md5] : {std::pair{std::string(55, 'a'), "ef1772b6dff9a122358552954ad0df65"},
                           std::pair{std::string(56, 'a'), "3b0c8ac703f828b04c6c197006d17218"},
                           std::pair{std::string(64, 'a'), "014842d480b571495a4a0363793f7367"},
                           std::pair{std::string(80, '0'), "ec817c0c0be8a4119783f8d0afdc8814"}}) {
    // 55 bytes plus one padding byte and the 8-byte length fill exactly 64; 56 bytes spill into a
    // second block.
    EXPECT_EQ(CFunc::CommonMD5(text), md5) << text.size();
  }
}

TEST(CommonUtilGeometry, PadAndCurves) {
  struct Screen {
    int w, h;
    bool pad;
  };
  // Orientation does not matter: 3:4 and 4:3 both count as pads, 9:16 and 16:9 do not. A 0x0
  // screen must give false.
  for (Screen s : {Screen{3, 4, true}, Screen{9, 16, false}, Screen{1, 1, true}, Screen{4, 3, true},
                   Screen{16, 9, false}, Screen{0, 0, false}}) {
    EXPECT_EQ(CommonUtil::isPad(s.w, s.h), s.pad) << s.w << "x" << s.h;
  }
  eng::Vec3 a{0, 0, 0}, c{2, 4, 0}, e{4, 0, 0};
  // The four points lie at t = 0.25, 0.5, 0.75 and 1, so the start is left out and the end
  // included. At 0.5 the weights 1/4, 1/2, 1/4 give x = 1 + 1 = 2 and y = 2.
  auto path = CommonUtil::Bezier2Path(a, c, e, 4);
  ASSERT_EQ(path.size(), 4u);
  EXPECT_EQ(path.back(), e);
  EXPECT_EQ(path[1], (eng::Vec3{2, 2, 0}));  // t = 0.5
  EXPECT_NE(path.front(), a);
  EXPECT_TRUE(CommonUtil::Bezier2Path(a, c, e, 0).empty());
  EXPECT_EQ(CommonUtil::FlyControlPoint({0, 0, 0}, {10, 0, 0}), (eng::Vec3{2, 0, 0}));
}

TEST_F(FunTest, FilesStripTheLinkCreateDirectoriesAndReplaceWholeFiles) {
  std::string file = "file://" + (dir / "new" / "deeper" / "a.txt").string();
  EXPECT_FALSE(Fun::DirectoryExists("file://" + (dir / "new").string()));
  EXPECT_TRUE(Fun::StreamWriter(file, std::string_view("first")));
  EXPECT_TRUE(Fun::FileExists(file));
  // "ok" is shorter than "first", so a write that kept the old tail would read back as "okrst".
  EXPECT_TRUE(CFunc::StreamWriter(file, std::vector<uint8_t>{'o', 'k'}));
  EXPECT_EQ(Fun::StreamReader(file), "ok");
  EXPECT_EQ(Fun::StreamReader("file://" + (dir / "missing").string()), "");
  EXPECT_EQ(Fun::GetFileDirectory("file://C:\\data\\gamedb\\db_x.dat"), "C:/data/gamedb");

  // A directory that cannot be made (a file is in the way): logged, not raised.
  std::string blocked = (dir / "new" / "deeper" / "a.txt" / "b.txt").string();
  eng::LogCapture log;
  EXPECT_FALSE(Fun::StreamWriter(blocked, std::string_view("x")));
  EXPECT_TRUE(log.contains(spdlog::level::err, "文件写入失败:" + blocked + " Error:"));
}

TEST_F(FunTest, JsonContentPrefersTheWritableCopyThenTheBuiltInResource) {
  Fun::persistentDataPath = (dir / "data").string();
  EXPECT_EQ(Fun::GetLocalPath(), "file://" + Fun::persistentDataPath);
  // TearDown does not restore this process-wide folder, so the test keeps the old value and puts
  // it back itself.
  std::string savedRes = CommonUtil::builtInResourcesDir;
  CommonUtil::builtInResourcesDir = (dir / "res").string();
  ASSERT_TRUE(Fun::StreamWriter((dir / "res" / "Config" / "audio.json").string(), std::string_view("built-in")));

  // No writable copy exists yet, so the resource answers; its name is given without ".json". Once
  // the copy is written, the same call must return it.
  EXPECT_EQ(CommonUtil::getJsonContent("/audio.json", "Config/audio"), "built-in");
  ASSERT_TRUE(Fun::StreamWriter(Fun::persistentDataPath + "/audio.json", std::string_view("cached")));
  EXPECT_EQ(CommonUtil::getJsonContent("/audio.json", "Config/audio"), "cached");
  EXPECT_EQ(CommonUtil::getJsonContent("/other.json", ""), "");
  CommonUtil::builtInResourcesDir = savedRes;
}

TEST(GlobalDataTest, CommonJsonLookupLogsMissingFiles) {
  // The map key carries the "json/" prefix, while callers pass the bare file name.
  GlobalData::commonJson["json/taskGroup.json"] = "[1]";
  EXPECT_EQ(GlobalData::getCommonJsonContent("taskGroup.json"), "[1]");
  eng::LogCapture log;
  EXPECT_EQ(GlobalData::getCommonJsonContent("merge_fcm.json"), "");
  EXPECT_TRUE(log.contains(spdlog::level::err, "json 包里，没有====merge_fcm.json====这个文件"));
  EXPECT_EQ(GlobalData::allowMinVerGameJson, 1);
  GlobalData::commonJson.clear();
}

}  // namespace

#include "engine/core/Services.h"
#include "engine/scene/Camera.h"
#include "engine/tween/TweenManager.h"
#include "engine/ui/Canvas.h"

namespace {

TEST(CommonUtilScreen, CanvasRatioAndWorldToCanvas) {
  eng::Node root("ui");
  auto* canvas = root.addComponent<eng::Canvas>();
  CommonUtil::MainCanvas = canvas;
  canvas->setScreenSize(1080, 1920);
  EXPECT_FLOAT_EQ(CommonUtil::screenRation(), 1.0f);
  canvas->setScreenSize(1536, 2048);  // a 3:4 tablet: the canvas grows to 1440 wide
  // 2048 pixels map to 1920 canvas units, so 1536 become 1440, and 1080 / 1440 = 0.75.
  EXPECT_FLOAT_EQ(CommonUtil::screenRation(), 0.75f);

  canvas->setScreenSize(1080, 1920);
  eng::Node camNode("camera");
  auto* cam = camNode.addComponent<eng::Camera>();
  cam->orthographicSize = 9.6f;
  cam->setViewportSize(1080, 1920);
  eng::Camera::setMain(cam);
  eng::Node item("item");
  // The orthographic size is half the view height, so 4.8 of 9.6 is halfway from centre to top:
  // half of 960 canvas units, or 480.
  item.setWorldPosition({0, 4.8f, 0});
  eng::Vec3 ui = CommonUtil::WorldToUIPos(&item);
  EXPECT_NEAR(ui.x, 0, 1e-3);
  EXPECT_NEAR(ui.y, 480, 1e-2);
  eng::Camera::setMain(nullptr);
  // Without a main camera the result is the zero vector, although the item itself is off centre.
  EXPECT_EQ(CommonUtil::WorldToUIPos(&item), (eng::Vec3{}));
  CommonUtil::MainCanvas = nullptr;
}

TEST(CommonUtilFlight, FliesAlongTheCurveShrinksAndCompletesOnce) {
  eng::TweenManager tweens;
  eng::services().tweens = &tweens;
  eng::Node coin("coin");
  // Placed away from the path, so the check after the call proves that the flight moves the coin
  // to its start at once, before any tween update.
  coin.setWorldPosition({5, 5, 0});
  int done = 0;
  CommonUtil::FlyBezierMove(&coin, {0, 0, 0}, {0, 10, 0}, 1.0f, [&] { ++done; }, true);
  EXPECT_EQ(coin.worldPosition(), (eng::Vec3{0, 0, 0}));
  tweens.update(0.5f, 0.5f);
  EXPECT_GT(coin.worldPosition().x, 0.2f);  // bowed to the right of the straight line
  // At half time the eased progress is 1 - 0.5^3 = 0.875.
  EXPECT_GT(coin.worldPosition().y, 7.0f);  // cubic ease-out: most of the way at half time
  EXPECT_LT(coin.localScale.x, 1.0f);
  // The total of 1.1 s overshoots the one-second flight, so position and scale must stop at their
  // end values.
  tweens.update(0.6f, 0.6f);
  EXPECT_NEAR(coin.worldPosition().y, 10, 1e-3);
  EXPECT_NEAR(coin.worldPosition().x, 0, 1e-3);
  EXPECT_FLOAT_EQ(coin.localScale.x, 0);
  EXPECT_EQ(done, 1);

  // Starting a new flight stops the running one without its completion.
  int first = 0, second = 0;
  CommonUtil::FlyBezierMove(&coin, {0, 0, 0}, {2, 2, 0}, {4, 0, 0}, 1.0f, [&] { ++first; });
  CommonUtil::FlyBezierMove(&coin, {0, 0, 0}, {2, 2, 0}, {4, 0, 0}, 1.0f, [&] { ++second; });
  tweens.update(0.5f, 0.5f);
  // x is 4t on this curve, so linear progress gives 2; the ease-out of the flight above would give
  // 3.5.
  EXPECT_NEAR(coin.worldPosition().x, 2, 0.05);  // linear: half way along a symmetric curve
  tweens.update(0.6f, 0.6f);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
  // The service pointer refers to the local manager and must not outlive it.
  eng::services().tweens = nullptr;
}

}  // namespace
