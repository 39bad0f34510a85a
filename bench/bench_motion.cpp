// Per-frame cost of the motion services with many live tweens, routines and a drag in
// progress. "allocs" counts heap allocations per frame: the steady state should make none.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "CountingAllocator.h"
#include "engine/input/Input.h"
#include "engine/scene/Node.h"
#include "engine/scene/Routine.h"
#include "engine/tween/TweenManager.h"

namespace {

// Each node carries two endlessly looping tweens, a move and a sequence, so 1,000 nodes count as
// 2,000 items a frame. The two scale steps inside a sequence are not counted apart.
void BM_TweenFrame(benchmark::State& state) {
  eng::TweenManager tw;
  eng::Node root("root");
  std::vector<eng::Node*> nodes;
  for (int i = 0; i < state.range(0); ++i) {
    eng::Node* n = root.createChild("n");
    tw.moveLocal(n, {1, 2, 0}, 1.0f).setEase(eng::Ease::OutBack).setLoops(-1, eng::LoopType::Yoyo);
    auto s = tw.sequence(n);
    s.append(tw.scaleTo(n, {1.2f, 1.2f, 1}, 0.3f)).append(tw.scaleTo(n, {1, 1, 1}, 0.3f)).appendInterval(2);
    s.setLoops(-1, eng::LoopType::Yoyo);
  }
  tw.update(0.016f, 0.016f);  // first step reads the start values
  // Baseline taken after set-up and the first update, so building nodes and tweens stays out of
  // "allocs".
  long frames = 0, before = bench_alloc::allocations();
  for (auto _ : state) {
    tw.update(0.016f, 0.016f);
    ++frames;
  }
  state.counters["allocs"] = benchmark::Counter(double(bench_alloc::allocations() - before) / double(frames));
  state.SetItemsProcessed(frames * state.range(0) * 2);
}
BENCHMARK(BM_TweenFrame)->Arg(100)->Arg(1000);

// Never returns: each resume goes round the loop to the next WaitFrame, so the number of live
// routines stays as started.
eng::Routine waitForever() {
  for (;;) co_await eng::WaitFrame{};
}

void BM_RoutineFrame(benchmark::State& state) {
  eng::RoutineScheduler rs;
  for (int i = 0; i < state.range(0); ++i) rs.start(waitForever());
  // No warm-up tick comes before this baseline, so whatever the first tick allocates is part of
  // the average.
  long frames = 0, before = bench_alloc::allocations();
  for (auto _ : state) {
    rs.tick(0.016f, 0.016f);
    ++frames;
  }
  state.counters["allocs"] = benchmark::Counter(double(bench_alloc::allocations() - before) / double(frames));
  state.SetItemsProcessed(frames * state.range(0));
}
BENCHMARK(BM_RoutineFrame)->Arg(100)->Arg(1000);

struct Dragged : eng::Component, eng::PointerHandler {
  eng::Vec2 at;
  void onDrag(const eng::PointerEvent& e) override { at = e.position; }
};

void BM_DragMove(benchmark::State& state) {
  eng::Input in;
  eng::Node root("root");
  eng::Node* item = root.createChild("item");
  item->addComponent<Dragged>();
  // Answers with the item for every position, so the pointer stays over it however far x runs,
  // with no canvas or camera needed.
  in.setHitTester([&](eng::Vec2 s) { return eng::HitResult{nullptr, {}, item, s}; });
  in.setScreenToWorld([](eng::Vec2 s) { return s * 0.01f; });
  // Press, first move and update come before the baseline, leaving the start of the drag
  // unmeasured. The loop goes on from x = 100, so its first move is to 101.
  in.pointerDown({0, 0});
  in.pointerMove({100, 0});
  in.update(0.016f);
  float x = 100;
  long frames = 0, before = bench_alloc::allocations();
  for (auto _ : state) {
    x += 1;
    in.pointerMove({x, 0});
    in.update(0.016f);
    ++frames;
  }
  state.counters["allocs"] = benchmark::Counter(double(bench_alloc::allocations() - before) / double(frames));
}
BENCHMARK(BM_DragMove);

}  // namespace

BENCHMARK_MAIN();
