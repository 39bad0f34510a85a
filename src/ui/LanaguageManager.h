#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/scene/Node.h"

namespace eng {
class Text;
}

struct LocalizedItemData {
  std::string id;
  std::string content;
};

// Texts by key, from the language file of the device's language ("<language>.json" in the
// "json" package; "English.json" when that language has no file).
class LanaguageManager : public eng::Component {
 public:
  static LanaguageManager* Instance;
  static constexpr const char* kFallbackFile = "English.json";

  std::vector<LocalizedItemData> localizedText;
  int32_t listCount = 0;
  std::string missingTextString;
  std::string systemLanguage;
  bool isReady = false;

  void awake() override;
  void onDestroy() override;

  // Chooses and loads the language file; called once the "json" package is in.
  void InitLanaguageSystem();
  // Appends the entries of a language file's text.
  void ParsingContent(const std::string& data);
  // The texts of a read language file, appended.
  void ReadTexts(const nlohmann::ordered_json& list);
  // The text of the last entry with this key; the empty text when there is none.
  std::string GetLocalizedValue(const std::string& key) const;
  bool GetIsReady() const { return isReady; }

 private:
  // Where each key's last entry is, for the entries of localizedText seen so far: a lookup
  // costs the same however many texts there are.
  mutable std::unordered_map<std::string, size_t> index_;
  mutable size_t indexed_ = 0;
};

// Fills the label on its node from `key` each time the node becomes visible, once the
// language file is loaded. An empty key leaves the template's text.
class LocalizedText : public eng::Component {
 public:
  std::string key;
  eng::Text* selfText = nullptr;

  void awake() override;
  void onEnable() override;
  void update(float dt) override;

 private:
  bool pending_ = false;
};
