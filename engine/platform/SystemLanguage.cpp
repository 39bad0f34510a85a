/*
 * Maps between a language value, its English name and a platform locale string. Both parsers
 * lower-case their input first, so case does not matter. A name that matches nothing yields no
 * value, while every locale gets an answer: whatever is not recognised as Chinese becomes English.
 */
#include "engine/platform/SystemLanguage.h"

#include <algorithm>
#include <cctype>

namespace eng {

namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// Only values listed here can be found by systemLanguageFromName(); Unknown is one of them, so the
// name "unknown" succeeds.
constexpr SystemLanguage kAll[] = {SystemLanguage::Unknown, SystemLanguage::English,
                                   SystemLanguage::ChineseSimplified, SystemLanguage::ChineseTraditional};

}  // namespace

const char* systemLanguageName(SystemLanguage lang) {
  switch (lang) {
    case SystemLanguage::English: return "English";
    case SystemLanguage::ChineseSimplified: return "ChineseSimplified";
    case SystemLanguage::ChineseTraditional: return "ChineseTraditional";
    case SystemLanguage::Unknown: break;
  }
  return "Unknown";
}

std::optional<SystemLanguage> systemLanguageFromName(std::string_view name) {
  std::string n = lower(name);
  for (SystemLanguage l : kAll)
    if (lower(systemLanguageName(l)) == n) return l;
  return std::nullopt;
}

SystemLanguage systemLanguageFromLocale(std::string_view locale) {
  // Drop the encoding and modifier: "zh_CN.UTF-8@pinyin" -> "zh_cn".
  std::string l = lower(locale.substr(0, locale.find_first_of(".@")));
  std::replace(l.begin(), l.end(), '-', '_');
  // Requiring the underscore keeps longer codes such as "zho" from passing as "zh".
  if (l != "zh" && l.rfind("zh_", 0) != 0) return SystemLanguage::English;
  // The subtags after "zh": a script (hans/hant) and/or a region.
  std::string rest = l.size() > 2 ? l.substr(3) : "";
  // Compares whole subtags, so "mo" does not match inside a longer one.
  auto has = [&](std::string_view tag) {
    size_t pos = 0;
    while (pos <= rest.size()) {
      size_t end = rest.find('_', pos);
      if (end == std::string::npos) end = rest.size();
      if (std::string_view(rest).substr(pos, end - pos) == tag) return true;
      pos = end + 1;
    }
    return false;
  };
  // A written script outranks the region.
  if (has("hant")) return SystemLanguage::ChineseTraditional;
  if (has("hans")) return SystemLanguage::ChineseSimplified;
  // Reached only without a script: "zh-Hans-HK" is already Simplified, "zh_HK" becomes
  // Traditional, and plain "zh" or "zh_CN" falls through to Simplified.
  if (has("tw") || has("hk") || has("mo")) return SystemLanguage::ChineseTraditional;
  return SystemLanguage::ChineseSimplified;
}

}  // namespace eng
