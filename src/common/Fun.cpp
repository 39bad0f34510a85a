/*
 * Gives the game its time, lenient conversions and file access. Time comes from the live
 * FunManager, or from the device when there is none. Conversions answer bad input with a fallback
 * instead of throwing. File calls strip the file scheme before they reach eng::Files, so paths
 * built here with the prefix can be passed straight back in.
 */
#include "common/Fun.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include <spdlog/spdlog.h>

#include "common/FunManager.h"
#include "engine/core/Services.h"
#include "engine/platform/Files.h"

std::string Fun::persistentDataPath;
std::string Fun::streamingAssetsPath;

namespace fun_detail {
std::string floatText(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
  char buf[64];
  // Writes the shortest text that reads back as the same double, whatever the locale. No
  // terminator is written, so the end comes from r.ptr.
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}
}  // namespace fun_detail

eng::DateTime Fun::GetServerDate() {
  if (FunManager::instance) return FunManager::instance->GetServerDateTime();
  return eng::deviceLocalNow();
}

std::string Fun::DateTime2Str(eng::DateTime dt) { return eng::formatDateTime(dt); }

eng::DateTime Fun::ObjToDateTime(const std::optional<std::string>& obj) {
  if (obj) {
    if (auto t = eng::parseDateTime(*obj)) return *t;
  }
  return GetServerDate();
}

int64_t Fun::TimeCycle(eng::DateTime dt, int64_t size) {
  if (size == 0) return 0;
  // Seconds from 0001-01-01 to 1970-01-01.
  constexpr int64_t kEpochFromYearOne = 62135596800;
  int64_t seconds = date::floor<std::chrono::seconds>(dt).time_since_epoch().count() + kEpochFromYearOne;
  // Times in the same cycle share a number. With size 86400, every time on 1970-01-01 gives
  // 62135596800 / 86400 = 719162, and the next day gives 719163.
  return seconds / size;
}

int32_t Fun::ObjToInt32(const std::optional<std::string>& obj) {
  if (!obj) return 0;
  std::string_view s = *obj;
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  // from_chars accepts a minus sign but no plus sign.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  int32_t v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // The whole text must be consumed, so "12a" gives 0 rather than 12. So does "2147483648", which
  // is out of range.
  if (ec != std::errc() || p != s.data() + s.size() || s.empty()) return 0;
  return v;
}

int32_t Fun::Get_EndNumber(std::string_view openid, int iWhere) {
  if (iWhere <= 0) return 0;
  std::string digits;
  for (char c : openid)
    if (c >= '0' && c <= '9') digits += c;
  if (digits.size() < static_cast<size_t>(iWhere)) return 0;
  // Digits are gathered from the whole text, not just its tail: "a12b345" with iWhere 4 gives
  // "12345" and then 2345. Leading zeros vanish, so "07" becomes 7.
  std::string_view last = std::string_view(digits).substr(digits.size() - iWhere);
  int32_t v = 0;
  auto [p, ec] = std::from_chars(last.data(), last.data() + last.size(), v);
  return ec == std::errc() && p == last.data() + last.size() ? v : 0;
}

std::string Fun::StripFileLink(std::string_view path) { return eng::Files::stripFileScheme(path); }

namespace {
std::string writableDir() {
  // A path set by the host wins over the file service. With neither, the result is empty and
  // GetLocalPath returns the bare prefix.
  if (!Fun::persistentDataPath.empty()) return Fun::persistentDataPath;
  if (auto* f = eng::services().files) return f->writableDir();
  return {};
}
std::string packagedDir() {
  if (!Fun::streamingAssetsPath.empty()) return Fun::streamingAssetsPath;
  if (auto* f = eng::services().files) return f->packagedDir();
  return {};
}
}  // namespace

std::string Fun::GetLocalPath() { return std::string(filelink) + writableDir(); }

std::string Fun::GetStreamingAssetPath() {
#ifdef __ANDROID__
  return packagedDir();
#else
  return std::string(filelink) + packagedDir();
#endif
}

bool Fun::FileExists(std::string_view path) { return eng::Files::isFile(StripFileLink(path)); }

bool Fun::DirectoryExists(std::string_view path) { return eng::Files::isDirectory(StripFileLink(path)); }

std::string Fun::GetFileDirectory(std::string_view path) {
  std::string p = StripFileLink(path);
  // Done before the search so that both kinds of separator count: "a\b/c.txt" gives "a/b".
  std::replace(p.begin(), p.end(), '\\', '/');
  size_t slash = p.find_last_of('/');
  if (slash == std::string::npos) return {};
  // For "/a.txt" the cut below would give an empty text, which already means that the path has no
  // directory.
  if (slash == 0) return "/";
  return p.substr(0, slash);
}

bool Fun::StreamWriter(std::string_view path, std::string_view data) {
  std::string p = StripFileLink(path);
  std::string error;
  if (eng::Files::writeAtomic(p, data, &error)) return true;
  spdlog::error("文件写入失败:" + p + " Error:" + error);
  return false;
}

bool Fun::StreamWriter(std::string_view path, const std::vector<uint8_t>& data) {
  // Views the bytes in place without copying. The size is passed along, so zero bytes in the data
  // do not end it.
  return StreamWriter(path, std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
}

std::string Fun::StreamReader(std::string_view path) { return eng::Files::readText(StripFileLink(path)); }
