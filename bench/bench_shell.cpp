// Event sends, countdown ticks and a heavy frame of settings writes.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "common/ClientTimer.h"
#include "common/EventDispatcher.h"
#include "common/PlayerSaving.h"
#include "CountingAllocator.h"
#include "engine/core/Clock.h"
#include "engine/core/Services.h"
#include "engine/platform/SettingsStore.h"
#include "engine/platform/SqliteSettingsStore.h"
#include "engine/scene/Node.h"

namespace {

struct Counter {
  int64_t sum = 0;
  void OnGold(int32_t v) { sum += v; }
};

// Handlers live in the dispatcher's shared state. The first CleanUp keeps earlier registrations
// from adding to the four; the last drops the pointers into the local array c before it goes away.
void BM_EventSendFourHandlers(benchmark::State& state) {
  EventDispatcher::CleanUp();
  Counter c[4];
  for (auto& h : c) EventDispatcher::Register(EventName::Monetary_Gold_Refresh, &h, &Counter::OnGold);
  EventDispatcher::Send(EventName::Monetary_Gold_Refresh, 1);  // warm the copy buffer
  long before = bench_alloc::allocations();
  for (auto _ : state) EventDispatcher::Send(EventName::Monetary_Gold_Refresh, 1);
  state.counters["allocs_per_send"] =
      benchmark::Counter(static_cast<double>(bench_alloc::allocations() - before) / static_cast<double>(state.iterations()));
  benchmark::DoNotOptimize(c[3].sum);
  EventDispatcher::CleanUp();
}
BENCHMARK(BM_EventSendFourHandlers);

// Each countdown ends 3,600,000,000 ms ahead. At 16 ms a tick that takes 225,000,000 ticks, so the
// loop measures running countdowns, not finishing ones.
void BM_ClientTimerTickTenCountdowns(benchmark::State& state) {
  auto clock = std::make_shared<eng::ManualClock>();
  eng::setClock(clock);
  eng::MemorySettingsStore store;
  eng::services().settings = &store;
  int64_t steps = 0;
  {
    // The inner block destroys the node and its timer while the store and the manual clock are
    // still installed.
    eng::Node node("timers");
    ClientTimer* timer = node.addComponent<ClientTimer>();
    for (int i = 0; i < 10; ++i)
      timer->AddCountDown("cd" + std::to_string(i), clock->utcMillis() + 3'600'000'000LL, 0.1f,
                          [&steps](int64_t r) { steps += r > 0; }, [] {});
    long before = bench_alloc::allocations();
    for (auto _ : state) {
      // The clock and the tick's delta must move together: 16 ms and 0.016 s are the same step.
      clock->advanceMillis(16);
      timer->Tick(0.016f);
    }
    state.counters["allocs_per_tick"] =
        benchmark::Counter(static_cast<double>(bench_alloc::allocations() - before) / static_cast<double>(state.iterations()));
  }
  benchmark::DoNotOptimize(steps);
  eng::services().settings = nullptr;
  eng::setClock(nullptr);
}
BENCHMARK(BM_ClientTimerTickTenCountdowns);

// One frame that writes 1,000 texts of 5 KB through PlayerSaving, then its commit.
void BM_PlayerSavingThousandTextsInAFrame(benchmark::State& state) {
  // The folder is cleared on entry, so each call of this function starts with an empty database.
  // It is not removed at the end.
  auto dir = std::filesystem::path(PETALUNE_BINARY_DIR) / "bench-tmp" / "settings";
  std::filesystem::remove_all(dir);
  eng::SqliteSettingsStore store((dir / eng::SqliteSettingsStore::kFileName).string());
  eng::services().settings = &store;
  std::string text(5 * 1024, 'x');
  std::string keys[1000];
  // Keys are built ahead of the loop to keep string building out of the timing.
  for (int i = 0; i < 1000; ++i) keys[i] = "bench_key_" + std::to_string(i);
  int frame = 0;
  for (auto _ : state) {
    // Cycles the first letter from a to z, so each frame's text differs from the one before; frame
    // 26 is back at 'a' after 'z'.
    text[0] = static_cast<char>('a' + frame++ % 26);
    for (auto& k : keys) PlayerSaving::setString(k, text);
    store.commitFrame();
  }
  // One frame writes 1000 * 5 * 1024 = 5,120,000 bytes of text, keys not counted.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 1000 * 5 * 1024);
  eng::services().settings = nullptr;
}
BENCHMARK(BM_PlayerSavingThousandTextsInAFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
