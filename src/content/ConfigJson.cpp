#include "content/ConfigJson.h"

#include <limits>
#include <stdexcept>

int32_t ConfigJson::gAutoSaveTime = 60;

namespace {

using Json = nlohmann::ordered_json;

int32_t toInt32(const Json& v, const std::string& name) {
  if (v.is_number_integer()) {
    const int64_t i = v.get<int64_t>();
    if (i >= std::numeric_limits<int32_t>::min() && i <= std::numeric_limits<int32_t>::max())
      return static_cast<int32_t>(i);
  } else if (v.is_number_unsigned()) {
    const uint64_t u = v.get<uint64_t>();
    if (u <= uint64_t(std::numeric_limits<int32_t>::max())) return static_cast<int32_t>(u);
  }
  throw std::runtime_error("\"" + name + "\" is not a 32-bit integer: " + v.dump());
}

std::string toText(const Json& v, const std::string& name) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_null()) return {};
  throw std::runtime_error("\"" + name + "\" is not a text: " + v.dump());
}

// One conversion table for parsing and for the A/B overrides.
bool assign(ConfigJson& c, const std::string& name, const Json& v) {
  if (name == "state") c.state = toText(v, name);
  else if (name == "ver") c.ver = toInt32(v, name);
  else if (name == "NetStatus") c.NetStatus = toInt32(v, name);
  else if (name == "saveTime") c.saveTime = toInt32(v, name);
  else if (name == "cdnUrl") c.cdnUrl = toText(v, name);
  else if (name == "webUrl") c.webUrl = toText(v, name);
  else if (name == "pkg") {
    if (!v.is_object()) throw std::runtime_error("\"pkg\" is not an object");
    std::map<std::string, int32_t> m;
    for (auto it = v.begin(); it != v.end(); ++it) m[it.key()] = toInt32(it.value(), "pkg." + it.key());
    c.pkg = std::move(m);
  } else if (name == "apk_channel") {
    if (!v.is_object() && !v.is_null()) throw std::runtime_error("\"apk_channel\" is not an object");
    c.apk_channel = v.is_null() ? Json::object() : v;
  } else if (name == "apkautoupdate") c.apkautoupdate = toInt32(v, name);
  else if (name == "apkvercode") c.apkvercode = toInt32(v, name);
  else if (name == "apkurl") c.apkurl = toText(v, name);
  else if (name == "apkver") c.apkver = toText(v, name);
  else if (name == "apkaddr") c.apkaddr = toInt32(v, name);
  else if (name == "ABTest") {
    if (!v.is_object() && !v.is_null()) throw std::runtime_error("\"ABTest\" is not an object");
    std::map<std::string, Json> m;
    if (v.is_object())
      for (auto it = v.begin(); it != v.end(); ++it) m[it.key()] = it.value();
    c.ABTest = std::move(m);
  } else {
    return false;
  }
  return true;
}

}  // namespace

Json ConfigJson::toJson() const {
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
  const Json j = Json::parse(text);
  if (!j.is_object()) throw std::runtime_error("the configuration is not a JSON object");
  auto c = std::make_shared<ConfigJson>();
  // Unknown members are ignored, as a newer server may send more than this build knows.
  for (auto it = j.begin(); it != j.end(); ++it) assign(*c, it.key(), it.value());
  return c;
}

bool ConfigJson::setMember(const std::string& name, const nlohmann::ordered_json& value) {
  // Each branch of assign converts first and stores last, so a failed conversion changes nothing.
  try {
    return assign(*this, name, value);
  } catch (const std::exception&) {
    return false;
  }
}
