/*
 * Forwards ad requests to a native object by method name and hands its messages back to the game
 * as callbacks. Requests go through callNative, which adds the activity argument and turns a
 * failure into a null answer. Replies enter through Post, wait in pending_, and are run by
 * DeliverPending at the start of update. Game handlers therefore run on the frame, not inside the
 * native call that caused them. awake must have run before requests have an effect, since it
 * creates the native object.
 */
#include "monetisation/AdsManager.h"

#include <spdlog/spdlog.h>

#include <map>

#include "monetisation/DesktopAds.h"

namespace NuvaSDK {

AdsManager* AdsManager::instance = nullptr;
std::function<std::shared_ptr<INativeAdsObject>()> AdsManager::makeNative;

void AdsManager::awake() {
  // A later bridge returns before it gets a native object, so its requests answer null unless
  // setNative supplies one.
  if (instance && instance != this) return;  // the first bridge stays the one
  instance = this;
  node()->setPersistent(true);
  if (makeNative) {
    native_ = makeNative();
  } else {
    // The sink takes an entry point and a text. With an empty entry the text is itself the message
    // name, so ("", "REWARD_COMPLETE") becomes Post("REWARD_COMPLETE"); otherwise the text is
    // queued for the named entry point.
    native_ = std::make_shared<DesktopAds>([this](const std::string& entry, const std::string& text) {
      if (entry.empty())
        Post(text);
      else
        Post("", entry, text);
    });
  }
}

void AdsManager::onDestroy() {
  // Destroying a surplus bridge must not clear the pointer to the one in use.
  if (instance == this) instance = nullptr;
}

void AdsManager::update(float dt) {
  // Messages sent during the last frame first, then the native side's own time.
  DeliverPending();
  // Messages posted while time advances wait in the queue until the next update.
  if (native_) native_->advance(dt);
}

// Puts the activity in front of the extra arguments: showing a video for "shop" calls the native
// side with ["activity", "shop"]. A missing native object or a thrown std::exception gives null,
// so callers need no error handling of their own.
nlohmann::json AdsManager::callNative(const std::string& method, nlohmann::json extra) {
  if (!native_) return nullptr;
  nlohmann::json args = nlohmann::json::array({kActivity});
  for (auto& a : extra) args.push_back(std::move(a));
  try {
    return native_->call(method, args);
  } catch (const std::exception& e) {
    spdlog::error("AdsManager: native {} failed: {}", method, e.what());
    return nullptr;
  }
}

// Only starts the set-up; isInitAdsSucceed changes later, when INIT_SUCCEED or INIT_FAIL arrives
// in Callback.
void AdsManager::Init() {
  spdlog::info("初始化广告");
  if (!native_) {
    spdlog::error("聚合初始化异常");
    return;
  }
  callNative("initAds");
}

bool AdsManager::IsAvailableRewardVideo() {
  auto r = callNative("hasRewardVideo");
  // The type is checked before reading because a failed call answers null, on which get<bool>
  // would throw; null thus counts as no video ready.
  return r.is_boolean() && r.get<bool>();
}

// The braces make a one-element array, which callNative then appends item by item.
void AdsManager::ShowRewardVideo(const std::string& scenes) { callNative("showRewardVideo", {scenes}); }

bool AdsManager::IsAvailableInterstitial() {
  auto r = callNative("hasInterstitial");
  return r.is_boolean() && r.get<bool>();
}

void AdsManager::ShowInterstitial(const std::string& scenes) { callNative("showInterstitial", {scenes}); }

// Maps each message name to a handler list through a pointer to member, so one static table serves
// any bridge object. A new plain message needs its list in the class and a row here.
void AdsManager::Callback(const std::string& message) {
  static const std::map<std::string, Action AdsManager::*> table = {
      {"SPLASH_REQUEST", &AdsManager::onSplashRequest},
      {"SPLASH_FAILED", &AdsManager::onSplashLoadedFailed},
      {"SPLASH_LOADED", &AdsManager::onSplashLoaded},
      {"SPLASH_IMPRESSION", &AdsManager::onSplashImpression},
      {"BANNER_IMPRESSION", &AdsManager::onBannerImpression},
      {"BANNER_FAILED", &AdsManager::onBannerLoadedFailed},
      {"BANNER_CLICK", &AdsManager::onBannerClick},
      {"INTERSTITIAL_REQUESTING", &AdsManager::onInterstitialRequest},
      {"INTERSTITIAL_LOADED", &AdsManager::onInterstitialLoaded},
      {"INTERSTITIAL_FAILED", &AdsManager::onInterstitialLoadedFailed},
      {"INTERSTITIAL_CLICK", &AdsManager::onInterstitialClick},
      {"INTERSTITIAL_OPEN", &AdsManager::onInterstitialOpen},
      {"INTERSTITIAL_CLOSE", &AdsManager::onInterstitialClose},
      {"INTERSPAGE_LOADED", &AdsManager::onIntersPageLoaded},
      {"INTERSPAGE_FAILED", &AdsManager::onIntersPageLoadedFailed},
      {"INTERSPAGE_CLICK", &AdsManager::onIntersPageClick},
      {"INTERSPAGE_OPEN", &AdsManager::onIntersPageOpen},
      {"INTERSPAGE_CLOSE", &AdsManager::onIntersPageClose},
      {"NATIVE_LOADED", &AdsManager::onNativeLoaded},
      {"NATIVE_FAILED", &AdsManager::onNativeLoadedFailed},
      {"NATIVE_CLICK", &AdsManager::onNativeClick},
      {"NATIVE_OPEN", &AdsManager::onNativeOpen},
      {"NATIVE_CLOSE", &AdsManager::onNativeClose},
      {"REWARD_REQUESTING", &AdsManager::onRewardRequest},
      {"REWARD_LOADED", &AdsManager::onRewardLoaded},
      {"REWARD_FAILED", &AdsManager::onRewardLoadFialed},
      {"REWARD_OPEN", &AdsManager::onRewardOpen},
      {"REWARD_CLICK", &AdsManager::onRewardClick},
      {"REWARD_PLAY_ERROR", &AdsManager::onRewardPlayError},
      {"REWARD_CLOSE", &AdsManager::onRewardInterrupt},
      {"REWARD_COMPLETE", &AdsManager::onRewardComplete},
  };
  if (message == "INIT_SUCCEED") {
    // The flag is set before the handlers run, so that they already read the new state.
    isInitAdsSucceed = true;
    onInitAdsSucceed();
    return;
  }
  if (message == "INIT_FAIL") {
    isInitAdsSucceed = false;
    onInitAdsFailed();
    return;
  }
  auto it = table.find(message);
  // An unknown name is ignored without a log line.
  if (it != table.end()) (this->*(it->second))();
}

void AdsManager::GetIDCallback(const std::string& id) { onGetAdvertismentID(id); }

void AdsManager::ImpressionCallback(const std::string& data) {
  spdlog::info("用户级别的数据返回{}", data);
  onImpressionDataCallback(data);
}

void AdsManager::AnalyticsCallback(const std::string& network) {
  spdlog::info("adjustnetwork返回{}", network);
  onAnalyticsCallback(network);
}

void AdsManager::ReyunAttributionCallback(const std::string& attribution) {
  spdlog::info("热云归因数据返回{}", attribution);
  onReyunAttributionCallback(attribution);
}

void AdsManager::RewardSecretKeyCallback(const std::string& secretKey) {
  // The key itself stays out of the log.
  spdlog::info("激励密钥返回 ({} characters)", secretKey.size());
  onRewardSecretKeyCallback(secretKey);
}

void AdsManager::Post(const std::string& message, const std::string& entry, const std::string& text) {
  pending_.push_back({message, entry, text});
}

void AdsManager::DeliverPending() {
  // Only what was queued before this call: handlers may post again, for the next frame.
  std::deque<Pending> now;
  // Swapping empties pending_ before any handler runs, so a handler that posts does not change the
  // list being walked and cannot keep this loop going forever.
  now.swap(pending_);
  for (const auto& p : now) {
    // Without an entry name the message goes to the table in Callback and its text is not used;
    // with one, only the text is passed on.
    if (p.entry.empty()) {
      Callback(p.message);
    } else if (p.entry == "GetIDCallback") {
      GetIDCallback(p.text);
    } else if (p.entry == "ImpressionCallback") {
      ImpressionCallback(p.text);
    } else if (p.entry == "AnalyticsCallback") {
      AnalyticsCallback(p.text);
    } else if (p.entry == "ReyunAttributionCallback") {
      ReyunAttributionCallback(p.text);
    } else if (p.entry == "RewardSecretKeyCallback") {
      RewardSecretKeyCallback(p.text);
    } else {
      // The text is dropped. A new text entry point needs a branch in this chain, as its name is
      // not looked up in the table.
      spdlog::warn("AdsManager: no entry point {}", p.entry);
    }
  }
}

}  // namespace NuvaSDK
