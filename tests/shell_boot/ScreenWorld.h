#pragma once
// A game screen on the shipped templates, pictures, fonts, texts and catalogue: a ShellWorld with
// its canvas, the game clock, the language manager and the game data in force. Time moves only
// through Step. The tips and guide fixtures build their screens on it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "board/CellDataMgr.h"
#include "catalogue/ItemRules.h"
#include "common/ClientTimer.h"
#include "common/EventDispatcher.h"
#include "common/GameData.h"
#include "common/GlobalData.h"
#include "engine/ui/Font.h"
#include "progression/PlayerData.h"
#include "tests/shell_boot/ShellWorld.h"
#include "ui/LanaguageManager.h"
#include "ui/UIMgr.h"

namespace shell_test {

inline std::string ReadSource(const std::string& rel) {
  std::ifstream in(fs::path(PETALUNE_SOURCE_DIR) / rel, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline bool Shown(const eng::Node* n) { return n && n->activeInHierarchy(); }

class ScreenWorld : public ::testing::Test {
 protected:
  // Declared before the world so that they outlive its scenes.
  std::unique_ptr<eng::Resources> assets;
  std::unique_ptr<GlobalData> data;
  std::unique_ptr<ShellWorld> world;
  UIMgr* ui = nullptr;
  LanaguageManager* lang = nullptr;

  void TearDown() override {
    EventDispatcher::CleanUp();
    world.reset();
    data.reset();
  }

  // A fresh world named `name` in opt.language; `levels`: a level table instead of the shipped one.
  void StartScreen(const std::string& name, const WorldOptions& opt, const char* levels = nullptr) {
    world = std::make_unique<ShellWorld>(name, opt);
    eng::Fonts::setDefaultFile(PETALUNE_SOURCE_DIR "/assets/fonts/wqy-microhei.ttc");
    assets = std::make_unique<eng::Resources>(PETALUNE_SOURCE_DIR "/assets");
    eng::services().resources = assets.get();
    ui = world->makeUIMgr();
    world->addRoot("ClientTimer")->addComponent<ClientTimer>();
    lang = world->addRoot("LanaguageManager")->addComponent<LanaguageManager>();
    lang->ParsingContent(ReadSource("content/json/" + opt.language + ".json"));

    data = std::make_unique<GlobalData>();
    data->ItemRules = std::make_shared<ItemRules>(ReadSource("content/json/mergeitemdata.json"));
    data->CellItemDatas = std::make_shared<CellDataMgr>(*data->ItemRules, std::string("{}"));
    data->PlayerData = std::make_shared<PlayerData>(
        data->ItemRules.get(), levels ? std::string(levels) : ReadSource("content/json/playerLv.json"));
    data->CellItemDatas->SetPlayerData(data->PlayerData.get());
    SetCurrentGameData(data.get());
  }

  void Step(int frames = 1) { world->frames(frames, 1.f / 60); }
  void StepSeconds(float s) { world->frames(static_cast<int>(s * 60 + 0.5f), 1.f / 60); }

  ItemRules* rules() { return data->ItemRules.get(); }
  CellDataMgr* cells() { return data->CellItemDatas.get(); }
  PlayerData* player() { return data->PlayerData.get(); }
  std::string L(const std::string& key) { return lang->GetLocalizedValue(key); }
};

}  // namespace shell_test
