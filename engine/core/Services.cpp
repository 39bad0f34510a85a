/*
 * Gives callers one shared, mutable Services table, created on first use.
 */
#include "engine/core/Services.h"

namespace eng {
Services& services() {
  static Services s;
  return s;
}
}  // namespace eng
