#pragma once
// The tips bar and the reward and prompt panels on the shipped templates, pictures, texts and
// catalogue, with the real merge controller behind the bar. Time moves only through Step.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "board/CellDataMgr.h"
#include "board/IGamePanels.h"
#include "board/MergeGameManager.h"
#include "catalogue/ItemRules.h"
#include "common/ClientTimer.h"
#include "common/EventDispatcher.h"
#include "common/EventName.h"
#include "common/GameData.h"
#include "common/GlobalData.h"
#include "common/PlayerSaving.h"
#include "engine/render/SdlRenderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Font.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "progression/PlayerData.h"
#include "tests/shell_boot/ScreenWorld.h"
#include "ui/Panels.h"
#include "ui/LanaguageManager.h"
#include "ui/MainSceneTipsPanel.h"
#include "ui/PopPanel.h"
#include "ui/PromptPanels.h"
#include "ui/RewardPanels.h"
#include "ui/TipsPromptsGamePanels.h"
#include "ui/UIMgr.h"

namespace tips_test {

namespace fs = std::filesystem;

using shell_test::ReadSource;
using shell_test::Shown;
inline std::string Txt(const eng::Text* t) { return t ? t->text() : "<no text>"; }

// A level table whose first levels need 100 experience each.
inline const char* kHundredLevels = R"([
 {"level":"1","exp":100,"rewarditem":"20101:2|10401:2"},
 {"level":"2","exp":100,"rewarditem":"20301:1"},
 {"level":"3","exp":100,"rewarditem":""}
])";

class TipsWorld : public shell_test::ScreenWorld {
 protected:
  TipsPromptsGamePanels gamePanels;
  MergeGameManager* mgm = nullptr;
  MainSceneTipsPanel* tips = nullptr;
  // Counts guide events since the fixture was built; tests that check several cases set it back to
  // 0 themselves.
  int tutorEvents = 0;

  void SetUp() override { Start("English"); }

  void TearDown() override {
    GamePanels::Set(nullptr);
    ScreenWorld::TearDown();
  }

  void Start(const std::string& language, const char* levels = nullptr) {
    if (world) TearDown();
    shell_test::WorldOptions opt;
    opt.language = language;
    StartScreen("tips", opt, levels);
    GamePanels::Set(&gamePanels);
    gamePanels.Clear();
    EventDispatcher::Register(EventName::TutorEvent, this, [this] { ++tutorEvents; });

    RegisterPanels();
    tips = dynamic_cast<MainSceneTipsPanel*>(ui->getPanel("MainSceneTipsPanel"));
    ASSERT_NE(tips, nullptr);
    tips->InitWindow(-1, true, false, {}, {}, {}, {});
    ui->ShowPanel(tips);

    eng::Node* board = world->addRoot("board");
    mgm = board->addComponent<MergeGameManager>();
    mgm->itemRules = rules();
    mgm->cellDataMgr = cells();
    mgm->playerData = player();
    Step(1);
  }

  void Put(Index i, int32_t id, ShowType show = ShowType::Normal) {
    // A failed assertion ends only this helper; the test itself runs on.
    ASSERT_TRUE(cells()->AddData(id, i)) << id;
    if (show != ShowType::Normal) cells()->UpdatDataShowType(i, show);
  }
  // Takes every unit out of a recovering producer, as taps do.
  void Drain(Index i) {
    CellData* d = cells()->GetCellData(i);
    // Only a container has stock to take, so an empty cell or a plain item fails here before the
    // loop.
    ASSERT_TRUE(d && d->DataType == DataType::Container);
    while (d->CurStock > 0) d->ReduceCurStock(ClientTimer::CurTimeStamp());
  }
  // The tips bar described for the cell, as a tap on it does.
  void Describe(Index i) { mgm->OnClickSendMainScebeTipsPanel(cells()->GetCellData(i), i); }

  static void Press(eng::Node* n) {
    // Requiring a visible node keeps a test from pressing what a player could not see. The click
    // then goes straight to the button, with no pointer position involved.
    ASSERT_TRUE(Shown(n)) << (n ? n->path() : "no node");
    auto* b = n->getComponent<eng::Button>();
    ASSERT_NE(b, nullptr) << n->path();
    b->click();
  }
  template <class T>
  T* Panel(const std::string& name) {
    // Null when no such panel is open or it has another type. Tests use the UI manager's own
    // getPanel to fetch one that is not open yet.
    return dynamic_cast<T*>(UIPanelMgr::Instance().getPanel(name));
  }
  bool IsShown(const std::string& name) {
    UIPanel* p = UIPanelMgr::Instance().getPanel(name);
    return p && p->show && Shown(p->node());
  }

  // The frame as the game draws it, written under the build folder.
  fs::path Screenshot(const std::string& name) {
    fs::path dir = fs::path(PETALUNE_BINARY_DIR) / "tips_shots";
    fs::create_directories(dir);
    fs::path path = dir / (name + ".png");
    eng::SoftwareRenderer r(1080, 1920);
    r.beginFrame(eng::Color{0.96f, 0.92f, 0.86f, 1});
    // Draws every canvas into memory, so no window is needed.
    eng::Canvas::drawAll(r);
    r.endFrame();
    EXPECT_TRUE(r.savePng(path.string())) << path;
    return path;
  }
};

}  // namespace tips_test
