#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>

#include "MonetisationFixture.h"
#include "content/ConfigJson.h"
#include "engine/core/Log.h"
#include "host/CommonUtils.h"
#include "monetisation/ABData.h"
#include "persistence/UserData.h"

namespace {

using Props = std::map<std::string, std::string>;

class ABTestGroups : public MonetisationTest {
 protected:
  void SetUp() override {
    MonetisationTest::SetUp();
    profile = std::make_unique<UserData>();
    profile->uid = "0f3c2a10-0000-4000-8000-0000000000a37";  // last two digits 3, 7
    ABData::configSource = [this] { return config.get(); };
  }
  void TearDown() override {
    ABData::configSource = [] { return static_cast<ConfigJson*>(nullptr); };
    ABData::tests().clear();
    MonetisationTest::TearDown();
  }
  void configure(const std::string& abTest) { config = ConfigJson::parse(R"({"ABTest":)" + abTest + "}"); }
  // One start of the profile: the groups assigned, the changed properties returned.
  Props start() {
    Props changed;
    ABData::updateAB(*profile, changed);
    return changed;
  }
  int32_t group(const char* key) const {
    const auto& d = profile->ABTestData.get();
    auto it = d.find(key);
    return it == d.end() ? -99 : it->second;
  }

  std::shared_ptr<ConfigJson> config;
  std::unique_ptr<UserData> profile;
};

TEST_F(ABTestGroups, AGroupStaysTheSameOverTenStartsAndIsReportedOnce) {
  configure(R"({"playWay":{"open":1,"arg":"50,50"},"finishUI":{"open":1,"arg":"100"}})");
  // (37 + 743) mod 100 = 80: group b of 50,50.
  EXPECT_EQ(start(), (Props{{"ab_playWay_50_50", "b"}, {"ab_finishUI_100", "a"}}));
  EXPECT_TRUE(ABData::CheckUserABChanged(ABKeys::playWay));
  for (int i = 0; i < 9; ++i) {
    // The profile as the next start reads it back from its file.
    std::string error;
    profile = UserData::fromJson(profile->ToString(), &error);
    ASSERT_TRUE(profile) << error;
    EXPECT_TRUE(start().empty()) << "start " << i + 2;
    EXPECT_EQ(group("playWay"), 1);
    EXPECT_EQ(group("finishUI"), 0);
    EXPECT_FALSE(ABData::CheckUserABChanged(ABKeys::playWay));
  }
}

TEST_F(ABTestGroups, SharesOfTenThousandIdsFollowTheWeights) {
  ABData test = ABData::fromJson(nlohmann::ordered_json::parse(R"({"open":1,"arg":"20,30,45"})"), "playWay");
  std::mt19937_64 rng(20260101);
  std::map<int32_t, int> counts;
  constexpr int kIds = 10000;
  for (int i = 0; i < kIds; ++i) {
    char uid[40];
    std::snprintf(uid, sizeof uid, "%08llx-%04llx-4%03llx-%04llx-%012llx", (unsigned long long)(rng() & 0xffffffff),
                  (unsigned long long)(rng() & 0xffff), (unsigned long long)(rng() & 0xfff),
                  (unsigned long long)((rng() & 0x3fff) | 0x8000), (unsigned long long)(rng() & 0xffffffffffffull));
    ++counts[test.clcABData(ABKeys::playWay, "", uid)];
  }
  for (auto [g, weight] : std::map<int32_t, int>{{0, 20}, {1, 30}, {2, 45}, {-1, 5}})
    EXPECT_NEAR(100.0 * counts[g] / kIds, weight, 1.0) << "group " << g;
}

TEST_F(ABTestGroups, TheGroupRuleEdgeCases) {
  struct Case {
    const char* test;
    const char* uid;
    const char* version;
    int32_t group;
  };
  const Case cases[] = {
      {R"({"arg":"50,50"})", "x-37", "", 1},               // the worked example: bucket 80
      {R"({"arg":"50,50"})", "no-digit-7", "", 0},         // one digit only: id 0, bucket 43
      {R"({"arg":"10,10"})", "x-37", "", -1},              // weights under 100: bucket 80 has no group
      {R"({"arg":""})", "x-37", "", -1},                   // no weights
      {R"({"arg":"x,80,20"})", "x-37", "", 2},             // a weight that is no number counts 0
      {R"({"arg":"50,50","ver_ab":"1.2.0_c"})", "x-37", "1.2.0", 2},
      {R"({"arg":"50,50","ver_ab":"1.2.0_C"})", "x-37", "1.2.0", 2},
      {R"({"arg":"50,50","ver_ab":"1.2.0_3"})", "x-37", "1.2.0", 3},
      {R"({"arg":"50,50","ver_ab":"1.2.0_c"})", "x-37", "1.3.0", 1},   // another version: the rule
      {R"({"arg":"50,50","ver_ab":"1.2.0_zz"})", "x-37", "1.2.0", 1},  // no group name: the rule
      {R"({"arg":"50,50","ver_ab":"1.2.0_c_d"})", "x-37", "1.2.0", 1}, // not two parts
  };
  for (const Case& c : cases) {
    ABData t = ABData::fromJson(nlohmann::ordered_json::parse(c.test), "playWay");
    EXPECT_EQ(t.clcABData(ABKeys::playWay, c.version, c.uid), c.group) << c.test << " " << c.uid << " " << c.version;
  }

  // A change to no group is reported as "noset".
  profile->ABTestData.edit()["playWay"] = 0;
  configure(R"({"playWay":{"open":1,"arg":"10,10"}})");
  EXPECT_EQ(start(), (Props{{"ab_playWay_10_10", "noset"}}));
  EXPECT_EQ(ABData::getAB(ABKeys::playWay), -1);
  EXPECT_EQ(ABData::getAB(ABKeys::finishUI), -1);
}

TEST_F(ABTestGroups, TestsThatDoNotApplyStoreNoGroup) {
  const std::string channel = PlatformFun::GetChannelName();
  const std::string version = PlatformFun::GetVerName();
  struct Case {
    std::string test;
    bool open;
  };
  const Case cases[] = {
      {R"({"open":0,"arg":"100"})", false},
      {R"({"open":1,"arg":"100","ver":"0.0.1,9.9.9"})", false},
      {R"({"open":1,"arg":"100","ver":"0.0.1,)" + version + R"("})", true},
      {R"({"open":1,"arg":"100","channel":"nowhere"})", false},
      {R"({"open":1,"arg":"100","channel":"nowhere,)" + channel + R"("})", true},
      {R"({"open":1,"arg":"100","etime":"2025-12-31 23:59:59"})", false},  // the clock is in 2026
      {R"({"open":1,"arg":"100","stime":"2026-02-01 00:00:00"})", false},
      {R"({"open":1,"arg":"100","stime":"2025-12-01","etime":"2026-02-01"})", true},
      {R"({"open":1,"arg":"100","stime":"soon"})", true},  // unreadable: counts as now
      // Month first, as the configuration server writes dates; it is 2026-01-01 08:00 here.
      {R"({"open":1,"arg":"100","etime":"12/31/2025 11:59:59 PM"})", false},
      {R"({"open":1,"arg":"100","stime":"1/1/2026 9:00 AM"})", false},
      {R"({"open":1,"arg":"100","etime":"1/1/2026 07:59"})", false},
      {R"({"open":1,"arg":"100","stime":"1/1/2026 7:30:00 am","etime":"1/1/2026 8:30 AM"})", true},
      {R"({"open":1,"arg":"100","stime":"12/1/2025","etime":"2/1/2026"})", true},
      {R"({"open":1,"arg":"100","newuser":1})", false},    // not new when the test began
  };
  for (const Case& c : cases) {
    profile->ABTestData.edit()["playWay"] = 4;
    configure(R"({"playWay":)" + c.test + "}");
    start();
    EXPECT_EQ(group("playWay"), c.open ? 0 : -1) << c.test;
    EXPECT_EQ(ABData::getOpenValue(ABKeys::playWay), config->ABTest.at("playWay").value("open", 0)) << c.test;
  }
  EXPECT_EQ(ABData::getOpenValue(ABKeys::finishUI), -1);
  EXPECT_FALSE(ABData::CheckUserABChanged(ABKeys::finishUI));

  // A new player is recorded for the tests that ask for new players, and then takes part.
  configure(R"({"playWay":{"open":1,"arg":"100","newuser":1},"finishUI":{"open":1,"newuser":0},"other":{"newuser":1}})");
  ABData::newUserAB(*profile);
  EXPECT_EQ(profile->ABTestNewUserData.get(), std::vector<std::string>{"playWay"});
  start();
  EXPECT_EQ(group("playWay"), 0);

  // A name that is no test is skipped with an error.
  eng::LogCapture log;
  configure(R"({"other":{"open":1,"arg":"100"}})");
  start();
  EXPECT_TRUE(log.contains("AB_ not find:other"));
  EXPECT_EQ(group("other"), -99);
}

// A wall clock that moves on by a millisecond each time it is read, as a real one does.
class TickingClock final : public eng::Clock {
 public:
  int64_t utcMillis() const override { return utc_++; }
  uint32_t tickCount() const override { return 1000; }
  double monotonicSeconds() const override { return 0; }
  int64_t localOffsetSeconds(int64_t) const override { return 0; }

 private:
  mutable int64_t utc_ = 1767225600000;
};

TEST_F(ABTestGroups, AnUnreadableEndCountsAsTheMomentOfTheCheck) {
  eng::setClock(std::make_shared<TickingClock>());
  configure(R"({"playWay":{"open":1,"arg":"100","etime":"whenever"},"finishUI":{"open":1,"arg":"100","stime":"soon"}})");
  start();
  EXPECT_EQ(group("playWay"), 0);
  EXPECT_EQ(group("finishUI"), 0);
}

TEST_F(ABTestGroups, AGroupsOverridesReachTheConfiguration) {
  configure(R"({"playWay":{"open":1,"arg":"50,50","ab":{
      "a":{"saveTime":99},
      "b":{"saveTime":30,"apkurl":"https://example.invalid/x","nosuch":1,"apkver":"never"}}}})");
  start();
  EXPECT_EQ(config->saveTime, 30);
  EXPECT_EQ(config->apkurl, "https://example.invalid/x");
  EXPECT_EQ(config->apkver, "");  // after the member that names nothing: not applied

  // A value that does not convert ends the overrides too; those before it stay.
  configure(R"({"finishUI":{"open":1,"arg":"100","ab":{"a":{"NetStatus":2,"saveTime":"soon","ver":7}}}})");
  start();
  EXPECT_EQ(config->NetStatus, 2);
  EXPECT_EQ(config->saveTime, 60);
  EXPECT_EQ(config->ver, 1);

  // Overrides that replace the test list itself do not disturb this start's walk over it.
  configure(R"({"playWay":{"open":1,"arg":"50,50","ab":{"b":{"ABTest":{}}}},"finishUI":{"open":1,"arg":"100"}})");
  start();
  EXPECT_TRUE(config->ABTest.empty());
  EXPECT_EQ(group("finishUI"), 0);
}

}  // namespace
