#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace eng {

// The device languages the engine tells apart. The game keys its language files by these names.
enum class SystemLanguage { Unknown, English, ChineseSimplified, ChineseTraditional };

// "English", "ChineseSimplified", "ChineseTraditional", "Unknown".
const char* systemLanguageName(SystemLanguage lang);
// The enumeration member of that name (case ignored).
std::optional<SystemLanguage> systemLanguageFromName(std::string_view name);
// A POSIX or BCP 47 locale such as "zh_CN.UTF-8", "zh-Hant-TW" or "en_US": simplified Chinese for
// mainland China, Singapore and the Hans script, traditional for Taiwan, Hong Kong, Macau and the
// Hant script, English for everything else.
SystemLanguage systemLanguageFromLocale(std::string_view locale);

}  // namespace eng
