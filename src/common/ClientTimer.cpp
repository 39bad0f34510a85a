/*
 * Runs named countdowns against the UTC clock and keeps end times in the player's saved data. Tick
 * walks the timers and lets each one report the time left and say whether it is over; finished
 * ones run their finish callback once. Removal only marks an entry while a tick is running, and
 * the outermost Tick frees the marked ones at its end. The elapsed time passed to Tick paces the
 * step callbacks, while the end itself depends on the clock.
 */
#include "common/ClientTimer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <spdlog/spdlog.h>

#include "common/PlayerSaving.h"
#include "engine/core/Clock.h"

ClientTimer* ClientTimer::instance = nullptr;

bool TimerHandler::TryExecute(float delta) {
  IntervalTime += delta;
  int64_t now = ClientTimer::CurTimeStamp();
  if (IntervalTime >= Interval) {
    // At most one step per call, and the remainder is kept: with interval 1, two deltas of 0.6
    // give one step and leave 0.2. The time passed on can be negative once the end has gone by.
    if (StepFunction) StepFunction(Finish - now);
    IntervalTime -= Interval;
  }
  return now >= Finish;
}

int64_t ClientTimer::CurTimeStamp() { return eng::clock().utcMillis(); }

void ClientTimer::AddCountDown(const std::string& name, int64_t finishTimeStamp, float interval,
                               std::function<void(int64_t)> stepCallback, std::function<void()> finishCallback) {
  // Keeps at most one live countdown per name, which lets the lookups stop at the first match.
  RemoveCountDown(name);
  auto h = std::make_unique<TimerHandler>();
  h->Name = name;
  h->StepFunction = std::move(stepCallback);
  h->FinishFunction = std::move(finishCallback);
  h->Interval = interval;
  h->Finish = finishTimeStamp;
  h->IntervalTime = 0;
  timers_.push_back(std::move(h));
}

void ClientTimer::RemoveCountDown(std::string_view name) {
  for (auto& t : timers_) {
    if (!t->removed_ && t->Name == name) {
      t->removed_ = true;
      break;
    }
  }
  if (!ticking_) compact();
}

TimerHandler* ClientTimer::GetTimer(std::string_view name) const {
  for (auto& t : timers_)
    if (!t->removed_ && t->Name == name) return t.get();
  return nullptr;
}

void ClientTimer::CleanUp() {
  for (auto& t : timers_) t->removed_ = true;
  if (!ticking_) compact();
}

size_t ClientTimer::timerCount() const {
  return static_cast<size_t>(std::count_if(timers_.begin(), timers_.end(), [](auto& t) { return !t->removed_; }));
}

// Entries taken out during a tick stay allocated until the walk is over, so a callback may
// remove or replace any countdown, its own included, while it runs.
void ClientTimer::compact() {
  std::erase_if(timers_, [](const std::unique_ptr<TimerHandler>& t) { return t->removed_; });
}

void ClientTimer::Tick(float delta) {
  ++ticking_;
  // Walks from the newest back. Countdowns added by a callback land behind the walk and first run
  // on the next tick; h stays valid if the vector grows, because the handlers are held by pointer.
  for (size_t i = timers_.size(); i-- > 0;) {
    TimerHandler* h = timers_[i].get();
    if (h->removed_) continue;
    // The second test covers a step callback that removed its own countdown: its finish must then
    // not run.
    if (!h->TryExecute(delta) || h->removed_) continue;
    // Marked before the callback runs, so GetTimer no longer finds it and a nested Tick cannot
    // finish it twice.
    h->removed_ = true;
    auto finish = std::move(h->FinishFunction);
    if (finish) finish();
    spdlog::info("移除的计时任务：{}", h->Name);
  }
  if (--ticking_ == 0) compact();
}

// The first call fixes the end and later calls return it, even if it has passed, so a wait
// continues across restarts. At time 1000000 with initTime 60000, 1060000 is stored.
int64_t ClientTimer::GetEndTimeStamp(const std::string& key, int64_t initTime) {
  if (PlayerSaving::hasKey(key) && !PlayerSaving::getString(key, "").empty()) {
    int64_t stored = PlayerSaving::getLong(key, 0);
    if (PlayerSaving::hasKey(key)) return stored;  // (unreadable text was set aside)
  }
  int64_t end = CurTimeStamp() + initTime;
  PlayerSaving::setLong(key, end);
  return end;
}

void ClientTimer::SaveEndTimeStamp(const std::string& key, int64_t time) {
  if (key.empty()) return;
  PlayerSaving::setLong(key, time);
}

namespace {
// .NET "D<n>": at least n digits, a minus sign in front of them.
std::string digits(int64_t v, int width) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%s%0*lld", v < 0 ? "-" : "", width, static_cast<long long>(v < 0 ? -v : v));
  return buf;
}
struct Hms {
  int64_t h, m, s;
};
// Whole milliseconds to clock parts, dropping fractions: 3725000 gives h 1, m 62 - 60 = 2 and s
// 3725 - 3720 = 5, shown as "01:02:05" by GetHourMinuterSecond.
Hms split(int64_t time) {
  int64_t h = time / 3600000;
  int64_t m = time / 60000 - h * 60;
  int64_t s = time / 1000 - (time / 60000) * 60;
  return {h, m, s};
}
}  // namespace

std::string ClientTimer::GetHourMinuterSecond(int64_t time) {
  auto [h, m, s] = split(time);
  return digits(h, 2) + ":" + digits(m, 2) + ":" + digits(s, 2);
}

std::string ClientTimer::GetMinuterSecond(int64_t time) {
  auto [h, m, s] = split(time);
  return digits(m, 2) + ":" + digits(s, 2);
}

std::string ClientTimer::GetHourMinuter(int64_t time) {
  auto [h, m, s] = split(time);
  if (m > 0) return digits(h, 1) + "h " + digits(m, 1) + "m";
  return digits(m, 2) + ":" + digits(s, 2);
}

void ClientTimer::awake() {
  instance = this;
  int64_t now = CurTimeStamp();
  curEnterGameStampTime = now;
  if (PlayerSaving::hasKey(key)) lastEnterGameStampTime = PlayerSaving::getLong(key, now);
  // Asked again because reading an unreadable value can remove the key; a first run and such a
  // value both start from now.
  if (!PlayerSaving::hasKey(key)) {
    lastEnterGameStampTime = now;
    PlayerSaving::setLong(key, now);
  }
}

void ClientTimer::onDestroy() {
  CleanUp();
  lastEnterGameStampTime = CurTimeStamp();
  // The closing time replaces the stored one, so the next awake reads when this run ended.
  PlayerSaving::setLong(key, lastEnterGameStampTime);
  // A newer timer that has already taken the static pointer keeps it.
  if (instance == this) instance = nullptr;
}
