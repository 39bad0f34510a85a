#pragma once
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/scene/Node.h"

namespace NuvaSDK {

// The native advertising manager, reached by method name. On Android it is the Java object
// "com.vantoro.ads.AdsManager"; on the desktop a stand-in (DesktopAds). Its answers are JSON
// values (bool for the availability queries, null otherwise). It talks back only through the
// message sink it is given: messages are queued and reach the game between frames.
class INativeAdsObject {
 public:
  virtual ~INativeAdsObject() = default;
  // `args` starts with the current activity, as every native call of the bridge does.
  virtual nlohmann::json call(const std::string& method, const nlohmann::json& args) = 0;
  // Game time passes (seconds, unscaled); the desktop stand-in plays its videos on it.
  virtual void advance(float /*seconds*/) {}
};

// A list of handlers run in the order added; an empty list does nothing.
template <class... A>
class CallbackList {
 public:
  using Fn = std::function<void(A...)>;
  void add(Fn f) {
    if (f) fns_.push_back(std::move(f));
  }
  // Drops every handler and keeps only this one.
  void replace(Fn f) {
    fns_.clear();
    add(std::move(f));
  }
  void clear() { fns_.clear(); }
  size_t size() const { return fns_.size(); }
  void operator()(A... a) const {
    // A handler may add another; run the ones there when the call began.
    auto copy = fns_;
    for (auto& f : copy) f(a...);
  }

 private:
  std::vector<Fn> fns_;
};

using Action = CallbackList<>;
using TextAction = CallbackList<const std::string&>;

// The game-side half of the advertising SDK: forwards requests to the native object by method
// name and turns its messages into callbacks. Lives on a persistent node; the first one created
// is `instance`.
class AdsManager : public eng::Component {
 public:
  static AdsManager* instance;
  static constexpr const char* kAndroidClass = "com.vantoro.ads.AdsManager";
  // What stands for the current activity in the native calls of this build.
  static constexpr const char* kActivity = "activity";

  // Native object factory for the next bridge created; empty: the desktop stand-in.
  static std::function<std::shared_ptr<INativeAdsObject>()> makeNative;

  bool isInitAdsSucceed = false;
  // Set once the ad pacing has added its handlers to this bridge.
  bool pacingBound = false;

  Action onInitAdsSucceed, onInitAdsFailed, onSplashRequest, onSplashLoadedFailed, onSplashLoaded,
      onSplashImpression, onBannerImpression, onBannerLoadedFailed, onBannerClick, onInterstitialRequest,
      onInterstitialLoaded, onInterstitialLoadedFailed, onInterstitialClick, onInterstitialOpen, onInterstitialClose,
      onIntersPageLoaded, onIntersPageLoadedFailed, onIntersPageClick, onIntersPageOpen, onIntersPageClose,
      onNativeLoaded, onNativeLoadedFailed, onNativeClick, onNativeOpen, onNativeClose, onRewardRequest,
      onRewardLoaded, onRewardLoadFialed, onRewardOpen, onRewardClick, onRewardPlayError, onRewardInterrupt,
      onRewardComplete;
  TextAction onGetAdvertismentID, onImpressionDataCallback, onAnalyticsCallback, onReyunAttributionCallback,
      onRewardSecretKeyCallback;

  void awake() override;
  void update(float dt) override;
  void onDestroy() override;

  // Requests.
  void Init();
  bool IsAvailableRewardVideo();
  void ShowRewardVideo(const std::string& scenes);
  bool IsAvailableInterstitial();
  void ShowInterstitial(const std::string& scenes);

  // One message of the native side, run at once (Post queues it for the next frame).
  void Callback(const std::string& message);
  // Text messages.
  void GetIDCallback(const std::string& id);
  void ImpressionCallback(const std::string& data);
  void AnalyticsCallback(const std::string& network);
  void ReyunAttributionCallback(const std::string& attribution);
  void RewardSecretKeyCallback(const std::string& secretKey);

  // The native side's way back: queues a message, or a text message for one of the entry
  // points above ("GetIDCallback", "ImpressionCallback", ...), delivered at the next frame.
  void Post(const std::string& message, const std::string& entry = "", const std::string& text = "");
  // Delivers what is queued now (the frame does this first).
  void DeliverPending();

  INativeAdsObject* native() const { return native_.get(); }
  void setNative(std::shared_ptr<INativeAdsObject> n) { native_ = std::move(n); }

 private:
  nlohmann::json callNative(const std::string& method, nlohmann::json extra = nlohmann::json::array());
  struct Pending {
    std::string message, entry, text;
  };
  std::deque<Pending> pending_;
  std::shared_ptr<INativeAdsObject> native_;
};

}  // namespace NuvaSDK
