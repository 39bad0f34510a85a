// A start of the game to the game data being ready, headless, from the built-in packages:
// runs the real binary and reads timing.load_finish_ms from its state dump.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

namespace fs = std::filesystem;

namespace {

void BM_StartToLoadFinish(benchmark::State& state) {
  fs::path dir = fs::temp_directory_path() / "petalune-bench-start";
  fs::create_directories(dir);
  fs::path script = dir / "start.qa";
  fs::path dump = dir / "dump.json";
  {
    std::ofstream s(script);
    s << R"({"op":"until","state":"MainSceneState","timeout":10})" << "\n";
    s << R"({"op":"dump","path":")" << dump.string() << R"("})" << "\n";
  }
  std::string game = PETALUNE_BINARY_DIR "/app/petalune";
  double total = 0;
  int runs = 0;
  for (auto _ : state) {
    // A fresh data folder each time: a new player's first start.
    fs::remove_all(dir / "data");
    std::string cmd = game + " --headless --fixed-dt 0.0166667 --log-level warn --data-dir " + (dir / "data").string() +
                      " --script " + script.string() + " > /dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) {
      state.SkipWithError("the game did not reach its main state");
      return;
    }
    std::ifstream in(dump);
    auto j = nlohmann::json::parse(in);
    total += j["timing"]["load_finish_ms"].get<double>();
    ++runs;
  }
  state.counters["load_finish_ms"] = runs ? total / runs : 0;
}
BENCHMARK(BM_StartToLoadFinish)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
