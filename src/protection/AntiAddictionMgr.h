#pragma once
#include <functional>
#include <memory>
#include <string>

#include "engine/core/DateTime.h"
#include "engine/scene/Node.h"

namespace eng {
class HttpRequest;
}

// Switches of the play-time protection, read from "merge_fcm.json" at start-up.
struct FCMObject {
  int32_t gradeLabelSwitch = 0;
  int32_t organic = 0;
  int32_t nonOrganic = 0;
  int32_t holidaySwitch = 0;
};

// The play-time protection: decides from the install kind whether minors are protected on this
// installation, takes the date and time from a web server's Date header (not the device clock),
// works out whether play is permitted now (listed holidays, or 20:00 to 21:00) and opens the
// identity-check panel; at the end of the permitted hour it applies the protection again.
//
// The panels live above this folder, so it opens them through the hooks below, which the panel
// code installs at start-up.
class AntiAddictionMgr : public eng::Component {
 public:
  static AntiAddictionMgr* instance;
  // Whether an identity-check panel exists.
  static std::function<bool()> certificationPanelExists;
  // Creates the identity-check panel, initialises it with `holiday` and shows it.
  static std::function<void(bool holiday)> openCertificationPanel;
  // Tells the open identity-check panel whether play is permitted now.
  static std::function<void(bool holiday)> updateCertificationPanel;
  // Creates the notice panel.
  static std::function<void()> openWarningPanel;

  static constexpr float kAttributionWaitSeconds = 5;
  // How long the time request may take before it counts as failed.
  static inline double timeRequestSeconds = 10;
  static constexpr const char* kHolidays = "0502,0503,0504,0603,0912,1003,1004,1005,1006,1007";

  FCMObject fcmObj;
  bool fcmLoaded = false;  // the switch values arrived
  bool selfCheckFCM = false;
  float waitFCMSec = kAttributionWaitSeconds;
  bool holiday = false;
  bool getTimeSpan = false;
  float beginCheck = 0;
  float endCheck = 0;

  int32_t systemSwitch() const { return systemSwitch_; }
  void setSystemSwitch(int32_t v);
  int32_t holidaySwitch() const { return holidaySwitch_; }
  void setHolidaySwitch(int32_t v);

  void awake() override;
  void update(float dt) override;
  void onDestroy() override;

  // The switch values read at start-up. A check that waited for them runs now.
  void CreateFCMObject(const FCMObject& obj);
  // Decides the switch from the attribution result and starts the time check. Once per run.
  void CheckFCM(const std::string& netWork);
  void CheckFCMSwitch(const std::string& temp);
  // The time check: a GET of the time server, read when its reply arrives.
  void GetWebTime(int timerLoop);
  void showCertification();
  void ShowWarning();

  // The reply of the time check (also the path of tests that bring their own reply): a failed
  // request or one without a Date header applies the protection.
  void OnWebTime(bool completed, const std::string& dateHeader, int timerLoop);
  // Works out the permitted hour and (timerLoop 0) the date rule from a local web time.
  void ApplyWebTime(eng::DateTime local, int timerLoop);

  // The Date header as a local date-time; the earliest date-time (year 1) when it does not parse.
  static eng::DateTime ConvertDateHeader(const std::string& value);
  static bool IsListedHoliday(eng::DateTime local);
  static eng::DateTime EarliestDateTime();

  bool checkStarted() const { return checkStarted_; }
  bool timeRequestInFlight() const { return timeRequest_ != nullptr; }

 private:
  int32_t systemSwitch_ = 0;
  int32_t holidaySwitch_ = 1;
  bool checkStarted_ = false;
  // An attribution result that came before the switch values.
  std::string pendingNetWork_;
  bool pending_ = false;
  std::shared_ptr<eng::HttpRequest> timeRequest_;
};
