/*
 * Reports the start of a run in two calls that share channelName and dateTime. InitOM has to come
 * first, because it fills the channelName that Init sends on as a user property. Init reads the
 * clock once, and that one moment serves as the first-open record, the last login and the day that
 * adjustRemainReport compares with the saved first start.
 */
#include "monetisation/OMCommonData.h"

#include <spdlog/spdlog.h>

#include <chrono>

#include "analytics/KeyEventMgr.h"
#include "analytics/VantAnalytics.h"
#include "common/LocalSettings.h"
#include "common/PlayerSaving.h"
#include "host/CommonUtils.h"
#include "monetisation/ADSStateManager.h"
#include "monetisation/AdsManager.h"

OMCommonData* OMCommonData::instance() {
  static OMCommonData inst;
  return &inst;
}

// Upper-case hex or any other length gives an empty string, which InitOM takes as "do not start
// attribution".
std::string OMCommonData::ReYunAppKey() {
  std::string key = LocalSettings::text("reyunAppKey", "");
  bool ok = key.size() == 32;
  for (char c : key) ok = ok && ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'));
  return ok ? key : std::string();
}

void OMCommonData::InitOM() {
  channelName = PlatformFun::GetChannelName();
  AndroidNativeCode::PermissionGranted();
  std::string key = ReYunAppKey();
  if (key.empty())
    spdlog::info("attribution: the setting reyunAppKey is not 32 lower-case hex digits; attribution is not started");
  else
    NuvaSDK::Analytics::InitReYunSDK(key, channelName);
  VantUserObject(UserLogType::Update, "network").addString(channelName).SentEvent();
  // The pacing listens before the SDK can answer.
  ADSStateManager::Instance();
  if (auto* ads = NuvaSDK::AdsManager::instance) {
    ads->Init();
  } else {
    spdlog::info("初始化广告");
    spdlog::error("聚合初始化异常");
  }
}

void OMCommonData::Init() {
  // Set before anything else here, since adjustRemainReport works from this field.
  dateTime = eng::deviceLocalNow();
  ADSStateManager::Instance()->NoteRunStart();
  const std::string text = eng::formatDateTime(dateTime);
  if (PlayerSaving::getInteger("HasTrackFirstOpen", 0) != 0) {
    adjustRemainReport();
  } else {
    VantUserObject(UserLogType::Once, "first_open_time").addString(text).SentEvent();
    VantEventObject(VantEventType::Task, "loading", "firststart", "content").SentEvent();
    // The date is saved together with the flag, so a later run that finds the flag also finds a
    // day to count from.
    PlayerSaving::setString("NewUser_ReqTime", text);
    PlayerSaving::setInteger("HasTrackFirstOpen", 1);
    PlayerSaving::save();
  }
  TGAUserObject(UserLogType::Update).addString("last_login", text).SentEvent();
  TGAUserObject(UserLogType::Update).addString("channelname", channelName).SentEvent();
  if (PlayerSaving::hasKey("addUpLevel")) PlayerSaving::deleteKey("addUpLevel");
}

void OMCommonData::adjustRemainReport() {
  std::string first = PlayerSaving::getString("NewUser_ReqTime", "");
  if (first.empty()) return;
  auto then = eng::parseDateTime(first);
  if (!then) return;
  // Local date-times carry no zone: calendar days are exactly 24 hours apart.
  auto hours = std::chrono::duration_cast<std::chrono::hours>(eng::dateOnly(dateTime) - eng::dateOnly(*then)).count();
  // A first start at 23:50 on the 1st and a run at 00:10 on the 2nd give 24. A run on the same day
  // gives 0 and one on the 3rd gives 48, so neither is reported.
  if (hours == 24) KeyEventMgr::Report("ret_1", 1, -1);
}
