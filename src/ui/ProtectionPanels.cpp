/*
 * Runs the identity check, the play-time notice and the policy links. For the check, Init(bool)
 * decides from the stored result whether to ask at all, ShowPanel slides the form in, submit tests
 * the input, and SendToVerify sends it and stores the answer. HideVerified then closes the form or
 * shows the tip that fits the answer. The adult flag, the failure count and the date of the last
 * check live in addictionData, so they are shared beyond the panel, while the running request
 * belongs to the panel and is cancelled with it.
 */
#include "ui/ProtectionPanels.h"

#include <spdlog/spdlog.h>

#include "analytics/VantAnalytics.h"
#include "engine/core/DateTime.h"
#include "engine/core/Services.h"
#include "engine/platform/Device.h"
#include "engine/platform/Http.h"
#include "engine/ui/InputField.h"
#include "protection/AntiAddictionMgr.h"
#include "protection/IdentityCheck.h"
#include "protection/ProtectionSettings.h"
#include "protection/addictionData.h"
#include "ui/PanelParts.h"
#include "ui/PanelTemplate.h"
#include "ui/UIMgr.h"

namespace {

// Accepts null, so a template that lacks a tip costs that tip and does not stop the flow.
void setShown(eng::Node* n, bool on) {
  if (n) n->setActive(on);
}

void openUrl(const std::string& url) {
  if (auto* d = eng::services().device) d->openUrl(url);
  else spdlog::error("no device to open {}", url);
}

void event(const char* name) { TGAEventObject(name).SentEvent(); }

}  // namespace

size_t Utf16Length(const std::string& utf8) {
  size_t units = 0;
  for (unsigned char c : utf8) {
    // Bytes of the form 10xxxxxx continue a character whose first byte was already counted. For
    // "a" followed by an emoji, 0x61 adds 1, 0xF0 adds 2 and the emoji's three other bytes add
    // nothing, giving 3. The text is taken to be valid UTF-8.
    if ((c & 0xC0) == 0x80) continue;
    units += (c >= 0xF0) ? 2 : 1;  // four-byte sequences are surrogate pairs
  }
  return units;
}

// ---------------------------------------------------------------- CertifictionPanel

void CertifictionPanel::Init() {
  // A set moveParent marks a panel that was initialised before; it is read ahead of the base Init
  // so that the clicks are bound once.
  const bool first = moveParent == nullptr;
  UIPanel::Init();
  if (!first) return;
  allWinParent = Require("allWinParent");
  auto part = [this](const char* path) { return Require(std::string("allWinParent/") + path); };
  CertifictionWindow = part("CertifictionWindow");
  IDNotCorrectWindow = part("IDNotCorrectWindow");
  firstTip = part("firstTip");
  SecondTip = part("SecondTip");
  NonFinishTip = part("NonFinishTip");
  NonAdultTip = part("NonAdultTip");
  loading = part("loading");
  if (CertifictionWindow) {
    if (eng::Node* n = CertifictionWindow->findDeep("nameInput")) nameInput = n->getComponent<eng::InputField>();
    if (eng::Node* n = CertifictionWindow->findDeep("idInput")) idInput = n->getComponent<eng::InputField>();
  }
  // The resting place from the layout, taken before any slide moves the window. ShowPanel and
  // HidePanel both work out their far end from it.
  if (allWinParent) place_ = allWinParent->rect().anchoredPosition;
  if (!allWinParent || !CertifictionWindow || !nameInput || !idInput)
    spdlog::error("CertifictionPanel: the template lacks the form (allWinParent, CertifictionWindow, nameInput, idInput)");

  // Each control is found by name anywhere inside its part, so a layout may wrap it freely.
  auto control = [](eng::Node* partNode, const char* name) { return partNode ? partNode->findDeep(name) : nullptr; };
  panel_parts::BindClick(control(CertifictionWindow, "submit"), [this] { submit(); });
  panel_parts::BindClick(control(CertifictionWindow, "OnClickDetailInfo"), [this] { OnClickDetailInfo(); });
  panel_parts::BindClick(control(firstTip, "FirstConfirm"), [this] { FirstConfirm(); });
  panel_parts::BindClick(control(SecondTip, "SecondConfirm"), [this] { SecondConfirm(); });
  panel_parts::BindClick(control(NonFinishTip, "NonFinishTipConfirm"), [this] { NonFinishTipConfirm(); });
  panel_parts::BindClick(control(IDNotCorrectWindow, "HideIDWindow"), [this] { HideIDWindow(); });
  panel_parts::BindClick(control(NonAdultTip, "ChildQuit"), [this] { ChildQuit(); });
}

// Call this before ShowPanel and look at passedThrough afterwards: when it is true there is
// nothing to ask and the window stays hidden.
void CertifictionPanel::Init(bool isHoliday) {
  Init();
  // A new day gives the attempts back.
  if (eng::dateOnly(addictionData::getVerifyDate()) < eng::dateOnly(eng::deviceLocalNow())) addictionData::SetVerifyTime(0);
  holiday = isHoliday;
  passedThrough = false;
  bool minor = false;
  const int32_t adult = addictionData::getAdult();
  // A stored 1 passes at any time, and a stored 0 passes while play is permitted. A 0 outside that
  // time goes on to the form with NonAdultTip shown as well.
  if (adult == 1 || (adult == 0 && isHoliday)) {
    passedThrough = true;
    setShown(allWinParent, false);
    return;
  }
  // A stored value other than -1, 0 or 1 counts as not verified: the player is asked again.
  if (adult == 0) minor = true;
  setShown(allWinParent, true);
  setShown(CertifictionWindow, true);
  setShown(NonAdultTip, minor);
  setShown(NonFinishTip, false);
  // Clears whatever an earlier round left open, including the loading cover.
  for (eng::Node* n : {IDNotCorrectWindow, firstTip, SecondTip, loading}) setShown(n, false);
}

void CertifictionPanel::ShowPanel() {
  event("fcm_smrz_show");
  if (UIMgr::Instance) UIMgr::Instance->ShowPanel(this);
  else Show(true);
  if (!allWinParent) return;
  // With a resting y of 0 the window travels from -2560 to 0 in 0.35 seconds.
  UIAnimationData in;
  in.start = {place_.x, place_.y + kSlideFrom, 0};
  in.end = {place_.x, place_.y, 0};
  in.timer = kSlideSeconds;
  in.EaseType = eng::Ease::Linear;
  AnimationFunction::WindowMove(allWinParent, in, nullptr);
}

void CertifictionPanel::HidePanel() {
  // The panel stays alive while it slides out, so a second call in that time must not start
  // another slide. The flag is not set back, because the slide ends in destruction.
  if (closing_) return;
  closing_ = true;
  if (nameInput) nameInput->blur();
  if (idInput) idInput->blur();
  if (!allWinParent) {
    DestroyPanel();
    return;
  }
  UIAnimationData out;
  // Starts from where the window is now rather than from its resting place, so a close during the
  // slide in does not make it jump.
  out.start = {allWinParent->rect().anchoredPosition.x, allWinParent->rect().anchoredPosition.y, 0};
  out.end = {place_.x, place_.y + kSlideFrom, 0};
  out.timer = kSlideSeconds;
  out.EaseType = eng::Ease::Linear;
  // Destruction waits for the end of the slide; destroying at once would cut the animation off.
  AnimationFunction::WindowMove(allWinParent, out, [this] { DestroyPanel(); });
}

void CertifictionPanel::submit() {
  const std::string name = nameInput ? nameInput->text() : std::string();
  const std::string id = idInput ? idInput->text() : std::string();
  const std::string bypass = protection_settings::BypassName();
  // An empty configured name switches this path off. Otherwise the name must match exactly and the
  // ID field must be empty.
  const bool bypassing = !bypass.empty() && name == bypass && id.empty();
  // Tests the length alone, 18 UTF-16 units; whether the number is real is left to the service. A
  // wrong length is not counted as a failed attempt.
  if (!bypassing && Utf16Length(id) != kIdLength) {
    setShown(IDNotCorrectWindow, true);
    spdlog::info("请输入正确的身份证号");
    return;
  }
  // Three failures on record stop further requests until Init(bool) runs on a later day and sets
  // the count to 0.
  if (addictionData::getVerifyTime() >= kMaxFailuresPerDay) {
    setShown(SecondTip, true);
    return;
  }
  if (bypassing) {
    spdlog::info("CertifictionPanel: closed by the configured bypass name");
    HidePanel();
    return;
  }
  setShown(loading, true);
  SendToVerify(name, id);
}

// The arguments must not refer to text held by the fields, which are cleared before the request is
// built; submit passes its own copies.
void CertifictionPanel::SendToVerify(const std::string& name, const std::string& id) {
  event("fcm_smrz_submit");
  // Out of the fields before anything else can read them.
  if (idInput) idInput->clear();
  if (nameInput) nameInput->clear();
  // One request at a time: a new one replaces the one still running, so two answers cannot both
  // change the count.
  if (request_) request_->cancel();
  request_.reset();
  // The callback keeps a bare pointer to the panel, which is why onDestroy cancels the request.
  auto onDone = [this](const identity_check::Result& r) {
    request_.reset();
    if (!r.completed) spdlog::error("Http 请求失败 {}", r.error);
    if (r.completed && r.reply.verified) {
      // Stored first, because HideVerified reads the result back from addictionData instead of
      // taking it as an argument.
      addictionData::setAdult(r.reply.adult);
      HideVerified();
    } else {
      const int32_t failures = addictionData::getVerifyTime();
      // Any outcome but a completed and verified reply counts as a failure. Counts of 0 and 1 show
      // firstTip; a count of 2, the third failure, shows SecondTip and is stored as 3, which
      // submit then refuses.
      setShown(failures < 2 ? firstTip : SecondTip, true);
      addictionData::SetVerifyTime(failures + 1);
    }
    // The date is saved after success and failure alike, since Init(bool) compares it with today
    // to decide on new attempts.
    addictionData::saveVerifyDate(eng::deviceLocalNow());
    setShown(loading, false);
  };
  request_ = identity_check::Send(name, id, onDone);
}

void CertifictionPanel::HideVerified() {
  const int32_t adult = addictionData::getAdult();
  if (adult == 1) {
    event("fcm_smrz_finish_adult");
    HidePanel();
  } else if (adult == 0) {
    event("fcm_smrz_finish_child");
    // A verified minor gets in while play is permitted; otherwise the form stays open under
    // NonAdultTip, whose button quits.
    if (holiday) HidePanel();
    else setShown(NonAdultTip, true);
  } else {
    event("fcm_smrz_cancel");
    setShown(NonFinishTip, true);
  }
}

void CertifictionPanel::FirstConfirm() { setShown(firstTip, false); }
void CertifictionPanel::SecondConfirm() { setShown(SecondTip, false); }
void CertifictionPanel::NonFinishTipConfirm() { setShown(NonFinishTip, false); }
void CertifictionPanel::HideIDWindow() { setShown(IDNotCorrectWindow, false); }

void CertifictionPanel::ChildQuit() {
  // The event tells a player with no stored result (-1) from one turned away with a result, and is
  // sent before the quit.
  event(addictionData::getAdult() == -1 ? "fcm_endgame_weirenzheng" : "fcm_endgame_shijian");
  if (auto* d = eng::services().device) d->quit();
}

void CertifictionPanel::OnClickDetailInfo() { openUrl(protection_settings::NoticePageUrl(kDetailPath)); }

void CertifictionPanel::onDestroy() {
  if (request_) request_->cancel();
  request_.reset();
  UIPanel::onDestroy();
}

// ---------------------------------------------------------------- WarningPanel

void WarningPanel::Init() {
  const bool first = moveParent == nullptr;
  UIPanel::Init();
  if (!first) return;
  panel_parts::BindClick(Require("window/closeBtn"), [this] { ClickHideBtn(); });
  panel_parts::BindClick(Require("window/okBtn"), [this] { ClickHideBtn(); });
}

// Each opening gets a fresh panel, because this one is destroyed as soon as its hide animation
// ends.
void WarningPanel::HideComplete() { DestroyPanel(); }

// ---------------------------------------------------------------- PrivacyPanel

void PrivacyPanel::Init() {
  const bool first = moveParent == nullptr;
  UIPanel::Init();
  if (!first) return;
  panel_parts::BindClick(Require("frame/privacyBtn"), [this] { OnClickBtnPravicyCallback(); });
  panel_parts::BindClick(Require("frame/privacyDescBtn"), [this] { OnClickBtnPravicyDescCallback(); });
  panel_parts::BindClick(Require("frame/appDescBtn"), [this] { OnClickBtnAppDescCallback(); });
  panel_parts::BindClick(Require("frame/thirdPartyBtn"), [this] { OnClickBtnThirdPartyInformationCallback(); });
  panel_parts::BindClick(Require("frame/childrenPrivacyBtn"), [this] { OnClickBtnAppChildrenPrivacyCallback(); });
  panel_parts::BindClick(Require("frame/closeBtn"), [this] { OnClickBtnCloseCallback(); });
  // A tap on the dimmed background closes the panel just as the close button does.
  panel_parts::BindClick(Require("dim"), [this] { OnClickBtnCloseCallback(); });
}

// The constants hold paths alone; PolicyPageUrl makes the page address from each, and openUrl
// passes it to the device.
void PrivacyPanel::OnClickBtnPravicyCallback() { openUrl(protection_settings::PolicyPageUrl(kPrivacy)); }
void PrivacyPanel::OnClickBtnPravicyDescCallback() { openUrl(protection_settings::PolicyPageUrl(kPrivacyDesc)); }
void PrivacyPanel::OnClickBtnAppDescCallback() { openUrl(protection_settings::PolicyPageUrl(kAppDesc)); }
void PrivacyPanel::OnClickBtnThirdPartyInformationCallback() { openUrl(protection_settings::PolicyPageUrl(kThirdParty)); }
void PrivacyPanel::OnClickBtnAppChildrenPrivacyCallback() {
  openUrl(protection_settings::PolicyPageUrl(kChildrenPrivacy));
}
