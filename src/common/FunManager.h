#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/DateTime.h"
#include "engine/scene/Node.h"

// What FunManager needs of the user profile to save it and report the online time.
class SavedProfile {
 public:
  virtual ~SavedProfile() = default;
  // Marks the profile as needing a save even if nothing changed.
  virtual void markNeedSave() = 0;
  // Writes the profile; `reason` names why ("update").
  virtual void saveuserData(const std::string& reason) = 0;
  virtual int32_t logindaycount() const = 0;
  virtual void setLogindaycount(int32_t days) = 0;
  virtual int64_t onlineSec() const = 0;
};

// The game clock (server time advanced by the device's tick counter) and the periodic save.
class FunManager : public eng::Component {
 public:
  static FunManager* instance;
  static FunManager* Instance() { return instance; }

  // The user profile, or nullptr while there is none yet; set by the profile's owner.
  static std::function<SavedProfile*()> profile;
  // Reports the average online seconds per login day ("onlinesecavg") as a user-property update;
  // empty until analytics is up.
  static std::function<void(const std::string& key, int64_t value)> reportUserUpdate;
  // Seconds between auto-saves after the first; the remote configuration sets it.
  static float gAutoSaveTime;

  bool servertimegeted = false;
  eng::DateTime serverBeginDatetime{};
  uint32_t serverBeginTickCount = 0;
  int32_t timeType = 0;
  int32_t TimeType() const { return timeType; }
  float saveTimeout = 0;
  bool firstUpdateTime = false;
  float AutoTime = 10;

  // _type: 1 when the time came from the server's "Date" header, 0 for the device clock.
  void SetServerTime(int32_t _type, eng::DateTime _stime);
  // The server clock; the device's local time while no reference is set.
  eng::DateTime GetServerDateTime() const;
  // Saves the user profile and reports the online time; nothing while there is no profile.
  void saveData(bool isQuit);
  // Focus lost (false): save at once.
  void OnApplicationFocus(bool hasFocus);
  // Auto-save check against the game time in seconds.
  void CheckAutoSave(double gameTime);

  void awake() override;
  void update(float dt) override;
  void onDestroy() override;
};
