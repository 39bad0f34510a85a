// Figures for the board rules: a merge with its save, the free-cell and merge-hint searches on a
// full board, and the order re-sort that follows every board change.
#include <benchmark/benchmark.h>
#include <spdlog/spdlog.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "board/CellDataMgr.h"
#include "catalogue/ItemRules.h"
#include "common/EventDispatcher.h"
#include "engine/core/Clock.h"
#include "engine/core/Services.h"
#include "engine/platform/SettingsStore.h"
#include "engine/platform/SqliteSettingsStore.h"
#include "engine/scene/Node.h"
#include "orders/TaskMgr.h"
#include "progression/PlayerData.h"

namespace {

// 60 one-item families (ids f*100+1, all different) plus a five-level family 101.
std::string Catalogue() {
  std::string s = "[";
  for (int l = 1; l <= 5; ++l)
    s += R"({"id":)" + std::to_string(10100 + l) + R"(,"species":101,"level":)" + std::to_string(l) +
         R"(,"icon":"x","mergecreatitem":-1},)";
  // Ids run from 20001 to 25901. Sixty families cover the 56 cells of the board, so a full one
  // needs no repeated item.
  for (int f = 200; f < 260; ++f)
    s += R"({"id":)" + std::to_string(f * 100 + 1) + R"(,"species":)" + std::to_string(f) +
         R"(,"level":1,"icon":"x","mergecreatitem":-1},)";
  // Every entry ends in a comma; the last one is overwritten by the closing bracket to keep the
  // JSON valid.
  s.back() = ']';
  return s;
}

// The global object's constructor runs before main, so logging is off and the manual clock is in
// place before any benchmark starts.
struct Quiet {
  Quiet() {
    spdlog::set_level(spdlog::level::off);
    eng::setClock(std::make_shared<eng::ManualClock>());
  }
} quiet;

// Every cell holds a different item: no free cell, no merge pair.
void FillDistinct(CellDataMgr& cells, int leaveFree = 0) {
  int n = 0;
  for (int32_t x = 0; x < 7; ++x)
    for (int32_t y = 0; y < 8; ++y) {
      // x * 8 + y numbers the cells column by column from 0 to 55, and the last leaveFree of them
      // are skipped. With 2, cells 54 and 55 stay empty: (6,6) and (6,7).
      if (x * 8 + y >= 56 - leaveFree) continue;
      cells.AddData((200 + n++) * 100 + 1, {x, y});
    }
}

// Times one merge and the commit of its writes. The process id in the folder name keeps two runs
// at the same moment from deleting each other's database.
void BM_MergeAndCommit(benchmark::State& state) {
  auto dir = std::filesystem::temp_directory_path() / ("petalune_bench_rules_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  {
    // The inner block ends the store's life before its folder is removed. The rules are declared
    // ahead of the cells and the player built on them, so they outlive both.
    eng::SqliteSettingsStore store((dir / "settings.db").string());
    eng::services().settings = &store;
    ItemRules rules(Catalogue());
    CellDataMgr cells(rules, std::string("{}"));
    PlayerData player(&rules, std::string("[]"));
    cells.SetPlayerData(&player);
    FillDistinct(cells, 2);  // a realistic, nearly full board; cells (6,6) and (6,7) for the merge
    store.commitFrame();
    for (auto _ : state) {
      state.PauseTiming();
      cells.AddData(10101, {6, 6});
      cells.AddData(10101, {6, 7});
      // Committed while timing is paused, so the timed commit carries the writes of the merge and
      // not those of placing the pair.
      store.commitFrame();
      state.ResumeTiming();
      cells.AddData({6, 6}, {6, 7});
      store.commitFrame();
    }
    // The global pointer refers to a local store, so it must be cleared before the store goes out
    // of scope.
    eng::services().settings = nullptr;
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_MergeAndCommit)->Unit(benchmark::kMicrosecond);

// Argument 0 searches a full board; argument 1 leaves just (6,7) free, the corner opposite the
// start cell (0,0).
void BM_FreeCellSearch(benchmark::State& state) {
  eng::MemorySettingsStore store;
  eng::services().settings = &store;
  ItemRules rules(Catalogue());
  CellDataMgr cells(rules, std::string("{}"));
  FillDistinct(cells, static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(cells.GetFreeIndex({0, 0}));
  state.SetLabel(state.range(0) ? "one free cell, far corner" : "full board");
  eng::services().settings = nullptr;
}
BENCHMARK(BM_FreeCellSearch)->Arg(0)->Arg(1);

// With 56 different items there are 56 * 55 / 2 = 1,540 couples and none matches, so the search
// cannot stop early at a hit.
void BM_MergeHintSearchFullBoard(benchmark::State& state) {
  eng::MemorySettingsStore store;
  eng::services().settings = &store;
  ItemRules rules(Catalogue());
  CellDataMgr cells(rules, std::string("{}"));
  FillDistinct(cells);  // no pair: the search looks at every couple of cells
  for (auto _ : state) benchmark::DoNotOptimize(cells.GetMergeTitpIndex().size());
  eng::services().settings = nullptr;
}
BENCHMARK(BM_MergeHintSearchFullBoard);

void BM_OrderResortOnBoardChange(benchmark::State& state) {
  eng::MemorySettingsStore store;
  eng::services().settings = &store;
  ItemRules rules(Catalogue());
  CellDataMgr cells(rules, std::string("{}"));
  FillDistinct(cells);
  std::string stage = R"([{"id":"stage1","taskGroupItem":"10101:1","taskList":[)";
  // The first order asks for "20001:1|20101:1|10105:0", the second for "20301:1|20401:2|10105:1".
  // The board holds one of each 2xxxx item used here and no 10105, so the amounts decide how far
  // an order is met.
  for (int i = 0; i < 6; ++i) {
    // Ready, doing and to-do orders side by side.
    std::string demand = std::to_string((200 + i * 3) * 100 + 1) + ":1|" + std::to_string((201 + i * 3) * 100 + 1) +
                         (i % 3 == 0 ? ":1" : i % 3 == 1 ? ":2" : ":5") + "|10105:" + std::to_string(i % 2);
    stage += R"({"taskId":")" + std::to_string(1000 + i) + R"(","demandItem":")" + demand +
             R"(","rewardItem":"10101:1"},)";
  }
  // Replaces the trailing comma to close the task list; the next line closes the stage and the
  // outer array.
  stage.back() = ']';
  stage += "}]";
  eng::Node root("root");
  auto* tasks = root.addComponent<TaskMgr>();
  tasks->cells = &cells;
  tasks->InitData(stage);
  // The re-sort is reached through the event, so the figure includes the dispatch.
  for (auto _ : state) EventDispatcher::Send(EventName::CellItem_Change);
  state.SetLabel(std::to_string(tasks->CurrentDatas().size()) + " open orders");
  eng::services().settings = nullptr;
}
BENCHMARK(BM_OrderResortOnBoardChange);

}  // namespace

BENCHMARK_MAIN();
