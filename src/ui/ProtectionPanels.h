#pragma once
#include <memory>
#include <string>

#include "engine/core/Math.h"
#include "ui/UIPanel.h"

namespace eng {
class HttpRequest;
class InputField;
}  // namespace eng

// The identity check: the player's legal name and ID number go to the identity-check service;
// a verified adult passes for good, a verified minor only while play is permitted (`holiday`).
// The name and the number live only in the two fields and the request body: the ID field is
// cleared as the request goes out, the name field too, and neither is ever logged or stored.
class CertifictionPanel : public UIPanel {
 public:
  static constexpr float kSlideFrom = -2560;
  static constexpr float kSlideSeconds = 0.35f;
  static constexpr const char* kDetailPath = "/zhengce/zhengceku/2021-09/01/content_5634661.htm";
  static constexpr size_t kIdLength = 18;
  static constexpr int32_t kMaxFailuresPerDay = 3;

  eng::Node* CertifictionWindow = nullptr;
  eng::Node* IDNotCorrectWindow = nullptr;
  eng::Node* firstTip = nullptr;
  eng::Node* SecondTip = nullptr;
  eng::Node* NonFinishTip = nullptr;
  eng::Node* NonAdultTip = nullptr;
  eng::Node* loading = nullptr;
  eng::Node* allWinParent = nullptr;
  eng::InputField* nameInput = nullptr;
  eng::InputField* idInput = nullptr;
  // Play is permitted now.
  bool holiday = false;
  // Init found nothing to ask: the player passes and the panel goes without showing.
  bool passedThrough = false;

  std::string ClassName() const override { return "CertifictionPanel"; }
  using UIPanel::Init;
  void Init() override;
  void Init(bool isHoliday);
  void ShowPanel();
  void HidePanel() override;

  void submit();
  void FirstConfirm();
  void SecondConfirm();
  void NonFinishTipConfirm();
  void HideIDWindow();
  void ChildQuit();
  void OnClickDetailInfo();
  void SendToVerify(const std::string& name, const std::string& id);
  // After a successful check.
  void HideVerified();

  bool requestRunning() const { return request_ != nullptr; }
  void onDestroy() override;

 private:
  std::shared_ptr<eng::HttpRequest> request_;
  eng::Vec2 place_;
  bool closing_ = false;
};

// The notice on play-time rules for minors, opened from the splash's age-rating label. Slides in
// from below and back out through its template's move animation; removed once out.
class WarningPanel : public UIPanel {
 public:
  std::string ClassName() const override { return "WarningPanel"; }
  void Init() override;
  void HideComplete() override;
};

// Five links to the policy pages, each opened in the system browser.
class PrivacyPanel : public UIPanel {
 public:
  static constexpr const char* kPrivacy = "/resource/file/service_policy/merge/cn/privacy_policy.html";
  static constexpr const char* kPrivacyDesc = "/resource/file/service_policy/merge/cn/privacy_policy_summary.html";
  static constexpr const char* kAppDesc = "/resource/file/service_policy/merge/cn/system_permissions.htm";
  static constexpr const char* kThirdParty = "/resource/file/service_policy/merge/cn/sdk_list.htm";
  static constexpr const char* kChildrenPrivacy = "/resource/file/service_policy/merge/cn/child_privacy_statement.html";

  std::string ClassName() const override { return "PrivacyPanel"; }
  void Init() override;
  void OnClickBtnPravicyCallback();
  void OnClickBtnPravicyDescCallback();
  void OnClickBtnAppDescCallback();
  void OnClickBtnThirdPartyInformationCallback();
  void OnClickBtnAppChildrenPrivacyCallback();
  void OnClickBtnCloseCallback() { ClickHideBtn(); }
};

// Length of a UTF-8 text in UTF-16 units (the unit the ID number's length is counted in).
size_t Utf16Length(const std::string& utf8);
