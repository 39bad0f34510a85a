/*
 * Checks what the desktop device reports and what it refuses: the system language, links, memory,
 * screen size, focus and quit requests. Language can come from the options or from locale
 * variables, so the environment test first clears those variables through LocaleEnv, which
 * restores them on leaving. Link handling is judged by the list of opened addresses together with
 * the captured log.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <map>
#include <optional>

#include "engine/core/Log.h"
#include "engine/platform/DesktopDevice.h"

namespace {

using eng::DesktopDevice;
using eng::SystemLanguage;

DesktopDevice::Options headless(std::string language = "") {
  DesktopDevice::Options o;
  o.language = std::move(language);
  o.headless = true;
  return o;
}

// Sets locale variables for one test and puts the old values back.
class LocaleEnv {
 public:
  static constexpr const char* kVars[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
  // Clears the variables as well as saving them, so the tester's own locale cannot decide the
  // result. Each value is copied before unsetenv, which may invalidate the pointer from getenv.
  LocaleEnv() {
    for (const char* v : kVars) {
      if (const char* s = getenv(v)) saved_[v] = s;
      unsetenv(v);
    }
  }
  ~LocaleEnv() {
    for (const char* v : kVars) {
      // A variable that was absent is removed again, since an empty one is not the same as an
      // unset one.
      if (saved_.count(v)) setenv(v, saved_[v].c_str(), 1);
      else unsetenv(v);
    }
  }

 private:
  std::map<std::string, std::string> saved_;
};

TEST(DesktopDevice, LanguageFromNamesAndLocales) {
  // An explicit script outranks the region, so zh-Hans-HK is simplified although zh_HK is
  // traditional. The language code must match whole, hence zhx_CN is not Chinese, and languages
  // without an entry of their own, such as French, come out as English.
  struct Case {
    const char* given;
    const char* expected;
  } cases[] = {
      {"zh_CN.UTF-8", "ChineseSimplified"}, {"zh_SG", "ChineseSimplified"},   {"zh-Hans-CN", "ChineseSimplified"},
      {"zh_Hans", "ChineseSimplified"},     {"zh", "ChineseSimplified"},      {"zh_TW.UTF-8", "ChineseTraditional"},
      {"zh_HK", "ChineseTraditional"},      {"zh-Hant", "ChineseTraditional"}, {"zh-Hans-HK", "ChineseSimplified"},
      {"en_US.UTF-8", "English"},           {"fr_FR", "English"},             {"zhx_CN", "English"},
      {"ChineseTraditional", "ChineseTraditional"}, {"english", "English"},
  };
  for (const auto& c : cases) {
    DesktopDevice d(headless(c.given));
    EXPECT_EQ(d.systemLanguage(), c.expected) << c.given;
  }
}

TEST(DesktopDevice, LanguageFromTheEnvironment) {
  LocaleEnv env;
  EXPECT_EQ(DesktopDevice().systemLanguage(), "English");  // nothing set
  setenv("LANG", "zh_TW.UTF-8", 1);
  EXPECT_EQ(DesktopDevice().systemLanguage(), "ChineseTraditional");
  setenv("LANGUAGE", "zh_CN:en_US", 1);  // the preferred list outranks LANG
  EXPECT_EQ(DesktopDevice().systemLanguage(), "ChineseSimplified");
  unsetenv("LANGUAGE");
  setenv("LC_ALL", "C", 1);  // the C locale names no language
  // LC_ALL is passed over rather than ending the search, so LANG, still zh_TW, decides.
  EXPECT_EQ(DesktopDevice().systemLanguage(), "ChineseTraditional");
  // The command line wins over everything.
  EXPECT_EQ(DesktopDevice(headless("English")).systemLanguage(), "English");
}

TEST(DesktopDevice, OpensOnlyWebAndMailLinks) {
  DesktopDevice d(headless());
  eng::LogCapture log;
  for (const char* ok : {"https://policy.petalune.example/resource/file/service_policy/merge/cn/privacy.html",
                         "HTTP://example.com", "mailto:support@petalune.example?subject=Petalune"}) {
    EXPECT_TRUE(d.openUrl(ok)) << ok;
  }
  for (const char* bad : {"file:///etc/passwd", "javascript:alert(1)", "ftp://example.com/x", "http://a b",
                          "https://x\n--flag", "/usr/bin/xterm", "", "http:"}) {
    EXPECT_FALSE(d.openUrl(bad)) << bad;
  }
  EXPECT_EQ(d.openedUrls().size(), 3u);
  // One message for each of the eight refused links above; a link added to that list changes this
  // count.
  EXPECT_EQ(log.count("open url refused"), 8u) << log.text();
  EXPECT_TRUE(log.contains("mailto:support@petalune.example?subject=Petalune"));
}

TEST(DesktopDevice, MemoryScreenFocusAndQuit) {
  auto options = headless();
  options.graphicsMemoryMB = 2048;
  DesktopDevice d(options);
  // The amount depends on the machine, so only its sign can be checked.
  EXPECT_GT(d.systemMemoryMB(), 0);
  EXPECT_EQ(d.graphicsMemoryMB(), 2048);
  d.setScreenSize(720, 1280);
  EXPECT_EQ(d.screenWidth(), 720);
  EXPECT_EQ(d.screenHeight(), 1280);

  std::vector<bool> focus;
  d.onFocusChanged = [&](bool f) { focus.push_back(f); };
  d.notifyFocusChanged(false);
  d.notifyFocusChanged(true);
  EXPECT_EQ(focus, (std::vector<bool>{false, true}));

  EXPECT_FALSE(d.quitRequested());
  d.quit();
  EXPECT_TRUE(d.quitRequested());
}

}  // namespace
