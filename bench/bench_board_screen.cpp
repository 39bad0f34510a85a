// The board screen as a player past the guide sees it, with every cell of the board holding a
// free item: the cost of one frame (the logic alone; the logic and the walk of everything on
// screen, without pixels; the whole frame with the software renderer at 1080 x 1920), and of a
// drag through the real input path, from the touch-down to the merged board committed to the
// settings store.
//
// The game runs in this process as the desktop host runs it headless (eng::App, the boot
// objects, the splash, the main scene state) over a data folder prepared by one first start of
// the real binary.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "board/CellDataMgr.h"
#include "board/MergeGameManager.h"
#include "engine/core/Clock.h"
#include "engine/core/FrameTime.h"
#include "engine/input/Input.h"
#include "engine/platform/SettingsStore.h"
#include "engine/platform/SqliteSettingsStore.h"
#include "engine/render/Renderer.h"
#include "engine/runtime/App.h"
#include "engine/runtime/FrameStep.h"
#include "engine/ui/Canvas.h"
#include "shell/GameBoot.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr double kDt = 1.0 / 60;

bool onBoardScreen() {
  auto d = GameBoot::Dump();
  auto it = d.find("state");
  return it != d.end() && it->is_string() && it->get<std::string>() == "MainSceneState";
}

// Takes every triangle and draws none of them: what a frame costs before the pixels.
class DiscardingRenderer final : public eng::Renderer {
 public:
  eng::OutputSize outputSize() const override { return {1080, 1920}; }
  void beginFrame(eng::Color) override {}
  void drawTriangles(const eng::Picture*, const std::vector<eng::Vertex>& vertices, const std::vector<int>& indices) override {
    triangles += (indices.empty() ? vertices.size() : indices.size()) / 3;
  }
  void setClip(const eng::Rect&) override {}
  void clearClip() override {}
  void endFrame() override {}
  bool savePng(const std::string&) override { return false; }
  size_t triangles = 0;
};

// A first start writes the store; then the player is past the guide and every cell holds a
// free item: the first board's items set free, its empty cells filled with copies of its plain
// items.
bool prepareData(const fs::path& data, std::string* error) {
  fs::remove_all(data);
  fs::create_directories(data);
  const fs::path script = data.parent_path() / "first.qa";
  {
    std::FILE* f = std::fopen(script.c_str(), "w");
    if (!f) return *error = "cannot write " + script.string(), false;
    std::fputs("{\"op\":\"until\",\"state\":\"MainSceneState\",\"timeout\":10}\n{\"op\":\"quit\"}\n", f);
    std::fclose(f);
  }
  const std::string cmd = std::string(PETALUNE_BINARY_DIR "/app/petalune") +
                          " --headless --fixed-dt 0.0166667 --log-level warn --data-dir " + data.string() +
                          " --script " + script.string() + " > /dev/null 2>&1";
  if (std::system(cmd.c_str()) != 0) return *error = "the first start failed: " + cmd, false;

  eng::SqliteSettingsStore store((data / eng::SqliteSettingsStore::kFileName).string());
  json board = json::parse(store.getString(CellDataMgr::_isReadConfig, "null"), nullptr, false);
  if (!board.is_array() || board.size() != CellDataMgr::kColumns) return *error = "the first start saved no board", false;
  std::vector<json> plain;
  for (auto& column : board)
    for (auto& cell : column)
      if (cell.is_object()) {
        cell["ShowType"] = static_cast<int>(ShowType::Normal);
        if (cell["DataType"] == static_cast<int>(DataType::Normal)) plain.push_back(cell);
      }
  if (plain.empty()) return *error = "the first board has no plain items", false;
  size_t next = 0;
  for (auto& column : board)
    for (auto& cell : column)
      if (cell.is_null()) cell = plain[next++ % plain.size()];
  store.setString(CellDataMgr::_isReadConfig, board.dump());
  store.setInt("TutorIndex", 22);
  store.setInt("GuideFixedProductionIdNum", 4);
  store.save();
  return true;
}

// The game in this process, on the board screen with the full board. Made once: the App is one
// per process, and it stays up until the program ends.
struct BoardScreen {
  eng::App* app = nullptr;
  fs::path data;
  std::string error;

  static BoardScreen& get() {
    static BoardScreen s = start();
    return s;
  }

  void frame() { app->frame(); }
  // The frame's logic and the settings commit, as App::frame runs them, without drawing.
  void logicFrame() {
    if (auto* manual = dynamic_cast<eng::ManualClock*>(&eng::clock())) manual->advance(kDt);
    eng::stepFrame(kDt);
    app->settings().commitFrame();
  }
  CellDataMgr* model() const {
    return MergeGameManager::Instance ? MergeGameManager::Instance->cellDataMgr : nullptr;
  }

 private:
  static BoardScreen start() {
    BoardScreen s;
    s.data = fs::path(PETALUNE_BINARY_DIR) / "bench-tmp" / "board_screen" / "data";
    if (!prepareData(s.data, &s.error)) return s;
    eng::AppOptions opt;
    opt.title = "Petalune";
    opt.headless = true;
    opt.fixedDt = kDt;
    opt.width = 1080;
    opt.height = 1920;
    // Headless frames are drawn only for screenshots; these benchmarks measure drawn frames.
    opt.headlessDrawEvery = 1;
    opt.dataDir = s.data.string();
    opt.packagedDir = PETALUNE_PACKAGES_DIR;
    opt.assetsDir = PETALUNE_ASSETS_DIR;
    opt.language = "English";
    opt.logLevel = "warn";
    // Never deleted: the services it owns are reached by the game's statics until exit.
    s.app = new eng::App(opt);
    if (!s.app->init(&s.error)) return s;
    GameBoot::RegisterTypes();
    GameBoot::RegisterScenes(s.app->scenes());
    GameBoot::CreateBootObjects(s.app->scenes());
    for (int i = 0; i < 60 * 20 && !onBoardScreen(); ++i) s.frame();
    if (!onBoardScreen()) return s.error = "the board screen never came", s;
    // The panels open, the cells find their places, the items settle.
    for (int i = 0; i < 120; ++i) s.frame();
    CellDataMgr* m = s.model();
    int items = 0;
    for (const auto& cell : m ? m->Datas() : CellDataMgr::Grid{}) items += cell.has_value();
    if (items != CellDataMgr::kColumns * CellDataMgr::kRows)
      s.error = "the board holds " + std::to_string(items) + " items, not 56";
    else if (!GameBoot::cellScreenCenter || !GameBoot::cellScreenCenter(0, 0))
      s.error = "the board has no cells on screen";
    return s;
  }
};

// Two free plain items of one id below their family's top level: a drag of one onto the
// other merges them.
std::optional<std::pair<Index, Index>> mergeablePair(const CellDataMgr& m) {
  for (int a = 0; a < CellDataMgr::kColumns * CellDataMgr::kRows; ++a) {
    Index ia{a / CellDataMgr::kRows, a % CellDataMgr::kRows};
    const CellData* da = m.GetCellData(ia);
    if (!da || da->ShowType != ShowType::Normal || da->DataType != DataType::Normal || da->Level >= da->MaxLevel)
      continue;
    for (int b = a + 1; b < CellDataMgr::kColumns * CellDataMgr::kRows; ++b) {
      Index ib{b / CellDataMgr::kRows, b % CellDataMgr::kRows};
      const CellData* db = m.GetCellData(ib);
      if (db && db->Id == da->Id && db->ShowType == ShowType::Normal) return std::make_pair(ia, ib);
    }
  }
  return std::nullopt;
}

// arg 0: the logic of the frame; 1: and the walk of the canvases and the board onto a
// renderer that draws nothing (layout, texts, vertices); 2: App::frame, with the software
// renderer at 1080 x 1920 (which repaints what changed: the producers' bob, the sparkles);
// 3: App::frame repainting the whole frame every time.
void BM_BoardScreenFrame(benchmark::State& state) {
  BoardScreen& s = BoardScreen::get();
  if (!s.error.empty()) return state.SkipWithError(s.error.c_str());
  DiscardingRenderer discard;
  const int mode = static_cast<int>(state.range(0));
  s.app->setRedrawWhole(mode == 3);
  for (auto _ : state) {
    if (mode >= 2) {
      s.frame();
    } else {
      s.logicFrame();
      if (mode == 1) eng::Canvas::drawAll(discard);
    }
  }
  if (mode == 1) state.counters["triangles"] = static_cast<double>(discard.triangles) / static_cast<double>(state.iterations());
  CellDataMgr* m = s.model();
  int items = 0;
  for (const auto& cell : m ? m->Datas() : CellDataMgr::Grid{}) items += cell.has_value();
  state.counters["items"] = items;
  if (mode >= 2) state.counters["painted_pixels"] = static_cast<double>(s.app->lastPaintedPixels());
  s.app->setRedrawWhole(false);
}
BENCHMARK(BM_BoardScreenFrame)->ArgName("mode")->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);

// Touch-down on one item, 8 moves onto an equal one, release, then frames until the merge is
// on the board; the frame that makes it commits it. arg 1 draws every frame (App::frame), arg 0
// runs the frame's logic alone. Between drags the board settles (untimed); each drag takes the
// next pair, so the board empties by one item a drag.
void BM_DragToSavedMerge(benchmark::State& state) {
  BoardScreen& s = BoardScreen::get();
  if (!s.error.empty()) return state.SkipWithError(s.error.c_str());
  const bool drawn = state.range(0) != 0;
  auto step = [&] { drawn ? s.frame() : s.logicFrame(); };
  eng::Input& input = s.app->input();
  int64_t frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < 40; ++i) s.logicFrame();
    auto pair = mergeablePair(*s.model());
    if (!pair) {
      state.ResumeTiming();
      return state.SkipWithError("no two equal free items left to merge");
    }
    auto [from, to] = *pair;
    const int32_t merged = s.model()->GetCellData(to)->Id + 1;
    auto a = GameBoot::cellScreenCenter(from.X, from.Y), b = GameBoot::cellScreenCenter(to.X, to.Y);
    state.ResumeTiming();

    input.pointerDown(*a);
    step();
    for (int i = 1; i <= 8; ++i) {
      const float t = static_cast<float>(i) / 8;
      input.pointerMove({a->x + (b->x - a->x) * t, a->y + (b->y - a->y) * t});
      step();
    }
    input.pointerUp(*b);
    step();
    frames += 10;
    auto done = [&] {
      const CellData* d = s.model()->GetCellData(to);
      return s.model()->IsNullData(from) && d && d->Id == merged;
    };
    for (int i = 0; i < 60 && !done(); ++i, ++frames) step();
    if (!done()) return state.SkipWithError("the drag did not merge");
  }
  state.counters["frames_per_drag"] = static_cast<double>(frames) / static_cast<double>(state.iterations());
  // What the frames committed is what a fresh reader of the database finds.
  eng::SqliteSettingsStore reader((s.data / eng::SqliteSettingsStore::kFileName).string());
  if (reader.getString(CellDataMgr::_isReadConfig) != s.model()->BoardText())
    state.SkipWithError("the committed board differs from the board on screen");
}
BENCHMARK(BM_DragToSavedMerge)->ArgName("drawn")->Arg(0)->Arg(1)->Iterations(8)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
