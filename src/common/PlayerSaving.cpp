/*
 * Reads and writes single values in the engine's settings store. Each typed call builds a
 * short-lived save object whose Save or getValue goes through store() and does nothing without
 * one, so a read then keeps the default it was built with. Times and 64-bit integers travel as
 * text through the string calls; text that does not parse is set aside and the default returned.
 */
#include "common/PlayerSaving.h"

#include <charconv>

#include <spdlog/spdlog.h>

#include "engine/core/Services.h"
#include "engine/platform/SettingsStore.h"

namespace saving_detail {

eng::SettingsStore* store() {
  // Looked up on every call, so a store registered later is picked up. The static flag below
  // limits the error to one log line per run.
  eng::SettingsStore* s = eng::services().settings;
  if (!s) {
    static bool warned = false;
    if (!warned) {
      warned = true;
      spdlog::error("PlayerSaving: no settings store; values are not kept");
    }
  }
  return s;
}

void setText(const std::string& name, const std::string& text) {
  if (auto* s = store()) s->setString(name, text);
}

std::string getText(const std::string& name) {
  auto* s = store();
  return s ? s->getString(name, "") : std::string();
}

void setAside(const std::string& name, const std::string& text, const char* what, const std::string& reason) {
  spdlog::error("PlayerSaving: \"{}\" does not hold a readable {} ({}); kept as \"{}.corrupt\", default used",
                name, what, reason, name);
  if (auto* s = store()) {
    // The copy is made before the original is deleted, so the text is not lost between the two
    // steps.
    s->setString(name + ".corrupt", text);
    s->deleteKey(name);
  }
}

}  // namespace saving_detail

using saving_detail::store;

void SaveObjString::Save() {
  if (auto* s = store()) s->setString(name, value);
}
void SaveObjString::getValue() {
  // The current value doubles as the default, so a missing key leaves the constructor's value in
  // place.
  if (auto* s = store()) value = s->getString(name, value);
}
void SaveObjInteger::Save() {
  if (auto* s = store()) s->setInt(name, value);
}
void SaveObjInteger::getValue() {
  if (auto* s = store()) value = s->getInt(name, value);
}
void SaveObjFloat::Save() {
  if (auto* s = store()) s->setFloat(name, value);
}
void SaveObjFloat::getValue() {
  if (auto* s = store()) value = s->getFloat(name, value);
}

void PlayerSaving::setString(const std::string& name, const std::string& value) { SaveObjString(name, value).Save(); }

std::string PlayerSaving::getString(const std::string& name, const std::string& defaultvalue) {
  SaveObjString obj(name, defaultvalue);
  obj.getValue();
  // A member is not moved implicitly on return; without std::move the text would be copied.
  return std::move(obj.value);
}

void PlayerSaving::setInteger(const std::string& name, int32_t value) { SaveObjInteger(name, value).Save(); }

int32_t PlayerSaving::getInteger(const std::string& name, int32_t defaultValue) {
  SaveObjInteger obj(name, defaultValue);
  obj.getValue();
  return obj.value;
}

void PlayerSaving::setFloat(const std::string& name, float value) { SaveObjFloat(name, value).Save(); }

float PlayerSaving::getFLoat(const std::string& name, float defaultValue) {
  SaveObjFloat obj(name, defaultValue);
  obj.getValue();
  return obj.value;
}

void PlayerSaving::setTime(const std::string& name, eng::DateTime time) {
  setString(name, eng::formatDateTime(time));
}

eng::DateTime PlayerSaving::getTime(const std::string& name, eng::DateTime defaultTime) {
  std::string text = getString(name, "");
  // Absent and empty look the same here; both give the default without being set aside.
  if (text.empty()) return defaultTime;
  if (auto t = eng::parseDateTime(text)) return *t;
  saving_detail::setAside(name, text, "date-time", "expected yyyy-MM-dd HH:mm:ss");
  return defaultTime;
}

void PlayerSaving::setLong(const std::string& name, int64_t value) { setString(name, std::to_string(value)); }

int64_t PlayerSaving::getLong(const std::string& name, int64_t defaultValue) {
  std::string text = getString(name, "");
  if (text.empty()) return defaultValue;
  int64_t v = 0;
  const char* b = text.data();
  const char* e = b + text.size();
  auto [p, ec] = std::from_chars(b, e, v);
  // The whole text must be digits with an optional minus: "12x" stops at the x, so p differs from
  // e, and a number beyond 64 bits sets ec. Both are set aside.
  if (ec == std::errc() && p == e) return v;
  saving_detail::setAside(name, text, "64-bit integer", "expected decimal digits");
  return defaultValue;
}

bool PlayerSaving::hasKey(const std::string& name) {
  auto* s = store();
  return s && s->hasKey(name);
}

void PlayerSaving::deleteKey(const std::string& name) {
  if (auto* s = store()) s->deleteKey(name);
}

void PlayerSaving::save() {
  if (auto* s = store()) s->save();
}
