// The QA driver's state dump on a new player's board, in this process: the line as the driver
// answers it, the plain document the `expect` checks read, and each section of the features
// table written alone (what a section costs of the line).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "common/GameData.h"
#include "engine/runtime/App.h"
#include "shell/Features.h"
#include "shell/GameBoot.h"

namespace fs = std::filesystem;

namespace {

bool onBoardScreen() { return GameBoot::StateName() == "MainSceneState"; }

// Made once: the App is one per process and stays up until the program ends.
struct Board {
  eng::App* app = nullptr;
  std::string error;

  static Board& get() {
    static Board b = start();
    return b;
  }

 private:
  static Board start() {
    Board b;
    const fs::path data = fs::path(PETALUNE_BINARY_DIR) / "bench-tmp" / "qa_dump" / "data";
    fs::remove_all(data);
    eng::AppOptions opt;
    opt.title = "Petalune";
    opt.headless = true;
    opt.fixedDt = 1.0 / 60;
    opt.width = 1080;
    opt.height = 1920;
    opt.dataDir = data.string();
    opt.packagedDir = PETALUNE_PACKAGES_DIR;
    opt.assetsDir = PETALUNE_ASSETS_DIR;
    opt.language = "English";
    opt.logLevel = "error";
    // Never deleted: the game's statics reach the services it owns until the program ends.
    b.app = new eng::App(opt);
    if (!b.app->init(&b.error)) return b;
    GameBoot::RegisterTypes();
    GameBoot::RegisterScenes(b.app->scenes());
    GameBoot::CreateBootObjects(b.app->scenes());
    for (int i = 0; i < 60 * 20 && !onBoardScreen(); ++i) b.app->frame();
    if (!onBoardScreen()) return b.error = "the board screen never came", b;
    for (int i = 0; i < 60; ++i) b.app->frame();
    return b;
  }
};

void BM_DumpText(benchmark::State& state) {
  Board& b = Board::get();
  if (!b.error.empty()) return state.SkipWithError(b.error.c_str());
  size_t bytes = 0;
  for (auto _ : state) {
    std::string text = GameBoot::DumpText();
    bytes = text.size();
    benchmark::DoNotOptimize(text);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_DumpText);

// The plain document `expect` looks values up in: read back from the line, and (the way it was
// made before) the game's ordered document copied into a plain one.
void BM_DumpDocument(benchmark::State& state) {
  Board& b = Board::get();
  if (!b.error.empty()) return state.SkipWithError(b.error.c_str());
  const bool readBack = state.range(0) == 0;
  state.SetLabel(readBack ? "read back from the line" : "copied from the game's document");
  for (auto _ : state) {
    nlohmann::json doc = readBack ? nlohmann::json::parse(GameBoot::DumpText()) : nlohmann::json(GameBoot::Dump());
    benchmark::DoNotOptimize(doc);
  }
}
BENCHMARK(BM_DumpDocument)->Arg(0)->Arg(1);

void BM_Section(benchmark::State& state) {
  Board& b = Board::get();
  if (!b.error.empty()) return state.SkipWithError(b.error.c_str());
  const Feature& row = Features::All()[static_cast<size_t>(state.range(0))];
  state.SetLabel(row.name);
  size_t bytes = 0;
  std::string text;
  for (auto _ : state) {
    text.clear();
    eng::JsonWriter out(text);
    out.beginObject();
    Features::WriteSection(row, CurrentGameData(), out);
    out.endObject();
    bytes = text.size();
    benchmark::DoNotOptimize(text);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_Section)->DenseRange(0, static_cast<int64_t>(Features::All().size()) - 1);

}  // namespace

BENCHMARK_MAIN();
