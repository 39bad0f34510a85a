#pragma once
// Independent jobs run side by side on a few short-lived threads, the caller's among them; where
// there are no threads (the web page) they run one after the other. Returns once all are done.
#include <cstddef>
#include <functional>

namespace eng {

// Runs job(0) .. job(count - 1), each exactly once, in any order, on at most `maxThreads`
// threads; returns when every job is done. Jobs are taken in index order, the caller taking the
// first, so put the longest first. A job must not throw.
void runSideBySide(std::size_t count, const std::function<void(std::size_t)>& job, unsigned maxThreads = 4);

// Runs `job` on a thread of its own and returns at once; where there are no threads it runs
// before returning. For work nobody waits for, such as freeing a large structure.
void runAside(std::function<void()> job);

}  // namespace eng
