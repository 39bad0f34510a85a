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

// Default stream formatting drops trailing zeros, so 270.0 prints as "270" and 362.5 as "362.5";
// the expected call strings rely on that.
std::string pt(eng::Vec2 v) {
  std::ostringstream s;
  s << v.x << "," << v.y;
  return s.str();
}

// Records every call with the frame it came in; the game "changes" through onFrame.
class FakeHost : public QaHost {
 public:
  // Each entry ends in " @" and the number of frames finished before the call, so "down 11,22 @0"
  // came before the first frame. Comparing the whole list checks order and timing together.
  std::vector<std::string> calls;
  int frames = 0;
  double dt = 0.1;                    // game seconds of each frame, unless frameDt says
  std::function<double(int)> frameDt;  // seconds of frame n (1, 2, ...): real-time pacing
  // Moves only in frame(), so a script operation that runs no frame takes no game time.
  double clock = 0;
  bool quitFlag = false;
  // The board's first three columns are empty and the fourth has five cells, the last of them
  // filled: "board.3.4.id" leads to 10101, while "board.3.9.id" runs past the end.
  json state = {{"state", "SplashState"},
                {"player", {{"gold", 100}, {"energy", 80}}},
                {"board", {json::array(), json::array(), json::array(), {nullptr, nullptr, nullptr, nullptr, {{"id", 10101}}}}},
                {"panels", json::array()}};
  std::set<std::string> visible{"PopUp/TaskPanel"};
  std::function<void(FakeHost&)> onFrame;

  void record(const std::string& c) { calls.push_back(c + " @" + std::to_string(frames)); }

  void frame() override {
    ++frames;
    // Count and clock move before onFrame, so a change made at frames == 10 is there when the
    // driver looks after its tenth frame.
    clock += frameDt ? frameDt(frames) : dt;
    if (onFrame) onFrame(*this);
  }
  double clockSeconds() const override { return clock; }
  bool quitRequested() const override { return quitFlag; }
  void pointerDown(eng::Vec2 s) override { record("down " + pt(s)); }
  void pointerMove(eng::Vec2 s) override { record("move " + pt(s)); }
  void pointerUp(eng::Vec2 s) override { record("up " + pt(s)); }
  void textInput(const std::string& t) override { record("text " + t); }
  // Halving makes the two coordinate systems distinguishable: a canvas point passed on unconverted
  // would show up as a wrong number in the calls.
  eng::Vec2 canvasToScreen(eng::Vec2 c) const override { return {c.x / 2, c.y / 2}; }
  std::optional<eng::Vec2> nodeScreenCenter(const std::string& path) const override {
    if (path == "PopUp/TaskPanel/MoveParent/CloseBtn") return eng::Vec2{11, 22};
    return std::nullopt;
  }
  bool nodeVisible(const std::string& path) const override { return visible.count(path) > 0; }
  std::optional<eng::Vec2> cellScreenCenter(int x, int y) const override {
    // Seven columns by eight rows. Cell [3,4] has its centre at 350,450, and [9,1] or [3,8] has
    // none, which the driver has to report.
    if (x < 0 || x > 6 || y < 0 || y > 7) return std::nullopt;
    return eng::Vec2{x * 100.f + 50, y * 100.f + 50};
  }
  void advanceDeviceClock(int64_t ms) override { record("clock " + std::to_string(ms)); }
  bool screenshot(const std::string& path, std::string* error) override {
    // Recorded before the path is checked, so a refused screenshot also leaves an entry in calls.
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

// Runs a script with a new driver and returns its result code with what it wrote to stderr. The
// host stays with the caller, who can then inspect the recorded calls and frames.
Outcome run(FakeHost& host, const std::string& script) {
  QaDriver driver(host);
  testing::internal::CaptureStderr();
  int rc = driver.runText(script);
  return {rc, testing::internal::GetCapturedStderr()};
}

TEST(QaDriverTest, EveryOperationReachesTheHost) {
  // The process id keeps simultaneous runs of this test from writing to the same files.
  fs::path dir = fs::temp_directory_path() / ("petalune_t1_qa_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  FakeHost host;
  // The script's first two lines use 3 + 5 = 8 frames. The panel then appears at frame 10, the
  // node is visible already and costs nothing, and the state changes at frame 12, which is where
  // the first tap lands.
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

  // A tap is down, one frame, up, one frame, so three taps fill frames 12 to 17. The canvas tap at
  // 540,960 arrives halved as 270,480.
  std::vector<std::string> expected = {"down 11,22 @12", "up 11,22 @13",   "down 270,480 @14", "up 270,480 @15",
                                       "down 350,450 @16", "up 350,450 @17", "down 350,450 @18"};
  // Steps of 100 / 8 = 12.5: the first move is to 362.5,450 at frame 19, the last to 450,450 at
  // frame 26.
  for (int i = 1; i <= 8; ++i)  // the drag moves in eight steps, a frame each
    expected.push_back("move " + pt({350 + 100.f * i / 8, 450}) + " @" + std::to_string(18 + i));
  // The release is followed by one more frame, which brings the count to 28. Clock, screenshot and
  // quit run no frames, so all three carry that number.
  for (const char* c : {"up 450,450 @27", "clock 600000 @28", "screenshot a.png @28", "quit @28"}) expected.push_back(c);
  EXPECT_EQ(host.calls, expected);
  EXPECT_EQ(host.frames, 28);  // nothing after quit

  std::ifstream state(dir / "state.json"), nodes(dir / "nodes.json");
  // Comparing with the state as it is now works because nothing changes it after frame 12, well
  // before the dump.
  EXPECT_EQ(json::parse(state), host.state);
  EXPECT_EQ(json::parse(nodes), host.dumpNodes());
  fs::remove_all(dir);
}

TEST(QaDriverTest, TypeFocusesTheFieldWithATapThenTypesIntoTheInputPath) {
  FakeHost host;
  Outcome r = run(host, "{\"op\":\"type\",\"node\":\"PopUp/TaskPanel/MoveParent/CloseBtn\",\"text\":\"张三\"}\n");
  EXPECT_EQ(r.rc, 0) << r.err;
  // The tap takes two frames and the text goes in after them, when the field has had the chance to
  // take the focus.
  EXPECT_EQ(host.calls, (std::vector<std::string>{"down 11,22 @0", "up 11,22 @1", "text 张三 @2"}));
  EXPECT_EQ(host.frames, 3);  // the typed text is handled in a frame of its own

  FakeHost missing;
  r = run(missing, "{\"op\":\"type\",\"node\":\"PopUp/Nowhere\",\"text\":\"x\"}\n");
  EXPECT_EQ(r.rc, 1);
  EXPECT_NE(r.err.find("no visible node PopUp/Nowhere"), std::string::npos) << r.err;
  // The node is looked up before any input is sent, so a failed lookup leaves neither a tap nor
  // text behind.
  EXPECT_TRUE(missing.calls.empty());
}

TEST(QaDriverTest, ExpectComparesDumpValues) {
  struct Case {
    const char* check;
    bool passes;
  };
  // Both bounds are inclusive: 100 passes at_least 100 and at_most 100. Given together, both must
  // hold, so an energy of 80 passes 50 to 90 and fails 50 to 60. A path that leads nowhere fails
  // even against at_least 0, and so does a bound on a text.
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
    // Two frames mean the line after the check ran; one means the failed check stopped the script
    // there.
    EXPECT_EQ(host.frames, c.passes ? 2 : 1) << c.check;
    if (!c.passes) {
      // rfind with position 0 can match only at the start, so this tests for a prefix.
      EXPECT_EQ(r.err.rfind("line 2: ", 0), 0u) << c.check << "\n" << r.err;
    }
  }
}

TEST(QaDriverTest, ABadLineStopsTheScriptNamingItsLineAndWhatIsWrong) {
  struct Case {
    const char* line;
    const char* says;  // part of the message after "line 3: "
  };
  // From unreadable JSON through wrong operations and arguments to requests the host cannot meet.
  // Character positions count from 1 and name the end of the unexpected token: in the second case
  // the stray "n" covers characters 16 to 18.
  const Case cases[] = {
      {R"({"op":"frames","n":)", "not JSON: the line ends before the object does"},
      {R"({"op":"frames" "n":1})", "not JSON: syntax error near character 18"},
      {R"([1, 2])", "not a JSON object"},
      {R"("frames")", "not a JSON object"},
      {R"({"n":3})", "no \"op\""},
      {R"({"op":7})", "\"op\" must be the name of an operation, not 7"},
      {R"({"op":"fly","to":"moon"})", "unknown operation \"fly\" (known: clock, drag, dump,"},
      {R"({"op":"frames"})", "frames needs \"n\" (a whole number)"},
      {R"({"op":"frames","n":"ten"})", "\"n\" must be a whole number, not \"ten\""},
      {R"({"op":"frames","n":2.5})", "\"n\" must be a whole number, not 2.5"},
      {R"({"op":"frames","n":-1})", "\"n\" must be 0 or more, not -1"},
      {R"({"op":"frames","m":3})", "unknown argument \"m\" for frames (it takes \"n\")"},
      {R"({"op":"wait","seconds":"x"})", "\"seconds\" must be a number, not \"x\""},
      {R"({"op":"wait","seconds":null})", "\"seconds\" must be a number, not null"},
      {R"({"op":"wait","seconds":-2})", "\"seconds\" must be 0 or more, not -2"},
      {R"({"op":"wait"})", "wait needs \"seconds\" (a number)"},
      {R"({"op":"quit","now":true})", "unknown argument \"now\" for quit (it takes none)"},
      {R"({"op":"until","timeout":1})", "until waits for one of \"panel\", \"node\" or \"state\""},
      {R"({"op":"until","state":"A","panel":"B"})", "until waits for one of"},
      {R"({"op":"until","state":["MainSceneState"]})", "\"state\" must be a text, not [\"MainSceneState\"]"},
      {R"({"op":"until","state":"MainSceneState","timout":1})", "unknown argument \"timout\" for until"},
      {R"({"op":"until","state":"MainSceneState","timeout":"1"})", "\"timeout\" must be a number, not \"1\""},
      {R"({"op":"tap"})", "tap needs \"node\" (a node path) or \"x\" and \"y\""},
      {R"({"op":"tap","x":5})", "tap needs \"y\" (a number)"},
      {R"({"op":"tap","x":5,"y":"top"})", "\"y\" must be a number, not \"top\""},
      {R"({"op":"tap","node":"PopUp/TaskPanel/MoveParent/CloseBtn","x":1,"y":1})", "not both"},
      {R"({"op":"tap","node":5})", "\"node\" must be a text, not 5"},
      {R"({"op":"tap","node":"Nowhere"})", "no visible node Nowhere"},
      {R"({"op":"tap_cell","cell":[3]})", "\"cell\" must be a cell [x, y] of two whole numbers, not [3]"},
      {R"({"op":"tap_cell","cell":[3.5,1]})", "\"cell\" must be a cell [x, y]"},
      {R"({"op":"tap_cell","cell":[9,1]})", "no board cell on screen at [9, 1]"},
      {R"({"op":"drag","from_cell":[3,4]})", "drag needs \"to_cell\""},
      {R"({"op":"drag","from_cell":[3,4],"to_cell":[3,8]})", "no board cell on screen at [3, 8]"},
      {R"({"op":"clock","advance_ms":"10m"})", "\"advance_ms\" must be a whole number, not \"10m\""},
      {R"({"op":"screenshot"})", "screenshot needs \"path\" (a text)"},
      {R"({"op":"screenshot","path":""})", "screenshot failed: no path"},
      {R"({"op":"dump","path":{"file":"a"}})", "\"path\" must be a text, not {\"file\":\"a\"}"},
      {R"({"op":"dump","path":"/nonexistent/dir/state.json"})", "cannot write /nonexistent/dir/state.json"},
      {R"({"op":"expect","path":"player.gold"})", "expect needs \"equals\", \"at_least\" or \"at_most\""},
      {R"({"op":"expect","path":"player.gold","at_least":"100"})", "\"at_least\" must be a number, not \"100\""},
      {R"({"op":"expect","equals":100})", "expect needs \"path\" (a text)"},
  };
  for (const Case& c : cases) {
    FakeHost host;
    // Blank lines count: the bad one is line 3.
    Outcome r = run(host, std::string("{\"op\":\"frames\",\"n\":2}\n\n") + c.line + "\n{\"op\":\"frames\",\"n\":5}\n");
    EXPECT_EQ(r.rc, 1) << c.line;
    EXPECT_EQ(r.err.rfind(std::string("line 3: "), 0), 0u) << c.line << "\n" << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.line << "\n" << r.err;
    // The messages are meant for script writers, so the JSON library's own exception text must not
    // show through.
    EXPECT_EQ(r.err.find("exception"), std::string::npos) << c.line << "\n" << r.err;
    EXPECT_EQ(host.frames, 2) << c.line;
    // Arguments are resolved before the pointer moves: a drag whose second cell is off the board
    // must not leave a press without a release. Screenshot entries are allowed because the host
    // records the refused one too.
    for (const std::string& call : host.calls)  // no input from the bad line reached the game
      EXPECT_EQ(call.rfind("screenshot", 0), 0u) << c.line << ": " << call;
  }
  FakeHost host;
  QaDriver driver(host);
  testing::internal::CaptureStderr();
  // A script that cannot be opened has no line to name, so the message carries the path instead.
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
  // Ten additions of 0.1 in floating point come out just under 1, so a range is accepted here
  // instead of an exact count.
  EXPECT_GE(host.frames, 10);  // a second of frames, and no more than one over
  EXPECT_LE(host.frames, 11);

  // A condition met in the last frame of the timeout still passes.
  FakeHost late;
  late.onFrame = [](FakeHost& h) {
    if (h.frames == 10) h.state["state"] = "MainSceneState";
  };
  // The condition has to be looked at before the timeout after each frame; the other way round,
  // frame 10 would count as too late.
  EXPECT_EQ(run(late, "{\"op\":\"until\",\"state\":\"MainSceneState\",\"timeout\":1}\n").rc, 0);
  EXPECT_EQ(late.frames, 10);
}

// Real-time pacing: frames come as fast as the machine draws them (headless: far above 60 Hz) or
// slower, and unevenly. A wait is game time, whatever the frame count.
TEST(QaDriverTest, WaitAndTimeoutsCountGameTimeNotFrames) {
  struct Case {
    const char* pacing;
    double seconds;
    std::function<double(int)> frameDt;
    int frames;  // expected with a fixed step, else -1
    double step; // the longest frame
  };
  // The step is captured by value because the returned function outlives this call.
  auto fixed = [](double dt) { return [dt](int) { return dt; }; };
  // The uneven cases catch a driver that turns seconds into a frame count. At 4 and 11 ms in turn,
  // 12 s takes about 1600 frames; 12 × 60 = 720 frames would stop after 5.4 s. With hitches, 3 s
  // ends on the long frame 90, at about 3.16 s.
  const Case cases[] = {
      {"fixed 0.1 s", 0.5, fixed(0.1), 5, 0.1},
      {"fixed 1/60 s", 2.5, fixed(1.0 / 60), 150, 1.0 / 60},
      {"fixed 0.0166667 s", 2.5, fixed(0.0166667), 150, 0.0166667},
      {"fixed, zero seconds", 0, fixed(0.1), 0, 0.1},
      {"fast uneven frames", 12, [](int n) { return n % 2 ? 0.004 : 0.011; }, -1, 0.011},
      {"slow frames", 1, fixed(0.05), 20, 0.05},
      {"hitches", 3, [](int n) { return n % 10 ? 0.002 : 1.0 / 3; }, -1, 1.0 / 3},
  };
  for (const Case& c : cases) {
    FakeHost host;
    host.frameDt = c.frameDt;
    std::ostringstream script;
    script << "{\"op\":\"wait\",\"seconds\":" << c.seconds << "}\n";
    Outcome r = run(host, script.str());
    EXPECT_EQ(r.rc, 0) << c.pacing << "\n" << r.err;
    EXPECT_GE(host.clock, c.seconds - 1e-6) << c.pacing;
    // One frame too many would put a fixed-step clock at seconds + step or beyond: waiting 0.5 s
    // in steps of 0.1 must end near 0.5, and a sixth frame would make it 0.6. The 1e-6 absorbs
    // rounding in the sums.
    EXPECT_LT(host.clock, c.seconds + c.step - 1e-6) << c.pacing;  // and not a frame more
    if (c.frames >= 0) {
      EXPECT_EQ(host.frames, c.frames) << c.pacing;
    }

    // until gives up on the same clock.
    FakeHost waiting;
    waiting.frameDt = c.frameDt;
    // The state never changes in this host, so the timeout is the only way out. A timeout of zero
    // has to give up without running a frame.
    r = run(waiting, "{\"op\":\"until\",\"state\":\"MainSceneState\",\"timeout\":" +
                         std::to_string(c.seconds) + "}\n");
    EXPECT_EQ(r.rc, 1) << c.pacing;
    EXPECT_NE(r.err.find("timed out after"), std::string::npos) << c.pacing << "\n" << r.err;
    EXPECT_GE(waiting.clock, c.seconds - 1e-6) << c.pacing;
    EXPECT_LT(waiting.clock, c.seconds + c.step - 1e-6) << c.pacing;
  }

  // A game that quits during a wait ends it.
  FakeHost quitting;
  quitting.onFrame = [](FakeHost& h) { h.quitFlag = h.frames == 3; };
  // Leaving early is no script failure: the result is 0 although 57 or more of the 60 seconds were
  // still to come.
  EXPECT_EQ(run(quitting, "{\"op\":\"wait\",\"seconds\":60}\n").rc, 0);
  EXPECT_EQ(quitting.frames, 3);
}

}  // namespace

namespace {

TEST(QaDriverTest, DragTakesCanvasPointsAsWellAsCells) {
  FakeHost host;
  Outcome r = run(host, "{\"op\":\"drag\",\"from\":[100,200],\"to\":[300,200]}\n");
  ASSERT_EQ(r.rc, 0) << r.err;
  // One press, eight moves and one release.
  ASSERT_EQ(host.calls.size(), 10u);
  EXPECT_EQ(host.calls.front(), "down 50,100 @0");  // canvas → screen is a halving in the fake
  // On screen the drag goes from x 50 to 150. Index 4 is the fourth move, at 50 + 100 × 4 / 8 =
  // 100.
  EXPECT_EQ(host.calls[4], "move 100,100 @4");
  EXPECT_EQ(host.calls.back(), "up 150,100 @9");

  // Start and end must be of the same kind, both must be given, and a point needs two numbers. A
  // refusal has to come before the press, so no call is recorded.
  for (const char* bad : {R"({"op":"drag","from":[1,2],"to_cell":[4,4]})", R"({"op":"drag","from":[1,2]})",
                          R"({"op":"drag"})", R"({"op":"drag","from":[1],"to":[3,4]})"}) {
    FakeHost h;
    Outcome o = run(h, std::string(bad) + "\n");
    EXPECT_EQ(o.rc, 1) << bad;
    EXPECT_TRUE(h.calls.empty()) << bad;
  }
}

TEST(QaDriverTest, InteractiveSessionsAnswerEveryLineAndGoOnAfterAFailure) {
  FakeHost host;
  std::istringstream in(
      "{\"op\":\"frames\",\"n\":2}\n"
      "# a comment is not answered\n"
      "{\"op\":\"tap\",\"node\":\"Nowhere\"}\n"
      "not json\n"
      "{\"op\":\"dump\"}\n"
      "{\"op\":\"dump_nodes\"}\n"
      "{\"op\":\"quit\"}\n"
      "{\"op\":\"frames\",\"n\":5}\n");
  std::ostringstream out;
  QaDriver driver(host);
  // Unlike a script run with runText, a session survives its failed lines, and they do not change
  // the result of 0.
  EXPECT_EQ(driver.runInteractive(in, out), 0);
  std::istringstream answers(out.str());
  std::vector<json> lines;
  for (std::string l; std::getline(answers, l);) lines.push_back(json::parse(l));
  // Eight lines go in and six answers come out: the comment gets none, and the line after quit is
  // not read as a command. The answers stay one per line, so a caller can pair them with its
  // requests.
  ASSERT_EQ(lines.size(), 6u) << out.str();
  EXPECT_EQ(lines[0], (json{{"ok", true}}));
  EXPECT_EQ(lines[1], (json{{"ok", false}, {"error", "line 3: no visible node Nowhere"}}));
  EXPECT_EQ(lines[2]["ok"], false);
  EXPECT_EQ(lines[2]["error"].get<std::string>().rfind("line 4: not JSON", 0), 0u) << lines[2];
  // A dump without a path answers with the document itself, not with an "ok" object.
  EXPECT_EQ(lines[3], host.state);
  EXPECT_EQ(lines[4], host.dumpNodes());
  EXPECT_EQ(lines[5], (json{{"ok", true}}));
  EXPECT_EQ(host.frames, 2);  // nothing after quit
}

TEST(QaDriverTest, ALineNestedTooDeepIsRefusedAndTheSessionGoesOn) {
  FakeHost host;
  // The brackets are balanced, so the line is well-formed JSON and its depth alone gets it
  // refused, with 200,000 levels against a limit of 64.
  const std::string deep = std::string(200'000, '[') + std::string(200'000, ']');
  std::istringstream in("{\"op\":\"frames\",\"n\":" + deep + "}\n{\"op\":\"frames\",\"n\":1}\n");
  std::ostringstream out;
  QaDriver driver(host);
  EXPECT_EQ(driver.runInteractive(in, out), 0);
  std::istringstream answers(out.str());
  std::vector<json> lines;
  for (std::string l; std::getline(answers, l);) lines.push_back(json::parse(l));
  // The output is cut to 200 characters so that a failure cannot print the huge line.
  ASSERT_EQ(lines.size(), 2u) << out.str().substr(0, 200);
  EXPECT_EQ(lines[0], (json{{"ok", false}, {"error", "line 1: not a script line: nested deeper than 64 levels"}}));
  EXPECT_EQ(lines[1], (json{{"ok", true}}));
  // The refused line ran no frame, and the one after it ran its single frame.
  EXPECT_EQ(host.frames, 1);
}

TEST(QaDriverTest, AnInteractiveSessionWhoseInputEndsLeavesAsThePlayerWould) {
  FakeHost host;
  std::istringstream in("{\"op\":\"frames\",\"n\":1}\n");
  std::ostringstream out;
  QaDriver driver(host);
  EXPECT_EQ(driver.runInteractive(in, out), 0);
  // The end of input gets no answer line of its own.
  EXPECT_EQ(out.str(), "{\"ok\":true}\n");
  ASSERT_FALSE(host.calls.empty());
  // No quit operation was in the input: the driver asks the host to quit by itself, after the one
  // frame the line requested.
  EXPECT_EQ(host.calls.back(), "quit @1");
}

}  // namespace
