/*
 * Drives the player profile through its life on disk: creation, scrambling, loading of damaged or
 * older files, and the counters that change with each start. The fixture points process-wide state
 * (data path, clock, scramble switch, current UserData instance) at a new temporary folder and a
 * clock moved by hand, then resets it. A further start is imitated by dropping the instance and
 * running DB::initDB again, so whatever carries over must have come from the file. Because that
 * state is shared, these tests cannot run at the same time within one process.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>

#include "BuildConfig.h"
#include "common/Fun.h"
#include "content/MainRoot.h"
#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "host/CommonUtils.h"
#include "persistence/DB.h"
#include "persistence/UserData.h"

namespace fs = std::filesystem;

namespace {

// 2026-03-10 12:00:00 at UTC+8 (04:00 UTC).
constexpr int64_t kNoonUtc = 1773115200000;
constexpr int64_t kDayMs = 86400000;

// Binary mode brings the scrambled bytes back unchanged. A file that cannot be opened gives an
// empty string, so a test that searches for absent text must first check that something was read.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class ProfileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name together keep parallel test processes, and tests of one process,
    // out of each other's folders.
    dir = fs::temp_directory_path() /
          ("petalune_profile_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    // Time stands still until a test shifts this clock, so dates can be compared to the second.
    clock = std::make_shared<eng::ManualClock>(kNoonUtc);
    // 8 * 3600 = 28800 seconds turns 04:00 UTC into 12:00 local, which leaves twelve hours before
    // the local day changes.
    clock->setLocalOffsetSeconds(8 * 3600);
    eng::setClock(clock);
    // Has to be set before the folder call below, because the tests look for the profile under
    // gamedb inside this folder.
    Fun::persistentDataPath = dir.string();
    tbl_db::CreateDBForder();
    tbl_db::needjiami = true;
    UserData::setInstance(nullptr);
    // Replaces the device query so that the results do not depend on the memory of the machine
    // running the tests.
    UserData::lowMemoryDevice = [] { return false; };
  }
  void TearDown() override {
    UserData::setInstance(nullptr);
    UserData::lowMemoryDevice = nullptr;
    // A test may have switched scrambling off, and the setting would otherwise carry over to the
    // next one.
    tbl_db::needjiami = true;
    Fun::persistentDataPath.clear();
    tbl_db::dbSavePath.clear();
    eng::setClock(nullptr);
    fs::remove_all(dir);
  }
  // One start of the game: load or create, count, then the auto-save writes it.
  void start() {
    DB db;
    db.initDB();
    UserData::inst->saveuserData(sqlskm::update);
  }
  std::string profilePath() const { return (dir / "gamedb" / "db_userdata.dat").string(); }

  fs::path dir;
  // Shared with the engine: shifting it here moves the time that the profile code sees.
  std::shared_ptr<eng::ManualClock> clock;
};

TEST(CChangeStrTest, ByteScrambleIsInvertibleForEveryByteAndKey) {
  // 0 and 255 are the ends of the key's range; with each key all 256 byte values must survive the
  // round trip.
  for (int k : {0, 1, 91, 255})
    for (int c = 0; c < 256; ++c) {
      uint8_t s = CChangeStr::jiad(static_cast<uint8_t>(c), static_cast<uint8_t>(k));
      ASSERT_EQ(CChangeStr::jied(s, static_cast<uint8_t>(k)), c) << "key " << k;
    }
}

TEST(CChangeStrTest, TextRoundTripsAndHighBytesTakeTwoFileBytes) {
  const std::string texts[] = {"", "{\"a\":1}", "渠道 小米 ✓", std::string("\x01\x7f\xff", 3)};
  for (const auto& t : texts) {
    std::string s = CChangeStr::jja(t, 91);
    EXPECT_EQ(CChangeStr::jje(s, 91), t);
    size_t expected = 0;
    // The size depends on the scrambled value, not the original: a scrambled byte of 0x80 or more
    // takes two file bytes, a lower one takes one. Three bytes of which one scrambles high give 2
    // + 1 + 1 = 4.
    for (unsigned char c : t) expected += CChangeStr::jiad(c, 91) >= 0x80 ? 2 : 1;
    EXPECT_EQ(s.size(), expected);
  }
}

TEST_F(ProfileTest, SavedFileIsScrambledAndRoundTripsEveryMember) {
  auto u = std::make_unique<UserData>();
  u->newUserData();
  u->onlineSec = 321;
  u->channel = "小米商店";
  u->Local2Www = std::vector<int32_t>{1, 2, 3};
  u->ABTestData.edit()["playWay"] = 1;
  u->ABTestNewUserData.edit().push_back("finishUI");
  u->regtime = *eng::parseDateTime("2025-12-31 23:59:58");
  // Taken before the save, so the comparisons below also show that saving and loading leave the
  // text unchanged.
  const std::string json = u->ToString();
  u->saveuserData(sqlskm::insert);
  EXPECT_FALSE(u->needsave);

  const std::string file = slurp(profilePath());
  ASSERT_FALSE(file.empty());
  // Neither a member name nor a stored text may be readable in the raw bytes, while read() below
  // has to give back the exact JSON.
  EXPECT_EQ(file.find("uid"), std::string::npos);
  EXPECT_EQ(file.find("小米"), std::string::npos);
  EXPECT_EQ(tbl_db::read(UserData::type), json);

  std::string err;
  auto back = UserData::fromJson(tbl_db::read(UserData::type), &err);
  ASSERT_TRUE(back) << err;
  EXPECT_EQ(back->ToString(), json);
  EXPECT_EQ(eng::formatDateTime(back->regtime), "2025-12-31 23:59:58");
  EXPECT_EQ(back->channel.get(), "小米商店");
  // Loading is not a change: a profile just read must not ask to be written again.
  EXPECT_FALSE(back->needsave);
  EXPECT_FALSE(fs::exists(profilePath() + ".tmp"));
}

TEST_F(ProfileTest, UnscrambledFileHoldsPlainJson) {
  tbl_db::needjiami = false;
  ASSERT_TRUE(tbl_db::save("{\"channel\":\"华为\"}", UserData::type));
  EXPECT_EQ(slurp(profilePath()), "{\"channel\":\"华为\"}");
}

TEST_F(ProfileTest, MembersOrderAndDateFormInTheFile) {
  UserData u;
  u.regtime = *eng::parseDateTime("2024-02-29 08:05:09");
  const std::string json = u.ToString();
  // rfind with start position 0 can match only at the very beginning, so a result of 0 means that
  // the text starts with this prefix. An unset date is written as year 1.
  EXPECT_EQ(json.rfind("{\"fpsgame\":0,\"isInit\":true,\"now_release_no\":0,\"regtimeUTC\":\"0001-01-01 00:00:00\"", 0), 0u) << json;
  EXPECT_NE(json.find("\"regtime\":\"2024-02-29 08:05:09\""), std::string::npos);
  // The unsaved-changes flag belongs to the running game and must not reach the file.
  EXPECT_EQ(json.find("needsave"), std::string::npos);
  EXPECT_EQ(json.back(), '}');
  // The closing brace right after the value pins channel as the last member.
  EXPECT_NE(json.find("\"channel\":\"\"}"), std::string::npos);
}

TEST_F(ProfileTest, CorruptProfileGivesFreshOneAndIsSetAside) {
  struct Case {
    const char* what;
    std::string content;
  };
  // The first content needs its explicit length of 11, since it starts with a zero byte that would
  // end a plain C string. The other two are scrambled with the real key, so they unscramble
  // correctly and fail only as JSON.
  const Case cases[] = {
      {"garbage bytes", std::string("\x00\x13garbage\xff\xfe", 11)},
      {"truncated", CChangeStr::jja("{\"uid\":\"abc\",\"loginnum\":", build_config::kDbKey)},
      {"not an object", CChangeStr::jja("[{\"uid\":\"abc\"}]", build_config::kDbKey)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts with an empty folder; otherwise the files set aside by earlier cases would
    // add to the count below.
    fs::remove_all(dir / "gamedb");
    fs::create_directories(dir / "gamedb");
    { std::ofstream(profilePath(), std::ios::binary) << c.content; }
    // The stream above lives in its own block, so the file is flushed and closed before it is
    // loaded.
    eng::LogCapture cap;
    DB db;
    db.initDB();
    ASSERT_NE(UserData::inst, nullptr);
    EXPECT_TRUE(cap.contains(spdlog::level::err, "initUser Error:")) << cap.text();
    EXPECT_EQ(UserData::inst->uid.get().size(), 36u);
    EXPECT_EQ(UserData::inst->logintimes, 1);
    // The unreadable file is kept beside the new one.
    int asides = 0;
    for (auto& e : fs::directory_iterator(dir / "gamedb"))
      if (e.path().filename().string().find(".corrupt-") != std::string::npos) ++asides;
    EXPECT_EQ(asides, 1);
    // Writing and reading once more shows that the replacement profile is usable after the damaged
    // file was moved away.
    UserData::inst->saveuserData(sqlskm::update);
    std::string err;
    EXPECT_TRUE(UserData::fromJson(tbl_db::read(UserData::type), &err)) << err;
  }
}

TEST_F(ProfileTest, OlderFileKeepsStoredValuesAndFreshDefaultsForMissingMembers) {
  ASSERT_TRUE(tbl_db::save("{\"uid\":\"old-user\",\"loginnum\":7,\"lastDay\":5,\"extra\":1}", UserData::type));
  DB db;
  // Loads without counting a login, unlike initDB, so the stored loginnum is still 7 afterwards.
  // The unknown member "extra" is ignored.
  db.initUserData();
  UserData& u = *UserData::inst;
  EXPECT_EQ(u.uid.get(), "old-user");
  EXPECT_EQ(u.loginnum, 7);
  EXPECT_EQ(u.lastDay, 5);
  EXPECT_EQ(u.logindaycount, 1);
  EXPECT_EQ(u.logindaylink, 1);
  EXPECT_TRUE(u.isInit);
  EXPECT_FALSE(u.needsave);
}

// A member of an unexpected type keeps its fresh value; the uid and everything else stay.
TEST_F(ProfileTest, UnreadableMembersKeepTheirFreshValueAndTheRestOfTheProfile) {
  struct Case {
    const char* members;  // besides "uid":"abc"
    const char* logged;   // the member named in the error log; null: no error
    std::function<void(const UserData&)> check;
  };
  // Convertible values are accepted: "7" becomes 7, 5.0 becomes 5 and 1 becomes true. Values that
  // cannot fit are dropped: 1e12 is beyond the 32-bit limit of 2147483647. One bad element rejects
  // a whole list, so [1,"x"] ends up empty, while [2,"3"] loads as 2, 3.
  const Case cases[] = {
      {R"("loginnum":"7","lastDay":5.0)", nullptr, [](const UserData& u) {
         EXPECT_EQ(u.loginnum, 7);
         EXPECT_EQ(u.lastDay, 5);
       }},
      {R"("loginnum":"many","lastDay":5)", "\"loginnum\"", [](const UserData& u) {
         EXPECT_EQ(u.loginnum, 0);
         EXPECT_EQ(u.lastDay, 5);
       }},
      {R"("logintimes":1e12)", "\"logintimes\"", [](const UserData& u) { EXPECT_EQ(u.logintimes, 0); }},
      {R"("regtime":"yesterday","logindate":"2026-03-01 10:00:00")", "\"regtime\"", [](const UserData& u) {
         EXPECT_EQ(eng::formatDateTime(u.regtime), "2026-03-10 12:00:00");  // fresh: now
         EXPECT_EQ(eng::formatDateTime(u.logindate), "2026-03-01 10:00:00");
       }},
      {R"("isInit":"no","passDay":1)", "\"isInit\"", [](const UserData& u) {
         EXPECT_TRUE(u.isInit);
         EXPECT_TRUE(u.passDay);
       }},
      {R"("Local2Www":[1,"x"],"Www2Local":[2,"3"])", "\"Local2Www\"", [](const UserData& u) {
         EXPECT_TRUE(u.Local2Www.get().empty());
         EXPECT_EQ(u.Www2Local.get(), (std::vector<int32_t>{2, 3}));
       }},
      // Groups keep their order; only the unreadable one is left out.
      {R"("ABTestData":{"playWay":1,"finishUI":"2","adGap":"x"})", "adGap", [](const UserData& u) {
         EXPECT_NE(u.ToString().find(R"("ABTestData":{"playWay":1,"finishUI":2})"), std::string::npos) << u.ToString();
       }},
      {R"("ABTestData":[1],"channel":"huawei")", "\"ABTestData\"", [](const UserData& u) {
         EXPECT_TRUE(u.ABTestData.get().empty());
         EXPECT_EQ(u.channel.get(), "huawei");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.members);
    // The folder is gone when save() runs, so save() has to create it again itself.
    fs::remove_all(dir / "gamedb");
    ASSERT_TRUE(tbl_db::save(std::string(R"({"uid":"abc",)") + c.members + "}", UserData::type));
    eng::LogCapture cap;
    DB db;
    db.initUserData();
    ASSERT_NE(UserData::inst, nullptr);
    EXPECT_EQ(UserData::inst->uid.get(), "abc");
    EXPECT_FALSE(UserData::inst->needsave);
    // This message would mean that the whole profile was given up, not just one member.
    EXPECT_FALSE(cap.contains("initUser Error:")) << cap.text();
    if (c.logged)
      EXPECT_TRUE(cap.contains(spdlog::level::err, c.logged)) << cap.text();
    else
      EXPECT_FALSE(cap.contains(spdlog::level::err, "userdata")) << cap.text();
    c.check(*UserData::inst);
  }
}

// Counters stored at their limit stay there through the next start instead of wrapping.
TEST_F(ProfileTest, CountersAtTheirLimitStayThereAtTheNextStart) {
  const int32_t max = INT32_MAX;
  // A last day of exactly yesterday makes this start both a new day and a consecutive one, so all
  // five counters are due to rise and would pass 2147483647.
  const int32_t yesterday = UserData::dayNumber(UserData::gameNow()) - 1;
  ASSERT_TRUE(tbl_db::save("{\"uid\":\"u\",\"loginnum\":2147483647,\"logintimes\":2147483647,"
                           "\"logindaycount\":2147483647,\"logindays\":2147483647,\"logindaylink\":2147483647,"
                           "\"lastDay\":" + std::to_string(yesterday) + "}",
                           UserData::type));
  start();
  const UserData& u = *UserData::inst;
  EXPECT_EQ(u.logintimes, max);
  EXPECT_EQ(u.loginnum, max);
  EXPECT_EQ(u.logindaycount, max);
  EXPECT_EQ(u.logindays, max);
  EXPECT_EQ(u.logindaylink, max);
  EXPECT_TRUE(u.passDay);
}

TEST_F(ProfileTest, FirstStartCreatesProfileAndWritesItAtOnce) {
  DB db;
  db.initDB();
  UserData& u = *UserData::inst;
  // The usual text form of a GUID: 36 characters, with the first dash after eight digits.
  EXPECT_EQ(u.uid.get().size(), 36u);
  EXPECT_EQ(u.uid.get()[8], '-');
  EXPECT_EQ(u.logintimes, 1);
  EXPECT_EQ(u.loginnum, 1);
  EXPECT_EQ(u.logindaycount, 1);
  EXPECT_EQ(u.logindays, 1);
  EXPECT_EQ(u.logindaylink, 1);
  EXPECT_EQ(u.lastDay, UserData::dayNumber(eng::deviceLocalNow()));
  EXPECT_FALSE(u.passDay);
  EXPECT_EQ(u.now_release_no, PlatformFun::GetVerCode());
  EXPECT_EQ(eng::formatDateTime(u.regtimeUTC), "2026-03-10 04:00:00");
  EXPECT_EQ(eng::formatDateTime(u.regtime), "2026-03-10 12:00:00");
  // On disk before any auto-save, and with nothing left unsaved.
  EXPECT_TRUE(fs::exists(profilePath()));
  // With the file deleted, an update save would bring it back if changes were pending. It stays
  // away, so the start had already written everything.
  fs::remove(profilePath());
  u.saveuserData(sqlskm::update);
  EXPECT_FALSE(fs::exists(profilePath()));
}

TEST_F(ProfileTest, AStartKilledBeforeTheFirstAutoSaveIsNotAFirstStartAgain) {
  std::string uid;
  {
    DB db;
    db.initDB();  // killed here: no auto-save, no focus loss
    uid = UserData::inst->uid;
  }
  // Dropping the instance forces the second start to take the uid from disk; a login count of 2
  // proves that the first start was stored too.
  UserData::setInstance(nullptr);
  DB db;
  db.initDB();
  EXPECT_EQ(UserData::inst->uid.get(), uid);
  EXPECT_EQ(UserData::inst->logintimes, 2);
}

TEST_F(ProfileTest, DayNumberChangesAtLocalMidnight) {
  // Day 0 is the first day of year 1 and the time of day is dropped, so 23:59:59 still belongs to
  // it. 1970-01-01 lies 719162 days later.
  EXPECT_EQ(UserData::dayNumber(*eng::parseDateTime("0001-01-01 23:59:59")), 0);
  EXPECT_EQ(UserData::dayNumber(*eng::parseDateTime("1970-01-01 00:00:00")), 719162);
  auto d = UserData::dayNumber(*eng::parseDateTime("2026-03-10 23:59:59"));
  EXPECT_EQ(UserData::dayNumber(*eng::parseDateTime("2026-03-11 00:00:00")), d + 1);
}

TEST_F(ProfileTest, LoginCountersAcrossDays) {
  start();  // day 0, first start
  struct Step {
    const char* what;
    int64_t advanceMs;  // device clock moves by this before the start
    int logintimes, logindaycount, logindays, logindaylink;
    bool passDay;
  };
  // Shifts add up from noon on 10 March: 15:00 that day, then the 11th, the 12th, the 15th, back
  // to the 13th, the 15th again, and into the 16th. The two missed days set the link to 0, and the
  // next consecutive day makes it 1. A day at or before the last counted one changes only the
  // login counts.
  const Step steps[] = {
      {"same day, later", 3 * 3600 * 1000, 2, 1, 1, 1, false},
      {"next day", kDayMs, 3, 2, 2, 2, true},
      {"next day again", kDayMs, 4, 3, 3, 3, true},
      {"two days missed", 3 * kDayMs, 5, 4, 4, 0, true},
      {"clock set back", -2 * kDayMs, 6, 4, 4, 0, false},
      {"back to the last day", 2 * kDayMs, 7, 4, 4, 0, false},
      {"just past midnight", 12 * 3600 * 1000 + 1000, 8, 5, 5, 1, true},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.what);
    clock->shiftUtcMillis(s.advanceMs);
    UserData::setInstance(nullptr);
    start();
    const UserData& u = *UserData::inst;
    EXPECT_EQ(u.logintimes, s.logintimes);
    EXPECT_EQ(u.loginnum, s.logintimes);
    EXPECT_EQ(u.logindaycount, s.logindaycount);
    EXPECT_EQ(u.logindays, s.logindays);
    EXPECT_EQ(u.logindaylink, s.logindaylink);
    EXPECT_EQ(u.passDay, s.passDay);
    EXPECT_EQ(eng::formatDateTime(u.logindate), eng::formatDateTime(eng::deviceLocalNow()));
  }
}

TEST_F(ProfileTest, LowMemoryDeviceGetsQualityZero) {
  UserData::lowMemoryDevice = [] { return true; };
  start();
  EXPECT_EQ(UserData::inst->setupQuality, 0);
  UserData::lowMemoryDevice = [] { return false; };
  // Started again on the same profile: the quality follows the device's answer at each start and
  // does not stick at 0.
  start();
  EXPECT_EQ(UserData::inst->setupQuality, 1);
}

TEST_F(ProfileTest, InitPlayerDataSettlesChannelFirstRunAndVersion) {
  PlatformFun::ResetCache();
  MainRoot root;
  // First call on a fresh profile: the channel is taken, isInit clears, the version stays.
  UserData::setInstance(std::make_unique<UserData>());
  UserData& fresh = *UserData::inst;
  // A version other than the one the platform reports, so that keeping it and replacing it can be
  // told apart.
  fresh.now_release_no = 1;
  root.initPlayerData();
  EXPECT_EQ(fresh.channel.get(), PlatformFun::GetChannelName());
  EXPECT_FALSE(fresh.isInit);
  EXPECT_EQ(fresh.now_release_no, 1);
  // Later calls take a changed version code.
  root.initPlayerData();
  EXPECT_EQ(fresh.now_release_no, PlatformFun::GetVerCode());
  // (That each start runs it once the profile is loaded is a test of the configuration step.)
}

TEST_F(ProfileTest, FailedWriteIsLoggedAndDoesNotThrow) {
  UserData::setInstance(std::make_unique<UserData>());
  // An ordinary file takes the folder's name, so no path below it can be opened and the write must
  // fail.
  fs::remove_all(dir / "gamedb");
  { std::ofstream(dir / "gamedb") << "a file where the folder should be"; }
  tbl_db::CreateDBForder();
  eng::LogCapture cap;
  // Without the flag the save would be skipped and no failure would occur.
  UserData::inst->needsave = true;
  UserData::inst->saveuserData(sqlskm::update);
  EXPECT_TRUE(cap.contains(spdlog::level::err, "存档文件保存失败=========db_userdata.dat")) << cap.text();
  EXPECT_TRUE(cap.contains("文件写入失败:")) << cap.text();
  // The flag is cleared even though the write failed.
  EXPECT_FALSE(UserData::inst->needsave);
}

}  // namespace
