#pragma once
#include <spdlog/common.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

// Installs the default spdlog logger: stderr plus "petalune.log" in dataDir (rotated past a few
// MB), flushed after every line at info and above. An empty or unusable dataDir logs to stderr
// only. Safe to call again (e.g. once the data directory is known); active LogCaptures keep
// receiving lines.
void initLogging(const std::string& dataDir, spdlog::level::level_enum level = spdlog::level::info);

// The log file written by initLogging, or empty when there is none.
std::string logFilePath();

// Flushes the file sink (on focus loss and quit).
void flushLog();

// Records every line logged while it lives, for tests:
//   eng::LogCapture cap;  doSomething();  EXPECT_TRUE(cap.contains("text"));
// Lines of every level are captured (the logger level is lowered to trace while a capture lives;
// the other sinks keep their previous threshold so the console does not fill with debug lines).
class LogCapture {
 public:
  struct Line {
    spdlog::level::level_enum level;
    std::string text;  // the message alone, without time or level
  };

  explicit LogCapture(size_t capacity = 10000);
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // Whether some captured line contains the text.
  bool contains(std::string_view text) const;
  // The same, only among lines of exactly this level.
  bool contains(spdlog::level::level_enum level, std::string_view text) const;
  // How many captured lines contain the text.
  size_t count(std::string_view text) const;
  std::vector<Line> lines() const;
  // All captured messages, one a line (for failure messages in tests).
  std::string text() const;
  void clear();

  class Sink;

 private:
  std::shared_ptr<Sink> sink_;
};

}  // namespace eng
