#pragma once

class GlobalData;

// The game data in force: the GlobalData whose Init ran last (MainGameLogic's in the game).
// Rules that are not handed their data explicitly find it here; nullptr before Init.
GlobalData* CurrentGameData();
// Tests and tools that own a GlobalData set or clear it here.
void SetCurrentGameData(GlobalData* data);
