/*
 * Fills the placeholders of key patterns by plain text replacement.
 */
#include "common/PrefsKey.h"

namespace {
void replaceAll(std::string& s, const std::string& what, const std::string& with) {
  // The search resumes after the inserted text, so an argument that itself contains the
  // placeholder cannot loop forever.
  for (size_t pos = s.find(what); pos != std::string::npos; pos = s.find(what, pos + with.size()))
    s.replace(pos, what.size(), with);
}
}  // namespace

std::string PrefsKey::format(const std::string& pattern, const std::string& arg0, const std::string& arg1) {
  std::string s = pattern;
  replaceAll(s, "{0}", arg0);
  replaceAll(s, "{1}", arg1);
  return s;
}

std::string PrefsKey::format(const std::string& pattern, long long arg0) {
  return format(pattern, std::to_string(arg0));
}
