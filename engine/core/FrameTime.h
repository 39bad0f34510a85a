#pragma once
#include <cstdint>

namespace eng {

// What the frame loop measured for the current frame.
struct FrameTime {
  float deltaTime = 0;          // scaled seconds of this frame
  float unscaledDeltaTime = 0;  // real (or fixed-step) seconds of this frame
  float timeScale = 1;
  double time = 0;              // scaled game seconds since start
  double unscaledTime = 0;
  int64_t frameCount = 0;
  float targetFps = 60;
};

FrameTime& frameTime();

}  // namespace eng
