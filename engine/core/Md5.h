#pragma once
#include <string>
#include <string_view>

namespace eng {

// MD5 of the bytes as 32 lower-case hex digits. Kept for peers whose protocol signs with it;
// it protects nothing by itself.
std::string md5Hex(std::string_view bytes);

}  // namespace eng
