/*
 * Answers the Device questions on a desktop: a language fixed at construction, memory asked from
 * the system, a window size that callers push in, and links passed to SDL. openUrl() puts a link
 * through isOpenableUrl() before anything else, and openedUrls_ grows just when it returns true,
 * headless or not.
 */
#include "engine/platform/DesktopDevice.h"

#include <SDL.h>
#include <spdlog/spdlog.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace eng {

DesktopDevice::DesktopDevice() : DesktopDevice(Options{}) {}

// language_ is computed from options_, so options_ must stay declared before it in the class.
DesktopDevice::DesktopDevice(Options options)
    : options_(std::move(options)),
      language_(options_.language.empty() ? languageFromEnvironment() : parseLanguage(options_.language)) {}

SystemLanguage DesktopDevice::parseLanguage(const std::string& text) {
  // A text that names no language, or names Unknown, falls through to the locale parser.
  if (auto named = systemLanguageFromName(text); named && *named != SystemLanguage::Unknown) return *named;
  return systemLanguageFromLocale(text);
}

SystemLanguage DesktopDevice::languageFromEnvironment() {
  for (const char* var : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(var);
    if (!value || !*value) continue;
    std::string v = value;
    v = v.substr(0, v.find(':'));  // LANGUAGE is a list in order of preference
    // "C.UTF-8" names no language either, so the next variable gets its turn.
    if (v.empty() || v == "C" || v == "POSIX" || v.rfind("C.", 0) == 0) continue;
    return systemLanguageFromLocale(v);
  }
  return SystemLanguage::English;
}

int DesktopDevice::systemMemoryMB() const {
  long pages = sysconf(_SC_PHYS_PAGES);
  long pageSize = sysconf(_SC_PAGE_SIZE);
  // sysconf() gives -1 when it has no answer; callers see that as 0 MB.
  if (pages <= 0 || pageSize <= 0) return 0;
  // Widened before multiplying: 4194304 pages of 4096 bytes are 16384 MB, but their byte count
  // overflows 32 bits.
  long long mb = static_cast<long long>(pages) * pageSize / (1024 * 1024);
  return static_cast<int>(std::min<long long>(mb, 0x7fffffff));
}

bool DesktopDevice::isOpenableUrl(const std::string& url) {
  auto colon = url.find(':');
  if (colon == std::string::npos || colon + 1 >= url.size()) return false;
  std::string scheme = url.substr(0, colon);
  std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
  // Control characters and spaces have no place in a link handed to the system.
  if (std::any_of(url.begin(), url.end(), [](unsigned char c) { return c <= 0x20 || c == 0x7f; })) return false;
  if (scheme == "mailto") return true;
  return (scheme == "http" || scheme == "https") && url.compare(colon, 3, "://") == 0 && url.size() > colon + 3;
}

bool DesktopDevice::openUrl(const std::string& url) {
  if (!isOpenableUrl(url)) {
    spdlog::error("open url refused (only http, https and mailto links): {}", url);
    return false;
  }
  if (options_.headless) {
    spdlog::info("open url (headless, not opened): {}", url);
    openedUrls_.push_back(url);
    return true;
  }
  if (SDL_OpenURL(url.c_str()) != 0) {
    spdlog::error("open url {} failed: {}", url, SDL_GetError());
    return false;
  }
  spdlog::info("open url: {}", url);
  openedUrls_.push_back(url);
  return true;
}

void DesktopDevice::vibrate(int milliseconds) { spdlog::info("vibrate {} ms", milliseconds); }

void DesktopDevice::setScreenSize(int width, int height) {
  options_.screenWidth = width;
  options_.screenHeight = height;
}

void DesktopDevice::notifyFocusChanged(bool focused) {
  if (onFocusChanged) onFocusChanged(focused);
}

}  // namespace eng
