/*
 * Converts between calendar fields, text and a count of local milliseconds, with no time zone
 * applied anywhere. Parsing only splits the text into numbers and leaves range checks to
 * makeDateTime, so both routes accept the same dates. The current time comes from the installed
 * clock through deviceLocalMillis, which has already added the offset.
 */
#include "engine/core/DateTime.h"

#include <cctype>
#include <cstdio>

#include "engine/core/Clock.h"

namespace eng {

using std::chrono::milliseconds;

DateTime dateTimeFromLocalMillis(int64_t localMs) { return DateTime(milliseconds(localMs)); }

int64_t localMillisOf(DateTime dt) { return dt.time_since_epoch().count(); }

std::optional<DateTime> makeDateTime(int year, int month, int day, int hour, int minute, int second,
                                     int millisecond) {
  if (year < 1 || year > 9999 || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 ||
      second > 59 || millisecond < 0 || millisecond > 999)
    return std::nullopt;
  date::year_month_day ymd{date::year(year), date::month(static_cast<unsigned>(month)),
                           date::day(static_cast<unsigned>(day))};
  // ok() knows month lengths and leap years, so 2026-02-29 gives nullopt while 2028-02-29 passes.
  if (month < 1 || month > 12 || day < 1 || !ymd.ok()) return std::nullopt;
  return DateTime(date::local_days(ymd).time_since_epoch()) + std::chrono::hours(hour) +
         std::chrono::minutes(minute) + std::chrono::seconds(second) + milliseconds(millisecond);
}

std::string formatDateTime(DateTime dt) {
  // Floor, not truncation, keeps the time of day non-negative before 1970: -1 ms falls on
  // 1969-12-31 with 23:59:59 left over.
  auto day = date::floor<date::days>(dt);
  date::year_month_day ymd{day};
  date::hh_mm_ss<milliseconds> t{dt - day};
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02u %02d:%02d:%02d", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                static_cast<int>(t.hours().count()), static_cast<int>(t.minutes().count()),
                static_cast<int>(t.seconds().count()));
  return buf;
}

namespace {

// Reads exactly 1..maxDigits decimal digits.
bool readNumber(std::string_view s, size_t& pos, int maxDigits, int& out) {
  size_t start = pos;
  int v = 0;
  // The digit limit also keeps v far from overflow. pos stops at the first character not taken,
  // which the caller must check.
  while (pos < s.size() && pos - start < static_cast<size_t>(maxDigits) &&
         std::isdigit(static_cast<unsigned char>(s[pos]))) {
    v = v * 10 + (s[pos] - '0');
    ++pos;
  }
  if (pos == start) return false;
  out = v;
  return true;
}

}  // namespace

std::optional<DateTime> parseDateTime(std::string_view text) {
  size_t b = 0, e = text.size();
  while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
  std::string_view s = text.substr(b, e - b);

  size_t pos = 0;
  int y, mo, d, h = 0, mi = 0, sec = 0;
  // The year needs all four digits: "26-01-02" stops at position 2 and is refused.
  if (!readNumber(s, pos, 4, y) || pos != 4) return std::nullopt;
  if (pos >= s.size() || (s[pos] != '-' && s[pos] != '/')) return std::nullopt;
  // The first separator is remembered so that a mix such as "2026-01/02" fails.
  char sep = s[pos++];
  if (!readNumber(s, pos, 2, mo)) return std::nullopt;
  if (pos >= s.size() || s[pos++] != sep) return std::nullopt;
  if (!readNumber(s, pos, 2, d)) return std::nullopt;
  if (pos < s.size()) {
    // Once a time part begins, hour and minute are required and seconds are optional: "2026-1-2
    // 7:05" reads as 07:05:00.
    if (s[pos] != ' ' && s[pos] != 'T') return std::nullopt;
    while (pos < s.size() && (s[pos] == ' ' || s[pos] == 'T')) ++pos;
    if (!readNumber(s, pos, 2, h)) return std::nullopt;
    if (pos >= s.size() || s[pos++] != ':') return std::nullopt;
    if (!readNumber(s, pos, 2, mi)) return std::nullopt;
    if (pos < s.size()) {
      if (s[pos++] != ':') return std::nullopt;
      if (!readNumber(s, pos, 2, sec)) return std::nullopt;
    }
    // Leftover text is refused, so a fraction such as ".123" makes the whole parse fail.
    if (pos != s.size()) return std::nullopt;
  }
  return makeDateTime(y, mo, d, h, mi, sec);
}

DateTime dateOnly(DateTime dt) { return date::floor<date::days>(dt); }

DateTime deviceLocalNow() { return dateTimeFromLocalMillis(deviceLocalMillis()); }

}  // namespace eng
