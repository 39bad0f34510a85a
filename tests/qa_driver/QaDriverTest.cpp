// The QA script driver against a recording host: what each operation asks of the game, and how
// failures stop a script with the line number.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <unistd.h>
#include <sstream>
#include <string>
#include <vector>

#include "app/QaDriver.h"

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

std::string pt(eng::Vec2 v) {
  std::ostringstream s;
  s << v.x << "," << v.y;
  return s.str();
}

// Records every call with the frame it came in; the game "changes" through onFrame.
class FakeHost : public QaHost {
 public:
  std::vector<std::string> calls;
  int frames = 0;
  double dt = 0.1;
  bool quitFlag = false;
  json state = {{"state", "SplashState"},
                {"player", {{"gold", 100}, {"energy", 80}}},
                {"board", {json::array(), json::array(), json::array(), {nullptr, nullptr, nullptr, nullptr, {{"id", 10101}}}}},
                {"panels", json::array()}};
  std::set<std::string> visible{"PopUp/TaskPanel"};
  std::function<void(FakeHost&)> onFrame;

  void record(const std::string& c) { calls.push_back(c + " @" + std::to_string(frames)); }

  void frame() override {
    ++frames;
    if (onFrame) onFrame(*this);
  }
  double frameSeconds() const override { return dt; }
  bool quitRequested() const override { return quitFlag; }
  void pointerDown(eng::Vec2 s) override { record("down " + pt(s)); }
  void pointerMove(eng::Vec2 s) override { record("move " + pt(s)); }
  void pointerUp(eng::Vec2 s) override { record("up " + pt(s)); }
  eng::Vec2 canvasToScreen(eng::Vec2 c) const override { return {c.x / 2, c.y / 2}; }
  std::optional<eng::Vec2> nodeScreenCenter(const std::string& path) const override {
    if (path == "PopUp/TaskPanel/MoveParent/CloseBtn") return eng::Vec2{11, 22};
    return std::nullopt;
  }
  bool nodeVisible(const std::string& path) const override { return visible.count(path) > 0; }
  std::optional<eng::Vec2> cellScreenCenter(int x, int y) const override {
    if (x < 0 || x > 6 || y < 0 || y > 7) return std::nullopt;
    return eng::Vec2{x * 100.f + 50, y * 100.f + 50};
  }
  void advanceDeviceClock(int64_t ms) override { record("clock " + std::to_string(ms)); }
  bool screenshot(const std::string& path, std::string* error) override {
    record("screenshot " + path);
    if (path.empty()) *error = "no path";
    return !path.empty();
  }
  json dump() const override { return state; }
  json dumpNodes() const override { return {{"name", "Canvas"}, {"children", json::array()}}; }
  void quit() override {
    record("quit");
    quitFlag = true;
  }
};

struct Outcome {
  int rc;
  std::string err;
};

Outcome run(FakeHost& host, const std::string& script) {
  QaDriver driver(host);
  testing::internal::CaptureStderr();
  int rc = driver.runText(script);
  return {rc, testing::internal::GetCapturedStderr()};
}

TEST(QaDriverTest, EveryOperationReachesTheHost) {
  fs::path dir = fs::temp_directory_path() / ("petalune_t1_qa_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  FakeHost host;
  host.onFrame = [](FakeHost& h) {
    if (h.frames == 10) h.state["panels"] = {"MainScenePanel"};
    if (h.frames == 12) h.state["state"] = "MainSceneState";
  };
  const std::string script =
      "{\"op\":\"frames\",\"n\":3}\n"
      "{\"op\":\"wait\",\"seconds\":0.5}\n"
      "{\"op\":\"until\",\"panel\":\"MainScenePanel\",\"timeout\":10}\n"
      "{\"op\":\"until\",\"node\":\"PopUp/TaskPanel\",\"timeout\":1}\n"
      "{\"op\":\"until\",\"state\":\"MainSceneState\",\"timeout\":5}\n"
      "{\"op\":\"tap\",\"node\":\"PopUp/TaskPanel/MoveParent/CloseBtn\"}\n"
      "{\"op\":\"tap\",\"x\":540,\"y\":960}\n"
      "{\"op\":\"tap_cell\",\"cell\":[3,4]}\n"
      "{\"op\":\"drag\",\"from_cell\":[3,4],\"to_cell\":[4,4]}\n"
      "{\"op\":\"clock\",\"advance_ms\":600000}\n"
      "{\"op\":\"screenshot\",\"path\":\"a.png\"}\n"
      "{\"op\":\"dump\",\"path\":\"" + (dir / "state.json").string() + "\"}\n"
      "{\"op\":\"dump_nodes\",\"path\":\"" + (dir / "nodes.json").string() + "\"}\n"
      "{\"op\":\"expect\",\"path\":\"player.gold\",\"equals\":100}\n"
      "{\"op\":\"quit\"}\n"
      "{\"op\":\"frames\",\"n\":100}\n";
  Outcome r = run(host, script);
  EXPECT_EQ(r.rc, 0) << r.err;

  std::vector<std::string> expected = {"down 11,22 @12", "up 11,22 @13",   "down 270,480 @14", "up 270,480 @15",
                                       "down 350,450 @16", "up 350,450 @17", "down 350,450 @18"};
  for (int i = 1; i <= 8; ++i)  // the drag moves in eight steps, a frame each
    expected.push_back("move " + pt({350 + 100.f * i / 8, 450}) + " @" + std::to_string(18 + i));
  for (const char* c : {"up 450,450 @27", "clock 600000 @28", "screenshot a.png @28", "quit @28"}) expected.push_back(c);
  EXPECT_EQ(host.calls, expected);
  EXPECT_EQ(host.frames, 28);  // nothing after quit

  std::ifstream state(dir / "state.json"), nodes(dir / "nodes.json");
  EXPECT_EQ(json::parse(state), host.state);
  EXPECT_EQ(json::parse(nodes), host.dumpNodes());
  fs::remove_all(dir);
}

TEST(QaDriverTest, ExpectComparesDumpValues) {
  struct Case {
    const char* check;
    bool passes;
  };
  const Case cases[] = {
      {R"("path":"player.gold","equals":100)", true},
      {R"("path":"player.gold","equals":99)", false},
      {R"("path":"state","equals":"SplashState")", true},
      {R"("path":"board.3.4.id","equals":10101)", true},
      {R"("path":"board.3.9.id","equals":10101)", false},
      {R"("path":"player.gold","at_least":100)", true},
      {R"("path":"player.gold","at_least":100.5)", false},
      {R"("path":"player.gold","at_most":100)", true},
      {R"("path":"player.gold","at_most":99)", false},
      {R"("path":"player.energy","at_least":50,"at_most":90)", true},
      {R"("path":"player.energy","at_least":50,"at_most":60)", false},
      {R"("path":"player.diamonds","at_least":0)", false},
      {R"("path":"state","at_most":3)", false},
      {R"("path":"player.gold")", false},
  };
  for (const Case& c : cases) {
    FakeHost host;
    Outcome r = run(host, "{\"op\":\"frames\",\"n\":1}\n{\"op\":\"expect\"," + std::string(c.check) +
                          "}\n{\"op\":\"frames\",\"n\":1}\n");
    EXPECT_EQ(r.rc, c.passes ? 0 : 1) << c.check << "\n" << r.err;
    EXPECT_EQ(host.frames, c.passes ? 2 : 1) << c.check;
    if (!c.passes) {
      EXPECT_EQ(r.err.rfind("line 2: ", 0), 0u) << c.check << "\n" << r.err;
    }
  }
}

TEST(QaDriverTest, ABadLineStopsTheScriptNamingItsLine) {
  const char* bad[] = {
      R"({"op":"fly","to":"moon"})",      // unknown operation
      R"({"op":"frames","n":)",           // not JSON
      R"([1, 2])",                        // not an object
      R"({"n":3})",                       // no op
      R"({"op":"frames"})",               // missing argument
      R"({"op":"frames","n":"ten"})",     // wrong type
      R"({"op":"tap"})",                  // no target
      R"({"op":"tap","node":"Nowhere"})", // no such node
      R"({"op":"tap_cell","cell":[3]})",  // bad cell
      R"({"op":"until","timeout":1})",    // nothing to wait for
      R"({"op":"screenshot","path":""})", // the host could not write it
  };
  for (const char* line : bad) {
    FakeHost host;
    // Blank lines count: the bad one is line 3.
    Outcome r = run(host, std::string("{\"op\":\"frames\",\"n\":2}\n\n") + line + "\n{\"op\":\"frames\",\"n\":5}\n");
    EXPECT_EQ(r.rc, 1) << line;
    EXPECT_EQ(r.err.rfind("line 3: ", 0), 0u) << line << "\n" << r.err;
    EXPECT_EQ(host.frames, 2) << line;
  }
  FakeHost host;
  QaDriver driver(host);
  testing::internal::CaptureStderr();
  EXPECT_EQ(driver.runFile("/nonexistent/script.qa"), 1);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("/nonexistent/script.qa"), std::string::npos);
}

TEST(QaDriverTest, UntilGivesUpAfterItsTimeout) {
  FakeHost host;
  host.dt = 0.1;
  Outcome r = run(host, "{\"op\":\"until\",\"state\":\"MainSceneState\",\"timeout\":1}\n{\"op\":\"frames\",\"n\":5}\n");
  EXPECT_EQ(r.rc, 1);
  EXPECT_EQ(r.err.rfind("line 1: ", 0), 0u) << r.err;
  EXPECT_NE(r.err.find("timed out"), std::string::npos) << r.err;
  EXPECT_GE(host.frames, 10);  // a second of frames, and no more than one over
  EXPECT_LE(host.frames, 11);

  // A condition met in the last frame of the timeout still passes.
  FakeHost late;
  late.onFrame = [](FakeHost& h) {
    if (h.frames == 10) h.state["state"] = "MainSceneState";
  };
  EXPECT_EQ(run(late, "{\"op\":\"until\",\"state\":\"MainSceneState\",\"timeout\":1}\n").rc, 0);
  EXPECT_EQ(late.frames, 10);
}

}  // namespace
