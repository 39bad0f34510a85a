/*
 * Turns analytics reports into calls on the native bridge. The builder objects gather properties
 * in a JSON object; SentEvent passes it on as JSON text and empties it, so a builder can be filled
 * again. VantEventObject and VantUserObject go through ZelAnalytics, while the TGA objects call
 * the native side directly. Without a native side nothing is sent, and the two families then
 * differ: the Vant objects are emptied all the same, the TGA objects keep their properties.
 */
#include "analytics/VantAnalytics.h"

#include <spdlog/spdlog.h>

#include "analytics/NativeAnalytics.h"

using nlohmann::ordered_json;

namespace Zelmont {

void ZelAnalytics::LogClickEventWithPage(const std::string& page, const std::string& container,
                                         const std::string& action, const ordered_json& args) {
  if (!analytics_native::Available()) return;
  // The arguments travel as text, so the recorded line holds JSON inside a JSON string.
  std::string argsText = args.dump();
  spdlog::info("TaskArgs:{}", argsText);
  // Only null or an empty array becomes ""; an empty object still goes out as "{}", and a
  // VantEventObject without properties as "[{}]".
  bool empty = args.is_null() || (args.is_array() && args.empty());
  analytics_native::Call(analytics_native::kThinkingManagerClass, "logClickEventWithPage",
                         ordered_json::array({page, container, action, empty ? std::string() : argsText}));
}

void ZelAnalytics::LogTaskEventWithPageNew(const std::string& page, const std::string& container,
                                           const std::string& action, bool status, const ordered_json& args) {
  if (!analytics_native::Available()) return;
  std::string argsText = args.dump();
  spdlog::info("TaskArgs:{}", argsText);
  // Unlike in the click call, an empty args is sent as its JSON text, such as "[]".
  analytics_native::Call(analytics_native::kThinkingManagerClass, "logTaskEventWithPage",
                         ordered_json::array({page, container, action, status, argsText}));
}

void ZelAnalytics::SetUserProperty(const std::string& userProperty, bool once) {
  if (!analytics_native::Available()) return;
  analytics_native::Call(analytics_native::kThinkingManagerClass, "setUserProperty",
                         ordered_json::array({userProperty, once}));
}

void ZelAnalytics::AddUserProperty(const std::string& userProperty) {
  if (!analytics_native::Available()) return;
  analytics_native::Call(analytics_native::kThinkingManagerClass, "addUserProperty", ordered_json::array({userProperty}));
}

}  // namespace Zelmont

namespace NuvaSDK {

void Analytics::InitReYunSDK(const std::string& appKey, const std::string& channelId) {
  if (!analytics_native::Available()) return;
  // The first argument is the current activity on Android; there is none to pass here.
  analytics_native::Call(analytics_native::kAnalyticsClass, "initReyun",
                         ordered_json::array({"activity", appKey, channelId}));
}

void Analytics::LogReYunEvent(const std::string& eventToken) {
  if (eventToken.empty() || !analytics_native::Available()) return;
  analytics_native::Call(analytics_native::kAnalyticsClass, "setTrackingEvent", ordered_json::array({eventToken}));
}

void Analytics::SetThinkTrackEvent(const std::string& eventName, const ordered_json& dict) {
  if (eventName.empty() || !analytics_native::Available()) return;
  // A null dict would dump as "null"; the empty object makes it "{}".
  ordered_json d = dict.is_null() ? ordered_json::object() : dict;
  analytics_native::Call(analytics_native::kAnalyticsClass, "logThinkingDataEvent",
                         ordered_json::array({eventName, d.dump()}));
}

std::string Analytics::getThinkDataDistinctId() {
  if (!analytics_native::Available()) return {};
  // The call is still recorded, though the id returned is empty either way, so callers must cope
  // with an empty id.
  analytics_native::Call(analytics_native::kAnalyticsClass, "getThinkingDataDistinctId", ordered_json::array());
  // The desktop has no ThinkingData service to issue an id.
  return {};
}

}  // namespace NuvaSDK

// ---------------------------------------------------------------- VantEventObject

VantEventObject::VantEventObject(VantEventType _eventType, std::string _page, std::string _action, std::string _content)
    : type_(_eventType), page_(std::move(_page)), action_(std::move(_action)), content_(std::move(_content)) {}

bool VantEventObject::add(const std::string& name, ordered_json v) {
  // The check comes first because assigning through [] would replace the value already there.
  if (dict_.contains(name)) {
    spdlog::error("VantEventObject {}: property \"{}\" added twice, second value ignored", action_, name);
    return false;
  }
  dict_[name] = std::move(v);
  return true;
}

VantEventObject& VantEventObject::addString(const std::string& name, const std::string& value) {
  add(name, value);
  return *this;
}

VantEventObject& VantEventObject::addInt(const std::string& name, int32_t value) {
  add(name, value);
  return *this;
}

void VantEventObject::SentEvent() {
  // The properties are wrapped in an array: addInt("level", 3) alone gives [{"level":3}]. Task
  // events go out with status true.
  list_.push_back(dict_);
  if (type_ == VantEventType::Click)
    Zelmont::ZelAnalytics::LogClickEventWithPage(page_, content_, action_, list_);
  else
    Zelmont::ZelAnalytics::LogTaskEventWithPageNew(page_, content_, action_, true, list_);
  // Cleared whether or not anything was sent, so the next report starts without old properties and
  // may use the same names again.
  dict_ = ordered_json::object();
  list_ = ordered_json::array();
}

// ---------------------------------------------------------------- VantUserObject

VantUserObject::VantUserObject(UserLogType _logType, std::string _eventName)
    : type_(_logType), name_(std::move(_eventName)) {}

bool VantUserObject::set(ordered_json v) {
  // name_ is the only key stored, so addString and addInt share one slot until SentEvent empties
  // it.
  if (dict_.contains(name_)) {
    spdlog::error("VantUserObject {}: value set twice, second value ignored", name_);
    return false;
  }
  dict_[name_] = std::move(v);
  return true;
}

VantUserObject& VantUserObject::addString(const std::string& value) {
  set(value);
  return *this;
}

VantUserObject& VantUserObject::addInt(int32_t value) {
  set(value);
  return *this;
}

void VantUserObject::SentEvent() {
  std::string json = dict_.dump();
  spdlog::info("user event: {}", json);
  switch (type_) {
    // Update and Once use the same native method and differ only in the flag. A value of 5 under
    // the name "gold" is passed as {"gold":5}.
    case UserLogType::Update: Zelmont::ZelAnalytics::SetUserProperty(json, false); break;
    case UserLogType::Add: Zelmont::ZelAnalytics::AddUserProperty(json); break;
    case UserLogType::Once: Zelmont::ZelAnalytics::SetUserProperty(json, true); break;
  }
  dict_ = ordered_json::object();
}

// ---------------------------------------------------------------- second channel

TGAEventObject::TGAEventObject(std::string name) : name_(std::move(name)) {}

TGAEventObject& TGAEventObject::addString(const std::string& name, const std::string& value) {
  // A repeated name replaces the earlier value, where VantEventObject would keep the first.
  dict_[name] = value;
  return *this;
}

TGAEventObject& TGAEventObject::addInt(const std::string& name, int32_t value) {
  dict_[name] = value;
  return *this;
}

void TGAEventObject::SentEvent() {
  // Returning before the reset keeps the properties, so a later SentEvent can still send them.
  if (!analytics_native::Available()) return;
  analytics_native::Call(analytics_native::kTgaClass, "track", ordered_json::array({name_, dict_.dump()}));
  dict_ = ordered_json::object();
}

TGAUserObject::TGAUserObject(UserLogType _type) : type_(_type) {}

TGAUserObject& TGAUserObject::addString(const std::string& name, const std::string& value) {
  // The last value wins here too, as in TGAEventObject.
  dict_[name] = value;
  return *this;
}

TGAUserObject& TGAUserObject::addInt(const std::string& name, int32_t value) {
  dict_[name] = value;
  return *this;
}

void TGAUserObject::SentEvent() {
  if (!analytics_native::Available()) return;
  // Update has no test of its own: it takes the final "user_set" of the chain.
  const char* method = type_ == UserLogType::Add ? "user_add" : type_ == UserLogType::Once ? "user_setOnce" : "user_set";
  analytics_native::Call(analytics_native::kTgaClass, method, ordered_json::array({dict_.dump()}));
  dict_ = ordered_json::object();
}
