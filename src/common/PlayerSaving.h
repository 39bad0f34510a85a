#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/JsonRead.h"
#include "engine/core/DateTime.h"
#include "engine/core/JsonDepth.h"

namespace eng {
class SettingsStore;
}

// Makes a plain record storable in lists and dictionaries: one JSON member per listed field,
// in the order given (declare them in declaration order), e.g.
//   struct DispatchItem { int32_t id = 0; };
//   PETALUNE_SAVE_RECORD(DispatchItem, id)      ->  {"id":101}
// A missing member, one of the wrong type or a number out of the field's range makes the
// stored text unreadable.
#define PETALUNE_SAVE_FIELD_FROM(v1)                                                            \
  nlohmann_json_t.v1 = jsonread::requiredField<std::decay_t<decltype(nlohmann_json_t.v1)>>(nlohmann_json_j, #v1);
#define PETALUNE_SAVE_RECORD(Type, ...)                                                        \
  inline void to_json(nlohmann::ordered_json& nlohmann_json_j, const Type& nlohmann_json_t) { \
    NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(NLOHMANN_JSON_TO, __VA_ARGS__))                 \
  }                                                                                            \
  inline void from_json(const nlohmann::ordered_json& nlohmann_json_j, Type& nlohmann_json_t) { \
    NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(PETALUNE_SAVE_FIELD_FROM, __VA_ARGS__))         \
  }                                                                                            \
  NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(Type, __VA_ARGS__)

// Kinds of stored values.
enum class saveObjType { stringType = 1, intergerType = 2, floatType = 3, dictionaryType = 4, listType = 5 };

namespace saving_detail {
eng::SettingsStore* store();
void setText(const std::string& name, const std::string& text);
std::string getText(const std::string& name);
// A stored text that cannot be read as `what`: logged, copied to name + ".corrupt" and removed
// from name, so the caller's default applies from now on instead of failing at every start.
void setAside(const std::string& name, const std::string& text, const char* what,
              const std::string& reason);
// One stored element as T: numbers and texts through the checked conversion (a number out of
// T's range is unreadable, never cut down), records through their from_json. Throws when the
// element does not read.
template <class T>
T element(const nlohmann::ordered_json& j) {
  if constexpr (std::is_integral_v<T> || std::is_same_v<T, std::string>) {
    auto c = jsonread::Convert<T>::from(j);
    if (!c) throw std::runtime_error(std::string("an element is not ") + jsonread::Convert<T>::kind);
    return std::move(*c);
  } else {
    return j.template get<T>();
  }
}
}  // namespace saving_detail

// One write or one read of one key; built per call, never cached.
class saveObj {
 public:
  explicit saveObj(std::string n) : name(std::move(n)) {}
  virtual ~saveObj() = default;
  std::string name;
  virtual void Save() {}
  virtual void getValue() {}
};

class SaveObjString : public saveObj {
 public:
  SaveObjString(std::string n, std::string v) : saveObj(std::move(n)), value(std::move(v)) {}
  std::string value;
  void Save() override;
  void getValue() override;
};

class SaveObjInteger : public saveObj {
 public:
  SaveObjInteger(std::string n, int32_t v) : saveObj(std::move(n)), value(v) {}
  int32_t value;
  void Save() override;
  void getValue() override;
};

class SaveObjFloat : public saveObj {
 public:
  SaveObjFloat(std::string n, float v) : saveObj(std::move(n)), value(v) {}
  float value;
  void Save() override;
  void getValue() override;
};

// Dictionary from text to T that enumerates in insertion order, the order of its stored JSON
// object. Setting an existing key keeps its place. Look-ups are linear: these stay small.
template <class T>
struct Dictionary : nlohmann::ordered_map<std::string, T> {
  using Base = nlohmann::ordered_map<std::string, T>;
  using Base::Base;
  Dictionary() = default;
  Dictionary(const Dictionary&) = default;
  Dictionary(Dictionary&&) noexcept = default;
  // The base cannot copy-assign (its keys are const): copy, then swap.
  Dictionary& operator=(const Dictionary& other) {
    Dictionary copy(other);
    this->swap(copy);
    return *this;
  }
  Dictionary& operator=(Dictionary&&) noexcept = default;
};

// Dictionary from text to T, stored as one compact JSON object in the map's enumeration order.
template <class T, class Map = Dictionary<T>>
class SaveObjDic : public saveObj {
 public:
  SaveObjDic(std::string n, Map v) : saveObj(std::move(n)), value(std::move(v)) {}
  Map value;

  static std::string toText(const Map& m) {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    for (const auto& [k, v] : m) j[k] = v;
    return j.dump();
  }
  void Save() override { saving_detail::setText(name, toText(value)); }
  void getValue() override {
    std::string text = saving_detail::getText(name);
    if (text.empty()) return;  // value keeps the default
    try {
      eng::requireJsonDepth(text);
      auto j = nlohmann::ordered_json::parse(text);
      if (!j.is_object()) throw std::runtime_error("not a JSON object");
      Map parsed;
      for (auto it = j.begin(); it != j.end(); ++it) parsed[it.key()] = saving_detail::element<T>(it.value());
      value = std::move(parsed);
    } catch (const std::exception& e) {
      saving_detail::setAside(name, text, "dictionary", e.what());
    }
  }
};

// List of T, stored as one compact JSON array. An absent value is no list at all.
template <class T>
class SaveObjList : public saveObj {
 public:
  SaveObjList(std::string n, std::optional<std::vector<T>> v) : saveObj(std::move(n)), value(std::move(v)) {}
  std::optional<std::vector<T>> value;

  static std::string toText(const std::vector<T>& list) {
    nlohmann::ordered_json j = nlohmann::ordered_json::array();
    for (const auto& v : list) j.push_back(v);
    return j.dump();
  }
  void Save() override { saving_detail::setText(name, value ? toText(*value) : std::string("null")); }
  void getValue() override {
    std::string text = saving_detail::getText(name);
    if (text.empty()) return;
    try {
      eng::requireJsonDepth(text);
      auto j = nlohmann::ordered_json::parse(text);
      if (j.is_null()) return;  // an absent list was stored
      if (!j.is_array()) throw std::runtime_error("not a JSON array");
      std::vector<T> parsed;
      parsed.reserve(j.size());
      for (const auto& e : j) parsed.push_back(saving_detail::element<T>(e));
      value = std::move(parsed);
    } catch (const std::exception& e) {
      saving_detail::setAside(name, text, "list", e.what());
    }
  }
};

// Typed facade over the settings store (eng::services().settings). Without a store, reads give
// the default and writes are dropped with an error log.
class PlayerSaving {
 public:
  static void setString(const std::string& name, const std::string& value);
  static std::string getString(const std::string& name, const std::string& defaultvalue = "");
  static void setInteger(const std::string& name, int32_t value);
  static int32_t getInteger(const std::string& name, int32_t defaultValue = 0);
  static void setFloat(const std::string& name, float value);
  static float getFLoat(const std::string& name, float defaultValue = 0);

  // Date-time as "yyyy-MM-dd HH:mm:ss" text.
  static void setTime(const std::string& name, eng::DateTime time);
  static eng::DateTime getTime(const std::string& name, eng::DateTime defaultTime);
  // 64-bit integer as decimal text.
  static void setLong(const std::string& name, int64_t value);
  static int64_t getLong(const std::string& name, int64_t defaultValue = 0);

  static bool hasKey(const std::string& name);
  static void deleteKey(const std::string& name);
  // Commits everything written so far.
  static void save();

  template <class T, class Map = Dictionary<T>>
  static void setDictionary(const std::string& name, const Map& value) {
    SaveObjDic<T, Map>(name, value).Save();
  }
  // Empty or absent text: the default given. Unreadable text: the default, and the text is set
  // aside under name + ".corrupt".
  template <class T, class Map = Dictionary<T>>
  static Map getDictionary(const std::string& name, const Map& defaultValue = {}) {
    SaveObjDic<T, Map> obj(name, defaultValue);
    obj.getValue();
    return std::move(obj.value);
  }

  template <class T>
  static void setList(const std::string& name, const std::vector<T>& value) {
    SaveObjList<T>(name, value).Save();
  }
  // No list stored (or an unreadable one): nullopt.
  template <class T>
  static std::optional<std::vector<T>> getList(const std::string& name) {
    SaveObjList<T> obj(name, std::nullopt);
    obj.getValue();
    return std::move(obj.value);
  }
  // No list stored (or an unreadable one): the default given.
  template <class T>
  static std::vector<T> getList(const std::string& name, const std::vector<T>& defaultValue) {
    auto v = getList<T>(name);
    return v ? std::move(*v) : defaultValue;
  }
};
