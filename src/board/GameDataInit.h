#pragma once

class GlobalData;

// Creates the item catalogue, the board data and the player data in `data`, in this order, once
// the "json" package is in, and makes `data` the game data in force (CurrentGameData).
void InitGameData(GlobalData& data);
