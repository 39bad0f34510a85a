#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

class ItemRules;
class CellDataMgr;
class PlayerData;

// Holder of the game data and of the configuration texts of the "json" package.
class GlobalData {
 public:
  // Base address of the resource CDN (path "/resource/merge/res").
  static std::string resUrl;
  // Lowest "ver" a saved remote configuration must have to be used.
  static int32_t allowMinVerGameJson;
  // "json/" + file name -> the file's text, filled by the package loader.
  static std::map<std::string, std::string> commonJson;

  // The text of "json/" + fileName, or "" with an error log when the package has no such file.
  static std::string getCommonJsonContent(const std::string& fileName);

  // The document a published text was read into when the package was checked, kept so that
  // its reader need not read the text again.
  static void keepCommonJsonDoc(const std::string& entry, std::shared_ptr<const nlohmann::ordered_json> doc);
  // The kept document of "json/" + fileName while its text is the one published with it, else
  // null (the reader then reads the text).
  static std::shared_ptr<const nlohmann::ordered_json> keptCommonJsonDoc(const std::string& fileName);
  // Once the game data is made the documents are not needed again.
  static void dropCommonJsonDocs();

  // Absent until InitGameData (board/GameDataInit.h) creates them, in this order.
  std::shared_ptr<::ItemRules> ItemRules;
  std::shared_ptr<::CellDataMgr> CellItemDatas;
  std::shared_ptr<::PlayerData> PlayerData;
};
