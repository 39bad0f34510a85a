/*
 * Runs the settings window and the home backdrop. The saved preferences are the source for the
 * switches: Init reads them into the toggle flags through SetButtonState, and each switch handler
 * flips its flag, saves it and has UpdateMarks redraw the "off" marks. Both panels do their
 * one-time setup on the first Init, recognised by moveParent still being null.
 */
#include "ui/SettingPanel.h"

#include <spdlog/spdlog.h>

#include "BuildConfig.h"
#include "common/PlayerSaving.h"
#include "common/PrefsKey.h"
#include "content/CommonUtil.h"
#include "engine/core/Services.h"
#include "engine/platform/Device.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "host/CommonUtils.h"
#include "protection/ProtectionSettings.h"
#include "ui/AudioMgr.h"
#include "ui/PanelTemplate.h"
#include "ui/UIMgr.h"

namespace {

// A missing button is logged and skipped, so the other buttons of the panel still get their
// handlers.
void onClick(const UIPanel& p, const char* path, std::function<void()> fn) {
  eng::Node* n = p.Find(path);
  auto* b = n ? n->getComponent<eng::Button>() : nullptr;
  if (b) b->addClickListener(std::move(fn));
  else spdlog::error("{}: no button at {}", p.TypeName, path);
}

eng::Image* imageAt(const UIPanel& p, const char* path) {
  eng::Node* n = p.Find(path);
  return n ? n->getComponent<eng::Image>() : nullptr;
}

void openPage(const char* path) {
  if (auto* d = eng::services().device) d->openUrl(protection_settings::PolicyPageUrl(path));
}

}  // namespace

void SettingPanel::Init() {
  // Must be read before the base Init, which this test relies on to set moveParent; read
  // afterwards, it would leave the buttons unbound.
  bool firstInit = moveParent == nullptr;
  UIPanel::Init();
  if (firstInit) {
    musicSetCloseImg = imageAt(*this, "frame/music/switch/off");
    voiceSetCloseImg = imageAt(*this, "frame/sound/switch/off");
    vibrateSetCloseImg = imageAt(*this, "frame/vibrate/switch/off");
    onClick(*this, "frame/music/switch", [this] { OnClickBtnMusicCallback(); });
    onClick(*this, "frame/sound/switch", [this] { OnClickBtnVoiceCallback(); });
    onClick(*this, "frame/vibrate/switch", [this] { OnClickBtnVibrateCallback(); });
    onClick(*this, "frame/privacyBtn", [this] { OnClickBtnPravicyCallback(); });
    onClick(*this, "frame/contactBtn", [this] { OnClickBtnContactUsCallback(); });
    onClick(*this, "frame/termsBtn", [this] { OnClickBtnTermOfUseCallback(); });
    onClick(*this, "frame/closeBtn", [this] { OnClickBtnCloseCallback(); });
    // The dimmed area is optional, so its absence isn't logged. A tap on it closes the panel like
    // the close button.
    if (eng::Node* dim = Find("dim"))
      if (auto* b = dim->getComponent<eng::Button>()) b->addClickListener([this] { OnClickBtnCloseCallback(); });
  }
  SetButtonState();
}

void SettingPanel::SetButtonState() {
  // Music is saved as a float, 0.5 for on and 0 for off, while the other two are saved as 1 or 0.
  // With nothing saved yet, all three count as on.
  musicBtnToggle = PlayerSaving::getFLoat(PrefsKey::Music_on, 0.5f) > 0;
  soundBtnToggle = PlayerSaving::getInteger(PrefsKey::Sound_on, 1) > 0;
  vibrateBtnToggle = PlayerSaving::getInteger(PrefsKey::Vibrate_on, 1) > 0;
  UpdateMarks();
}

void SettingPanel::UpdateMarks() {
  // The images mark "off", so each is active when its flag is false.
  if (musicSetCloseImg) musicSetCloseImg->node()->setActive(!musicBtnToggle);
  if (voiceSetCloseImg) voiceSetCloseImg->node()->setActive(!soundBtnToggle);
  if (vibrateSetCloseImg) vibrateSetCloseImg->node()->setActive(!vibrateBtnToggle);
}

void SettingPanel::OnClickBtnMusicCallback() {
  PlayBtnSound();
  bool wasOn = musicBtnToggle;
  musicBtnToggle = !wasOn;
  // Saved before AudioMgr is called, so anything there that reads the preference finds the new
  // state. Without an AudioMgr the choice is still kept.
  PlayerSaving::setFloat(PrefsKey::Music_on, wasOn ? 0.f : 0.5f);
  if (AudioMgr::Instance) {
    if (wasOn) AudioMgr::Instance->PauseBgmMusic();
    else AudioMgr::Instance->PlayBgmByType(1);
  }
  UpdateMarks();
}

void SettingPanel::OnClickBtnVoiceCallback() {
  // Requested before the preference changes, so the click is played under the old setting.
  PlayBtnSound();
  soundBtnToggle = !soundBtnToggle;
  PlayerSaving::setInteger(PrefsKey::Sound_on, soundBtnToggle ? 1 : 0);
  UpdateMarks();
}

void SettingPanel::OnClickBtnVibrateCallback() {
  PlayBtnSound();
  bool wasOn = vibrateBtnToggle;
  vibrateBtnToggle = !wasOn;
  PlayerSaving::setInteger(PrefsKey::Vibrate_on, vibrateBtnToggle ? 1 : 0);
  // A sample of what was just turned on.
  if (!wasOn && AudioMgr::Instance) AudioMgr::Instance->Vibrate();
  UpdateMarks();
}

void SettingPanel::OnClickBtnPravicyCallback() {
  // The privacy pages have a panel of their own where the game ships one; otherwise the
  // policy itself opens in the browser.
  if (UIMgr::Instance && PanelTemplate::Load("Prefebs/UI/PrivacyPanel")) {
    // If the template loads but the manager returns no panel, control falls through to the browser
    // page.
    if (UIPanel* p = UIMgr::Instance->getPanel("PrivacyPanel")) {
      p->Show(true);
      return;
    }
  }
  openPage(kPrivacyPath);
}

void SettingPanel::OnClickBtnContactUsCallback() { CommonUtils::SendEmail(build_config::kSupportMail, "", kProductName); }

void SettingPanel::OnClickBtnTermOfUseCallback() { openPage(kTermsPath); }

void SettingPanel::OnClickBtnCloseCallback() { ClickHideBtn(); }

void SettingPanel::QuitGame() {
  // The callback is a member of this panel, so it runs before the panel is destroyed.
  if (quitGameCallback) quitGameCallback();
  DestroyPanel();
}

// ---------------------------------------------------------------- BGPanel

void BGPanel::Init() {
  bool firstInit = moveParent == nullptr;
  UIPanel::Init();
  if (!firstInit) return;
  // The home picture is drawn for a 9:16 screen; wider screens show it larger, as the board
  // in front of it is.
  if (eng::Node* home = Find("home")) {
    // A ratio of 1.2 enlarges the picture 1.2 times in both width and height, which keeps its
    // proportions.
    float r = CommonUtil::screenRation();
    home->localScale = {r, r, 1};
  }
}

// The caller's wish to be on top is ignored, since a raised backdrop would cover the panels in
// front of it.
void BGPanel::Show(bool) { UIPanel::Show(false); }
