#pragma once
#include <nlohmann/json.hpp>

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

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
  virtual nlohmann::json dumpNodes() const = 0;
  // The dump's "state" and "panels" alone: `until` asks before every frame, and a host may
  // answer without making the whole dump.
  virtual std::string stateName() const;
  virtual std::vector<std::string> shownPanels() const;
  virtual void quit() = 0;  // leave as the player would: save, then exit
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

  // Value at a dotted path ("player.gold", "board.3.4.id", "panels.0"); null when absent.
  static const nlohmann::json* lookup(const nlohmann::json& root, const std::string& path);

 private:
  // Parses and runs one script line; empty on success, else the failure message.
  std::string runScriptLine(const std::string& line);
  // Returns empty on success, else the failure message.
  std::string runLine(const nlohmann::json& op);
  std::string waitUntil(const nlohmann::json& op, double timeout);
  std::string drag(eng::Vec2 from, eng::Vec2 to);
  void tapAt(eng::Vec2 screen);
  void frames(int64_t n);
  // Frames until the game clock has moved on by at least this many seconds.
  void advance(double seconds);

  QaHost& host_;
  bool quit_ = false;
  // The document of a dump or dump_nodes without a path, for the caller to hand on.
  std::optional<nlohmann::json> answer_;
};
