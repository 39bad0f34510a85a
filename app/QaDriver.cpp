/*
 * Runs QA script lines as coroutines that pause whenever the game has to draw a frame. A line is
 * parsed by scriptLine, checked and carried out by runLine, and each pause of an inner step is
 * passed outwards until someone runs a frame: runScriptLine does so itself, while resume leaves it
 * to the caller's frame loop. Failures travel back as the coroutine's result text, with an empty
 * text meaning success. A dump without a path leaves its output in answer_, which callers clear
 * before a line and read after it.
 */
#include "QaDriver.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iostream>
#include <limits>
#include <map>
#include <sstream>
#include "engine/core/JsonDepth.h"

using nlohmann::json;

namespace {

// A sum of fixed steps is not exact (150 × 1/60 can fall a hair short of 2.5): the clock
// counts as there when it is this close.
constexpr double kClockSlack = 1e-6;

// The operations and the arguments each takes (listed in this order by error messages).
const std::map<std::string, std::vector<std::string>>& knownOps() {
  // Being a std::map, it lists the operations alphabetically in the "unknown operation" message. A
  // new operation needs an entry here as well as a branch in runLine, or it is refused before the
  // branch is reached.
  static const std::map<std::string, std::vector<std::string>> ops = {
      {"frames", {"n"}},
      {"wait", {"seconds"}},
      {"until", {"panel", "node", "state", "timeout"}},
      {"tap", {"node", "x", "y"}},
      {"tap_cell", {"cell"}},
      {"type", {"node", "text"}},
      {"drag", {"from_cell", "to_cell", "from", "to"}},
      {"clock", {"advance_ms"}},
      {"screenshot", {"path"}},
      {"dump", {"path"}},
      {"dump_nodes", {"path"}},
      {"expect", {"path", "equals", "at_least", "at_most"}},
      {"quit", {}},
  };
  return ops;
}

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

std::string listOf(const std::vector<std::string>& names, bool quote) {
  std::string out;
  for (const std::string& n : names) out += (out.empty() ? "" : ", ") + (quote ? quoted(n) : n);
  return out;
}

// Texts from the game need not be valid UTF-8; dumping them must not throw.
std::string compact(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }
std::string pretty(const json& j) { return j.dump(2, ' ', false, json::error_handler_t::replace); }

std::string seconds(double s) {
  std::ostringstream out;
  out << s << " s";
  return out.str();
}

// Typed reading of one operation's arguments. The first problem is kept and names the argument,
// what it should be and what the line gave, so a script author can mend the line from it.
class Args {
 public:
  Args(const json& op, const std::string& name) : op_(op), name_(name) {}

  const std::string& error() const { return error_; }
  bool has(const char* key) const { return op_.contains(key); }
  void fail(const std::string& message) {
    // Later problems are dropped, so callers may read several arguments in a row and test error()
    // once before acting on the values.
    if (error_.empty()) error_ = message;
  }

  double number(const char* key, std::optional<double> fallback = std::nullopt) {
    // An absent key with a fallback is no error, but a key of the wrong type is one even when a
    // fallback exists. After an error the returned 0 is only a placeholder.
    const json* v = get(key, "a number", fallback.has_value());
    if (!v) return fallback.value_or(0);
    if (v->is_number()) return v->get<double>();
    wrong(key, "a number", *v);
    return 0;
  }
  double nonNegative(const char* key, std::optional<double> fallback = std::nullopt) {
    double d = number(key, fallback);
    // Indexing a const json needs the key to be present. That holds because a missing argument
    // reads as 0 or as the fallback, so a fallback must not be negative.
    if (d < 0) fail(quoted(key) + " must be 0 or more, not " + op_[key].dump());
    return d;
  }
  int64_t whole(const char* key) {
    const json* v = get(key, "a whole number", false);
    if (!v) return 0;
    // An unsigned value above the int64_t maximum would change its value in the conversion, so it
    // falls through to the error instead.
    if (v->is_number_integer() && !(v->is_number_unsigned() && v->get<uint64_t>() > uint64_t(std::numeric_limits<int64_t>::max())))
      return v->get<int64_t>();
    // Whole numbers written as floats are accepted: 3.0 gives 3 and 1e3 gives 1000, while 2.5 is
    // refused. Below 9e15 a double still holds every whole number exactly.
    if (v->is_number_float()) {
      double d = v->get<double>();
      if (d == std::floor(d) && std::fabs(d) < 9e15) return static_cast<int64_t>(d);
    }
    wrong(key, "a whole number", *v);
    return 0;
  }
  std::string text(const char* key) {
    const json* v = get(key, "a text", false);
    if (!v) return {};
    if (v->is_string()) return v->get<std::string>();
    wrong(key, "a text", *v);
    return {};
  }
  // A board cell [x, y]: column x from the left, row y from the top.
  std::pair<int, int> cell(const char* key) {
    const char* kind = "a cell [x, y] of two whole numbers";
    const json* v = get(key, kind, false);
    if (!v) return {0, 0};
    // The limit of one million keeps the later get<int>() in range. Unlike whole(), this refuses
    // 3.0, because only JSON integers count as coordinates.
    auto coordinate = [](const json& c) { return c.is_number_integer() && std::fabs(c.get<double>()) < 1e6; };
    if (v->is_array() && v->size() == 2 && coordinate((*v)[0]) && coordinate((*v)[1]))
      return {(*v)[0].get<int>(), (*v)[1].get<int>()};
    wrong(key, kind, *v);
    return {0, 0};
  }
  // A canvas point [x, y] in canvas units, origin top-left.
  eng::Vec2 point(const char* key) {
    const char* kind = "a point [x, y] of two numbers (canvas units)";
    const json* v = get(key, kind, false);
    if (!v) return {0, 0};
    if (v->is_array() && v->size() == 2 && (*v)[0].is_number() && (*v)[1].is_number())
      return {(*v)[0].get<float>(), (*v)[1].get<float>()};
    wrong(key, kind, *v);
    return {0, 0};
  }

 private:
  const json* get(const char* key, const char* kind, bool optional) {
    auto it = op_.find(key);
    // The pointer leads into the caller's document and is valid only as long as that document is
    // unchanged.
    if (it != op_.end()) return &*it;
    if (!optional) fail(name_ + " needs " + quoted(key) + " (" + kind + ")");
    return nullptr;
  }
  void wrong(const char* key, const char* kind, const json& v) {
    fail(quoted(key) + " must be " + kind + ", not " + compact(v));
  }

  // Both are references, so the operation and its name must outlive this object. In runLine all
  // three live in the same coroutine frame, which keeps them together across pauses.
  const json& op_;
  const std::string& name_;
  std::string error_;
};

std::string describe(const json* v) { return v ? compact(*v) : "absent"; }

}  // namespace

int QaDriver::runFile(const std::string& path) {
  if (path == "-") return runInteractive(std::cin, std::cout);
  std::ifstream in(path);
  if (!in) {
    std::cerr << path << ": cannot open the script\n";
    return 1;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  return runText(ss.str());
}

bool QaSteps::next() {
  // An empty or finished coroutine must not be resumed, so further calls simply return false.
  if (!h_ || h_.done()) return false;
  h_.resume();
  // An exception inside the coroutine is stored by its promise and thrown on here, to whoever
  // drives it. Taking it out with exchange means that it is thrown only once.
  if (h_.promise().error) std::rethrow_exception(std::exchange(h_.promise().error, nullptr));
  return !h_.done();
}

// The line is taken by value because the coroutine does not start until the first next(). By then
// the string given to start() may be gone, and a reference would dangle.
QaSteps QaDriver::scriptLine(std::string line) {
  // The depth is checked on the raw text, so a line nested too deeply is refused before
  // json::parse builds a document from it.
  if (eng::jsonTooDeep(line)) co_return "not a script line: " + eng::tooDeepReason();
  json op;
  try {
    op = json::parse(line);
  } catch (const json::parse_error& e) {
    // The parser counts bytes from 1 and reports the end of input as size + 1. The 14 characters
    // {"op":"frames" therefore fail at byte 15, which is past the line and gives the "line ends"
    // message.
    co_return std::string("not JSON: ") +
        (e.byte > line.size() ? "the line ends before the object does"
                              : "syntax error near character " + std::to_string(e.byte)) +
        " (each line is one JSON object, e.g. {\"op\":\"frames\",\"n\":1})";
  }
  if (!op.is_object()) co_return std::string("not a JSON object: each line is one {\"op\":...} object");
  // Each pause of the inner coroutine has to be yielded again here, since resuming the outer one
  // does not by itself hand control back to the frame runner.
  QaSteps sub = runLine(std::move(op));
  while (sub.next()) co_yield QaSteps::NeedFrame{};
  co_return sub.result();
}

std::string QaDriver::runScriptLine(const std::string& line) {
  // This is the blocking way to drive a line: one host frame runs for each pause until the
  // operation ends.
  QaSteps run = scriptLine(line);
  while (run.next()) host_.frame();
  return run.result();
}

void QaDriver::start(const std::string& line) {
  answer_.reset();
  lastAnswer_.clear();
  // Only creates the coroutine; its first step is taken by the next resume(). Assigning over an
  // operation still under way destroys it unfinished, so callers check running() first.
  current_ = scriptLine(line);
}

bool QaDriver::resume() {
  if (!current_.valid()) return false;
  if (current_.next()) return true;
  // This reference points into the coroutine's own frame, so the answer must be built before
  // current_ is replaced below. An error takes precedence over a dump's answer, and a plain ok is
  // used when there is neither.
  const std::string& err = current_.result();
  if (!err.empty()) lastAnswer_ = compact(json{{"ok", false}, {"error", err}});
  else if (answer_) lastAnswer_ = std::move(*answer_);
  else lastAnswer_ = compact(json{{"ok", true}});
  answer_.reset();
  // Releasing the finished coroutine makes running() false, which lets the next line start.
  current_ = QaSteps();
  return false;
}

int QaDriver::runText(const std::string& text) {
  std::istringstream in(text);
  std::string line;
  int lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    // Blank lines and lines starting with # are skipped but still counted, so reported numbers
    // match the script. Including \r lets blank lines with Windows line ends pass too.
    size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos || line[first] == '#') continue;
    answer_.reset();
    std::string err = runScriptLine(line);
    if (!err.empty()) {
      std::cerr << "line " << lineNo << ": " << err << "\n" << line << "\n";
      // A script stops at its first failure, because later lines usually rely on the state the
      // earlier ones set up.
      return 1;
    }
    if (answer_) std::cout << *answer_ << std::endl;
    // Lines after a quit are not run, since the host has already been told to leave.
    if (quit_) return 0;
  }
  return 0;
}

int QaDriver::runInteractive(std::istream& in, std::ostream& out) {
  std::string line;
  int lineNo = 0;
  while (!quit_ && std::getline(in, line)) {
    ++lineNo;
    size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos || line[first] == '#') continue;
    // Without this, a dump's output from an earlier line would be sent again as the answer to this
    // one.
    answer_.reset();
    std::string err = runScriptLine(line);
    if (!err.empty())
      out << compact(json{{"ok", false}, {"error", "line " + std::to_string(lineNo) + ": " + err}});
    else if (answer_)
      out << *answer_;
    else
      out << compact(json{{"ok", true}});
    // std::endl flushes, so a caller on the other end of a pipe gets each answer before it has to
    // send the next line. Skipped lines get no answer at all.
    out << std::endl;
  }
  // The caller went away without "quit": leave as the player would.
  if (!quit_) {
    host_.quit();
    quit_ = true;
  }
  return 0;
}

// The result points into root, so root must outlive it. For "board.3.4.id" the walk takes key
// "board", index 3, index 4 and then key "id". An empty path gives root itself.
const json* QaDriver::lookup(const json& root, const std::string& path) {
  const json* cur = &root;
  std::string part;
  std::istringstream in(path);
  while (std::getline(in, part, '.')) {
    if (cur->is_object()) {
      auto it = cur->find(part);
      if (it == cur->end()) return nullptr;
      cur = &*it;
    } else if (cur->is_array()) {
      char* end = nullptr;
      long i = std::strtol(part.c_str(), &end, 10);
      // The whole part must be a number within the array: "4x" stops strtol early and is treated
      // as absent, as are a negative index and one equal to the size.
      if (part.empty() || *end || i < 0 || static_cast<size_t>(i) >= cur->size()) return nullptr;
      cur = &(*cur)[static_cast<size_t>(i)];
    } else {
      return nullptr;
    }
  }
  return cur;
}

QaSteps QaDriver::frames(int64_t n) {
  // A game that asks to quit ends the wait early, and this still counts as success.
  for (int64_t i = 0; i < n && !host_.quitRequested(); ++i) co_yield QaSteps::NeedFrame{};
  co_return std::string();
}

QaSteps QaDriver::advance(double s) {
  // Time is measured from the start of the wait, and whole frames are run until it is reached.
  // With steps of 1/60, a wait of 0.04 takes three frames, because two give only about 0.033.
  const double start = host_.clockSeconds();
  while (host_.clockSeconds() - start < s - kClockSlack && !host_.quitRequested()) co_yield QaSteps::NeedFrame{};
  co_return std::string();
}

// Press and release fall into separate frames, so the game sees the pointer held down for one
// frame. The frame after the release lets it react before the next script line runs.
QaSteps QaDriver::tapAt(eng::Vec2 screen) {
  host_.pointerDown(screen);
  co_yield QaSteps::NeedFrame{};
  host_.pointerUp(screen);
  co_yield QaSteps::NeedFrame{};
  co_return std::string();
}

QaSteps QaDriver::drag(eng::Vec2 from, eng::Vec2 to) {
  host_.pointerDown(from);
  co_yield QaSteps::NeedFrame{};
  // The path is split into eight moves with one frame each, so the game sees a moving pointer and
  // not a jump. From x 100 to x 180 the moves go to 110, 120 and so on up to 180. With the press
  // and the release, a drag takes ten frames.
  const int steps = 8;
  for (int i = 1; i <= steps; ++i) {
    float t = static_cast<float>(i) / steps;
    host_.pointerMove({from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
    co_yield QaSteps::NeedFrame{};
  }
  host_.pointerUp(to);
  co_yield QaSteps::NeedFrame{};
  co_return std::string();
}

std::string QaHost::dumpText() const { return compact(dump()); }

std::string QaHost::stateName() const {
  const json d = dump();
  auto it = d.find("state");
  // A missing or non-text state becomes an empty string, which waitUntil treats as no state at
  // all.
  return it != d.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::vector<std::string> QaHost::shownPanels() const {
  std::vector<std::string> out;
  const json d = dump();
  auto it = d.find("panels");
  if (it != d.end() && it->is_array())
    for (const auto& p : *it)
      if (p.is_string()) out.push_back(p.get<std::string>());
  return out;
}

// Expects exactly one of the three targets, already checked to be a text by runLine; the reads
// below would throw on another type. The operation is copied into the coroutine frame.
QaSteps QaDriver::waitUntil(json op, double timeout) {
  std::function<bool()> cond;
  std::string what;
  if (op.contains("panel")) {
    std::string panel = op["panel"].get<std::string>();
    what = "panel " + panel;
    // The name is captured by value, because the local variable ends with this branch while the
    // condition is called on every later frame.
    cond = [this, panel] {
      const auto shown = host_.shownPanels();
      return std::find(shown.begin(), shown.end(), panel) != shown.end();
    };
  } else if (op.contains("node")) {
    std::string node = op["node"].get<std::string>();
    what = "node " + node;
    cond = [this, node] { return host_.nodeVisible(node); };
  } else {
    std::string state = op["state"].get<std::string>();
    what = "state " + state;
    cond = [this, state] {
      const std::string now = host_.stateName();
      return !now.empty() && now == state;
    };
  }
  // Game time, not frames: in real time the frames come as fast as the machine draws them.
  const double start = host_.clockSeconds();
  for (;;) {
    // The order of these checks matters. A target that is already there costs no frame, and one
    // that appears just as the time runs out still succeeds. A timeout of 0 tests once and then
    // fails without running a frame.
    if (cond()) co_return std::string();
    if (host_.quitRequested()) co_return "the game quit while waiting for " + what;
    if (host_.clockSeconds() - start >= timeout - kClockSlack) break;
    co_yield QaSteps::NeedFrame{};
  }
  co_return "timed out after " + seconds(timeout) + " waiting for " + what;
}

QaSteps QaDriver::runLine(json op) {
  auto opIt = op.find("op");
  if (opIt == op.end()) co_return "no \"op\": each line names its operation, e.g. {\"op\":\"frames\",\"n\":1}";
  if (!opIt->is_string()) co_return "\"op\" must be the name of an operation, not " + opIt->dump();
  const std::string name = *opIt;
  auto known = knownOps().find(name);
  if (known == knownOps().end()) {
    std::vector<std::string> names;
    for (auto& [n, args] : knownOps()) names.push_back(n);
    co_return "unknown operation " + quoted(name) + " (known: " + listOf(names, false) + ")";
  }
  const std::vector<std::string>& allowed = known->second;
  // Refusing unknown arguments catches misspellings, which would otherwise be ignored: "time" in
  // place of "timeout" would silently leave the default in force.
  for (auto& [key, value] : op.items()) {
    if (key == "op" || std::find(allowed.begin(), allowed.end(), key) != allowed.end()) continue;
    co_return "unknown argument " + quoted(key) + " for " + name +
           (allowed.empty() ? " (it takes none)" : " (it takes " + listOf(allowed, true) + ")");
  }

  Args args(op, name);
  if (name == "frames") {
    int64_t n = args.whole("n");
    if (args.error().empty() && n < 0) args.fail("\"n\" must be 0 or more, not " + std::to_string(n));
    if (!args.error().empty()) co_return args.error();
    for (QaSteps sub = frames(n); sub.next();) co_yield QaSteps::NeedFrame{};
  } else if (name == "wait") {
    double s = args.nonNegative("seconds");
    if (!args.error().empty()) co_return args.error();
    for (QaSteps sub = advance(s); sub.next();) co_yield QaSteps::NeedFrame{};
  } else if (name == "until") {
    // Each target present is counted and its type checked. Neither none nor two will do, as
    // waitUntil would look at only the first it finds.
    int targets = 0;
    for (const char* key : {"panel", "node", "state"})
      if (args.has(key)) {
        ++targets;
        args.text(key);
      }
    if (targets != 1) args.fail("until waits for one of \"panel\", \"node\" or \"state\"");
    double timeout = args.nonNegative("timeout", 10.0);
    if (!args.error().empty()) co_return args.error();
    {
      QaSteps sub = waitUntil(op, timeout);
      while (sub.next()) co_yield QaSteps::NeedFrame{};
      co_return sub.result();
    }
  } else if (name == "tap") {
    if (args.has("node")) {
      if (args.has("x") || args.has("y")) co_return "tap takes \"node\" or \"x\" and \"y\", not both";
      std::string node = args.text("node");
      if (!args.error().empty()) co_return args.error();
      // The position is taken once, before the press. If the node moves during the tap, the
      // release still happens at the old place.
      auto c = host_.nodeScreenCenter(node);
      if (!c) co_return "no visible node " + node;
      for (QaSteps sub = tapAt(*c); sub.next();) co_yield QaSteps::NeedFrame{};
    } else {
      if (!args.has("x") && !args.has("y")) co_return "tap needs \"node\" (a node path) or \"x\" and \"y\" (canvas units)";
      double x = args.number("x"), y = args.number("y");
      if (!args.error().empty()) co_return args.error();
      for (QaSteps sub = tapAt(host_.canvasToScreen({static_cast<float>(x), static_cast<float>(y)})); sub.next();) co_yield QaSteps::NeedFrame{};
    }
  } else if (name == "type") {
    // Focus the field with a real tap, then type into the input path; the field is not read
    // back here (what it holds stays out of the driver's messages).
    std::string node = args.text("node");
    std::string text = args.text("text");
    if (!args.error().empty()) co_return args.error();
    auto c = host_.nodeScreenCenter(node);
    if (!c) co_return "no visible node " + node;
    for (QaSteps sub = tapAt(*c); sub.next();) co_yield QaSteps::NeedFrame{};
    // The text is sent after both frames of the tap have run, when the field has had time to take
    // the focus. One more frame follows so that the text is handled before the next line.
    host_.textInput(text);
    co_yield QaSteps::NeedFrame{};
  } else if (name == "tap_cell") {
    auto [x, y] = args.cell("cell");
    if (!args.error().empty()) co_return args.error();
    auto c = host_.cellScreenCenter(x, y);
    if (!c) co_return "no board cell on screen at [" + std::to_string(x) + ", " + std::to_string(y) + "]";
    for (QaSteps sub = tapAt(*c); sub.next();) co_yield QaSteps::NeedFrame{};
  } else if (name == "drag") {
    const bool cells = args.has("from_cell") || args.has("to_cell");
    const bool points = args.has("from") || args.has("to");
    // The two flags are equal when neither form is used or when both are mixed. With only
    // "from_cell" given the line passes here, and reading "to_cell" then reports what is missing.
    if (cells == points)
      co_return "drag takes \"from_cell\" and \"to_cell\" (board cells) or \"from\" and \"to\" (canvas points)";
    if (points) {
      eng::Vec2 from = args.point("from"), to = args.point("to");
      if (!args.error().empty()) co_return args.error();
      {
      QaSteps sub = drag(host_.canvasToScreen(from), host_.canvasToScreen(to));
      while (sub.next()) co_yield QaSteps::NeedFrame{};
      co_return sub.result();
    }
    }
    auto [fx, fy] = args.cell("from_cell");
    auto [tx, ty] = args.cell("to_cell");
    if (!args.error().empty()) co_return args.error();
    auto a = host_.cellScreenCenter(fx, fy);
    auto b = host_.cellScreenCenter(tx, ty);
    // Names the cell that could not be found: the first if a is empty, otherwise the second.
    if (!a || !b) co_return "no board cell on screen at [" + std::to_string(a ? tx : fx) + ", " + std::to_string(a ? ty : fy) + "]";
    {
      QaSteps sub = drag(*a, *b);
      while (sub.next()) co_yield QaSteps::NeedFrame{};
      co_return sub.result();
    }
  } else if (name == "clock") {
    int64_t ms = args.whole("advance_ms");
    if (!args.error().empty()) co_return args.error();
    // No frame runs here, so the game can react to the new time only in the frames of a later
    // operation.
    host_.advanceDeviceClock(ms);
  } else if (name == "screenshot") {
    std::string path = args.text("path");
    if (!args.error().empty()) co_return args.error();
    std::string err;
    if (!host_.screenshot(path, &err)) co_return "screenshot failed: " + err;
  } else if (name == "dump" || name == "dump_nodes") {
    if (!args.has("path")) {
      // Nothing is printed here. The one-line text is left for the caller, which writes it out or
      // hands it to the page.
      answer_ = name == "dump" ? host_.dumpText() : compact(host_.dumpNodes());
      co_return std::string();
    }
    std::string path = args.text("path");
    if (!args.error().empty()) co_return args.error();
    std::ofstream out(path);
    if (!out) co_return "cannot write " + path;
    out << pretty(name == "dump" ? host_.dump() : host_.dumpNodes()) << "\n";
  } else if (name == "expect") {
    std::string path = args.text("path");
    std::optional<double> least, most;
    if (args.has("at_least")) least = args.number("at_least");
    if (args.has("at_most")) most = args.number("at_most");
    if (!args.has("equals") && !least && !most) args.fail("expect needs \"equals\", \"at_least\" or \"at_most\"");
    if (!args.error().empty()) co_return args.error();
    // All bounds are tested against this one snapshot. v points into d, so d has to stay alive
    // until the messages are built.
    json d = host_.dump();
    const json* v = lookup(d, path);
    // An absent path fails even when null is expected. Numbers are compared by value, so 3 equals
    // 3.0.
    if (op.contains("equals") && (!v || *v != op["equals"]))
      co_return "expected " + path + " = " + op["equals"].dump() + ", found " + describe(v);
    // The limits are inclusive: a value of 5 passes an at_least of 5. Anything that is not a
    // number fails.
    if (least && (!v || !v->is_number() || v->get<double>() < *least))
      co_return "expected " + path + " >= " + op["at_least"].dump() + ", found " + describe(v);
    if (most && (!v || !v->is_number() || v->get<double>() > *most))
      co_return "expected " + path + " <= " + op["at_most"].dump() + ", found " + describe(v);
  } else if (name == "quit") {
    host_.quit();
    quit_ = true;
  }
  co_return std::string();
}
