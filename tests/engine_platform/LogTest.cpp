/*
 * Drives logging through spdlog's free functions and reads the lines back from a LogCapture or
 * from the log file in a temporary folder. Captures can be nested, and they go on receiving lines
 * after initLogging is called again. The default logger belongs to the whole process, so what
 * initLogging sets up outlasts the test that called it.
 */
#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

#include "engine/core/Log.h"
#include "engine/platform/Files.h"
#include "TempDir.h"

namespace {

TEST(Log, CaptureSeesEveryLevelWithoutChangingTheLoggerForGood) {
  auto before = spdlog::default_logger()->level();
  {
    // The capture has its own block so that its destructor has run before the level is compared at
    // the end.
    eng::LogCapture cap;
    spdlog::debug("debug line {}", 1);
    spdlog::error("文件写入失败:{} Error:{}", "/x", "disk full");
    EXPECT_TRUE(cap.contains("debug line 1"));
    EXPECT_TRUE(cap.contains(spdlog::level::err, "文件写入失败:/x Error:disk full"));
    EXPECT_FALSE(cap.contains(spdlog::level::info, "文件写入失败"));
    EXPECT_EQ(cap.count("line"), 1u);
    {
      eng::LogCapture inner;
      spdlog::info("both see this");
      EXPECT_TRUE(inner.contains("both see this"));
      // inner was created after the debug line, so it holds just what was logged since; the outer
      // capture receives that later line as well.
      EXPECT_FALSE(inner.contains("debug line"));
    }
    EXPECT_TRUE(cap.contains("both see this"));
    cap.clear();
    EXPECT_TRUE(cap.lines().empty());
  }
  EXPECT_EQ(spdlog::default_logger()->level(), before);
}

TEST(Log, InitLoggingWritesTheFileAndMayBeCalledAgain) {
  TempDir a, b;
  eng::LogCapture cap;  // alive across both calls
  eng::initLogging(a.path, spdlog::level::info);
  spdlog::info("first file");
  // Debug lies below the info level given to initLogging, so the file skips this line while the
  // capture still gets it.
  spdlog::debug("too detailed for the file");
  eng::initLogging(b.path, spdlog::level::info);
  spdlog::warn("second file");
  eng::flushLog();

  EXPECT_EQ(eng::logFilePath(), b / "petalune.log");
  std::string first = eng::Files::readText(a / "petalune.log");
  std::string second = eng::Files::readText(b / "petalune.log");
  EXPECT_NE(first.find("[info] first file"), std::string::npos) << first;
  EXPECT_EQ(first.find("too detailed"), std::string::npos);
  EXPECT_NE(second.find("[warning] second file"), std::string::npos) << second;
  EXPECT_TRUE(cap.contains("first file"));
  EXPECT_TRUE(cap.contains("too detailed for the file"));
  EXPECT_TRUE(cap.contains("second file"));

  // A directory that cannot be made still leaves a working logger.
  eng::Files::writeAtomic(a / "plain", "x");
  // plain was just written as a regular file, so a folder beneath it cannot be made.
  eng::initLogging(a / "plain/sub", spdlog::level::info);
  EXPECT_TRUE(cap.contains(spdlog::level::err, "could not be opened"));
  EXPECT_EQ(eng::logFilePath(), "");
  spdlog::info("still logging");
  EXPECT_TRUE(cap.contains("still logging"));
}

TEST(Log, LinesAtInfoAndAboveReachTheFileAsTheyAreLogged) {
  TempDir dir;
  eng::initLogging(dir.path, spdlog::level::info);
  const std::string file = dir / "petalune.log";
  // No flushLog, no shutdown: what a tail of the file shows while the game runs.
  spdlog::info("tapped a producer");
  EXPECT_NE(eng::Files::readText(file).find("[info] tapped a producer"), std::string::npos);
  spdlog::error("a save failed");
  EXPECT_NE(eng::Files::readText(file).find("[error] a save failed"), std::string::npos);
  eng::initLogging("", spdlog::level::info);  // let go of the file before the folder goes
}

}  // namespace
