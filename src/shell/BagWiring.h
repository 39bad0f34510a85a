#pragma once
#include <nlohmann/json.hpp>

class CellItemMgr;
class StorageBag;

// Connects the storage bag to the game: its prices from the "json" package, the board's drops
// onto the bag, the bag's taps back onto the board, the shop's storage slots and the dump's
// "bag" section.
namespace BagWiring {

// At boot: where the bag's panel, the HUD and the shop find the bag.
void Connect();
// On the board screen: items dropped off the board onto the bag button or the open row.
void ConnectView(CellItemMgr& view);
// The bag of the game data in force, made when first asked for; null before the board exists.
StorageBag* Bag();
// {slots, used, items: [null | {id, showType, dataType, curStock}], open, offering,
// nextPrice: {gold, diamonds} | null, notice}; null before the bag exists.
nlohmann::ordered_json Dump();

}  // namespace BagWiring
