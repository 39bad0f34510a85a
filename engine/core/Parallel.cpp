#include "engine/core/Parallel.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

namespace eng {

void runSideBySide(std::size_t count, const std::function<void(std::size_t)>& job, unsigned maxThreads) {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
  (void)maxThreads;
  for (std::size_t i = 0; i < count; ++i) job(i);
#else
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t i = next++; i < count; i = next++) job(i);
  };
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const std::size_t helpers = std::min<std::size_t>({count ? count - 1 : 0, maxThreads ? maxThreads - 1 : 0, cores - 1});
  std::vector<std::thread> threads;
  threads.reserve(helpers);
  for (std::size_t t = 0; t < helpers; ++t) {
    try {
      threads.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // no more threads to be had: the ones there are share the rest
    }
  }
  work();
  for (auto& t : threads) t.join();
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
