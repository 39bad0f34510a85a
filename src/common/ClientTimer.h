#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/Node.h"

// Names of the countdowns that the game runs on ClientTimer.
struct ClientTimerName {
  static constexpr const char* Player_StrengthRecover = "Player_StrengthRecover";
};

// One running countdown, ending at an absolute UTC time stamp in milliseconds.
class TimerHandler {
 public:
  std::string Name;
  // Called with the remaining milliseconds (Finish - now), at most once per frame and at most
  // every Interval seconds. May be empty.
  std::function<void(int64_t)> StepFunction;
  // Called once when the end time has passed. May be empty.
  std::function<void()> FinishFunction;
  float Interval = 0;
  int64_t Finish = 0;
  float IntervalTime = 0;

  // One tick: collects delta, maybe steps, and tells whether the end time has passed.
  bool TryExecute(float delta);

 private:
  friend class ClientTimer;
  bool removed_ = false;  // taken out of the list during a tick; deleted after the walk
};

// Named countdowns on wall-clock end times, ticked once per frame.
class ClientTimer : public eng::Component {
 public:
  static ClientTimer* instance;
  static ClientTimer* Instance() { return instance; }

  // Store key of the time stamp at which the previous run ended (decimal text).
  static constexpr const char* key = "_lastEnterGameStampTime";

  // Now, in milliseconds since 1970-01-01 UTC, from the device clock.
  static int64_t CurTimeStamp();
  static int64_t GetCurTimeStamp() { return CurTimeStamp(); }

  int64_t curEnterGameStampTime = 0;
  int64_t lastEnterGameStampTime = 0;
  int64_t LastEnterGameStampTime() const { return lastEnterGameStampTime; }

  // Starts a countdown; one of the same name is dropped first without its finish callback.
  void AddCountDown(const std::string& name, int64_t finishTimeStamp, float interval,
                    std::function<void(int64_t)> stepCallback, std::function<void()> finishCallback);
  // Drops the countdown without calling anything. Unknown names are ignored.
  void RemoveCountDown(std::string_view name);
  // The running countdown of that name, or nullptr.
  TimerHandler* GetTimer(std::string_view name) const;
  // Drops every countdown; no callbacks.
  void CleanUp();
  // Running countdowns in list order.
  size_t timerCount() const;

  // The end time stored under key, or now + initTime (milliseconds), stored first.
  static int64_t GetEndTimeStamp(const std::string& key, int64_t initTime);
  // Stores the time as decimal text; an empty key stores nothing.
  static void SaveEndTimeStamp(const std::string& key, int64_t time);

  // Remaining-time texts: "01:02:03", "02:03", and "1h 2m" (or "00:01" within the first minute
  // of an hour).
  static std::string GetHourMinuterSecond(int64_t time);
  static std::string GetMinuterSecond(int64_t time);
  static std::string GetHourMinuter(int64_t time);

  // One tick of every countdown, from the last to the first.
  void Tick(float delta);

  void awake() override;
  void update(float dt) override { Tick(dt); }
  void onDestroy() override;

 private:
  void compact();
  std::vector<std::unique_ptr<TimerHandler>> timers_;
  int ticking_ = 0;
};
