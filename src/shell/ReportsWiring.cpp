#include "shell/ReportsWiring.h"

#include <algorithm>
#include <limits>

#include "analytics/VantAnalytics.h"
#include "common/FunManager.h"
#include "monetisation/ABData.h"
#include "persistence/UserData.h"

namespace ReportsWiring {

void Connect() {
  // The game clock sits below analytics; it reports the online time per login day through
  // this hook, as a user-property update on the second report channel.
  FunManager::reportUserUpdate = [](const std::string& key, int64_t value) {
    auto v = static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                      std::numeric_limits<int32_t>::max()));
    TGAUserObject(UserLogType::Update).addInt(key, v).SentEvent();
  };
  // The profile asks the A/B tests for the player's groups when the data chain loads it.
  UserData::newUserAB = ABData::newUserAB;
  UserData::updateAB = ABData::updateAB;
}

}  // namespace ReportsWiring
