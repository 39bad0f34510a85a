/*
 * Converts float and double to text and back with snprintf and strtod, through one template for
 * each direction. shortest() adds digits until the text reads back equal, then picks the fixed or
 * the scientific form. parse() checks how the text begins, copies it into a terminated string and
 * lets strtod find where the number ends. The std functions at the bottom only forward to these
 * two. Both directions use the decimal point of the current C locale.
 */
#include "engine/platform/web/CharconvFill.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Shortest text that reads back as the same value, fixed or scientific, whichever is shorter
// (fixed on a tie), as the standard's shortest form.
template <typename T>
std::to_chars_result shortest(char* first, char* last, T value) {
  char buf[64];
  int len = 0;
  if (std::isnan(value)) {
    len = std::snprintf(buf, sizeof buf, "%s", std::signbit(value) ? "-nan" : "nan");
  } else if (std::isinf(value)) {
    len = std::snprintf(buf, sizeof buf, "%s", value < 0 ? "-inf" : "inf");
  } else if (value == 0) {
    len = std::snprintf(buf, sizeof buf, "%s", std::signbit(value) ? "-0" : "0");
  } else {
    // 9 significant digits identify any float and 17 any double, so the loop finds a match by
    // then.
    const int maxDigits = sizeof(T) == 4 ? 9 : 17;
    int digits = 1;
    char sci[64];
    for (; digits <= maxDigits; ++digits) {
      // For 150 one digit gives "2e+02", which reads back as 200; two give "1.5e+02", which
      // matches.
      std::snprintf(sci, sizeof sci, "%.*e", digits - 1, static_cast<double>(value));
      if (static_cast<T>(std::strtod(sci, nullptr)) == value) break;
    }
    if (digits > maxDigits) digits = maxDigits;
    // "1.5e+02" -> mantissa "1.5", exponent 2; the standard drops no exponent digits below two.
    const char* e = std::strchr(sci, 'e');
    const int exponent = std::atoi(e + 1);
    char fixed[400];
    // The decimals needed to show the same digits in fixed form: 0.25 has 2 digits and exponent
    // -1, so 2 - 1 + 1 = 2. For 150 the sum is -1, raised to 0.
    const int decimals = std::max(0, digits - 1 - exponent);
    const int fixedLen = std::snprintf(fixed, sizeof fixed, "%.*f", decimals, static_cast<double>(value));
    const int sciLen = static_cast<int>(std::strlen(sci));
    // 150 takes 3 characters against 7 and stays fixed; 100000 takes 6 against the 5 of "1e+05"
    // and turns scientific.
    if (fixedLen > 0 && fixedLen <= sciLen && fixedLen < static_cast<int>(sizeof buf)) {
      std::memcpy(buf, fixed, fixedLen + 1);
      len = fixedLen;
    } else {
      std::memcpy(buf, sci, sciLen + 1);
      len = sciLen;
    }
  }
  // Nothing is written when the text does not fit, and no terminator is added when it does.
  if (len < 0 || len > last - first) return {last, std::errc::value_too_large};
  std::memcpy(first, buf, len);
  return {first + len, std::errc()};
}

// On success the result points just past the number: "12.5abc" gives 12.5 and points at 'a'. On
// any error value keeps what it held.
template <typename T>
std::from_chars_result parse(const char* first, const char* last, T& value, std::chars_format fmt) {
  // No leading blanks, no '+', no hexadecimal unless asked for: what the standard accepts.
  const char* p = first;
  if (p < last && *p == '-') ++p;
  if (p == last || !(std::isdigit(static_cast<unsigned char>(*p)) || *p == '.' || *p == 'i' || *p == 'I' ||
                     *p == 'n' || *p == 'N'))
    return {first, std::errc::invalid_argument};
  // strtod needs a terminator, which the caller's range may lack. At most 4096 characters are
  // looked at.
  std::string text(first, static_cast<size_t>(std::min<std::ptrdiff_t>(last - first, 4096)));
  if (fmt != std::chars_format::hex) {
    // Stop before "x" of "0x": strtod would read on as hexadecimal.
    size_t x = text.find_first_of("xX");
    // "0x10" is cut to "0", so it reads as 0 and stops at the 'x'.
    if (x != std::string::npos) text.resize(x);
    if (fmt == std::chars_format::fixed) {
      size_t e = text.find_first_of("eE");
      // In fixed format an exponent is not part of the number: "1e5" reads as 1 and stops at the
      // 'e'.
      if (e != std::string::npos) text.resize(e);
    }
  }
  errno = 0;
  char* end = nullptr;
  const double d = std::strtod(text.c_str(), &end);
  if (end == text.c_str()) return {first, std::errc::invalid_argument};
  const char* stop = first + (end - text.c_str());
  // Only the part strtod used is searched: of "1e" it takes just the "1", so the text counts as
  // having no exponent.
  if (fmt == std::chars_format::scientific && std::memchr(first, 'e', stop - first) == nullptr &&
      std::memchr(first, 'E', stop - first) == nullptr)
    return {first, std::errc::invalid_argument};
  // 1e39 is a normal double but too big for a float, so errno alone would miss it. The isfinite
  // test lets a written "inf" through.
  const bool outOfRange = errno == ERANGE || (sizeof(T) == 4 && std::isfinite(d) && std::fabs(d) > 3.4028235e38);
  if (outOfRange) return {stop, std::errc::result_out_of_range};
  value = static_cast<T>(d);
  return {stop, std::errc()};
}

}  // namespace

namespace std {
to_chars_result to_chars(char* first, char* last, double value) { return shortest(first, last, value); }
to_chars_result to_chars(char* first, char* last, float value) { return shortest(first, last, value); }
from_chars_result from_chars(const char* first, const char* last, double& value, chars_format fmt) {
  return parse(first, last, value, fmt);
}
from_chars_result from_chars(const char* first, const char* last, float& value, chars_format fmt) {
  return parse(first, last, value, fmt);
}
}  // namespace std
