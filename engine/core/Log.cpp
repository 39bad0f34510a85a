/*
 * Builds the process's default logger and lets captures attach to it to record messages in memory.
 * Shared state behind one mutex holds the requested level and the live captures, so that a logger
 * installed later can take over both. Attaching or detaching a capture recomputes the levels of
 * the logger and its ordinary sinks. Queries on a capture work on a copied snapshot, so their
 * searches run outside the sink's lock.
 */
#include "engine/core/Log.h"

#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <mutex>

namespace eng {

// A bounded in-memory sink that drops its oldest line when full. It shares the mutex_ of base_sink
// between logging and reading.
class LogCapture::Sink final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  // Capacity is at least 1, because with 0 the size check in sink_it_ would pop from an empty
  // deque.
  explicit Sink(size_t capacity) : capacity_(capacity ? capacity : 1) {}

  std::vector<Line> snapshot() {
    std::lock_guard<std::mutex> lock(mutex_);
    return {lines_.begin(), lines_.end()};
  }
  void reset() {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.clear();
  }

 protected:
  // base_sink calls this with mutex_ already held, so it must not be locked again here. The
  // payload is only a view into the message, hence the copy into a string.
  void sink_it_(const spdlog::details::log_msg& msg) override {
    if (lines_.size() >= capacity_) lines_.pop_front();
    lines_.push_back({msg.level, std::string(msg.payload.data(), msg.payload.size())});
  }
  void flush_() override {}

 private:
  size_t capacity_;
  std::deque<Line> lines_;
};

namespace {

constexpr const char* kPattern = "[%Y-%m-%d %H:%M:%S.%e] [%l] %v";
constexpr size_t kMaxLogBytes = 4 * 1024 * 1024;
// spdlog counts the rotated files beside the live one, so the logs take about 3 x 4 MiB = 12 MiB
// at most.
constexpr size_t kKeptLogFiles = 2;

struct LogState {
  std::mutex mutex;
  std::vector<std::shared_ptr<LogCapture::Sink>> captures;
  // The level the game asked for; the logger runs at trace only while a capture lives.
  spdlog::level::level_enum baseLevel = spdlog::level::info;
  // Set once initLogging has chosen a level; until then the first capture takes the level from the
  // existing logger.
  bool baseLevelKnown = false;
  std::string filePath;
  std::shared_ptr<spdlog::sinks::rotating_file_sink_mt> fileSink;
};

LogState& state() {
  static LogState s;
  return s;
}

// Compares addresses, since the logger holds its sinks as base pointers.
bool isCaptureSink(const LogState& st, const spdlog::sink_ptr& sink) {
  return std::any_of(st.captures.begin(), st.captures.end(),
                     [&](const auto& c) { return c.get() == sink.get(); });
}

// Capture mode: the logger passes everything and the ordinary sinks filter at the base level,
// so captures see debug lines without the console showing them. Called with the mutex held.
void applyLevels(LogState& st, spdlog::logger& logger) {
  bool capturing = !st.captures.empty();
  for (auto& sink : logger.sinks()) {
    if (isCaptureSink(st, sink)) continue;
    sink->set_level(capturing ? st.baseLevel : spdlog::level::trace);
  }
  // With base level info and a capture alive, a debug line passes the logger, is stopped by the
  // ordinary sinks and reaches the capture. When the last capture goes, those sinks return to
  // trace and the logger alone filters.
  logger.set_level(capturing ? spdlog::level::trace : st.baseLevel);
}

}  // namespace

void initLogging(const std::string& dataDir, spdlog::level::level_enum level) {
  auto& st = state();
  std::string fileError;
  std::shared_ptr<spdlog::sinks::rotating_file_sink_mt> fileSink;
  std::string filePath;
  if (!dataDir.empty()) {
    std::error_code ec;
    // The error code keeps a failed creation from throwing here; if the file then cannot be
    // opened, the catch below handles it.
    std::filesystem::create_directories(dataDir, ec);
    filePath = (std::filesystem::path(dataDir) / "petalune.log").string();
    try {
      fileSink = std::make_shared<spdlog::sinks::rotating_file_sink_mt>(filePath, kMaxLogBytes, kKeptLogFiles);
    } catch (const spdlog::spdlog_ex& e) {
      // The message is kept for later, as the new logger that should report it does not exist yet.
      fileError = e.what();
      filePath.clear();
    }
  }

  std::vector<spdlog::sink_ptr> sinks;
  sinks.push_back(std::make_shared<spdlog::sinks::stderr_color_sink_mt>());
  if (fileSink) sinks.push_back(fileSink);
  auto logger = std::make_shared<spdlog::logger>("petalune", sinks.begin(), sinks.end());
  logger->set_pattern(kPattern);
  // Every line worth reading is on disk at once, so a tail of the file follows play as it happens
  // and a crash loses nothing of it.
  logger->flush_on(spdlog::level::info);
  {
    std::lock_guard<std::mutex> lock(st.mutex);
    st.baseLevel = level;
    st.baseLevelKnown = true;
    st.filePath = filePath;
    st.fileSink = fileSink;
    // Captures join after set_pattern and before applyLevels, which must see them in place to
    // choose the capture levels.
    for (auto& c : st.captures) logger->sinks().push_back(c);
    applyLevels(st, *logger);
  }
  spdlog::set_default_logger(logger);
  // Reported only after the new logger is the default, so the error appears in its stderr output.
  if (!fileError.empty()) spdlog::error("log file in {} could not be opened: {}", dataDir, fileError);
}

std::string logFilePath() {
  auto& st = state();
  std::lock_guard<std::mutex> lock(st.mutex);
  return st.filePath;
}

void flushLog() {
  if (auto logger = spdlog::default_logger()) logger->flush();
}

LogCapture::LogCapture(size_t capacity) : sink_(std::make_shared<Sink>(capacity)) {
  auto& st = state();
  auto logger = spdlog::default_logger();
  std::lock_guard<std::mutex> lock(st.mutex);
  // Only the first capture may read the logger's level: a second would find the trace level set by
  // the first and take it for the base.
  if (st.captures.empty() && !st.baseLevelKnown) st.baseLevel = logger->level();
  st.captures.push_back(sink_);
  logger->sinks().push_back(sink_);
  applyLevels(st, *logger);
}

// The sink leaves both lists before applyLevels runs. Left in the captures list it would keep the
// logger at trace; left only in the logger it would be treated as an ordinary sink.
LogCapture::~LogCapture() {
  auto& st = state();
  auto logger = spdlog::default_logger();
  std::lock_guard<std::mutex> lock(st.mutex);
  auto& sinks = logger->sinks();
  sinks.erase(std::remove(sinks.begin(), sinks.end(), std::static_pointer_cast<spdlog::sinks::sink>(sink_)),
              sinks.end());
  st.captures.erase(std::remove(st.captures.begin(), st.captures.end(), sink_), st.captures.end());
  applyLevels(st, *logger);
}

bool LogCapture::contains(std::string_view text) const { return count(text) > 0; }

bool LogCapture::contains(spdlog::level::level_enum level, std::string_view text) const {
  for (const auto& l : sink_->snapshot())
    if (l.level == level && l.text.find(text) != std::string::npos) return true;
  return false;
}

size_t LogCapture::count(std::string_view text) const {
  size_t n = 0;
  for (const auto& l : sink_->snapshot())
    if (l.text.find(text) != std::string::npos) ++n;
  return n;
}

std::vector<LogCapture::Line> LogCapture::lines() const { return sink_->snapshot(); }

std::string LogCapture::text() const {
  std::string out;
  for (const auto& l : sink_->snapshot()) {
    out += l.text;
    out += '\n';
  }
  return out;
}

void LogCapture::clear() { sink_->reset(); }

}  // namespace eng
