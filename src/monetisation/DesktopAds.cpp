/*
 * Plays pretend advertisements on a timer and reports them with SDK-style messages. call() maps
 * method names to actions, and a show request goes to start(), which fills video_; advance()
 * counts the time, and both it and closeVideo() end in finish(). video_ is the one playback state:
 * while it is set, neither kind is ready. Results leave through sink_, and presenter follows the
 * start and end of a video.
 */
#include "monetisation/DesktopAds.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>

#include "common/LocalSettings.h"

namespace NuvaSDK {

std::function<void(bool)> DesktopAds::presenter;

namespace {
std::string setting(const char* key, const char* fallback) { return LocalSettings::text(key, fallback); }
}  // namespace

DesktopAds* DesktopAds::current() {
  // Null when there is no manager, or when its native object is of another class.
  return AdsManager::instance ? dynamic_cast<DesktopAds*>(AdsManager::instance->native()) : nullptr;
}

bool DesktopAds::fill(Kind kind) {
  std::string f = setting("adsFill", "all");
  if (f == "all") return true;
  if (f == "none") return false;
  if (f == "reward") return kind == Kind::Reward;
  if (f == "interstitial") return kind == Kind::Interstitial;
  spdlog::warn("adsFill \"{}\" is none of all, reward, interstitial, none: no ads", f);
  return false;
}

nlohmann::json DesktopAds::call(const std::string& method, const nlohmann::json& args) {
  // The placement is the second argument: ["x", "menu"] gives "menu"; a missing or non-text one
  // gives an empty string.
  std::string scenes = args.size() > 1 && args[1].is_string() ? args[1].get<std::string>() : "";
  if (method == "initAds") {
    post("INIT_SUCCEED");
    // The attribution service answers once it has started; here it answers at once.
    std::string tracker = setting("attributionTracker", "desktop");
    if (!tracker.empty()) {
      nlohmann::json a = {{"info", {{"result", setting("attributionNetwork", "organic")}, {"spreadname", tracker}}}};
      sink_("ReyunAttributionCallback", a.dump());
    }
    return nullptr;
  }
  if (method == "hasRewardVideo") return !video_ && fill(Kind::Reward);
  if (method == "hasInterstitial") return !video_ && fill(Kind::Interstitial);
  if (method == "showRewardVideo") {
    start(Kind::Reward, scenes);
    return nullptr;
  }
  if (method == "showInterstitial") {
    start(Kind::Interstitial, scenes);
    return nullptr;
  }
  spdlog::warn("DesktopAds: no method {}", method);
  return nullptr;
}

void DesktopAds::start(Kind kind, const std::string& placement) {
  bool reward = kind == Kind::Reward;
  // A request made during a video is answered with the failure message and leaves that video
  // running.
  if (video_ || !fill(kind)) {
    // Asked without one ready: what the SDK does when the video has gone.
    post(reward ? "REWARD_PLAY_ERROR" : "INTERSTITIAL_FAILED");
    return;
  }
  double length = LocalSettings::number("adsLength", 5.0);
  // Infinite, NaN or negative lengths become 5 s, and 1000 is cut to 600. Zero is kept, and the
  // video then ends at the next advance().
  if (!std::isfinite(length) || length < 0) length = 5.0;
  video_ = Video{kind, placement, static_cast<float>(std::min(length, 600.0)), 0.f};
  spdlog::info("DesktopAds: test {} for {} ({} s)", reward ? "video" : "interstitial", placement, video_->length);
  post(reward ? "REWARD_OPEN" : "INTERSTITIAL_OPEN");
  double ecpm = LocalSettings::number("adsEcpm", 10.0);
  // A non-finite number would be written to JSON as null, so 0 is sent instead.
  nlohmann::json imp = {{"adtype", reward ? "reward" : "inter"}, {"ecpm", std::isfinite(ecpm) ? ecpm : 0.0}};
  sink_("ImpressionCallback", imp.dump());
  if (presenter) presenter(true);
}

void DesktopAds::advance(float seconds) {
  if (!video_) return;
  video_->elapsed += seconds;
  if (video_->elapsed < video_->length) return;
  bool reward = video_->kind == Kind::Reward;
  // Read when the time is up, so it can be changed during the video. Unknown values count as
  // complete; an interstitial sends INTERSTITIAL_CLOSE for both complete and close.
  std::string outcome = setting("adsOutcome", "complete");
  if (outcome == "close")
    finish(reward ? "REWARD_CLOSE" : "INTERSTITIAL_CLOSE");
  else if (outcome == "error")
    finish(reward ? "REWARD_PLAY_ERROR" : "INTERSTITIAL_FAILED");
  else
    finish(reward ? "REWARD_COMPLETE" : "INTERSTITIAL_CLOSE");
}

void DesktopAds::closeVideo() {
  if (!video_) return;
  // Closing a reward video early never sends REWARD_COMPLETE, whatever adsOutcome says.
  finish(video_->kind == Kind::Reward ? "REWARD_CLOSE" : "INTERSTITIAL_CLOSE");
}

void DesktopAds::finish(const char* message) {
  // Cleared before the message goes out, so a handler that asks for readiness is not blocked by
  // the video that just ended.
  video_.reset();
  post(message);
  if (presenter) presenter(false);
}

}  // namespace NuvaSDK
