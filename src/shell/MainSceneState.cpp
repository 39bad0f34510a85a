#include "shell/MainSceneState.h"

#include <spdlog/spdlog.h>

#include "content/CommonUtil.h"
#include "common/PlayerSaving.h"
#include "engine/scene/Camera.h"
#include "ui/MiniTaskPanel.h"
#include "ui/OrderPanels.h"
#include "ui/UIMgr.h"

MainSceneState::MainSceneState(SceneStateController* controller) : ISceneState(controller) {
  m_StateName = "MainSceneState";
}

void MainSceneState::StateBegin() {
  // The board camera keeps the board's width on every screen shape.
  if (eng::Camera* cam = eng::Camera::main()) cam->orthographicSize = 9.6f * CommonUtil::screenRation();
  spdlog::info("MainSceneState begin");
  RegisterOrderPanels();
  // A player past the first guide step gets the order strip at once; a new one when the guide
  // reaches it.
  if (PlayerSaving::getInteger("TutorIndex", 1) != 1 && UIMgr::Instance) {
    if (auto* strip = dynamic_cast<MiniTaskPanel*>(UIMgr::Instance->getPanel("MiniTaskPanel"))) {
      UIMgr::Instance->ShowPanel(strip);
      strip->InitData();
    }
  }
}

void MainSceneState::StateUpdate() {}

void MainSceneState::StateEnd() {}
