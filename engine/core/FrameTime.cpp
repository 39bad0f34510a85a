/*
 * Gives callers one shared, mutable FrameTime, created on first use.
 */
#include "engine/core/FrameTime.h"

namespace eng {
FrameTime& frameTime() {
  static FrameTime t;
  return t;
}
}  // namespace eng
