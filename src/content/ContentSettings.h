#pragma once
#include <cstdint>
#include <string>

namespace eng {
class Files;
}
namespace pkgfmt {
struct Limits;
}

// Where content comes from and how long the game waits for it.
struct ContentSettings {
  // Time-outs of the content requests, in seconds. Tests lower them.
  static double configTimeout;   // remote configuration "game.json"
  static double pkgTimeout;      // a content package from the CDN
  static double textTimeout;     // a text job
  static double archiveTimeout;  // an engine asset archive

  // Largest response body of each kind of request, in bytes; a larger one fails like a broken
  // download (logged) and its fallback serves. Counted after content decoding.
  static uint64_t configMaxBytes;   // remote configuration and text jobs
  static uint64_t pkgMaxBytes;      // a content package file
  static uint64_t pictureMaxBytes;  // a downloaded picture
  static uint64_t archiveMaxBytes;  // an engine asset archive
  // Decoding a package or archive: the largest body it may inflate to, and what liblzma may
  // allocate for it (the dictionary its header declares).
  static uint64_t pkgBodyMaxBytes;
  static uint64_t lzmaMemLimit;

  // Name of the optional settings file in the writable data directory.
  static constexpr const char* kSettingsFile = "settings.json";

  // Sets GlobalData::resUrl: the command line's address when given, else "resUrl" of the settings
  // file, else empty (no requests at all; built-in and cached copies serve). An address that is
  // not http(s) is refused with an error log. Returns the address in force.
  static std::string applyResUrl(const std::string& commandLineUrl);

  // Decoding limits of packages and archives, as pkgfmt takes them.
  static pkgfmt::Limits decodeLimits();

  // The process's file service, or nullptr with an error log naming `what` needed it.
  static eng::Files* files(const char* what);
};
