// The dump line the QA driver answers, written straight from the game, against the plain
// document's dump: at every frame of a new player's first minutes (boot, splash, the guide's
// steps played by its hand, the panels they bring up), on a full board, with texts that need
// escapes and with the flat's screen up. The game runs in this process as the headless desktop host runs it, in Chinese
// at 720 x 1280 (cell centres off the whole numbers); it is started once a process, and each
// test brings it to the board first.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>

#include "app/AppQaHost.h"
#include "app/QaDriver.h"
#include "board/CellDataMgr.h"
#include "common/GameData.h"
#include "common/GlobalData.h"
#include "engine/runtime/App.h"
#include "engine/ui/Text.h"
#include "shell/GameBoot.h"
#include "ui/MainScenePanel.h"
#include "ui/UIMgr.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

std::string documentText() {
  return json(GameBoot::Dump()).dump(-1, ' ', false, json::error_handler_t::replace);
}

// Compares the two after every frame it runs.
class CheckingHost final : public QaHost {
 public:
  explicit CheckingHost(eng::App& app) : inner_(app) {}

  void check() {
    const std::string text = GameBoot::DumpText();
    const std::string doc = documentText();
    ++checked;
    seen.insert(text);
    if (text != doc && mismatches++ == 0) {
      firstText = text;
      firstDoc = doc;
    }
  }

  int checked = 0;
  int mismatches = 0;
  std::string firstText, firstDoc;
  std::set<std::string> seen;

  void frame() override {
    inner_.frame();
    check();
  }
  double clockSeconds() const override { return inner_.clockSeconds(); }
  bool quitRequested() const override { return inner_.quitRequested(); }
  void pointerDown(eng::Vec2 s) override { inner_.pointerDown(s); }
  void pointerMove(eng::Vec2 s) override { inner_.pointerMove(s); }
  void pointerUp(eng::Vec2 s) override { inner_.pointerUp(s); }
  void textInput(const std::string& t) override { inner_.textInput(t); }
  eng::Vec2 canvasToScreen(eng::Vec2 c) const override { return inner_.canvasToScreen(c); }
  std::optional<eng::Vec2> nodeScreenCenter(const std::string& p) const override { return inner_.nodeScreenCenter(p); }
  bool nodeVisible(const std::string& p) const override { return inner_.nodeVisible(p); }
  std::optional<eng::Vec2> cellScreenCenter(int x, int y) const override { return inner_.cellScreenCenter(x, y); }
  void advanceDeviceClock(int64_t ms) override { inner_.advanceDeviceClock(ms); }
  bool screenshot(const std::string& p, std::string* e) override { return inner_.screenshot(p, e); }
  json dump() const override { return inner_.dump(); }
  std::string dumpText() const override { return inner_.dumpText(); }
  json dumpNodes() const override { return inner_.dumpNodes(); }
  void quit() override { inner_.quit(); }

 private:
  AppQaHost inner_;
};

struct Game {
  fs::path data;
  eng::App* app = nullptr;
  std::unique_ptr<CheckingHost> host;
  std::unique_ptr<QaDriver> driver;

  static Game*& started() {
    static Game* game = nullptr;
    return game;
  }
  static Game& get() {
    if (!started()) started() = new Game("ChineseSimplified", 720, 1280);
    return *started();
  }

  Game(const std::string& language, int width, int height) {
    data = fs::temp_directory_path() / ("petalune_qa_dump_" + language + "_" + std::to_string(::getpid()));
    fs::remove_all(data);
    eng::AppOptions opt;
    opt.title = "Petalune";
    opt.headless = true;
    opt.fixedDt = 1.0 / 60;
    opt.width = width;
    opt.height = height;
    opt.dataDir = data.string();
    opt.packagedDir = PETALUNE_PACKAGES_DIR;
    opt.assetsDir = PETALUNE_ASSETS_DIR;
    opt.language = language;
    opt.logLevel = "error";
    // Never deleted: the game's statics reach the services it owns until the program ends.
    app = new eng::App(opt);
    std::string error;
    if (!app->init(&error)) ADD_FAILURE() << error;
    host = std::make_unique<CheckingHost>(*app);
    driver = std::make_unique<QaDriver>(*host);
    host->check();  // before the boot objects: no sections at all
    GameBoot::RegisterTypes();
    GameBoot::RegisterScenes(app->scenes());
    GameBoot::CreateBootObjects(app->scenes());
    host->check();
  }
  ~Game() = delete;

  void run(const std::string& line) { ASSERT_EQ(driver->runText(line + "\n"), 0) << line; }

  // Follows the guide's hand (or taps its opening) while it shows one, waiting `pace` seconds
  // after each move, until nothing is shown for a while; the steps seen.
  std::set<int> followGuide(double pace) {
    std::set<int> steps;
    for (int i = 0, idle = 0; i < 60 && idle < 4; ++i) {
      const json g = json(GameBoot::Dump()).value("guide", json::object());
      if (g.value("step", json()).is_number()) steps.insert(g["step"].get<int>());
      const json hand = g.value("hand", json()), opening = g.value("opening", json());
      idle = hand.is_object() || opening.is_array() ? 0 : idle + 1;
      if (hand.is_object() && hand["kind"] == "drag") {
        run(R"({"op":"drag","from":)" + hand["from"].dump() + R"(,"to":)" + hand["to"].dump() + "}");
      } else if (hand.is_object()) {
        run(R"({"op":"tap","x":)" + hand["from"][0].dump() + R"(,"y":)" + hand["from"][1].dump() + "}");
      } else if (opening.is_array()) {
        const json& o = opening;
        run(R"({"op":"tap","x":)" + json(o[0].get<double>() + o[2].get<double>() / 2).dump() + R"(,"y":)" +
            json(o[1].get<double>() + o[3].get<double>() / 2).dump() + "}");
      }
      // Nothing to follow: give the screen time to bring the next step.
      run(R"({"op":"wait","seconds":)" + json(idle ? std::max(pace, 0.5) : pace).dump() + "}");
    }
    return steps;
  }

  void expectSame(const char* when) {
    host->check();
    EXPECT_EQ(host->mismatches, 0) << when << "\nwritten:  " << host->firstText << "\ndocument: " << host->firstDoc;
  }
};

// At the end of the program the game leaves as the player would and its folder goes.
class LeaveTheGame : public ::testing::Environment {
 public:
  void TearDown() override {
    if (Game* g = Game::started()) {
      g->app->shutdown();
      std::error_code ec;
      fs::remove_all(g->data, ec);
    }
  }
};
[[maybe_unused]] ::testing::Environment* const kLeave = ::testing::AddGlobalTestEnvironment(new LeaveTheGame);

TEST(GameDumpText, EveryFrameOfTheGuideAsTheDocumentDumps) {
  Game& game = Game::get();
  game.run(R"({"op":"until","state":"MainSceneState","timeout":20})");
  game.expectSame("boot and splash");
  // One player waits for each screen to settle, the next taps mid-animation.
  std::set<int> steps = game.followGuide(1.5);
  game.expectSame("the guide, waiting");
  EXPECT_GE(steps.size(), 3u) << "the guide did not move on: the comparison saw too little";
  for (int step : game.followGuide(0.05)) steps.insert(step);
  game.run(R"({"op":"frames","n":30})");
  game.expectSame("the guide, tapping fast");
  EXPECT_GT(game.host->seen.size(), 30u);
}

TEST(GameDumpText, FullBoardTextsWithEscapesAndTheFlat) {
  Game& game = Game::get();
  game.run(R"({"op":"until","state":"MainSceneState","timeout":20})");
  game.run(R"({"op":"wait","seconds":1})");
  game.expectSame("the first board");

  CellDataMgr* cells = CurrentGameData() ? CurrentGameData()->CellItemDatas.get() : nullptr;
  ASSERT_TRUE(cells);
  int added = 0;
  for (int x = 0; x < CellDataMgr::kColumns; ++x)
    for (int y = 0; y < CellDataMgr::kRows; ++y)
      if (cells->IsNullData({x, y})) added += cells->AddData(10101 + (x + y) % 3, {x, y});
  EXPECT_GT(added, 0);
  game.expectSame("a full board");
  game.run(R"({"op":"frames","n":20})");
  game.expectSame("a full board, shown");

  auto* hud = dynamic_cast<MainScenePanel*>(UIPanelMgr::Instance().getPanel("MainScenePanel"));
  ASSERT_TRUE(hud && hud->playerGold_Lbl && hud->playerLevel_Lbl);
  hud->playerGold_Lbl->setText("金币 \"九\" \\ \n\t\x01 \xE4\xB8");
  hud->playerLevel_Lbl->setText("\xF0\x9F\x8C\xB8 \x7f \xC0\xAF");
  game.expectSame("texts with escapes");
  const std::string text = GameBoot::DumpText();
  EXPECT_NE(text.find(R"(金币 \"九\" \\ \n\t\u0001 )" "\xEF\xBF\xBD"), std::string::npos) << text;
  const json guideText = json(GameBoot::Dump())["guide"]["text"];
  ASSERT_TRUE(guideText.is_string()) << text;
  const std::string said = guideText.get<std::string>();
  EXPECT_TRUE(std::any_of(said.begin(), said.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
      << "the guide does not speak Chinese: " << said;
  game.followGuide(0.3);
  game.expectSame("the guide after the texts");

  UIPanel* flat = UIMgr::Instance ? UIMgr::Instance->getPanel("FlatPanel") : nullptr;
  ASSERT_TRUE(flat);
  UIMgr::Instance->ShowPanel(flat);
  game.run(R"({"op":"frames","n":40})");
  EXPECT_TRUE(json(GameBoot::Dump())["flat"]["screen"].is_object());
  game.expectSame("the flat's screen");
  EXPECT_GT(game.host->checked, 100);
}

}  // namespace
