#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "persistence/DB.h"
#include "common/PlayerSaving.h"

// The remote configuration "game.json", also kept as the save table "configJson" so that a start
// without network still has the last good copy. Every member is optional in the JSON; a missing,
// null or unreadable member keeps the default below (the unreadable one with a logged error).
struct ConfigJson : public tbl_db {
  // Name of the save table holding the last good copy.
  static constexpr const char* lan_sys = "configJson";
  // Auto-save period in seconds; raised from "saveTime" when that is above 9.
  static int32_t gAutoSaveTime;

  std::string state = "suc";
  int32_t ver = 1;
  int32_t NetStatus = 0;
  int32_t saveTime = 60;
  std::string cdnUrl;
  std::string webUrl;
  // Current version of each content package by name ("game", "json").
  Dictionary<int32_t> pkg;
  nlohmann::ordered_json apk_channel = nlohmann::ordered_json::object();
  int32_t apkautoupdate = 0;
  int32_t apkvercode = 0;
  std::string apkurl;
  std::string apkver;
  int32_t apkaddr = 0;
  // A/B tests by name; each value is the test's JSON record, read by the A/B groups.
  Dictionary<nlohmann::ordered_json> ABTest;

  // Compact JSON of every member, in declaration order.
  std::string ToString() const override;
  nlohmann::ordered_json toJson() const;

  // Parses a document member by member; a whole number in another JSON form (20.0, "20") is
  // taken. Throws (nlohmann's or std::runtime_error) only on text that is not a JSON object.
  static std::shared_ptr<ConfigJson> parse(const std::string& text);

  // Sets the member called `name` from a JSON value converted to the member's type (the A/B
  // groups override members this way). False when no member has that name or the value does
  // not convert (logged); the member is then unchanged.
  bool setMember(const std::string& name, const nlohmann::ordered_json& value);
};
