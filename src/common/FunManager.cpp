/*
 * Runs the game clock and decides when the profile is saved. The clock is a reference time plus
 * the ticks since it was set. Saves come from the per-frame check and from loss of focus, and both
 * go through saveData, which reaches the profile and the reporting through static hooks. awake
 * publishes the current instance and onDestroy withdraws it.
 */
#include "common/FunManager.h"

#include <spdlog/spdlog.h>

#include "engine/core/Clock.h"
#include "engine/core/FrameTime.h"
#include "engine/core/Services.h"
#include "engine/platform/Device.h"

FunManager* FunManager::instance = nullptr;
std::function<SavedProfile*()> FunManager::profile;
std::function<void(const std::string&, int64_t)> FunManager::reportUserUpdate;
float FunManager::gAutoSaveTime = 60;

void FunManager::SetServerTime(int32_t _type, eng::DateTime _stime) {
  timeType = _type;
  servertimegeted = true;
  serverBeginDatetime = _stime;
  // Read together with the reference time, since elapsed time is counted from this tick.
  serverBeginTickCount = eng::clock().tickCount();
}

eng::DateTime FunManager::GetServerDateTime() const {
  if (!servertimegeted) return eng::deviceLocalNow();
  uint32_t now = eng::clock().tickCount();
  // Ticks wrap at 32 bits: the difference is taken the same way.
  int32_t elapsed = static_cast<int32_t>(now - serverBeginTickCount);
  // Across a wrap, a start of 0xFFFFFFF0 and a current tick of 0x10 still give 32 ms. A difference
  // of 2^31 ms or more, about 24.8 days, turns negative and takes the fallback below.
  if (elapsed >= 0) return eng::addMillis(serverBeginDatetime, elapsed);
  spdlog::error("时间出现错误:{},{}", static_cast<int32_t>(now), static_cast<int32_t>(serverBeginTickCount));
  return eng::deviceLocalNow();
}

void FunManager::saveData(bool isQuit) {
  SavedProfile* p = profile ? profile() : nullptr;
  if (!p) return;
  if (isQuit) p->markNeedSave();
  p->saveuserData("update");
  // Keeps the divisor below at 1 or more.
  if (p->logindaycount() <= 0) p->setLogindaycount(1);
  auto avg = static_cast<int64_t>(static_cast<double>(p->onlineSec()) / p->logindaycount());
  if (reportUserUpdate) reportUserUpdate("onlinesecavg", avg);
}

void FunManager::OnApplicationFocus(bool hasFocus) {
  if (!hasFocus) saveData(true);
}

void FunManager::CheckAutoSave(double gameTime) {
  // The first save comes once game time passes 10 seconds. If that is at 10.5 and gAutoSaveTime is
  // 60, the next comes after 70.5.
  AutoTime = firstUpdateTime ? gAutoSaveTime : 10.0f;
  if (gameTime > static_cast<double>(saveTimeout) + AutoTime) {
    firstUpdateTime = true;
    // Counts from the actual save, so a long stall leads to one save, not several.
    saveTimeout = static_cast<float>(gameTime);
    saveData(false);
  }
}

void FunManager::awake() {
  instance = this;
  // Focus changes reach whichever FunManager is current; the device has one slot, so chain it.
  static eng::Device* hooked = nullptr;
  eng::Device* d = eng::services().device;
  // A later FunManager on the same device must not chain the hook again, or one focus change would
  // save more than once.
  if (d && d != hooked) {
    hooked = d;
    auto previous = d->onFocusChanged;
    d->onFocusChanged = [previous](bool focus) {
      if (previous) previous(focus);
      if (FunManager::instance) FunManager::instance->OnApplicationFocus(focus);
    };
  }
}

void FunManager::update(float) { CheckAutoSave(eng::frameTime().time); }

void FunManager::onDestroy() {
  // If a newer FunManager has already taken over, its pointer stays.
  if (instance == this) instance = nullptr;
}
