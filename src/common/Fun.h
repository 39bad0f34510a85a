#pragma once
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/DateTime.h"

// Text of a value with en-US formatting: numbers with "." and no grouping, booleans as
// "True"/"False", texts as they are; absent values (empty optional, null pointer, JSON null) as "".
namespace fun_detail {
std::string floatText(double v);
template <class T>
std::string toText(const T& v) {
  using D = std::decay_t<T>;
  if constexpr (std::is_same_v<D, std::string> || std::is_same_v<D, std::string_view>) {
    return std::string(v);
  } else if constexpr (std::is_same_v<D, const char*> || std::is_same_v<D, char*>) {
    return v ? std::string(v) : std::string();
  } else if constexpr (std::is_same_v<D, std::nullptr_t> || std::is_same_v<D, std::nullopt_t>) {
    return {};
  } else if constexpr (std::is_same_v<D, bool>) {
    return v ? "True" : "False";
  } else if constexpr (std::is_integral_v<D>) {
    return std::to_string(v);
  } else if constexpr (std::is_floating_point_v<D>) {
    return floatText(static_cast<double>(v));
  } else if constexpr (std::is_same_v<D, eng::DateTime>) {
    return eng::formatDateTime(v);
  } else if constexpr (std::is_same_v<D, nlohmann::json> || std::is_same_v<D, nlohmann::ordered_json>) {
    if (v.is_null()) return {};
    if (v.is_string()) return v.template get<std::string>();
    return v.dump();
  } else {
    static_assert(sizeof(D) == 0, "no text form for this type");
  }
}
template <class T>
std::string toText(const std::optional<T>& v) {
  return v ? toText(*v) : std::string();
}
template <class T>
std::string toText(const T* v) {
  return v ? toText(*v) : std::string();
}
}  // namespace fun_detail

// Time, conversion and file helpers shared by the game.
class Fun {
 public:
  static constexpr const char* filelink = "file://";
  static constexpr const char* culture = "en-US";

  // Writable data directory and packaged read-only data directory; set by the host at start.
  static std::string persistentDataPath;
  static std::string streamingAssetsPath;

  // --- time: the server clock (FunManager), or the device's local time without one
  static eng::DateTime Now() { return GetServerDate(); }
  static eng::DateTime GetServerDate();
  static std::string DateTime2Str(eng::DateTime dt);
  // The text parsed as a date-time; absent or unreadable: GetServerDate().
  static eng::DateTime ObjToDateTime(const std::optional<std::string>& obj);
  template <class T>
  static eng::DateTime ObjToDateTime(const T& obj) {
    return ObjToDateTime(std::optional<std::string>(fun_detail::toText(obj)));
  }
  // Whole seconds since 0001-01-01 00:00, divided by size (0 when size is 0).
  static int64_t TimeCycle(eng::DateTime dt, int64_t size);

  // --- conversions
  template <class T>
  static std::string ObjToStr(const T& obj) {
    return fun_detail::toText(obj);
  }
  // 0 when absent or not a 32-bit integer text.
  static int32_t ObjToInt32(const std::optional<std::string>& obj);
  template <class T>
  static int32_t ObjToInt32(const T& obj) {
    if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
      return std::in_range<int32_t>(obj) ? static_cast<int32_t>(obj) : 0;
    } else {
      return ObjToInt32(std::optional<std::string>(fun_detail::toText(obj)));
    }
  }
  // The last iWhere decimal digits of openid as a number; 0 with fewer digits (or too many
  // to fit).
  static int32_t Get_EndNumber(std::string_view openid, int iWhere);

  // --- files (a leading "file://" is removed first)
  static std::string StripFileLink(std::string_view path);
  static std::string GetLocalPath();
  static std::string GetStreamingAssetPath();
  static bool FileExists(std::string_view path);
  static bool DirectoryExists(std::string_view path);
  // Directory part of the path, with "\" turned into "/".
  static std::string GetFileDirectory(std::string_view path);
  // Creates the directory, then replaces the file in one step. Failures are logged, not raised;
  // the result tells whether the file was written.
  static bool StreamWriter(std::string_view path, std::string_view data);
  static bool StreamWriter(std::string_view path, const std::vector<uint8_t>& data);
  // The file's text; "" when missing or unreadable.
  static std::string StreamReader(std::string_view path);
};
