/*
 * Reads time from the platform clocks or from a hand-driven one, and routes process-wide requests
 * through a replaceable shared instance. Wall time, ticks and frame time come from separate
 * readings, so changing the device date moves only the first.
 */
#include "engine/core/Clock.h"

#include <chrono>
#include <cmath>
#include <ctime>

namespace eng {

int64_t Clock::localOffsetSeconds(int64_t utcMs) const {
  std::time_t t = static_cast<std::time_t>(utcMs / 1000);
  std::tm local{};
  localtime_r(&t, &local);
  return local.tm_gmtoff;
}

int64_t SystemClock::utcMillis() const {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

uint32_t SystemClock::tickCount() const {
  using namespace std::chrono;
  return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

double SystemClock::monotonicSeconds() const {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

int64_t ManualClock::localOffsetSeconds(int64_t utcMs) const {
  return hasFixedOffset_ ? fixedOffset_ : Clock::localOffsetSeconds(utcMs);
}

void ManualClock::advance(double seconds) {
  mono_ += seconds;
  // The sub-millisecond remainder is carried over: two steps of 0.0166 s add 16 ms (0.6 left),
  // then 17 ms (0.2 left).
  fracMs_ += seconds * 1000.0;
  double whole = std::floor(fracMs_);
  fracMs_ -= whole;
  int64_t ms = static_cast<int64_t>(whole);
  utc_ += ms;
  tick_ += static_cast<uint32_t>(ms);
}

namespace {
std::shared_ptr<Clock>& current() {
  static std::shared_ptr<Clock> c = std::make_shared<SystemClock>();
  return c;
}
}  // namespace

Clock& clock() { return *current(); }
// Null puts a fresh SystemClock back, so clock() can dereference without a check.
void setClock(std::shared_ptr<Clock> c) { current() = c ? std::move(c) : std::make_shared<SystemClock>(); }

int64_t deviceLocalMillis() {
  int64_t utc = clock().utcMillis();
  // The offset is looked up for the same instant it is added to.
  return utc + clock().localOffsetSeconds(utc) * 1000;
}

}  // namespace eng
