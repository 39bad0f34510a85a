// The game unpacking a downloaded "game" package into its data folder (DownloadPkgObj::ProcessPKG,
// the same path a content update takes), fresh and over an earlier unpack, each run timed next
// to `xz -dc` of the same file for the ratio. The package comes from PETALUNE_BENCH_PACKAGE
// (bench/game_unpack.sh makes a large one), else the built-in one.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "content/DownloadObj.h"
#include "engine/core/Services.h"
#include "engine/platform/Files.h"

namespace {

namespace fs = std::filesystem;

std::string packagePath() {
  const char* env = std::getenv("PETALUNE_BENCH_PACKAGE");
  return env && *env ? env : std::string(PETALUNE_BINARY_DIR) + "/packages/Pkg/game.data";
}

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

double secondsOf(const std::function<void()>& fn) {
  const auto t0 = std::chrono::steady_clock::now();
  fn();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void unpack(benchmark::State& state, bool fresh) {
  const std::string path = packagePath();
  const std::string bytes = readAll(path);
  const fs::path dir = fs::temp_directory_path() / ("petalune_bench_unpack_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  eng::Files files(dir.string(), dir.string());
  eng::services().files = &files;
  DownloadPkgObj job("game");
  if (!job.ProcessPKG(bytes, "game")) {
    state.SkipWithError(("cannot unpack " + path).c_str());
    return;
  }
  const std::string xz = "xz --format=lzma -dc '" + path + "' > /dev/null";
  double xzSeconds = 0, gameSeconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (fresh) fs::remove_all(dir);
    xzSeconds += secondsOf([&] { benchmark::DoNotOptimize(std::system(xz.c_str())); });
    state.ResumeTiming();
    gameSeconds += secondsOf([&] { benchmark::DoNotOptimize(job.ProcessPKG(bytes, "game")); });
  }
  fs::remove_all(dir);
  eng::services().files = nullptr;
  const double n = static_cast<double>(state.iterations());
  state.counters["xz_ms"] = xzSeconds / n * 1e3;
  state.counters["game_ms"] = gameSeconds / n * 1e3;
  state.counters["game_over_xz"] = xzSeconds > 0 ? gameSeconds / xzSeconds : 0;
}

void BM_GameUnpackFresh(benchmark::State& state) { unpack(state, true); }
void BM_GameUnpackExisting(benchmark::State& state) { unpack(state, false); }
BENCHMARK(BM_GameUnpackFresh)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GameUnpackExisting)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
