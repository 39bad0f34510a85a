#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "analytics/NativeAnalytics.h"
#include "board/CellDataMgr.h"
#include "board/IGamePanels.h"
#include "board/MergeGameManager.h"
#include "catalogue/ItemRules.h"
#include "common/ClientTimer.h"
#include "common/EventDispatcher.h"
#include "common/GameData.h"
#include "common/GlobalData.h"
#include "common/PlayerSaving.h"
#include "engine/core/Clock.h"
#include "engine/core/Services.h"
#include "engine/platform/SettingsStore.h"
#include "engine/scene/Node.h"
#include "orders/TaskMgr.h"
#include "progression/PlayerData.h"

inline void PrintTo(const Index& i, std::ostream* os) { *os << "[" << i.X << "," << i.Y << "]"; }

// A small catalogue made for the tests, independent of the shipped content:
//   101xx  plain family, top level 5 (10103 makes a 10601 bonus; 10101 unlocks for 10)
//   104xx, 107xx, 106xx  plain families (guide products, bonus item)
//   201xx  recovering producers: 20101 (6 units, 60 s), 20102 (12 units), 20103 top
//   202xx  chest of 3; 203xx one-shot of 1
//   301xx  consumables coin:20, spirit:50, exp:10, diamonds:5, bogus:1
inline const char* kCatalogue = R"([
 {"id":10101,"species":101,"level":1,"icon":"a1","cansell":true,"sellprice":"gold:5","unlockcost":10,"mergecreatitem":-1},
 {"id":10102,"species":101,"level":2,"icon":"a2","cansell":true,"sellprice":"gold:8","mergecreatitem":-1},
 {"id":10103,"species":101,"level":3,"icon":"a3","cansell":false,"sellprice":"gold:9","mergecreatitem":10601},
 {"id":10104,"species":101,"level":4,"icon":"a4","mergecreatitem":-1},
 {"id":10105,"species":101,"level":5,"icon":"a5","mergecreatitem":-1},
 {"id":10401,"species":104,"level":1,"icon":"b1","mergecreatitem":-1},
 {"id":10402,"species":104,"level":2,"icon":"b2","mergecreatitem":-1},
 {"id":10701,"species":107,"level":1,"icon":"c1","mergecreatitem":-1},
 {"id":10601,"species":106,"level":1,"icon":"d1","mergecreatitem":-1},
 {"id":20101,"species":201,"level":1,"icon":"p1","iscontainer":true,"maxstock":6,"recoverspeed":60,"speedup":30,
  "skipcost":20,"production":"10101:0|10102:5","unlockcost":5,"mergecreatitem":-1},
 {"id":20102,"species":201,"level":2,"icon":"p2","iscontainer":true,"maxstock":12,"recoverspeed":60,"speedup":30,
  "skipcost":20,"production":"10101:1","mergecreatitem":-1},
 {"id":20103,"species":201,"level":3,"icon":"p3","iscontainer":true,"maxstock":10,"recoverspeed":50,"speedup":10,
  "skipcost":20,"production":"10101:1","mergecreatitem":-1},
 {"id":20201,"species":202,"level":1,"icon":"q1","iscontainer":true,"ischest":true,"maxstock":3,"production":"10401:7","mergecreatitem":-1},
 {"id":20301,"species":203,"level":1,"icon":"r1","iscontainer":true,"isdisposable":true,"maxstock":1,"production":"10101","mergecreatitem":-1},
 {"id":30101,"species":301,"level":1,"icon":"e1","canuse":true,"useeffect":"coin:20","mergecreatitem":-1},
 {"id":30102,"species":302,"level":1,"icon":"e2","canuse":true,"useeffect":"spirit:50","mergecreatitem":-1},
 {"id":30103,"species":303,"level":1,"icon":"e3","canuse":true,"useeffect":"exp:10","mergecreatitem":-1},
 {"id":30104,"species":304,"level":1,"icon":"e4","canuse":true,"useeffect":"diamonds:5","mergecreatitem":-1},
 {"id":30105,"species":305,"level":1,"icon":"e5","canuse":true,"useeffect":"bogus:1","mergecreatitem":-1}
])";

inline const char* kLevels = R"([
 {"level":"1","exp":10,"rewarditem":"30101:1|10401:2"},
 {"level":"2","exp":20,"rewarditem":"30104:1"},
 {"level":"03","exp":5,"rewarditem":""}
])";

// Everything the rules need, on a memory store and a manual clock, with no screen.
class RulesTest : public ::testing::Test {
 protected:
  eng::MemorySettingsStore memStore;
  eng::SettingsStore* store = &memStore;
  std::shared_ptr<eng::ManualClock> clock = std::make_shared<eng::ManualClock>();
  std::unique_ptr<eng::Node> root;
  ClientTimer* timer = nullptr;
  std::unique_ptr<GlobalData> data;
  MergeGameManager* mgm = nullptr;
  TaskMgr* tasks = nullptr;
  std::filesystem::path dir;

  void SetUp() override {
    eng::setClock(clock);
    eng::services().settings = store;
    dir = std::filesystem::temp_directory_path() /
          ("petalune_rules_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    analytics_native::SetDirectory(dir.string());
    GamePanels::Set(nullptr);
    GamePanels::Recorder().Clear();
    root = std::make_unique<eng::Node>("root");
    timer = root->addComponent<ClientTimer>();
  }

  void TearDown() override {
    root.reset();
    data.reset();
    SetCurrentGameData(nullptr);
    EventDispatcher::CleanUp();
    analytics_native::SetDirectory("");
    eng::services().settings = nullptr;
    eng::setClock(nullptr);
    std::filesystem::remove_all(dir);
  }

  // The game data, built as InitGameData does but from the fixture texts.
  void MakeData(const std::string& layout = "{}") {
    data = std::make_unique<GlobalData>();
    data->ItemRules = std::make_shared<ItemRules>(kCatalogue);
    data->CellItemDatas = std::make_shared<CellDataMgr>(*data->ItemRules, layout);
    data->PlayerData = std::make_shared<PlayerData>(data->ItemRules.get(), std::string(kLevels));
    data->CellItemDatas->SetPlayerData(data->PlayerData.get());
    SetCurrentGameData(data.get());
  }
  // The main scene's merge controller, started.
  void StartBoard(const std::string& layout = "{}") {
    if (!data) MakeData(layout);
    auto* n = root->createChild("board");
    mgm = n->addComponent<MergeGameManager>();
    root->updateTree(0);
  }
  void StartOrders(const std::string& stages) {
    auto* n = root->createChild("orders");
    tasks = n->addComponent<TaskMgr>();
    tasks->cells = cells();
    tasks->player = player();
    tasks->InitData(stages);
  }

  CellDataMgr* cells() { return data->CellItemDatas.get(); }
  PlayerData* player() { return data->PlayerData.get(); }
  ItemRules* rules() { return data->ItemRules.get(); }
  RecordingGamePanels& panels() { return GamePanels::Recorder(); }
  RecordingBoardView& view() { return mgm->Recorder(); }

  // Puts an item into a cell in the given lock state.
  void Put(Index i, int32_t id, ShowType show = ShowType::Normal) {
    ASSERT_TRUE(cells()->AddData(id, i));
    if (show != ShowType::Normal) cells()->UpdatDataShowType(i, show);
  }
  int32_t IdAt(Index i) {
    const CellData* d = cells()->GetCellData(i);
    return d ? d->Id : 0;
  }
  // Fills every empty cell with a plain item of its own kind (no two equal).
  void FillBoard() {
    int32_t n = 0;
    for (int32_t x = 0; x < 7; ++x)
      for (int32_t y = 0; y < 8; ++y)
        if (cells()->IsNullData({x, y})) {
          // Distinct ids would need a big catalogue; alternate families whose items differ.
          static const int32_t ids[] = {10104, 10402, 10701, 10601};
          Put({x, y}, ids[n++ % 4], ShowType::Unlock);
        }
  }

  // The analytics lines written so far.
  std::vector<nlohmann::json> AnalyticsLines() {
    std::vector<nlohmann::json> out;
    std::ifstream in(dir / analytics_native::kFileName);
    std::string line;
    while (std::getline(in, line))
      if (!line.empty()) out.push_back(nlohmann::json::parse(line));
    return out;
  }
  // Lines whose method is `method` and whose args contain `needle` as one element.
  std::vector<nlohmann::json> AnalyticsCalls(const std::string& method, const std::string& needle = "") {
    std::vector<nlohmann::json> out;
    for (auto& l : AnalyticsLines()) {
      if (l["method"] != method) continue;
      bool has = needle.empty();
      for (auto& a : l["args"])
        if (a.is_string() && a.get<std::string>() == needle) has = true;
      if (has) out.push_back(l);
    }
    return out;
  }
};
