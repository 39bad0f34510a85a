#pragma once
#include <cstdint>
#include <map>
#include <string>

// Settings of this installation that are not game state: service hosts, keys, and the switches
// of the desktop stand-ins. They come from "settings.json" in the writable data directory (a flat
// JSON object) and from the command line's `--set key=value`, which wins. Read once, on first use.
class LocalSettings {
 public:
  static constexpr const char* kFile = "settings.json";

  // The value of `key` as text (a number or bool in the file is given in its JSON form), or
  // `fallback` when neither source has it.
  static std::string text(const std::string& key, const std::string& fallback = "");
  // The value as a number, or `fallback` (logged) when it is absent or not a number.
  static double number(const std::string& key, double fallback);
  static int64_t integer(const std::string& key, int64_t fallback);
  static bool flag(const std::string& key, bool fallback);
  static bool has(const std::string& key);

  // A command-line override, `key=value`. False (nothing set) when there is no '=' or no key.
  static bool setOverride(const std::string& assignment);
  // Reads the file again on next use; overrides stay.
  static void reload();
  // Forgets the file's values and the overrides (a new data directory). For tests.
  static void reset();

 private:
  static const std::map<std::string, std::string>& values();
};
