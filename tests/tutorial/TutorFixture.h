#pragma once
// The guide's presenter on its shipped template and pictures, in the Tips layer of a real
// canvas, with the HUD, tips bar and order strip panels behind it. Time moves only by Step.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "catalogue/ItemRules.h"
#include "common/ClientTimer.h"
#include "common/EventDispatcher.h"
#include "common/EventName.h"
#include "common/GameData.h"
#include "common/GlobalData.h"
#include "common/PlayerSaving.h"
#include "board/CellDataMgr.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Font.h"
#include "engine/ui/HitTest.h"
#include "engine/ui/Image.h"
#include "progression/PlayerData.h"
#include "tests/shell_boot/ShellWorld.h"
#include "tutorial/TutorDIalogue.h"
#include "tutorial/TutorMgr.h"
#include "ui/LanaguageManager.h"
#include "ui/OrderPanels.h"
#include "ui/PromptPanels.h"
#include "ui/UIMgr.h"

namespace tutor_test {

namespace fs = std::filesystem;

inline std::string ReadSource(const std::string& rel) {
  std::ifstream in(fs::path(PETALUNE_SOURCE_DIR) / rel, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline bool Shown(const eng::Node* n) { return n && n->activeInHierarchy(); }

class TutorWorld : public ::testing::Test {
 protected:
  std::unique_ptr<eng::Resources> assets;
  std::unique_ptr<GlobalData> data;
  std::unique_ptr<shell_test::ShellWorld> world;
  UIMgr* ui = nullptr;
  TutorMgr* tutor = nullptr;

  void SetUp() override { Start(1080, 1920); }
  void TearDown() override {
    EventDispatcher::CleanUp();
    world.reset();
    data.reset();
  }

  void Start(int width, int height) {
    if (world) TearDown();
    shell_test::WorldOptions opt;
    opt.language = "English";
    opt.screenWidth = width;
    opt.screenHeight = height;
    world = std::make_unique<shell_test::ShellWorld>("tutor", opt);
    eng::Fonts::setDefaultFile(PETALUNE_SOURCE_DIR "/assets/fonts/wqy-microhei.ttc");
    assets = std::make_unique<eng::Resources>(PETALUNE_SOURCE_DIR "/assets");
    eng::services().resources = assets.get();
    ui = world->makeUIMgr();
    ui->canvas()->setScreenSize(width, height);
    world->addRoot("ClientTimer")->addComponent<ClientTimer>();
    auto* lang = world->addRoot("LanaguageManager")->addComponent<LanaguageManager>();
    lang->ParsingContent(ReadSource("content/json/English.json"));
    data = std::make_unique<GlobalData>();
    data->ItemRules = std::make_shared<ItemRules>(ReadSource("content/json/mergeitemdata.json"));
    data->CellItemDatas = std::make_shared<CellDataMgr>(*data->ItemRules, std::string("{}"));
    data->PlayerData = std::make_shared<PlayerData>(data->ItemRules.get(), ReadSource("content/json/playerLv.json"));
    data->CellItemDatas->SetPlayerData(data->PlayerData.get());
    SetCurrentGameData(data.get());
    tutor = TutorMgr::Create(ui->panelLayers["Tips"].layer);
    ASSERT_NE(tutor, nullptr);
    Step();
  }

  void Step(int frames = 1) { world->frames(frames, 1.f / 60); }

  // Canvas points, centre origin, y up: the presenter's own frame.
  eng::UiHit HitAt(eng::Vec2 p) { return eng::hitTest(*ui->canvas(), p); }
  eng::Node* Box() const { return tutor->tutorDialogue ? tutor->tutorDialogue->SelfRect : nullptr; }
};

}  // namespace tutor_test
