// GlobalData::Init: the game data, created once the "json" package is in.
#include "board/CellDataMgr.h"
#include "catalogue/ItemRules.h"
#include "common/GameData.h"
#include "common/GlobalData.h"
#include "progression/PlayerData.h"

namespace {
GlobalData* g_current = nullptr;
}

GlobalData* CurrentGameData() { return g_current; }
void SetCurrentGameData(GlobalData* data) { g_current = data; }

void GlobalData::Init() {
  ItemRules = std::make_shared<::ItemRules>();
  CellItemDatas = std::make_shared<::CellDataMgr>(*ItemRules);
  PlayerData = std::make_shared<::PlayerData>(ItemRules.get());
  // The board was created first, so it learns who pays for productions only now.
  CellItemDatas->SetPlayerData(PlayerData.get());
  g_current = this;
}
