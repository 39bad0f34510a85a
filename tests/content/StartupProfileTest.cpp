// The configuration step loads the player's profile and settles the host's values in it.
#include <gtest/gtest.h>

#include "common/Fun.h"
#include "ContentWorld.h"
#include "host/CommonUtils.h"
#include "persistence/UserData.h"

using namespace content_test;

TEST(StartupProfile, EachStartLoadsTheProfileAndTakesTheHostsChannel) {
  ContentWorld world(freshDir("startup_profile"));
  // These values are static and may come from an earlier test. They are cleared or pointed at the
  // fresh folder before the database opens.
  GlobalData::resUrl.clear();
  Fun::persistentDataPath = world.dataDir().string();
  tbl_db::dbSavePath.clear();
  PlatformFun::ResetCache();
  UserData::setInstance(nullptr);
  {
    // Lives in its own block, so it is closed before the profile and the paths are dropped below.
    DB db;
    ASSERT_TRUE(world.run(world.mainRoot().LoadCdnConfig()));
    ASSERT_TRUE(UserData::inst);
    // The folder is new, so this is start number one.
    EXPECT_EQ(UserData::inst->logintimes, 1);
    EXPECT_FALSE(UserData::inst->isInit);
    EXPECT_EQ(UserData::inst->channel.get(), PlatformFun::GetChannelName());
  }
  UserData::setInstance(nullptr);
  Fun::persistentDataPath.clear();
  tbl_db::dbSavePath.clear();
}
