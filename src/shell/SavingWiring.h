#pragma once
#include <nlohmann/json.hpp>

// Connects the settings store's health to the player: the persistent manager "SaveProblemNotice"
// tells them when what they do cannot be kept. Its dump section says what the store reports and
// which notice the player was given.
namespace SavingWiring {
void Connect();
nlohmann::ordered_json Dump();
}  // namespace SavingWiring
