/*
 * Gives code names to the texts under which values are stored, and fills those that are patterns.
 * The text, not the member name, is what finds a stored value: gameLevel stands for
 * "zidEdoreLevel", so changing a text leaves values saved under the old one unfound.
 */
#pragma once
#include <string>

// Named keys of the settings store. Keys holding "{0}" are formats: use PrefsKey::format.
struct PrefsKey {
  static constexpr const char* gameLevel = "zidEdoreLevel";
  static constexpr const char* freeRevive = "freeRevive";
  static constexpr const char* MaxLevel = "maxLevel";
  static constexpr const char* NextLevelAppearValue = "nextLevelAppearValue";
  static constexpr const char* Vibrate_on = "vibrate_on";
  static constexpr const char* Music_on = "music_on";
  static constexpr const char* Sound_on = "sound_on";
  static constexpr const char* InterAB = "interAB";
  static constexpr const char* AddUpLevel = "addUpLevel";
  static constexpr const char* InterstitialStartLevel = "interstitial_start_level";
  static constexpr const char* InterstitialIntergval = "interstitial_interval";
  static constexpr const char* InterstitialCD = "interstitial_CD";
  static constexpr const char* CurrentTaskStage = "currentTaskStage";
  // With argument 3 this becomes "3_CompletedState"; unformatted, the braces would be part of the
  // key.
  static constexpr const char* TaskCompletedState = "{0}_CompletedState";
  static constexpr const char* TaskRewardState = "{0}_RewardState";
  static constexpr const char* TaskList = "{0}_List";

  // Replaces every "{0}" of the pattern by arg0 and every "{1}" by arg1.
  static std::string format(const std::string& pattern, const std::string& arg0,
                            const std::string& arg1 = "");
  // Writes arg0 in decimal; arg1 stays empty, so a "{1}" in the pattern vanishes.
  static std::string format(const std::string& pattern, long long arg0);
};
