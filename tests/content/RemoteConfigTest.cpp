// The configuration record and the offline paths of the configuration step.
#include <gtest/gtest.h>

#include "ContentWorld.h"
#include "content/RemoteConfig.h"
#include "engine/core/Log.h"

using namespace content_test;

// Comparing the whole string pins the order and spelling in which ToString writes the members as
// well as their defaults, so adding or moving a member changes the expected text here.
TEST(ConfigJsonRecord, DefaultsAndMissingMembers) {
  auto c = ConfigJson::parse(R"({"pkg":{"json":4,"game":2},"unknownKey":[1,2]})");
  EXPECT_EQ(c->state, "suc");
  EXPECT_EQ(c->ver, 1);
  EXPECT_EQ(c->saveTime, 60);
  EXPECT_EQ(c->pkg, (Dictionary<int32_t>{{"json", 4}, {"game", 2}}));
  EXPECT_TRUE(c->apk_channel.is_object());
  EXPECT_TRUE(c->ABTest.empty());
  EXPECT_EQ(ConfigJson().ToString(),
            R"({"state":"suc","ver":1,"NetStatus":0,"saveTime":60,"cdnUrl":"","webUrl":"","pkg":{},"apk_channel":{},)"
            R"("apkautoupdate":0,"apkvercode":0,"apkurl":"","apkver":"","apkaddr":0,"ABTest":{}})");
}

// The text is already in ToString's own order and spacing, which is why plain string equality
// works. Apart from state, the members hold values that differ from their defaults, so one dropped
// on the way would show. "json" stays ahead of "game", so package entries keep the order they came
// in and are not sorted.
TEST(ConfigJsonRecord, RoundTripKeepsEveryMember) {
  const std::string text =
      R"({"state":"suc","ver":3,"NetStatus":1,"saveTime":30,"cdnUrl":"c","webUrl":"w","pkg":{"json":4,"game":2},)"
      R"("apk_channel":{"huawei":1},"apkautoupdate":1,"apkvercode":101,"apkurl":"u","apkver":"1.0.1","apkaddr":2,)"
      R"("ABTest":{"playWay":{"open":1,"arg":"50,50","ab":{"b":{"saveTime":30}}},"finishUI":{"open":0}}})";
  EXPECT_EQ(ConfigJson::parse(text)->ToString(), text);
}

// One member of an unexpected type costs that member only, never the package versions, the
// auto-save period or the A/B tests beside it.
TEST(ConfigJsonRecord, AnUnreadableMemberKeepsItsDefaultAndTheOthersStay) {
  struct Case {
    const char* text;
    int32_t ver;
    int32_t saveTime;
    Dictionary<int32_t> pkg;
    const char* logged;  // the member named in the error log; null: no error
  };
  // Whole numbers count in other forms: 20.0 reads as 20 and "30" as 30. A fraction such as 20.5,
  // or 99999999999, which does not fit 32 bits, leaves saveTime at 60 and is logged. Inside pkg
  // the loss is per entry: a bad "json" goes while "game" stays. A null pkg gives an empty one
  // without an error, an array gives an empty one with an error.
  const Case cases[] = {
      {R"({"saveTime":20.0,"ver":3,"pkg":{"json":4}})", 3, 20, {{"json", 4}}, nullptr},
      {R"({"ver":"2","saveTime":"30","pkg":{"json":4}})", 2, 30, {{"json", 4}}, nullptr},
      {R"({"pkg":{"json":"4","game":2.0},"ver":3})", 3, 60, {{"json", 4}, {"game", 2}}, nullptr},
      {R"({"pkg":null,"ver":3,"saveTime":30})", 3, 30, {}, nullptr},
      {R"({"saveTime":20.5,"ver":3,"pkg":{"json":4}})", 3, 60, {{"json", 4}}, "\"saveTime\""},
      {R"({"saveTime":99999999999,"ver":3,"pkg":{"json":4}})", 3, 60, {{"json", 4}}, "\"saveTime\""},
      {R"({"saveTime":true,"ver":"x","pkg":{"json":4}})", 1, 60, {{"json", 4}}, "\"ver\""},
      {R"({"pkg":{"json":"x","game":2},"ver":3})", 3, 60, {{"game", 2}}, "\"pkg\" entry \"json\""},
      {R"({"pkg":[1],"ver":3,"saveTime":30})", 3, 30, {}, "\"pkg\""},
      {R"({"state":{"a":1},"apk_channel":"x","ABTest":[1],"ver":3,"pkg":{"json":4}})", 3, 60, {{"json", 4}}, "\"ABTest\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // A new capture for each row, so that an error logged for one text cannot satisfy or fail the
    // checks of the next.
    eng::LogCapture cap;
    auto parsed = MainRoot::initCdnConfig(c.text, 1);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->ver, c.ver);
    EXPECT_EQ(parsed->saveTime, c.saveTime);
    EXPECT_EQ(parsed->pkg, c.pkg);
    EXPECT_EQ(parsed->state, "suc");
    EXPECT_TRUE(parsed->apk_channel.is_object());
    EXPECT_TRUE(parsed->ABTest.empty());
    // That message belongs to text that cannot be parsed as a whole; a single bad member must not
    // be reported that way.
    EXPECT_FALSE(cap.contains("CdnConfig error"));
    if (c.logged)
      EXPECT_TRUE(cap.contains(spdlog::level::err, c.logged)) << cap.text();
    else
      EXPECT_FALSE(cap.contains(spdlog::level::err, "configuration")) << cap.text();
  }
}

TEST(ConfigJsonRecord, BadDocumentsThrowAndInitCdnConfigLogsOnlyDownloadedText) {
  // Valid JSON is not enough: an array, a number or a string at the top level throws just like
  // broken text.
  for (const char* bad : {"", "not json", "[1,2]", "5", R"("suc")"}) EXPECT_ANY_THROW(ConfigJson::parse(bad)) << bad;

  eng::LogCapture cap;
  // The second argument decides whether the failure is logged: 0 stays silent, 1 reports it. Both
  // calls share one capture, so the silent one has to come first.
  EXPECT_FALSE(MainRoot::initCdnConfig("{oops", 0));
  EXPECT_FALSE(cap.contains("CdnConfig error"));
  EXPECT_FALSE(MainRoot::initCdnConfig("{oops", 1));
  EXPECT_TRUE(cap.contains(spdlog::level::err, "CdnConfig error"));
}

TEST(ConfigJsonRecord, SetMemberConvertsOrLeavesTheMemberAlone) {
  ConfigJson c;
  EXPECT_TRUE(c.setMember("saveTime", 30));
  EXPECT_EQ(c.saveTime, 30);
  EXPECT_TRUE(c.setMember("cdnUrl", "x"));
  EXPECT_EQ(c.cdnUrl, "x");
  EXPECT_TRUE(c.setMember("saveTime", "45"));
  EXPECT_EQ(c.saveTime, 45);
  // A failed conversion returns false and keeps the last good value, here 45, rather than going
  // back to the default of 60.
  EXPECT_FALSE(c.setMember("saveTime", "thirty"));
  EXPECT_EQ(c.saveTime, 45);
  EXPECT_FALSE(c.setMember("noSuchMember", 1));
}

TEST(HttpDate, ParsesRfc1123IntoDeviceLocalTime) {
  auto clock = std::make_shared<eng::ManualClock>();
  clock->setLocalOffsetSeconds(8 * 3600);
  eng::setClock(clock);
  auto t = RemoteConfig::parseHttpDate("Tue, 23 Dec 2025 20:30:05 GMT");
  ASSERT_TRUE(t);
  // 20:30:05 GMT plus the 8 hour offset passes midnight, so the date moves on to the 24th as well.
  EXPECT_EQ(eng::formatDateTime(*t), "2025-12-24 04:30:05");
  // Day, month name, hour and zone are each checked, and nothing may follow "GMT".
  for (const char* bad : {"", "yesterday", "Tue, 32 Dec 2025 20:30:05 GMT", "Tue, 23 Foo 2025 20:30:05 GMT",
                          "Tue, 23 Dec 2025 25:30:05 GMT", "Tue, 23 Dec 2025 20:30:05 PST",
                          "Tue, 23 Dec 2025 20:30:05 GMT trailing"})
    EXPECT_FALSE(RemoteConfig::parseHttpDate(bad)) << bad;
  // The clock is shared by the whole process, so the manual one must not stay behind for later
  // tests.
  eng::setClock(std::make_shared<eng::SystemClock>());
}

namespace {

class OfflineConfig : public ::testing::Test {
 protected:
  void SetUp() override {
    world = std::make_unique<ContentWorld>(freshDir("offline_cfg"));
    // These are statics that outlive a test. With no address there is nothing to download from,
    // which is what keeps these tests offline.
    GlobalData::resUrl.clear();
    ConfigJson::gAutoSaveTime = 60;
    FunManager::gAutoSaveTime = 60;
  }
  void TearDown() override {
    world.reset();
    // A hook may capture a test's locals by reference, as the order vector below is, so it must
    // not outlive that test.
    StartupHooks::InitOM = StartupHooks::initDB = StartupHooks::Init = nullptr;
  }
  // True does not mean that a configuration was loaded: the test without a saved copy gets true
  // here while lastLoaded is false.
  bool load() { return world->run(world->mainRoot().LoadCdnConfig()); }
  std::unique_ptr<ContentWorld> world;
};

}  // namespace

TEST_F(OfflineConfig, NoAddressNoSavedCopyGivesDefaultsAndStillRunsTheHooksInOrder) {
  std::vector<std::string> order;
  StartupHooks::InitOM = [&] { order.push_back("InitOM"); };
  StartupHooks::initDB = [&] { order.push_back("initDB"); };
  StartupHooks::Init = [&] { order.push_back("Init"); };
  eng::LogCapture cap;
  ASSERT_TRUE(load());
  EXPECT_FALSE(RemoteConfig::lastLoaded);
  ASSERT_TRUE(world->mainRoot().config);
  EXPECT_EQ(world->mainRoot().config->ToString(), ConfigJson().ToString());
  EXPECT_EQ(order, (std::vector<std::string>{"InitOM", "initDB", "Init"}));
  // Offline is expected: no failed request is reported, only that nothing was loaded.
  EXPECT_FALSE(cap.contains(spdlog::level::err, "Http获取远程参数返回失败了"));
  EXPECT_TRUE(cap.contains(spdlog::level::info, "no resource CDN address"));
  EXPECT_TRUE(cap.contains(spdlog::level::err, "Http获取远程参数请求失败2"));
  EXPECT_EQ(world->http().inFlight(), 0u);
  EXPECT_EQ(world->fun().TimeType(), 0);
  EXPECT_FALSE(world->fun().servertimegeted);  // the device clock stays in charge
}

TEST_F(OfflineConfig, SavedCopyIsUsedAndItsVersionDecidesTheResult) {
  struct Case {
    const char* saved;
    bool loaded;
    int32_t autoSave;
  };
  const Case cases[] = {
      {R"({"state":"suc","ver":2,"saveTime":30,"pkg":{"json":4}})", true, 30},
      {R"({"state":"suc","ver":0,"saveTime":30,"pkg":{"json":4}})", false, 60},  // too old: used, not applied
      {R"({"state":"suc","ver":1,"saveTime":5,"pkg":{"json":4}})", true, 60},    // 5 s is too short to apply
      // Numbers in other JSON forms still count.
      {R"({"state":"suc","ver":"2","saveTime":20.0,"pkg":{"json":"4"}})", true, 20},
  };
  for (const auto& c : cases) {
    // An earlier row may have applied its own period, and the rows that apply nothing are
    // recognised by the 60 still being there.
    ConfigJson::gAutoSaveTime = 60;
    ASSERT_TRUE(tbl_db::save(c.saved, ConfigJson::lan_sys));
    // Drops the previous row's configuration, so that the versions checked below come from this
    // load.
    world->mainRoot().config.reset();
    ASSERT_TRUE(load());
    EXPECT_EQ(RemoteConfig::lastLoaded, c.loaded) << c.saved;
    EXPECT_EQ(world->mainRoot().pkgVersion("json"), 4) << c.saved;
    // -1 is the answer for a package that the configuration does not list.
    EXPECT_EQ(world->mainRoot().pkgVersion("game"), -1) << c.saved;
    EXPECT_EQ(ConfigJson::gAutoSaveTime, c.autoSave) << c.saved;
  }
  // A saved text without "suc" is not a configuration at all.
  ASSERT_TRUE(tbl_db::save(R"({"state":"bad","pkg":{"json":9}})", ConfigJson::lan_sys));
  world->mainRoot().config.reset();
  ASSERT_TRUE(load());
  EXPECT_FALSE(RemoteConfig::lastLoaded);
  EXPECT_EQ(world->mainRoot().pkgVersion("json"), -1);
}

TEST(ResUrlSetting, CommandLineThenSettingsFileElseNone) {
  ContentWorld world(freshDir("resurl"));
  EXPECT_EQ(ContentSettings::applyResUrl(""), "");
  writeFile(world.dataDir() / "settings.json", R"({"resUrl":"http://cdn.example:8080/resource/merge/res/"})");
  // The settings file was written after the world was set up, so it has to be read again before
  // the address in it can count.
  LocalSettings::reload();
  // The trailing slash of the configured address is removed.
  EXPECT_EQ(ContentSettings::applyResUrl(""), "http://cdn.example:8080/resource/merge/res");
  EXPECT_EQ(GlobalData::resUrl, "http://cdn.example:8080/resource/merge/res");
  EXPECT_EQ(ContentSettings::applyResUrl("http://127.0.0.1:1/resource/merge/res"), "http://127.0.0.1:1/resource/merge/res");
  eng::LogCapture cap;
  // A refused command line address gives no address at all; it does not fall back to the valid one
  // still in the settings file.
  EXPECT_EQ(ContentSettings::applyResUrl("file:///etc"), "");
  EXPECT_TRUE(cap.contains(spdlog::level::err, "not an http(s) address"));
  writeFile(world.dataDir() / "settings.json", "{broken");
  LocalSettings::reload();
  EXPECT_EQ(ContentSettings::applyResUrl(""), "");
  GlobalData::resUrl.clear();
}
