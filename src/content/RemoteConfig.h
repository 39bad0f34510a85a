#pragma once
#include <functional>
#include <optional>
#include <string>

#include "engine/core/DateTime.h"

// Calls the configuration step makes into launch reporting and the user profile, in this order
// once the configuration is settled: InitOM, initDB, Init. Empty hooks are skipped; with no
// initDB hook the profile is loaded through DB::inst when it exists.
struct StartupHooks {
  static std::function<void()> InitOM;  // OMCommonData.InitOM: channel, attribution, ads SDK
  static std::function<void()> initDB;  // DB.initDB: the user profile
  static std::function<void()> Init;    // OMCommonData.Init: launch reports
};

struct RemoteConfig {
  // Outcome of the last MainRoot::LoadCdnConfig: a usable document (downloaded, or a saved copy
  // of sufficient version).
  static bool lastLoaded;
  // The local date-time of an HTTP "Date" header (RFC 1123, GMT), converted with the device
  // clock's offset; nothing when it does not parse.
  static std::optional<eng::DateTime> parseHttpDate(const std::string& text);
};
