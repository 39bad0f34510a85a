#include "engine/core/Parallel.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace eng {

void runSideBySide(std::size_t count, const std::function<void(std::size_t)>& job, unsigned maxThreads) {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
  (void)maxThreads;
  for (std::size_t i = 0; i < count; ++i) job(i);
#else
  // The caller takes jobs too and waits only for jobs a helper has begun, never for a helper to
  // begin: on a busy machine a new thread may start late, and then finds nothing left to do.
  struct Shared {
    std::atomic<std::size_t> next{0};
    std::size_t count = 0;
    const std::function<void(std::size_t)>* job = nullptr;  // only used while jobs are left
    std::mutex m;
    std::condition_variable allDone;
    std::size_t done = 0;
  };
  auto shared = std::make_shared<Shared>();
  shared->count = count;
  shared->job = &job;
  auto work = [](Shared& s) {
    for (std::size_t i = s.next++; i < s.count; i = s.next++) {
      (*s.job)(i);
      std::lock_guard<std::mutex> lock(s.m);
      if (++s.done == s.count) s.allDone.notify_all();
    }
  };
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const std::size_t helpers = std::min<std::size_t>({count ? count - 1 : 0, maxThreads ? maxThreads - 1 : 0, cores - 1});
  for (std::size_t t = 0; t < helpers; ++t) {
    try {
      std::thread([shared, work] { work(*shared); }).detach();
    } catch (const std::system_error&) {
      break;  // no more threads to be had: the ones there are share the rest
    }
  }
  work(*shared);
  std::unique_lock<std::mutex> lock(shared->m);
  shared->allDone.wait(lock, [&] { return shared->done == shared->count; });
#endif
}

void runAside(std::function<void()> job) {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
  job();
#else
  // Shared, so that the job is still at hand here when no thread can be had.
  auto shared = std::make_shared<std::function<void()>>(std::move(job));
  try {
    std::thread([shared] { (*shared)(); }).detach();
  } catch (const std::system_error&) {
    (*shared)();
  }
#endif
}

}  // namespace eng
