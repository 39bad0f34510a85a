/*
 * Runs LocalSettings on a real settings file in a temporary folder: values from the file,
 * overrides that beat them, and typed reads that fall back when a value is absent or does not fit.
 * The settings are global, so a scoped object sets up folder, file service and a reset, and undoes
 * them on leaving.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "common/LocalSettings.h"
#include "engine/core/Log.h"
#include "engine/core/Services.h"
#include "engine/platform/Files.h"

namespace fs = std::filesystem;

namespace {

struct SettingsDir {
  // One folder a process: the tests of several build folders may run at once.
  fs::path dir = fs::temp_directory_path() / ("petalune_localsettings_" + std::to_string(::getpid()));
  // Built from dir, which therefore has to be declared first.
  eng::Files files{dir.string(), dir.string()};
  explicit SettingsDir(const std::string& content) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The temporary stream closes at the end of the statement, so the content is on disk before
    // anything reads it. Without content no file is made.
    if (!content.empty()) std::ofstream(dir / LocalSettings::kFile) << content;
    eng::services().files = &files;
    LocalSettings::reset();
  }
  ~SettingsDir() {
    eng::services().files = nullptr;
    LocalSettings::reset();
    fs::remove_all(dir);
  }
};

}  // namespace

TEST(LocalSettings, FileValuesCommandLineWinsAndTypedReads) {
  // "0.5" is a text and 30 a number on purpose; number and integer accept either form if the value
  // fits.
  SettingsDir d(R"({"adsFill":"0.5","adsLength":30,"strict":true,"host":"https://a.example","n":"x1"})");
  ASSERT_TRUE(LocalSettings::setOverride("host=http://127.0.0.1:9"));
  ASSERT_TRUE(LocalSettings::setOverride("extra=a=b"));  // only the first '=' splits
  EXPECT_FALSE(LocalSettings::setOverride("=x"));
  EXPECT_FALSE(LocalSettings::setOverride("noequals"));

  EXPECT_EQ(LocalSettings::text("host"), "http://127.0.0.1:9");
  EXPECT_EQ(LocalSettings::text("extra"), "a=b");
  EXPECT_DOUBLE_EQ(LocalSettings::number("adsFill", 1), 0.5);
  EXPECT_EQ(LocalSettings::integer("adsLength", 5), 30);
  EXPECT_TRUE(LocalSettings::flag("strict", false));
  EXPECT_EQ(LocalSettings::text("absent", "fb"), "fb");
  EXPECT_FALSE(LocalSettings::has("absent"));

  eng::LogCapture cap;
  EXPECT_DOUBLE_EQ(LocalSettings::number("n", 7), 7);
  EXPECT_EQ(LocalSettings::integer("adsFill", 3), 3);  // 0.5 is not whole
  // A text that is no switch value gives the fallback.
  EXPECT_TRUE(LocalSettings::flag("host", true));
  EXPECT_TRUE(cap.contains(spdlog::level::err, "setting n is not a number"));
  EXPECT_TRUE(cap.contains(spdlog::level::err, "setting adsFill is not a whole number"));

  // The file is read again on reload; overrides stay.
  std::ofstream(d.dir / LocalSettings::kFile) << R"({"adsFill":1,"host":"https://b.example"})";
  LocalSettings::reload();
  EXPECT_DOUBLE_EQ(LocalSettings::number("adsFill", 0), 1);
  EXPECT_EQ(LocalSettings::text("host"), "http://127.0.0.1:9");
  // Gone because the new file lacks it: a reload replaces the file's values instead of merging
  // them.
  EXPECT_FALSE(LocalSettings::has("adsLength"));
}

TEST(LocalSettings, BrokenOrMissingFileGivesFallbacks) {
  // No file, broken JSON, and valid JSON that is not an object. All give the fallback, but a
  // missing file is normal and stays unlogged.
  for (const char* content : {"", "{broken", "[1,2]"}) {
    SettingsDir d(content);
    eng::LogCapture cap;
    EXPECT_EQ(LocalSettings::text("host", "fb"), "fb") << content;
    EXPECT_EQ(cap.contains(spdlog::level::err, "settings.json"), std::string(content) != "") << content;
  }
}
