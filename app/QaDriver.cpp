#include "QaDriver.h"

#include <cmath>
#include <fstream>
#include <iostream>
#include <sstream>

using nlohmann::json;

int QaDriver::runFile(const std::string& path) {
  std::ifstream in(path);
  if (!in) {
    std::cerr << path << ": cannot open the script\n";
    return 1;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  return runText(ss.str());
}

int QaDriver::runText(const std::string& text) {
  std::istringstream in(text);
  std::string line;
  int lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos || line[first] == '#') continue;
    json op;
    try {
      op = json::parse(line);
    } catch (const std::exception& e) {
      std::cerr << "line " << lineNo << ": malformed line: " << e.what() << "\n" << line << "\n";
      return 1;
    }
    std::string err = op.is_object() ? runLine(op) : "a line must be one JSON object";
    if (!err.empty()) {
      std::cerr << "line " << lineNo << ": " << err << "\n" << line << "\n";
      return 1;
    }
    if (quit_) return 0;
  }
  return 0;
}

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
      if (part.empty() || *end || i < 0 || static_cast<size_t>(i) >= cur->size()) return nullptr;
      cur = &(*cur)[static_cast<size_t>(i)];
    } else {
      return nullptr;
    }
  }
  return cur;
}

void QaDriver::frames(int n) {
  for (int i = 0; i < n && !host_.quitRequested(); ++i) host_.frame();
}

void QaDriver::tapAt(eng::Vec2 screen) {
  host_.pointerDown(screen);
  host_.frame();
  host_.pointerUp(screen);
  host_.frame();
}

std::string QaDriver::drag(eng::Vec2 from, eng::Vec2 to) {
  host_.pointerDown(from);
  host_.frame();
  const int steps = 8;
  for (int i = 1; i <= steps; ++i) {
    float t = static_cast<float>(i) / steps;
    host_.pointerMove({from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
    host_.frame();
  }
  host_.pointerUp(to);
  host_.frame();
  return {};
}

namespace {
bool readCell(const json& v, int& x, int& y) {
  if (!v.is_array() || v.size() != 2 || !v[0].is_number_integer() || !v[1].is_number_integer()) return false;
  x = v[0].get<int>();
  y = v[1].get<int>();
  return true;
}

std::string describe(const json* v) { return v ? v->dump() : "absent"; }
}  // namespace

std::string QaDriver::waitUntil(const json& op) {
  double timeout = op.value("timeout", 10.0);
  int maxFrames = static_cast<int>(std::ceil(timeout / std::max(1e-6, host_.frameSeconds())));
  std::function<bool()> cond;
  std::string what;
  if (op.contains("panel")) {
    std::string panel = op["panel"].get<std::string>();
    what = "panel " + panel;
    cond = [this, panel] {
      json d = host_.dump();
      if (!d.contains("panels")) return false;
      for (auto& p : d["panels"])
        if (p == panel) return true;
      return false;
    };
  } else if (op.contains("node")) {
    std::string node = op["node"].get<std::string>();
    what = "node " + node;
    cond = [this, node] { return host_.nodeVisible(node); };
  } else if (op.contains("state")) {
    std::string state = op["state"].get<std::string>();
    what = "state " + state;
    cond = [this, state] {
      json d = host_.dump();
      auto it = d.find("state");
      return it != d.end() && it->is_string() && it->get<std::string>() == state;
    };
  } else {
    return "until needs \"panel\", \"node\" or \"state\"";
  }
  for (int i = 0; i <= maxFrames; ++i) {
    if (cond()) return {};
    if (host_.quitRequested()) return "the game quit while waiting for " + what;
    host_.frame();
  }
  return "timed out after " + std::to_string(timeout) + " s waiting for " + what;
}

std::string QaDriver::runLine(const json& op) {
  if (!op.contains("op") || !op["op"].is_string()) return "missing \"op\"";
  const std::string name = op["op"];
  try {
    if (name == "frames") {
      frames(op.at("n").get<int>());
    } else if (name == "wait") {
      double s = op.at("seconds").get<double>();
      frames(static_cast<int>(std::llround(s / std::max(1e-6, host_.frameSeconds()))));
    } else if (name == "until") {
      return waitUntil(op);
    } else if (name == "tap") {
      if (op.contains("node")) {
        auto c = host_.nodeScreenCenter(op["node"].get<std::string>());
        if (!c) return "no visible node " + op["node"].get<std::string>();
        tapAt(*c);
      } else if (op.contains("x") && op.contains("y")) {
        tapAt(host_.canvasToScreen({op["x"].get<float>(), op["y"].get<float>()}));
      } else {
        return "tap needs \"node\" or \"x\" and \"y\"";
      }
    } else if (name == "tap_cell") {
      int x, y;
      if (!readCell(op.at("cell"), x, y)) return "\"cell\" must be [x, y]";
      auto c = host_.cellScreenCenter(x, y);
      if (!c) return "no board cell on screen at [" + std::to_string(x) + ", " + std::to_string(y) + "]";
      tapAt(*c);
    } else if (name == "drag") {
      int fx, fy, tx, ty;
      if (!readCell(op.at("from_cell"), fx, fy) || !readCell(op.at("to_cell"), tx, ty))
        return "\"from_cell\" and \"to_cell\" must be [x, y]";
      auto a = host_.cellScreenCenter(fx, fy);
      auto b = host_.cellScreenCenter(tx, ty);
      if (!a || !b) return "no board on screen to drag on";
      return drag(*a, *b);
    } else if (name == "clock") {
      host_.advanceDeviceClock(op.at("advance_ms").get<int64_t>());
    } else if (name == "screenshot") {
      std::string err;
      if (!host_.screenshot(op.at("path").get<std::string>(), &err)) return "screenshot failed: " + err;
    } else if (name == "dump" || name == "dump_nodes") {
      std::string path = op.at("path").get<std::string>();
      std::ofstream out(path);
      if (!out) return "cannot write " + path;
      out << (name == "dump" ? host_.dump() : host_.dumpNodes()).dump(2) << "\n";
    } else if (name == "expect") {
      std::string path = op.at("path").get<std::string>();
      json d = host_.dump();
      const json* v = lookup(d, path);
      if (op.contains("equals")) {
        if (!v || *v != op["equals"]) return "expected " + path + " = " + op["equals"].dump() + ", found " + describe(v);
      }
      if (op.contains("at_least")) {
        if (!v || !v->is_number() || v->get<double>() < op["at_least"].get<double>())
          return "expected " + path + " >= " + op["at_least"].dump() + ", found " + describe(v);
      }
      if (op.contains("at_most")) {
        if (!v || !v->is_number() || v->get<double>() > op["at_most"].get<double>())
          return "expected " + path + " <= " + op["at_most"].dump() + ", found " + describe(v);
      }
      if (!op.contains("equals") && !op.contains("at_least") && !op.contains("at_most"))
        return "expect needs \"equals\", \"at_least\" or \"at_most\"";
    } else if (name == "quit") {
      host_.quit();
      quit_ = true;
    } else {
      return "unknown operation \"" + name + "\"";
    }
  } catch (const json::exception& e) {
    return std::string("malformed operation: ") + e.what();
  }
  return {};
}
