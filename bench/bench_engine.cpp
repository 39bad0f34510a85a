// One frame of the engine with nothing in it, headless: events, clock, input, network poll,
// routines, scenes, tweens, drawing into the offscreen frame and the settings commit.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "engine/runtime/App.h"

namespace {

void BM_EmptyFrameHeadless(benchmark::State& state) {
  auto dir = std::filesystem::temp_directory_path() / "petalune-bench-engine";
  std::filesystem::remove_all(dir);
  eng::AppOptions opt;
  opt.headless = true;
  opt.fixedDt = 1.0 / 60;
  opt.width = static_cast<int>(state.range(0));
  opt.height = static_cast<int>(state.range(1));
  opt.dataDir = dir.string();
  opt.assetsDir = PETALUNE_SOURCE_DIR "/assets";
  opt.logLevel = "warn";
  eng::App app(opt);
  if (!app.init()) {
    state.SkipWithError("the app could not start");
    return;
  }
  for (auto _ : state) app.frame();
  state.SetLabel(std::to_string(opt.width) + "x" + std::to_string(opt.height));
}
BENCHMARK(BM_EmptyFrameHeadless)->Args({1080, 1920})->Args({540, 960})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
