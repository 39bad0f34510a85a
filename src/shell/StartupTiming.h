#pragma once
#include <optional>

// Milliseconds from process start to the game data being ready, for the QA dump and benchmarks.
class StartupTiming {
 public:
  // Call as early in main() as possible.
  static void MarkProcessStart();
  static void MarkLoadFinish();
  static std::optional<double> LoadFinishMs();
  static void Reset();
};
