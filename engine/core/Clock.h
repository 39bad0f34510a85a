#pragma once
#include <cstdint>
#include <memory>

namespace eng {

// The one source of time: device UTC wall clock, the monotonic tick counter and the frame clock.
// Tests and the fixed-step mode use ManualClock so that time moves only when told to.
class Clock {
 public:
  virtual ~Clock() = default;
  // Device wall clock, milliseconds since 1970-01-01 UTC.
  virtual int64_t utcMillis() const = 0;
  // Milliseconds since the system started; wraps like a 32-bit counter.
  virtual uint32_t tickCount() const = 0;
  // Monotonic seconds, used by the frame loop to measure real frame time.
  virtual double monotonicSeconds() const = 0;
  // Offset of local time from UTC at the given moment, in seconds.
  virtual int64_t localOffsetSeconds(int64_t utcMs) const;
};

class SystemClock final : public Clock {
 public:
  int64_t utcMillis() const override;
  uint32_t tickCount() const override;
  double monotonicSeconds() const override;
};

class ManualClock final : public Clock {
 public:
  explicit ManualClock(int64_t utcMs = 1767225600000 /* 2026-01-01 */, uint32_t tick = 1000)
      : utc_(utcMs), tick_(tick) {}
  int64_t utcMillis() const override { return utc_; }
  uint32_t tickCount() const override { return tick_; }
  double monotonicSeconds() const override { return mono_; }
  int64_t localOffsetSeconds(int64_t utcMs) const override;
  // Time passes: wall clock, ticks and monotonic time move together.
  void advance(double seconds);
  void advanceMillis(int64_t ms) { advance(ms / 1000.0); }
  // Only the device wall clock changes (the player changed the date, or time spent away).
  void setUtcMillis(int64_t ms) { utc_ = ms; }
  void shiftUtcMillis(int64_t ms) { utc_ += ms; }
  void setTickCount(uint32_t t) { tick_ = t; }
  // Fixed local-time offset; by default the system's.
  void setLocalOffsetSeconds(int64_t s) { fixedOffset_ = s; hasFixedOffset_ = true; }

 private:
  int64_t utc_;
  uint32_t tick_;
  double mono_ = 0;
  double fracMs_ = 0;
  int64_t fixedOffset_ = 0;
  bool hasFixedOffset_ = false;
};

// The system clock moved forward by hand: time spent away in scripted runs with a real clock.
class OffsetClock final : public Clock {
 public:
  int64_t utcMillis() const override { return base_.utcMillis() + offsetMs_; }
  uint32_t tickCount() const override { return base_.tickCount() + static_cast<uint32_t>(offsetMs_); }
  double monotonicSeconds() const override { return base_.monotonicSeconds(); }
  void advanceMillis(int64_t ms) { offsetMs_ += ms; }

 private:
  SystemClock base_;
  int64_t offsetMs_ = 0;
};

// The clock in force for the whole process.
Clock& clock();
void setClock(std::shared_ptr<Clock> c);

// Local wall-clock date-time of the device, as milliseconds on a local time line
// (UTC millis + local offset): what a "local date-time with no zone" holds.
int64_t deviceLocalMillis();

}  // namespace eng
