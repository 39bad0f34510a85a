// Jobs run side by side: each exactly once, whatever the number of jobs and threads.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "engine/core/Parallel.h"

// Checks runSideBySide through atomics its jobs share: a counter per index exposes skipped or
// repeated jobs, and a running peak records how many were inside at once.
TEST(SideBySide, EveryJobRunsExactlyOnce) {
  struct Case {
    size_t jobs;
    unsigned threads;
  };
  for (Case c : {Case{0, 4}, Case{1, 4}, Case{3, 1}, Case{3, 0}, Case{64, 4}, Case{5, 16}}) {
    std::vector<std::atomic<int>> runs(c.jobs);
    eng::runSideBySide(c.jobs, [&](size_t i) { ++runs[i]; }, c.threads);
    for (size_t i = 0; i < c.jobs; ++i) EXPECT_EQ(runs[i].load(), 1) << c.jobs << " jobs, " << c.threads << " threads, job " << i;
  }
}

TEST(SideBySide, AtMostTheGivenNumberOfThreadsWork) {
  std::atomic<int> inside{0}, most{0};
  eng::runSideBySide(
      32,
      [&](size_t) {
        const int now = ++inside;
        // A failed exchange reloads seen, so this retries until the peak is at least now; a plain
        // store could overwrite a higher one.
        for (int seen = most.load(); now > seen && !most.compare_exchange_weak(seen, now);) {
        }
        // Keeps the job open long enough for others to overlap it; instant jobs could hide an
        // extra thread.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        --inside;
      },
      3);
  EXPECT_GE(most.load(), 1);
  EXPECT_LE(most.load(), 3);
}
