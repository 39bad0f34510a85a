// MainRoot::initPlayerData: brings the user profile in line with what the host reports.
#include <spdlog/spdlog.h>

#include "content/MainRoot.h"
#include "host/CommonUtils.h"
#include "persistence/UserData.h"

// Runs in two stages: the channel is compared on every call that finds a profile, the version code
// only on calls that find isInit already cleared.
void MainRoot::initPlayerData() {
  UserData* u = UserData::inst;
  if (!u) {
    spdlog::error("initPlayerData: no user profile yet");
    return;
  }
  const std::string channelName = PlatformFun::GetChannelName();
  // An empty channel name keeps the stored one.
  if (channelName.empty()) {
    spdlog::info("=================渠道为空================");
  } else if (channelName != u->channel.get()) {
    u->channel = channelName;
  }
  if (u->isInit) {
    u->isInit = false;
    return;
  }
  const int verCode = PlatformFun::GetVerCode();
  if (verCode != u->now_release_no) u->now_release_no = verCode;
}
