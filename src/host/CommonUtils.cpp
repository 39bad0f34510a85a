/*
 * Answers the game's questions about its host from the build settings, and passes vibration and
 * mail requests to the device service when there is one. PlatformFun sits in front of the version
 * and channel queries and keeps their answers in file-level variables until ResetCache.
 */
#include "host/CommonUtils.h"

#include <spdlog/spdlog.h>

#include <cctype>

#include "BuildConfig.h"
#include "engine/core/Services.h"
#include "engine/platform/Device.h"

namespace {
constexpr const char* kApplicationId = "com.vantoro.petalune";

// Keep what a mail link's query may not hold raw from changing the link.
std::string encodeQueryValue(const std::string& s) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  // The unsigned type matters: a byte above 127 would otherwise be negative and index before the
  // digit table. A space, 0x20, splits into 2 and 0 and becomes "%20".
  for (unsigned char c : s) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~' || c == '@') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}
}  // namespace

std::string CommonUtils::GetChannelName(const std::string& channelKey) {
  // Any other key gets an empty string.
  if (channelKey != "CHANNEL_NAME") return "";
  return build_config::kChannelName;
}

int CommonUtils::GetVerCode() { return build_config::kVersionCode; }

std::string CommonUtils::GetVerName() { return build_config::kVersionName; }

void CommonUtils::Vibrator(long millisecond) {
  spdlog::info("vibrate {} ms", millisecond);
  if (auto* d = eng::services().device) d->vibrate(static_cast<int>(millisecond));
}

void CommonUtils::SendEmail(const std::string& recipients, const std::string& subjects, const std::string& productName) {
  // Each part is encoded separately, so an "&" or "?" inside the subject cannot start a new field
  // of the link.
  std::string url = "mailto:" + encodeQueryValue(recipients) + "?subject=" + encodeQueryValue(subjects) +
                    "&body=" + encodeQueryValue(productName);
  if (auto* d = eng::services().device) d->openUrl(url);
}

void AndroidNativeCode::PermissionGranted() { spdlog::info("PermissionGranted"); }

std::string AndroidNativeCode::getPackageName() {
  spdlog::info("getPackageName");
  return kApplicationId;
}

namespace {
// -1 and the empty strings mean not asked yet, so an answer equal to one of them is asked for
// again on the next call.
int g_verCode = -1;
std::string g_verName;
std::string g_channel;
}  // namespace

int PlatformFun::GetVerCode() {
  if (g_verCode == -1) g_verCode = CommonUtils::GetVerCode();
  return g_verCode;
}

std::string PlatformFun::GetVerName() {
  if (g_verName.empty()) g_verName = CommonUtils::GetVerName();
  return g_verName;
}

std::string PlatformFun::GetChannelName() {
  if (g_channel.empty()) g_channel = CommonUtils::GetChannelName("CHANNEL_NAME");
  return g_channel;
}

void PlatformFun::ResetCache() {
  g_verCode = -1;
  g_verName.clear();
  g_channel.clear();
}
