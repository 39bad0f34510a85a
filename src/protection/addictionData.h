#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/DateTime.h"

// Results of the identity check, kept in the key-value store: whether the player is an adult,
// the failed attempts of the day and when the last attempt was.
class addictionData {
 public:
  // Reports a key event (name, value, index); wired to the key-event manager at start-up.
  // A verified adult reports "auth_complete" with value 0 and index -1.
  static std::function<void(const std::string& eventName, int32_t value, int32_t index)> onAdultVerified;

  // -1 not verified, 0 minor, 1 adult.
  static int32_t getAdult();
  static void setAdult(int32_t adult);
  // Failed attempts today.
  static int32_t getVerifyTime();
  static void SetVerifyTime(int32_t count);
  // Local date-time of the last attempt; now when none was saved (or it does not parse).
  static eng::DateTime getVerifyDate();
  static void saveVerifyDate(eng::DateTime date);
};
