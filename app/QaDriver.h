#pragma once
#include <nlohmann/json.hpp>

#include <exception>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Coroutine.h"
#include "engine/core/Math.h"

// What the QA driver needs of the running game. Every input goes through the real input path.
class QaHost {
 public:
  virtual ~QaHost() = default;
  virtual void frame() = 0;  // run one frame
  // Game seconds the frame loop has counted so far: frames × step with a fixed step, else the
  // measured frame times. Waits and time-outs are measured on it, never in frames.
  virtual double clockSeconds() const = 0;
  virtual bool quitRequested() const = 0;
  // Pointer input at a screen pixel position.
  virtual void pointerDown(eng::Vec2 screen) = 0;
  virtual void pointerMove(eng::Vec2 screen) = 0;
  virtual void pointerUp(eng::Vec2 screen) = 0;
  // Typed text (UTF-8) into the input path, as the window's text input delivers it.
  virtual void textInput(const std::string& utf8) = 0;
  // Canvas coordinates (origin top-left, y down, canvas units) to screen pixels.
  virtual eng::Vec2 canvasToScreen(eng::Vec2 canvasTopLeft) const = 0;
  // Centre of a node (path from the canvas) in screen pixels, when it exists and is visible.
  virtual std::optional<eng::Vec2> nodeScreenCenter(const std::string& path) const = 0;
  virtual bool nodeVisible(const std::string& path) const = 0;
  virtual std::optional<eng::Vec2> cellScreenCenter(int x, int y) const = 0;
  virtual void advanceDeviceClock(int64_t ms) = 0;
  virtual bool screenshot(const std::string& path, std::string* error) = 0;
  virtual nlohmann::json dump() const = 0;
  // The dump as the one line a `dump` without a path answers: compact, keys sorted. A host may
  // write it without making the document.
  virtual std::string dumpText() const;
  virtual nlohmann::json dumpNodes() const = 0;
  // The dump's "state" and "panels" alone: `until` asks before every frame, and a host may
  // answer without making the whole dump.
  virtual std::string stateName() const;
  virtual std::vector<std::string> shownPanels() const;
  virtual void quit() = 0;  // leave as the player would: save, then exit
};

// One operation under way. It runs until it needs a frame and then waits: a desktop runner
// runs that frame itself, a browser's frame loop runs it and resumes the operation before the
// next one. co_return gives the failure message, empty on success.
class QaSteps {
 public:
  struct NeedFrame {};
  struct promise_type {
    std::string result;
    std::exception_ptr error;
    QaSteps get_return_object() { return QaSteps(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    std::suspend_always yield_value(NeedFrame) noexcept { return {}; }
    void return_value(std::string r) { result = std::move(r); }
    void unhandled_exception() { error = std::current_exception(); }
  };
  QaSteps() = default;
  QaSteps(QaSteps&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  QaSteps& operator=(QaSteps&& o) noexcept {
    if (this != &o) {
      if (h_) h_.destroy();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  ~QaSteps() {
    if (h_) h_.destroy();
  }
  // Runs on until the next frame is needed (true) or the operation has ended (false).
  bool next();
  // The failure message of an ended operation; empty on success.
  const std::string& result() const { return h_.promise().result; }
  bool valid() const { return static_cast<bool>(h_); }

 private:
  explicit QaSteps(std::coroutine_handle<promise_type> h) : h_(h) {}
  std::coroutine_handle<promise_type> h_;
};

// Runs a QA script: one JSON object a line. Returns 0, or 1 with the failing line on stderr.
class QaDriver {
 public:
  explicit QaDriver(QaHost& host) : host_(host) {}
  // "-" reads standard input as runInteractive does.
  int runFile(const std::string& path);
  int runText(const std::string& text);
  // One operation a line from `in`, each answered by one JSON line on `out`: {"ok":true},
  // {"ok":false,"error":...}, or for dump and dump_nodes without a path the document itself.
  // A failing line does not end the session; "quit" or the end of the input does (the end of the
  // input leaves as the player would). Returns 0.
  int runInteractive(std::istream& in, std::ostream& out);

  // For a host whose frames come from elsewhere (a browser's frame loop): start() begins one
  // operation line and resume(), called before every frame, moves it on: true while it waits
  // for the frame, false once it has ended. answer() is then its one-line JSON answer, as the
  // interactive mode writes it.
  void start(const std::string& line);
  bool resume();
  bool running() const { return current_.valid(); }
  std::string answer() const { return lastAnswer_; }

  // Value at a dotted path ("player.gold", "board.3.4.id", "panels.0"); null when absent.
  static const nlohmann::json* lookup(const nlohmann::json& root, const std::string& path);

 private:
  // Parses and runs one script line to its end, running the frames it needs; empty on success,
  // else the failure message.
  std::string runScriptLine(const std::string& line);
  QaSteps scriptLine(std::string line);
  // Empty result on success, else the failure message.
  QaSteps runLine(nlohmann::json op);
  QaSteps waitUntil(nlohmann::json op, double timeout);
  QaSteps drag(eng::Vec2 from, eng::Vec2 to);
  QaSteps tapAt(eng::Vec2 screen);
  QaSteps frames(int64_t n);
  // Frames until the game clock has moved on by at least this many seconds.
  QaSteps advance(double seconds);

  QaHost& host_;
  bool quit_ = false;
  // The one-line answer of a dump or dump_nodes without a path, for the caller to hand on.
  std::optional<std::string> answer_;
  QaSteps current_;
  std::string lastAnswer_;
};
