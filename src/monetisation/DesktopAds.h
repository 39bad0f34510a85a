#pragma once
#include <functional>
#include <optional>
#include <string>

#include "monetisation/AdsManager.h"

namespace NuvaSDK {

// The desktop stand-in of the native advertising SDK. Its behaviour comes from the local
// settings (read at each call, so --set and settings.json both work):
//   adsFill     "all" (default), "reward", "interstitial" or "none": which kinds are ready
//   adsOutcome  "complete" (default), "close" or "error": how a video that runs its length ends
//   adsLength   seconds a video lasts, default 5
//   adsEcpm     revenue reported for each impression, default 10
//   attributionTracker, attributionNetwork   the attribution result sent after start
//               (default "desktop" and "organic"; an empty tracker sends none)
// A video plays in game time; while it plays nothing else is ready. The test advertisement
// on screen is drawn by the game's own panel, through `presenter`.
class DesktopAds : public INativeAdsObject {
 public:
  enum class Kind { Reward, Interstitial };
  struct Video {
    Kind kind = Kind::Reward;
    std::string placement;
    float length = 0;
    float elapsed = 0;
    float secondsLeft() const { return length > elapsed ? length - elapsed : 0.f; }
  };

  // (entry, text): entry empty for a plain message, else the text entry point's name.
  using Sink = std::function<void(const std::string& entry, const std::string& text)>;
  explicit DesktopAds(Sink sink) : sink_(std::move(sink)) {}

  nlohmann::json call(const std::string& method, const nlohmann::json& args) override;
  void advance(float seconds) override;

  const std::optional<Video>& playing() const { return video_; }
  // The close control: ends the video early.
  void closeVideo();

  // Told when a video starts (true) and ends (false): the game shows its test advertisement.
  static std::function<void(bool)> presenter;
  // The stand-in behind the running bridge, if the bridge has one.
  static DesktopAds* current();

  static bool fill(Kind kind);

 private:
  void post(const std::string& message) { sink_("", message); }
  void start(Kind kind, const std::string& placement);
  void finish(const char* message);
  Sink sink_;
  std::optional<Video> video_;
};

}  // namespace NuvaSDK
