#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/Fun.h"

// The older helper set used by the loaders and the identity check.
class CFunc {
 public:
  static constexpr const char* filelink = "file://";

  template <class T>
  static std::string ObjToStr(const T& obj) {
    return fun_detail::toText(obj);
  }
  // MD5 of the UTF-8 bytes, 32 lowercase hex digits.
  static std::string CommonMD5(std::string_view str);
  static std::string GetLocalPath() { return Fun::GetLocalPath(); }
  static bool FileExists(std::string_view path) { return Fun::FileExists(path); }
  static bool StreamWriter(std::string_view path, const std::vector<uint8_t>& data) {
    return Fun::StreamWriter(path, data);
  }
};
