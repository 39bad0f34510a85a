#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

// Kind of event.
enum class VantEventType : int32_t { Task = 0, Click = 1 };
// Kind of user-property change.
enum class UserLogType : int32_t { Update = 0, Add = 1, Once = 2 };

namespace Zelmont {

// Bridge to the ThinkingData manager of the native SDK. Every call is a no-op without it.
class ZelAnalytics {
 public:
  // "logClickEventWithPage"(page, container, action, JSON of args or "" when args is empty)
  static void LogClickEventWithPage(const std::string& page, const std::string& container, const std::string& action,
                                    const nlohmann::ordered_json& args);
  // "logTaskEventWithPage"(page, container, action, status, JSON of args)
  static void LogTaskEventWithPageNew(const std::string& page, const std::string& container, const std::string& action,
                                      bool status, const nlohmann::ordered_json& args);
  // "setUserProperty"(userProperty, once)
  static void SetUserProperty(const std::string& userProperty, bool once);
  // "addUserProperty"(userProperty)
  static void AddUserProperty(const std::string& userProperty);
};

}  // namespace Zelmont

namespace NuvaSDK {

// Bridge to the native analytics class used directly by key events, launch reports and the
// identity check.
class Analytics {
 public:
  // "initReyun"(current activity, appKey, channelId)
  static void InitReYunSDK(const std::string& appKey, const std::string& channelId);
  // "setTrackingEvent"(eventToken); nothing for an empty token
  static void LogReYunEvent(const std::string& eventToken);
  // "logThinkingDataEvent"(eventName, compact JSON of dict); nothing for an empty name
  static void SetThinkTrackEvent(const std::string& eventName, const nlohmann::ordered_json& dict);
  // "getThinkingDataDistinctId"(); empty without the native object
  static std::string getThinkDataDistinctId();
};

}  // namespace NuvaSDK

// A one-shot event report.
class VantEventObject {
 public:
  VantEventObject(VantEventType _eventType, std::string _page, std::string _action, std::string _content);
  // Adding a name twice is refused with an error log (the first value stays).
  VantEventObject& addString(const std::string& name, const std::string& value);
  VantEventObject& addInt(const std::string& name, int32_t value);
  // Sends [{properties}] and empties the object.
  void SentEvent();

  const nlohmann::ordered_json& Properties() const { return dict_; }

 private:
  bool add(const std::string& name, nlohmann::ordered_json v);
  VantEventType type_;
  std::string page_, action_, content_;
  nlohmann::ordered_json dict_ = nlohmann::ordered_json::object();
  nlohmann::ordered_json list_ = nlohmann::ordered_json::array();
};

// A one-shot user-property report: {name: value}.
class VantUserObject {
 public:
  VantUserObject(UserLogType _logType, std::string _eventName);
  // The value is set once; a second set is refused with an error log.
  VantUserObject& addString(const std::string& value);
  VantUserObject& addInt(int32_t value);
  void SentEvent();

 private:
  bool set(nlohmann::ordered_json v);
  UserLogType type_;
  std::string name_;
  nlohmann::ordered_json dict_ = nlohmann::ordered_json::object();
};

// Second report channel: events.
class TGAEventObject {
 public:
  explicit TGAEventObject(std::string name);
  TGAEventObject& addString(const std::string& name, const std::string& value);
  TGAEventObject& addInt(const std::string& name, int32_t value);
  // "track"(event name, compact JSON of the properties)
  void SentEvent();

 private:
  std::string name_;
  nlohmann::ordered_json dict_ = nlohmann::ordered_json::object();
};

// Second report channel: user properties.
class TGAUserObject {
 public:
  explicit TGAUserObject(UserLogType _type);
  TGAUserObject& addString(const std::string& name, const std::string& value);
  TGAUserObject& addInt(const std::string& name, int32_t value);
  // "user_set" / "user_add" / "user_setOnce"(compact JSON of the properties)
  void SentEvent();

 private:
  UserLogType type_;
  nlohmann::ordered_json dict_ = nlohmann::ordered_json::object();
};
