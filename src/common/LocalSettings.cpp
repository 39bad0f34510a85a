/*
 * Answers setting look-ups from one process-wide store that is filled on first use. Every getter
 * goes through values(), which loads while the loaded flag is clear and then hands out the merged
 * map: the file's entries with the overrides laid on top. Values are held as text, and the typed
 * getters parse that text on each call. No lock guards the store.
 */
#include "common/LocalSettings.h"

#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "engine/core/Services.h"
#include "engine/platform/Files.h"
#include "engine/core/JsonDepth.h"

namespace {

struct Store {
  bool loaded = false;
  std::map<std::string, std::string> file;
  std::map<std::string, std::string> overrides;
  std::map<std::string, std::string> merged;
};

Store& store() {
  static Store s;
  return s;
}

void load(Store& s) {
  // Set before reading, so a missing file service or an unreadable file is not tried again until
  // reload() or reset() clears it.
  s.loaded = true;
  s.file.clear();
  eng::Files* f = eng::services().files;
  if (f) {
    const std::string path = f->writablePath(LocalSettings::kFile);
    const std::string text = eng::Files::readText(path);
    if (!text.empty()) {
      try {
        eng::requireJsonDepth(text);
        const auto j = nlohmann::json::parse(text);
        if (!j.is_object()) {
          spdlog::error("{} is not a JSON object, ignored", path);
        } else {
          for (const auto& [key, value] : j.items())
            s.file[key] = value.is_string() ? value.get<std::string>() : value.dump();
        }
      } catch (const std::exception& e) {
        spdlog::error("{} is not valid JSON, ignored: {}", path, e.what());
      }
    }
  }
  s.merged = s.file;
  for (const auto& [k, v] : s.overrides) s.merged[k] = v;
}

}  // namespace

const std::map<std::string, std::string>& LocalSettings::values() {
  Store& s = store();
  if (!s.loaded) load(s);
  return s.merged;
}

bool LocalSettings::has(const std::string& key) { return values().count(key) > 0; }

std::string LocalSettings::text(const std::string& key, const std::string& fallback) {
  const auto& v = values();
  auto it = v.find(key);
  return it == v.end() ? fallback : it->second;
}

double LocalSettings::number(const std::string& key, double fallback) {
  const auto& v = values();
  auto it = v.find(key);
  if (it == v.end()) return fallback;
  const char* begin = it->second.c_str();
  char* end = nullptr;
  errno = 0;
  const double d = std::strtod(begin, &end);
  // Refuses empty text, trailing characters ("12px"), overflow ("1e999") and "inf" or "nan".
  if (end == begin || *end != '\0' || errno == ERANGE || !std::isfinite(d)) {
    spdlog::error("setting {} is not a number ({}), using {}", key, it->second, fallback);
    return fallback;
  }
  return d;
}

int64_t LocalSettings::integer(const std::string& key, int64_t fallback) {
  // An absent key returns here so that a large fallback is not rounded by the trip through double.
  if (!has(key)) return fallback;
  const double d = number(key, static_cast<double>(fallback));
  // 9.0e15 lies just under 2^53, so a double holds every whole number in this range exactly:
  // "20.0" gives 20, "20.5" the fallback.
  if (d != std::floor(d) || d < -9.0e15 || d > 9.0e15) {
    spdlog::error("setting {} is not a whole number ({}), using {}", key, text(key), fallback);
    return fallback;
  }
  return static_cast<int64_t>(d);
}

bool LocalSettings::flag(const std::string& key, bool fallback) {
  if (!has(key)) return fallback;
  const std::string t = text(key);
  if (t == "true" || t == "1") return true;
  if (t == "false" || t == "0") return false;
  spdlog::error("setting {} is not true or false ({}), using {}", key, t, fallback);
  return fallback;
}

bool LocalSettings::setOverride(const std::string& assignment) {
  const auto eq = assignment.find('=');
  if (eq == std::string::npos || eq == 0) return false;
  Store& s = store();
  // Cut at the first '=': "a=b=c" sets a to "b=c", and "a=" stores an empty text.
  s.overrides[assignment.substr(0, eq)] = assignment.substr(eq + 1);
  // Before the first load merged is left alone, as load() lays all overrides over the file.
  if (s.loaded) s.merged[assignment.substr(0, eq)] = assignment.substr(eq + 1);
  return true;
}

void LocalSettings::reload() { store().loaded = false; }

void LocalSettings::reset() {
  Store& s = store();
  s.loaded = false;
  s.file.clear();
  s.overrides.clear();
  s.merged.clear();
}
