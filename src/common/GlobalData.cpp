/*
 * Keeps the published configuration texts, the documents already read from them and the pointer to
 * the game data in force. A text has to be in commonJson before its document can be kept; readers
 * may then fetch the document until it is dropped or its text changes.
 */
#include "common/GlobalData.h"

#include "common/GameData.h"
#include "engine/core/Parallel.h"

#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

namespace {
// Borrowed, not owned: it must be reset before the object it points to dies.
GlobalData* g_current = nullptr;

struct KeptDoc {
  std::shared_ptr<const nlohmann::ordered_json> doc;
  std::string text;  // the text it was read from: a text published anew makes it stale
};
std::map<std::string, KeptDoc>& keptDocs() {
  static std::map<std::string, KeptDoc> docs;
  return docs;
}
}  // namespace

GlobalData* CurrentGameData() { return g_current; }
void SetCurrentGameData(GlobalData* data) { g_current = data; }

std::string GlobalData::resUrl;
int32_t GlobalData::allowMinVerGameJson = 1;
std::map<std::string, std::string> GlobalData::commonJson;

std::string GlobalData::getCommonJsonContent(const std::string& fileName) {
  auto it = commonJson.find("json/" + fileName);
  if (it != commonJson.end()) return it->second;
  spdlog::error("json 包里，没有====" + fileName + "====这个文件");
  return {};
}

// Takes the full key, "json/" included, unlike the lookups by file name. A null document or an
// unpublished entry removes what was kept.
void GlobalData::keepCommonJsonDoc(const std::string& entry, std::shared_ptr<const nlohmann::ordered_json> doc) {
  auto it = commonJson.find(entry);
  if (it == commonJson.end() || !doc) {
    keptDocs().erase(entry);
    return;
  }
  keptDocs()[entry] = KeptDoc{std::move(doc), it->second};
}

std::shared_ptr<const nlohmann::ordered_json> GlobalData::keptCommonJsonDoc(const std::string& fileName) {
  const std::string entry = "json/" + fileName;
  auto kept = keptDocs().find(entry);
  if (kept == keptDocs().end()) return nullptr;
  auto text = commonJson.find(entry);
  // Whole texts are compared, so publishing identical content again keeps the document valid.
  if (text == commonJson.end() || text->second != kept->second.text) return nullptr;
  return kept->second.doc;
}

void GlobalData::dropCommonJsonDocs() {
  if (keptDocs().empty()) return;
  // Freeing a large document takes milliseconds that the game need not wait for.
  auto docs = std::make_shared<std::map<std::string, KeptDoc>>(std::move(keptDocs()));
  // A moved-from map has no guaranteed content, so it is emptied explicitly.
  keptDocs().clear();
  eng::runAside([docs = std::move(docs)]() mutable { docs.reset(); });
}
