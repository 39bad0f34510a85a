/*
 * Keeps the identity-check results in PlayerSaving under three keys; nothing is cached here, so a
 * getter reads the store at the time of the call.
 */
#include "protection/addictionData.h"

#include "analytics/VantAnalytics.h"
#include "common/PlayerSaving.h"

std::function<void(const std::string&, int32_t, int32_t)> addictionData::onAdultVerified;

namespace {
constexpr const char* kAdult = "Adult";
constexpr const char* kVerifyTime = "verifyTime";
constexpr const char* kVerifyDate = "verifyDate";
}  // namespace

int32_t addictionData::getAdult() { return PlayerSaving::getInteger(kAdult, -1); }

void addictionData::setAdult(int32_t adult) {
  // Runs before the value is stored, so a handler that calls getAdult still gets the old one.
  if (adult == 1 && onAdultVerified) onAdultVerified("auth_complete", 0, -1);
  TGAUserObject(UserLogType::Update).addInt("fcm_chengnian", adult).SentEvent();
  PlayerSaving::setInteger(kAdult, adult);
}

int32_t addictionData::getVerifyTime() { return PlayerSaving::getInteger(kVerifyTime, 0); }
void addictionData::SetVerifyTime(int32_t count) { PlayerSaving::setInteger(kVerifyTime, count); }

eng::DateTime addictionData::getVerifyDate() {
  auto dt = eng::parseDateTime(PlayerSaving::getString(kVerifyDate, ""));
  return dt ? *dt : eng::deviceLocalNow();
}

// The text must stay in a form that parseDateTime accepts, or getVerifyDate falls back to the
// present.
void addictionData::saveVerifyDate(eng::DateTime date) { PlayerSaving::setString(kVerifyDate, eng::formatDateTime(date)); }
