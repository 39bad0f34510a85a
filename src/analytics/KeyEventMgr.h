#pragma once
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/DateTime.h"
#include "engine/scene/Node.h"

// One milestone: a comparison of a counted behaviour with a threshold.
struct KeyEvent {
  std::string eventname;
  std::string eventoperators;
  float eventnum = 0;
  int32_t limit_num = -1;
};

struct EventChannel {
  int32_t id = 0;
  int32_t eventHourTime = 0;
  std::map<std::string, KeyEvent> events;
};

struct EventPackage {
  int32_t id = 0;
  std::string packageName;
  EventChannel currentChannel;
};

// Remotely configured milestones ("brevik-ks-jolan.json"): reports of counted behaviour are
// checked against the channel of this application and attribution tracker, each milestone is
// recorded once per installation, and completion of all of them is reported.
//
// The registration time is the installation's first start ("NewUser_ReqTime"); the window is
// the whole time since then, in hours. Reports made before the configuration has been read
// (the next-day return is reported at launch, before the packages load) wait for it.
class KeyEventMgr : public eng::Component {
 public:
  static KeyEventMgr* instance;
  static constexpr const char* kFile = "brevik-ks-jolan.json";

  void awake() override;
  void onDestroy() override;

  void loadKeyEvent();
  void ReceiveTracker(const std::string& tracker);
  void setReqTime(eng::DateTime dateTime);
  void KeyEvents(const std::string& eventName, float num, int32_t dividenum);

  // Entries for the parts that may not hold the object: they reach the instance when there is
  // one and its configuration is read; until then reports wait and the tracker is saved.
  static void Report(const std::string& eventName, float num, int32_t dividenum);
  static void ReceiveTrackerStatic(const std::string& tracker);

  const std::optional<EventPackage>& currentPackage() const { return package_; }
  int32_t allEventCount() const { return allEventCount_; }
  bool loaded() const { return loaded_; }
  // Forgets reports still waiting (tests).
  static void ClearWaiting();

 private:
  // The current tracker's channel of this app's package in a read file.
  void ReadPackages(const nlohmann::ordered_json& root);
  std::optional<eng::DateTime> reqTime_;
  std::optional<EventPackage> package_;
  int32_t allEventCount_ = 0;
  std::string tracker_;
  int64_t lastElapsedMs_ = 0;
  bool loaded_ = false;
};
