#include "common/JsonRead.h"

#include <charconv>
#include <cmath>

#include <spdlog/spdlog.h>

namespace jsonread {

namespace {

// Doubles from -2^63 up to (not including) 2^63 fit an int64_t exactly when whole.
constexpr double kTwo63 = 9223372036854775808.0;

std::optional<int64_t> wholeDouble(double d) {
  // The range test must come before the cast, which is undefined for a double outside int64_t.
  // 2^63 itself is refused because the largest int64_t is one less.
  if (!std::isfinite(d) || d != std::trunc(d) || d < -kTwo63 || d >= kTwo63) return std::nullopt;
  return static_cast<int64_t>(d);
}

std::optional<int64_t> wholeText(const std::string& s) {
  const char* b = s.data();
  const char* e = b + s.size();
  if (b == e) return std::nullopt;
  int64_t i = 0;
  auto [p, ec] = std::from_chars(b, e, i);
  if (ec == std::errc() && p == e) return i;
  // "20.0" or "2e1": only when the whole text is one number.
  double d = 0;
  // "20.0" stops the integer parse at the dot, so it arrives here and gives 20; "20.5" parses too,
  // but wholeDouble refuses it.
  auto [pd, ecd] = std::from_chars(b, e, d, std::chars_format::fixed | std::chars_format::scientific);
  if (ecd == std::errc() && pd == e) return wholeDouble(d);
  return std::nullopt;
}

}  // namespace

std::optional<int64_t> wholeNumber(const Json& v) {
  switch (v.type()) {
    case Json::value_t::number_integer:
      return v.get<int64_t>();
    case Json::value_t::number_unsigned: {
      const uint64_t u = v.get<uint64_t>();
      if (u > uint64_t(INT64_MAX)) return std::nullopt;
      return static_cast<int64_t>(u);
    }
    case Json::value_t::number_float:
      return wholeDouble(v.get<double>());
    case Json::value_t::string:
      return wholeText(v.get_ref<const std::string&>());
    default:
      return std::nullopt;
  }
}

std::optional<bool> Convert<bool>::from(const Json& v) {
  if (v.is_boolean()) return v.get<bool>();
  if (v.is_number()) {
    auto w = wholeNumber(v);
    if (w && (*w == 0 || *w == 1)) return *w == 1;
  }
  return std::nullopt;
}

std::optional<std::string> Convert<std::string>::from(const Json& v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_number() || v.is_boolean()) return v.dump();
  return std::nullopt;
}

namespace {
// Enough of the value to recognise it; a hostile document may hold megabytes.
std::string shown(const Json& v) {
  constexpr size_t kShown = 80;
  // A list or an object is described, not written out: it may be nested deep or be huge.
  if (v.is_array()) return "a list of " + std::to_string(v.size());
  if (v.is_object()) return "an object of " + std::to_string(v.size()) + " members";
  std::string s = v.dump(-1, ' ', false, Json::error_handler_t::replace);
  if (s.size() > kShown) s = s.substr(0, kShown) + "...";
  return s;
}
}  // namespace

void logUnreadable(std::string_view what, const Json& v, std::string_view kind) {
  spdlog::error("{} is {}, not {}; ignored", what, shown(v), kind);
}

void logOutOfRange(std::string_view what, const Json& v, std::string_view range) {
  spdlog::error("{} is {}, outside {}; ignored", what, shown(v), range);
}

}  // namespace jsonread
