#pragma once
#include <string>

#include "engine/core/DateTime.h"

// Start-of-run reporting: attribution and ads SDK start with the distribution channel, the
// installation's first start (once), the return on the next calendar day, and the last login.
class OMCommonData {
 public:
  static OMCommonData* instance();

  std::string channelName;
  eng::DateTime dateTime{};

  // Before the user profile loads: channel, attribution, ads SDK.
  void InitOM();
  // After it: first start or next-day return, last login.
  void Init();
  void adjustRemainReport();

  // The attribution key, when the setting "reyunAppKey" holds 32 lower-case hex digits.
  static std::string ReYunAppKey();
};
