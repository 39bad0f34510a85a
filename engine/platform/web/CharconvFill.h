#pragma once
// The floating-point calls of <charconv> for the web toolchain's libc++, which has only the
// integer ones. Included into every C++ file of the web build.
#include <charconv>

namespace std {
to_chars_result to_chars(char* first, char* last, double value);
to_chars_result to_chars(char* first, char* last, float value);
from_chars_result from_chars(const char* first, const char* last, double& value,
                             chars_format fmt = chars_format::general);
from_chars_result from_chars(const char* first, const char* last, float& value,
                             chars_format fmt = chars_format::general);
}  // namespace std
