#pragma once
#include <string>
#include <vector>

#include "engine/platform/Device.h"
#include "engine/platform/SystemLanguage.h"

namespace eng {

// The device on the desktop build: language from the command line or the environment, memory
// from the system, screen size from the window, links opened through SDL.
class DesktopDevice final : public Device {
 public:
  struct Options {
    // A SystemLanguage name ("English") or a locale ("zh_TW"); empty: from the environment.
    std::string language;
    int graphicsMemoryMB = 1024;
    // Headless: links are only logged, never opened.
    bool headless = false;
    int screenWidth = 1080;
    int screenHeight = 1920;
  };

  DesktopDevice();
  explicit DesktopDevice(Options options);

  std::string systemLanguage() const override { return systemLanguageName(language_); }
  SystemLanguage language() const { return language_; }
  int systemMemoryMB() const override;
  int graphicsMemoryMB() const override { return options_.graphicsMemoryMB; }
  int screenWidth() const override { return options_.screenWidth; }
  int screenHeight() const override { return options_.screenHeight; }
  bool openUrl(const std::string& url) override;
  void vibrate(int milliseconds) override;
  void quit() override { quitRequested_ = true; }
  bool quitRequested() const override { return quitRequested_; }

  void setScreenSize(int width, int height);
  // Called by the App on window focus events; forwards to onFocusChanged.
  void notifyFocusChanged(bool focused);
  bool headless() const { return options_.headless; }
  // Every link handed to the system (or, headless, that would have been), in order.
  const std::vector<std::string>& openedUrls() const { return openedUrls_; }

  // The language the environment names: LANGUAGE (its first entry), LC_ALL, LC_MESSAGES, LANG.
  static SystemLanguage languageFromEnvironment();
  // A language option as given on the command line: a SystemLanguage name or a locale.
  static SystemLanguage parseLanguage(const std::string& text);
  // Links the system may open: http, https and mailto.
  static bool isOpenableUrl(const std::string& url);

 private:
  Options options_;
  SystemLanguage language_;
  bool quitRequested_ = false;
  std::vector<std::string> openedUrls_;
};

}  // namespace eng
