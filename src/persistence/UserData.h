#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "common/JsonRead.h"
#include "common/PlayerSaving.h"
#include "engine/core/DateTime.h"
#include "persistence/DB.h"

// A saved member of a record: reads like the value, and every assignment (or edit) marks the
// record as holding unsaved changes.
template <class T>
class Saved {
 public:
  Saved(bool& dirty, T v = T{}) : dirty_(&dirty), v_(std::move(v)) {}
  Saved(const Saved&) = delete;
  Saved& operator=(const Saved&) = delete;

  operator const T&() const { return v_; }
  const T& get() const { return v_; }
  Saved& operator=(T v) {
    v_ = std::move(v);
    *dirty_ = true;
    return *this;
  }
  // In-place change of a list or dictionary.
  T& edit() {
    *dirty_ = true;
    return v_;
  }
  // Counters loaded from the file may already stand at their limit: they stay there.
  template <class D>
  Saved& operator+=(const D& d) {
    if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>)
      v_ = jsonread::saturatingAdd<T>(v_, static_cast<T>(d));
    else
      v_ += d;
    *dirty_ = true;
    return *this;
  }
  // Loading from the file is not a change.
  void load(T v) { v_ = std::move(v); }

 private:
  bool* dirty_;
  T v_;
};

// The player's profile: table "userdata".
class UserData : public tbl_db {
 public:
  static constexpr const char* type = "userdata";
  static UserData* inst;
  // A date-time never set: 0001-01-01 00:00:00.
  static const eng::DateTime kUnsetDate;

  UserData();
  UserData(const UserData&) = delete;
  UserData& operator=(const UserData&) = delete;

  // Saved members, in file order.
  Saved<int32_t> fpsgame{needsave, 0};
  Saved<bool> isInit{needsave, true};
  Saved<int32_t> now_release_no{needsave, 0};
  Saved<eng::DateTime> regtimeUTC{needsave, kUnsetDate};
  Saved<int32_t> onlineSec{needsave, 0};
  Saved<std::vector<int32_t>> Local2Www{needsave};
  Saved<std::vector<int32_t>> Www2Local{needsave};
  Saved<bool> bBeginFpsNewUser{needsave, false};
  Saved<int32_t> autoQualityed{needsave, 0};
  Saved<Dictionary<int32_t>> ABTestData{needsave};
  Saved<std::vector<std::string>> ABTestNewUserData{needsave};
  Saved<int32_t> loginnum{needsave, 0};
  Saved<int32_t> logindaycount{needsave, 1};
  Saved<int32_t> logindaylink{needsave, 1};
  Saved<int32_t> lastDay{needsave, 0};
  Saved<bool> passDay{needsave, false};
  Saved<int32_t> setupQuality{needsave, 0};
  Saved<std::string> uid{needsave};
  Saved<eng::DateTime> regtime{needsave};
  Saved<int32_t> logintimes{needsave, 0};
  Saved<int32_t> logindays{needsave, 0};
  Saved<eng::DateTime> logindate{needsave};
  Saved<std::string> channel{needsave};

  std::string ToString() const override;
  // Parses a profile file's JSON; members missing from it, or unreadable (logged), keep their
  // fresh values. Null (with the reader's message in *error) when the text is not a JSON object.
  static std::unique_ptr<UserData> fromJson(const std::string& text, std::string* error);

  // Fills in a freshly constructed profile (no profile could be loaded).
  void newUserData();
  // Per-start update, after DB counted the start.
  void updateData();
  // Login-day counting.
  void checkPassDay();
  // Writes the profile when it holds unsaved changes.
  void saveuserData(const std::string& skm);
  // A new random user id: 36-character lower-case GUID.
  static std::string ver1();

  // Day number of a local date-time: whole days since 0001-01-01 00:00.
  static int32_t dayNumber(eng::DateTime dt);
  // Now by the game clock (server time once known, else device local time).
  static eng::DateTime gameNow();

  // Makes `profile` the one profile (UserData::inst); null clears it.
  static void setInstance(std::unique_ptr<UserData> profile);

  // A/B test groups. newUserAB: records which tests count the player as new (on a fresh
  // profile). updateAB: assigns the groups at each start and fills the changed properties
  // (name -> group name). Empty until the A/B tests are wired in.
  static std::function<void(UserData&)> newUserAB;
  static std::function<void(UserData&, std::map<std::string, std::string>&)> updateAB;
  // Whether this is a low-memory device; unset: the device's memory size decides.
  static std::function<bool()> lowMemoryDevice;
};
