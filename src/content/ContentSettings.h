#pragma once
#include <string>

namespace eng {
class Files;
}

// Where content comes from and how long the game waits for it.
struct ContentSettings {
  // Time-outs of the content requests, in seconds. Tests lower them.
  static double configTimeout;   // remote configuration "game.json"
  static double pkgTimeout;      // a content package from the CDN
  static double textTimeout;     // a text job
  static double archiveTimeout;  // an engine asset archive

  // Name of the optional settings file in the writable data directory.
  static constexpr const char* kSettingsFile = "settings.json";

  // Sets GlobalData::resUrl: the command line's address when given, else "resUrl" of the settings
  // file, else empty (no requests at all; built-in and cached copies serve). An address that is
  // not http(s) is refused with an error log. Returns the address in force.
  static std::string applyResUrl(const std::string& commandLineUrl);

  // The process's file service, or nullptr with an error log naming `what` needed it.
  static eng::Files* files(const char* what);
};
