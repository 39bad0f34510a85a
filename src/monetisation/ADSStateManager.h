#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace NuvaSDK {
class AdsManager;
}

// One interstitial variant.
struct InteristialConfigData {
  int32_t interstitial_start_level = 3;
  int32_t interstitial_interval = 1;
  int32_t interstitial_CD = 30;
};

// One entry of the ad configuration: a channel, its variant weights and variants.
struct InteristialInfoData {
  std::string channelname;
  std::string rate;  // integer weights joined by "_", e.g. "50_50"
  std::vector<InteristialConfigData> configs;
  InteristialConfigData currentConfig;
};

// The pacing values in force.
struct InteristialInfo {
  int32_t start_level = 3;
  int32_t interval = 1;
  int32_t CD = 30;
};

// The game's single entry point to advertising. Screens ask it for a rewarded video and hand
// it what to do with the outcome; it checks the ads bridge, reports the request and the
// completion, pauses the music while a video plays, and guards interstitials with the pacing
// values of the player's configured variant.
class ADSStateManager {
 public:
  // The one object; the first use (and every later one while the bridge is new) binds its
  // handlers to the running ads bridge.
  static ADSStateManager* Instance();

  std::string position;
  double lastTime = 0;
  std::map<std::string, InteristialInfoData> AllInterialInfos;
  InteristialInfoData curInterialInfos;
  InteristialInfo info;
  bool infoLoaded = false;

  // The outcome action of the rewarded video in flight: true once watched to the end. It runs
  // at most once: the request it belongs to is over with it.
  static std::function<void()> RewardedCompletedCallBack;
  static std::function<void()> RewardedClosedCallBack;
  static std::function<void()> RewardLoadedCallBack;
  static void addRewardedClosed(std::function<void()> f) { RewardedClosedCallBack = std::move(f); }
  static void removeRewardedClosed() { RewardedClosedCallBack = nullptr; }
  static void addRewardLoaded(std::function<void()> f) { RewardLoadedCallBack = std::move(f); }
  static void removeRewardLoaded() { RewardLoadedCallBack = nullptr; }

  // Hooks the shell wires: the background music, and the play-time protection's check of the
  // attribution network.
  static std::function<void()> pauseMusic;
  static std::function<void()> resumeMusic;
  static std::function<void(const std::string&)> checkFCM;
  // Draws the variant: a whole number 0..99 (uniform unless a test replaces it).
  static std::function<int()> drawPercent;
  // Game seconds since start (the frame clock unless a test replaces it).
  static std::function<double()> gameTime;

  // Reads the configuration text and settles the entry and variant for this installation.
  void SetVariable(const std::string& content, const std::string& channelName);
  void getInteristailInfo();

  // Shows a rewarded video for the placement. onComplete(false) at once when none is ready
  // (the screen shows its notice, nothing is granted); onComplete(true) when it was watched to
  // the end; not called when it was closed early or failed to play.
  void ShowRewardAd(const std::string& rewardType, std::function<void(bool)> onComplete);
  // Shows an interstitial if the pacing allows it; true when one was asked for.
  bool ShowInterisitalAd(const std::string& _position);
  // A natural break in play (a reward collected): notes the player's level and one step of
  // progress, then offers an interstitial. Never during the guide.
  bool NaturalBreak(const std::string& _position, int32_t playerLevel);
  // Notes the guide step saved when this run began (once the saved data is loaded).
  void NoteRunStart();
  void impressionCallBack(const std::string& data);
  void attributionResult(const std::string& text);

  // Videos asked for since start (also the ones that were not ready).
  int requestCount() const { return requests_; }
  // A rewarded or interstitial video is on screen.
  bool showing() const { return showing_; }

  static bool MusicOn();
  // Forgets everything of this run (tests: a fresh start).
  void ResetForTest();

 private:
  ADSStateManager() = default;
  void bind(NuvaSDK::AdsManager& ads);
  void afterVideo();
  std::optional<int32_t> tutorAtStart_;
  int requests_ = 0;
  bool showing_ = false;
  NuvaSDK::AdsManager* bound_ = nullptr;
};
