// The boot object: the profile loaded at each start, and the cached package versions.
#include <gtest/gtest.h>

#include "common/Fun.h"
#include "ContentWorld.h"
#include "host/CommonUtils.h"
#include "persistence/UserData.h"

using namespace content_test;

TEST(StartupProfile, EachStartLoadsTheProfileAndTakesTheHostsChannel) {
  ContentWorld world(freshDir("startup_profile"));
  // These values are global and outlive a world, so the test clears or sets them before the start
  // and clears the profile and paths again at the end.
  GlobalData::resUrl.clear();
  Fun::persistentDataPath = world.dataDir().string();
  tbl_db::dbSavePath.clear();
  PlatformFun::ResetCache();
  UserData::setInstance(nullptr);
  {
    // The inner scope destroys the DB object before the profile instance and the save path are
    // cleared below.
    DB db;
    ASSERT_TRUE(world.run(world.mainRoot().LoadCdnConfig()));
    ASSERT_TRUE(UserData::inst);
    EXPECT_EQ(UserData::inst->logintimes, 1);
    EXPECT_FALSE(UserData::inst->isInit);
    EXPECT_EQ(UserData::inst->channel.get(), PlatformFun::GetChannelName());
  }
  UserData::setInstance(nullptr);
  Fun::persistentDataPath.clear();
  tbl_db::dbSavePath.clear();
}

TEST(MainRootPackages, CachedVersionsAreStoredInTheOrderTheyCameAndSurviveARestart) {
  ContentWorld world(freshDir("local_pkg_order"));
  world.mainRoot().setLocalPkg("json", 4);
  world.mainRoot().setLocalPkg("game", 2);
  world.mainRoot().setLocalPkg("json", 5);  // an update keeps its place
  // The stored text is {"json":5,"game":2} although json was written last, because updating a key
  // does not move it to the end.
  EXPECT_EQ(world.settings().getString("localPKG"), R"({"json":5,"game":2})");
  world.restart();
  // restart() built a new boot object, so these pairs were read back from the settings store.
  auto& pkg = world.mainRoot().localPKG;
  EXPECT_EQ((std::vector<std::pair<std::string, int>>(pkg.begin(), pkg.end())),
            (std::vector<std::pair<std::string, int>>{{"json", 5}, {"game", 2}}));
}
