#include "board/GameDataInit.h"

#include "board/CellDataMgr.h"
#include "catalogue/ItemRules.h"
#include "common/GameData.h"
#include "common/GlobalData.h"
#include "progression/PlayerData.h"

void InitGameData(GlobalData& data) {
  data.ItemRules = std::make_shared<::ItemRules>();
  data.CellItemDatas = std::make_shared<::CellDataMgr>(*data.ItemRules);
  data.PlayerData = std::make_shared<::PlayerData>(data.ItemRules.get());
  // The board was created first, so it learns who pays for productions only now.
  data.CellItemDatas->SetPlayerData(data.PlayerData.get());
  SetCurrentGameData(&data);
}
