#pragma once
#include <functional>
#include <string>

// The game's single entry point to advertising. Screens ask it for a rewarded video and hand
// it what to do once the video was watched.
//
// Until the ads bridge is wired no video is ever ready: ShowRewardAd answers at once with
// onComplete(false) and the screen shows its "not ready" notice.
class ADSStateManager {
 public:
  static ADSStateManager* Instance();

  // Placement name of the last rewarded video asked for ("itemCDPage", "energyPage",
  // "DoubleReward").
  std::string position;

  // Shows a rewarded video for the placement; onComplete(true) when it was watched to the end,
  // onComplete(false) when none could be shown (nothing is granted then).
  void ShowRewardAd(const std::string& rewardType, std::function<void(bool)> onComplete);

  // How many videos were asked for since start (also the ones that were not ready).
  int requestCount() const { return requests_; }

 private:
  ADSStateManager() = default;
  int requests_ = 0;
};
