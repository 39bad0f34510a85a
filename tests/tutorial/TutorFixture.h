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
#include "tests/shell_boot/ScreenWorld.h"
#include "tutorial/TutorDIalogue.h"
#include "tutorial/TutorMgr.h"
#include "ui/LanaguageManager.h"
#include "ui/OrderPanels.h"
#include "ui/PromptPanels.h"
#include "ui/UIMgr.h"

namespace tutor_test {

namespace fs = std::filesystem;

using shell_test::ReadSource;
using shell_test::Shown;

class TutorWorld : public shell_test::ScreenWorld {
 protected:
  TutorMgr* tutor = nullptr;

  void SetUp() override { Start(1080, 1920); }

  void Start(int width, int height) {
    if (world) TearDown();
    shell_test::WorldOptions opt;
    opt.language = "English";
    opt.screenWidth = width;
    opt.screenHeight = height;
    StartScreen("tutor", opt);
    ui->canvas()->setScreenSize(width, height);
    tutor = TutorMgr::Create(ui->panelLayers["Tips"].layer);
    ASSERT_NE(tutor, nullptr);
    Step();
  }

  // Canvas points, centre origin, y up: the presenter's own frame.
  eng::UiHit HitAt(eng::Vec2 p) { return eng::hitTest(*ui->canvas(), p); }
  eng::Node* Box() const { return tutor->tutorDialogue ? tutor->tutorDialogue->SelfRect : nullptr; }
};

}  // namespace tutor_test
