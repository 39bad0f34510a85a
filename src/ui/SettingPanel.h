#pragma once
#include <functional>
#include <string>

#include "ui/UIPanel.h"

namespace eng {
class Image;
}

// Settings: the music, sound and vibration switches (saved as "music_on", "sound_on" and
// "vibrate_on") and the links to the privacy pages, the support mail and the terms.
class SettingPanel : public UIPanel {
 public:
  static constexpr const char* kTermsPath = "/resource/file/service_policy/merge/cn/service_policy.html";
  static constexpr const char* kPrivacyPath = "/resource/file/service_policy/merge/cn/privacy_policy.html";
  static constexpr const char* kProductName = "Petalune";

  bool musicBtnToggle = true;
  bool soundBtnToggle = true;
  bool vibrateBtnToggle = true;
  // The "off" mark over each switch.
  eng::Image* musicSetCloseImg = nullptr;
  eng::Image* voiceSetCloseImg = nullptr;
  eng::Image* vibrateSetCloseImg = nullptr;
  std::function<void()> quitGameCallback;

  std::string ClassName() const override { return "SettingPanel"; }
  void Init() override;

  void SetButtonState();
  void OnClickBtnMusicCallback();
  void OnClickBtnVoiceCallback();
  void OnClickBtnVibrateCallback();
  void OnClickBtnPravicyCallback();
  void OnClickBtnContactUsCallback();
  void OnClickBtnTermOfUseCallback();
  void OnClickBtnCloseCallback();
  void QuitGame();

 private:
  void UpdateMarks();
};

// The home backdrop behind the board; always beneath the other panels of its layer.
class BGPanel : public UIPanel {
 public:
  std::string ClassName() const override { return "BGPanel"; }
  void Init() override;
  void Show(bool onTop) override;
  bool IsBackdrop() const override { return true; }
};
