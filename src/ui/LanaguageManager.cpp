/*
 * Loads the texts for the device's language and hands them out by key. InitLanaguageSystem picks
 * the file, ReadTexts appends its entries to localizedText and raises isReady, and
 * GetLocalizedValue finds a key through an index it brings up to date at lookup. Each
 * LocalizedText polls the shared Instance from its own update, so a label may be enabled long
 * before the texts are in.
 */
#include "ui/LanaguageManager.h"

#include <spdlog/spdlog.h>

#include <nlohmann/json.hpp>

#include "common/GlobalData.h"
#include "common/JsonRead.h"
#include "common/RuleRecords.h"
#include "engine/core/Services.h"
#include "engine/platform/Device.h"
#include "engine/ui/Text.h"
#include "engine/core/JsonDepth.h"

LanaguageManager* LanaguageManager::Instance = nullptr;

void LanaguageManager::awake() {
  // The first manager to wake holds the slot; onDestroy clears it only for that holder, so a
  // second one going away does no harm.
  if (!Instance) Instance = this;
  isReady = false;
}

void LanaguageManager::onDestroy() {
  if (Instance == this) Instance = nullptr;
}

void LanaguageManager::InitLanaguageSystem() {
  auto* device = eng::services().device;
  systemLanguage = device ? device->systemLanguage() : "";
  std::string file = systemLanguage + ".json";
  // "French" gives "French.json" if the package has it; an unknown language goes to the fallback
  // without a lookup.
  if (systemLanguage.empty() || !GlobalData::commonJson.count("json/" + file)) file = kFallbackFile;
  spdlog::info("LanaguageManager: language {} -> {}", systemLanguage, file);
  if (auto doc = GlobalData::keptCommonJsonDoc(file)) {
    ReadTexts(*doc);
    return;
  }
  const std::string text = GlobalData::getCommonJsonContent(file);
  if (!text.empty()) ParsingContent(text);
}

void LanaguageManager::ParsingContent(const std::string& data) {
  ReadTexts(eng::parseOutsideJson<jsonread::Json>(data, "a language file"));
}

void LanaguageManager::ReadTexts(const jsonread::Json& list) {
  using rulerecords::kText;
  if (!list.is_array()) {
    spdlog::error("LanaguageManager: a language file is not a JSON array; no texts loaded from it");
    return;
  }
  // Size of the latest file alone, while localizedText grows over several loads. Labels wait until
  // the list is at least this long.
  listCount = static_cast<int32_t>(list.size());
  localizedText.reserve(localizedText.size() + list.size());
  for (const auto& e : list) {
    if (e.is_object())
      localizedText.push_back(
          {jsonread::textField(e, kText.text("id").name), jsonread::textField(e, kText.text("content").name)});
    else
      localizedText.push_back({});  // keeps the count in step with the file
  }
  isReady = true;
  spdlog::info("LanaguageManager :  localizedText load finished !");
}

std::string LanaguageManager::GetLocalizedValue(const std::string& key) const {
  auto indexFrom = [this](size_t from) {
    for (size_t i = from; i < localizedText.size(); ++i) index_[localizedText[i].id] = i;  // the last one wins
    indexed_ = localizedText.size();
  };
  // A shrunk list is indexed from scratch, a grown one only at its tail: with 100 indexed and 120
  // present, entries 100 to 119 are added.
  if (indexed_ > localizedText.size()) {
    index_.clear();
    indexFrom(0);
  } else if (indexed_ < localizedText.size()) {
    indexFrom(indexed_);  // entries appended since
  }
  auto it = index_.find(key);
  // An edit in place leaves the size unchanged, so a hit is checked against the entry it points
  // to.
  if (it != index_.end() && (it->second >= localizedText.size() || localizedText[it->second].id != key)) {
    // The list was changed in place: indexed again.
    index_.clear();
    indexFrom(0);
    it = index_.find(key);
  }
  return it == index_.end() ? missingTextString : localizedText[it->second].content;
}

void LocalizedText::awake() {
  if (!selfText) selfText = node()->getComponent<eng::Text>();
}

void LocalizedText::onEnable() { pending_ = true; }

void LocalizedText::update(float) {
  if (!pending_) return;
  auto* mgr = LanaguageManager::Instance;
  // Wait for the language file: before it is in, the template's text stays.
  if (!mgr || !mgr->isReady || static_cast<int32_t>(mgr->localizedText.size()) < mgr->listCount) return;
  pending_ = false;
  if (!selfText) selfText = node()->getComponent<eng::Text>();
  if (!key.empty() && selfText) selfText->setText(mgr->GetLocalizedValue(key));
}
