#pragma once

class GlobalData;

// The game data in force: the GlobalData InitGameData filled last (MainGameLogic's in the game).
// Rules that are not handed their data explicitly find it here; nullptr before that.
GlobalData* CurrentGameData();
// Tests and tools that own a GlobalData set or clear it here.
void SetCurrentGameData(GlobalData* data);
