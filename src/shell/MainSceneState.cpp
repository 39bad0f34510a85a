#include "shell/MainSceneState.h"

#include <spdlog/spdlog.h>

#include "content/CommonUtil.h"
#include "engine/scene/Camera.h"

MainSceneState::MainSceneState(SceneStateController* controller) : ISceneState(controller) {
  m_StateName = "MainSceneState";
}

void MainSceneState::StateBegin() {
  // The board camera keeps the board's width on every screen shape.
  if (eng::Camera* cam = eng::Camera::main()) cam->orthographicSize = 9.6f * CommonUtil::screenRation();
  spdlog::info("MainSceneState begin");
}

void MainSceneState::StateUpdate() {}

void MainSceneState::StateEnd() {}
