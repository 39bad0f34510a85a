/*
 * Times start-up on a steady clock, from the process start mark, or from static initialisation if
 * none is made, to the load finish.
 */
#include "shell/StartupTiming.h"

#include <chrono>

namespace {
using Clock = std::chrono::steady_clock;
Clock::time_point g_start = Clock::now();
std::optional<double> g_loadFinish;
}  // namespace

void StartupTiming::MarkProcessStart() { g_start = Clock::now(); }

void StartupTiming::MarkLoadFinish() {
  // Until Reset, the first call's figure stands.
  if (!g_loadFinish) g_loadFinish = std::chrono::duration<double, std::milli>(Clock::now() - g_start).count();
}

std::optional<double> StartupTiming::LoadFinishMs() { return g_loadFinish; }

void StartupTiming::Reset() {
  g_start = Clock::now();
  g_loadFinish.reset();
}
