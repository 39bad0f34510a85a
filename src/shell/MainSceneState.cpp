#include "shell/MainSceneState.h"

#include <spdlog/spdlog.h>

#include "ui/UIMgr.h"
#include "engine/scene/Camera.h"

namespace {
// 0.5625 over the canvas's width to height.
float ScreenRation() {
  eng::Vec2 c = UIMgr::Instance ? UIMgr::Instance->CanvasSize() : eng::Vec2{1080, 1920};
  return c.y > 0 ? 0.5625f / (c.x / c.y) : 1.f;
}
}  // namespace

MainSceneState::MainSceneState(SceneStateController* controller) : ISceneState(controller) {
  m_StateName = "MainSceneState";
}

void MainSceneState::StateBegin() {
  // The board camera keeps the board's width on every screen shape.
  if (eng::Camera* cam = eng::Camera::main()) cam->orthographicSize = 9.6f * ScreenRation();
  spdlog::info("MainSceneState begin");
}

void MainSceneState::StateUpdate() {}

void MainSceneState::StateEnd() {}
