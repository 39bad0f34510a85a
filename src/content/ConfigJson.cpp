/*
 * Turns the text of the remote configuration into a ConfigJson and back, and lets single members
 * be overridden by name. Both parse and setMember go through assign, which picks the member by its
 * JSON name and converts the value. A value that fails costs only its own member, so one bad field
 * does not spoil the rest. A new member has to be added to assign and to toJson alike, or it is
 * lost on a save and reload.
 */
#include "content/ConfigJson.h"

#include <stdexcept>

#include "common/JsonRead.h"
#include "engine/core/JsonDepth.h"

int32_t ConfigJson::gAutoSaveTime = 60;

namespace {

using Json = nlohmann::ordered_json;

// Kept apart so that the code can tell a name it does not know from a value it cannot use;
// setMember reports both as false, and parse ignores the result.
enum class Assigned { unknown, stored, unreadable };

std::string where(const std::string& name) { return "configuration \"" + name + "\""; }

template <class T>
Assigned take(T& member, const std::string& name, const Json& v) {
  // The member is written only after the conversion has succeeded, so a failure leaves the
  // previous value, which during parse is the default.
  if (auto c = jsonread::Convert<T>::from(v)) {
    member = std::move(*c);
    return Assigned::stored;
  }
  jsonread::logUnreadable(where(name), v, jsonread::Convert<T>::kind);
  return Assigned::unreadable;
}

template <class Map>
Assigned takeEntries(Map& member, const std::string& name, const Json& v) {
  if (!v.is_object()) {
    jsonread::logUnreadable(where(name), v, "an object");
    return Assigned::unreadable;
  }
  // The result is stored for any object, whatever becomes of its single entries.
  jsonread::entries(v, member, where(name));
  return Assigned::stored;
}

// One conversion table for parsing and for the A/B overrides. A member that does not convert
// keeps its value; the others are unaffected.
Assigned assign(ConfigJson& c, const std::string& name, const Json& v) {
  if (name == "state") return take(c.state, name, v);
  if (name == "ver") return take(c.ver, name, v);
  if (name == "NetStatus") return take(c.NetStatus, name, v);
  if (name == "saveTime") return take(c.saveTime, name, v);
  if (name == "cdnUrl") return take(c.cdnUrl, name, v);
  if (name == "webUrl") return take(c.webUrl, name, v);
  if (name == "pkg") return takeEntries(c.pkg, name, v);
  if (name == "apk_channel") {
    if (!v.is_object()) {
      jsonread::logUnreadable(where(name), v, "an object");
      return Assigned::unreadable;
    }
    // Kept as raw JSON: only the outer type is checked, and readers must check what is inside.
    c.apk_channel = v;
    return Assigned::stored;
  }
  if (name == "apkautoupdate") return take(c.apkautoupdate, name, v);
  if (name == "apkvercode") return take(c.apkvercode, name, v);
  if (name == "apkurl") return take(c.apkurl, name, v);
  if (name == "apkver") return take(c.apkver, name, v);
  if (name == "apkaddr") return take(c.apkaddr, name, v);
  if (name == "ABTest") return takeEntries(c.ABTest, name, v);
  return Assigned::unknown;
}

}  // namespace

Json ConfigJson::toJson() const {
  // ordered_json keeps insertion order, so the order of these assignments is the order of the
  // text.
  Json j = Json::object();
  j["state"] = state;
  j["ver"] = ver;
  j["NetStatus"] = NetStatus;
  j["saveTime"] = saveTime;
  j["cdnUrl"] = cdnUrl;
  j["webUrl"] = webUrl;
  Json p = Json::object();
  for (const auto& [k, v] : pkg) p[k] = v;
  j["pkg"] = p;
  j["apk_channel"] = apk_channel;
  j["apkautoupdate"] = apkautoupdate;
  j["apkvercode"] = apkvercode;
  j["apkurl"] = apkurl;
  j["apkver"] = apkver;
  j["apkaddr"] = apkaddr;
  Json ab = Json::object();
  for (const auto& [k, v] : ABTest) ab[k] = v;
  j["ABTest"] = ab;
  return j;
}

std::string ConfigJson::ToString() const { return toJson().dump(); }

std::shared_ptr<ConfigJson> ConfigJson::parse(const std::string& text) {
  eng::requireJsonDepth(text);
  const Json j = Json::parse(text);
  if (!j.is_object()) throw std::runtime_error("the configuration is not a JSON object");
  // Starts from the defaults, so members absent from the document need no handling.
  auto c = std::make_shared<ConfigJson>();
  // Unknown members are ignored, as a newer server may send more than this build knows; a null
  // member is no value at all.
  for (auto it = j.begin(); it != j.end(); ++it)
    if (!it.value().is_null()) assign(*c, it.key(), it.value());
  return c;
}

bool ConfigJson::setMember(const std::string& name, const nlohmann::ordered_json& value) {
  // Unlike parse, this passes a null on to the conversion instead of skipping it.
  return assign(*this, name, value) == Assigned::stored;
}
