// Decoding the built-in "json" package in the game, against running xz on the same file.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "content/PkgCodec.h"

namespace {

const std::string& packagePath() {
  static const std::string p = std::string(PETALUNE_BINARY_DIR) + "/packages/Pkg/json.data";
  return p;
}

const std::string& packageBytes() {
  static const std::string bytes = [] {
    std::ifstream in(packagePath(), std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }();
  return bytes;
}

// One in-process decode: decompress into one buffer, slice the entries.
size_t decodeOnce() {
  std::string storage, err;
  pkgfmt::BodyView body;
  if (!pkgfmt::decodeFile(packageBytes(), storage, body, err)) return 0;
  return storage.size();
}

double secondsOf(const std::function<void()>& fn) {
  const auto t0 = std::chrono::steady_clock::now();
  fn();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_DecodeJsonPackage(benchmark::State& state) {
  if (decodeOnce() == 0) {
    state.SkipWithError(("cannot decode " + packagePath()).c_str());
    return;
  }
  size_t body = 0;
  for (auto _ : state) benchmark::DoNotOptimize(body = decodeOnce());
  state.counters["file_bytes"] = static_cast<double>(packageBytes().size());
  state.counters["body_bytes"] = static_cast<double>(body);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body));
}
BENCHMARK(BM_DecodeJsonPackage)->Unit(benchmark::kMicrosecond);

// `xz --format=lzma -dc` of the same file (process start included, as a content maker sees it),
// with the in-process decode timed alongside for the ratio.
void BM_XzDecodeJsonPackage(benchmark::State& state) {
  const std::string cmd = "xz --format=lzma -dc '" + packagePath() + "' > /dev/null";
  double xz = 0, game = 0;
  for (auto _ : state) {
    int rc = 0;
    xz += secondsOf([&] { rc = std::system(cmd.c_str()); });
    if (rc != 0) {
      state.SkipWithError("xz failed");
      return;
    }
    state.PauseTiming();
    game += secondsOf([] { benchmark::DoNotOptimize(decodeOnce()); });
    state.ResumeTiming();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["xz_us"] = xz / n * 1e6;
  state.counters["game_us"] = game / n * 1e6;
  state.counters["xz_over_game"] = game > 0 ? xz / game : 0;
}
BENCHMARK(BM_XzDecodeJsonPackage)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
