#pragma once
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <date/date.h>

namespace eng {

// A local wall-clock date-time without a zone, to the millisecond.
using DateTime = date::local_time<std::chrono::milliseconds>;

// The local time line counted in milliseconds from 1970-01-01 00:00 (local, no zone).
DateTime dateTimeFromLocalMillis(int64_t localMs);
int64_t localMillisOf(DateTime dt);
// Builds a date-time from its fields; nullopt when the fields do not name a real moment.
std::optional<DateTime> makeDateTime(int year, int month, int day, int hour = 0, int minute = 0,
                                     int second = 0, int millisecond = 0);

// "yyyy-MM-dd HH:mm:ss" with en-US digits, no zone and no fraction (truncated to the second).
std::string formatDateTime(DateTime dt);
// Reads "yyyy-MM-dd HH:mm:ss" (also "yyyy-MM-dd", and "/" for "-"); surrounding blanks are
// ignored. Anything else, or a date that does not exist, gives nullopt.
std::optional<DateTime> parseDateTime(std::string_view text);

inline DateTime addMillis(DateTime dt, int64_t ms) { return dt + std::chrono::milliseconds(ms); }
// The calendar day of dt at 00:00.
DateTime dateOnly(DateTime dt);

// The device's local now: eng::clock() UTC millis plus the clock's local offset.
DateTime deviceLocalNow();

}  // namespace eng
