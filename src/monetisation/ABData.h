#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/DateTime.h"

class UserData;
struct ConfigJson;

// The known A/B tests; a test name of the remote configuration that is not one of these is
// not a test.
enum class ABKeys : int32_t { playWay = 0, finishUI = 1 };
const char* ABKeyName(ABKeys k);
std::optional<ABKeys> ABKeyFromName(std::string_view name);

// Groups: stored as their number, reported by their name.
enum class ABNums : int32_t { noset = -1, a = 0, b = 1, c = 2, d = 3, e = 4, f = 5, g = 6 };
// "a".."g", "noset" for -1; any other number as its decimal text.
std::string ABNumName(int32_t group);
// A group's name (any case) or number; nothing for anything else.
std::optional<int32_t> ABNumFromName(std::string_view text);

// One A/B test as the remote configuration describes it, and the player's group in it.
class ABData {
 public:
  int32_t open = 0;
  std::string ver;
  std::string channel;
  std::string arg;
  std::string stime;
  std::string etime;
  int32_t newuser = 0;
  std::string ver_ab;
  nlohmann::ordered_json ab = nlohmann::ordered_json::object();

  // Working state.
  bool UserABChanged = false;

  // Reads a test record; members that do not read keep their fresh values (logged).
  static ABData fromJson(const nlohmann::ordered_json& j, const std::string& name);

  bool isNewUser() const { return newuser == 1; }
  // Whether the test applies to this player now (the game clock, the host's channel).
  bool isOpen(ABKeys ab_key, const std::string& _appVer);
  // Assigns the group, stores it, reports a change into ABUserData and applies the group's
  // overrides to the configuration record.
  void init(ABKeys ab_key, const std::string& _appVer, std::map<std::string, std::string>& ABUserData);
  // The group the rule gives this player.
  int32_t clcABData(ABKeys ab_key, const std::string& _appVer, const std::string& uid) const;

  static void setAB(ABKeys ab_key, int32_t arg);
  static int32_t getAB(ABKeys ab_key);
  static int32_t getOpenValue(ABKeys ab_key);
  static bool CheckUserABChanged(ABKeys ab_key);

  // Digits of the uid, in order: the last two read as a number; 0 with fewer than two.
  static int32_t idNumber(std::string_view uid);

  // The tests of this run, by name (filled by updateAB from the configuration).
  static std::map<std::string, ABData>& tests();
  // The configuration record the tests read and override; the run's remote configuration
  // unless replaced (tests).
  static std::function<ConfigJson*()> configSource;

  // The profile hooks (UserData::newUserAB / updateAB).
  static void newUserAB(UserData& profile);
  static void updateAB(UserData& profile, std::map<std::string, std::string>& changed);

 private:
  bool listsSplit_ = false;
  std::vector<std::string> vers_, channels_;
  // Nothing for a time that does not read: it counts as now at each check.
  std::optional<eng::DateTime> start_, end_;
  void splitLists();
};
