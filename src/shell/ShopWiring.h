#pragma once
#include <nlohmann/json.hpp>

// Connects the shop, the gift bags and the daily gift to the game: the behaviour the gift bags
// count, the start-up of the bags, the daily gift and welcome back on the board screen, and the
// dump's "shop" section.
namespace ShopWiring {

void Connect();
// Once the game data exists (after the store): the bags, the reports, what came back while away.
void StartUp();
// The board screen is up: the daily gift and the welcome back, once the guide is over.
void OnBoardScreen();
// Every frame of the board screen: a new game-clock day while playing.
void Tick(float dt);
// The dump's "shop" section; null before the game data exists.
nlohmann::ordered_json Dump();

}  // namespace ShopWiring
