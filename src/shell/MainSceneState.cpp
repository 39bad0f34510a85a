#include "shell/MainSceneState.h"

#include <spdlog/spdlog.h>

#include "common/PlayerSaving.h"
#include "content/CommonUtil.h"
#include "engine/scene/Camera.h"
#include "ui/MainSceneTipsPanel.h"
#include "ui/PromptPanels.h"
#include "ui/UIMgr.h"

MainSceneState::MainSceneState(SceneStateController* controller) : ISceneState(controller) {
  m_StateName = "MainSceneState";
}

void MainSceneState::StateBegin() {
  // The board camera keeps the board's width on every screen shape.
  if (eng::Camera* cam = eng::Camera::main()) cam->orthographicSize = 9.6f * CommonUtil::screenRation();
  spdlog::info("MainSceneState begin");
  RegisterTipsAndPromptPanels();
  // A player past the first start sees the tips bar at once, describing nothing yet.
  if (PlayerSaving::getInteger("TutorIndex", 1) != 1 && UIMgr::Instance) {
    if (auto* tips = dynamic_cast<MainSceneTipsPanel*>(UIMgr::Instance->getPanel("MainSceneTipsPanel"))) {
      tips->InitWindow(-1, true, false, {}, {}, {}, {});
      UIMgr::Instance->ShowPanel(tips);
    }
  }
}

void MainSceneState::StateUpdate() {}

void MainSceneState::StateEnd() {}
