#include "monetisation/ADSStateManager.h"

#include <spdlog/spdlog.h>

ADSStateManager* ADSStateManager::Instance() {
  static ADSStateManager inst;
  return &inst;
}

void ADSStateManager::ShowRewardAd(const std::string& rewardType, std::function<void(bool)> onComplete) {
  position = rewardType;
  ++requests_;
  // No ads bridge yet: there is never a video to show.
  spdlog::info("ADSStateManager: rewarded video for {} is not available", rewardType);
  if (onComplete) onComplete(false);
}
