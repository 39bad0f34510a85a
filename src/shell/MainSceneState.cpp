#include "shell/MainSceneState.h"

#include <spdlog/spdlog.h>

#include "content/CommonUtil.h"
#include "engine/scene/Camera.h"
#include "shell/MainGameLogic.h"
#include "ui/AnimMgr.h"
#include "ui/HudPanels.h"
#include "ui/UIMgr.h"

MainSceneState::MainSceneState(SceneStateController* controller) : ISceneState(controller) {
  m_StateName = "MainSceneState";
}

void MainSceneState::StateBegin() {
  // The board camera keeps the board's width on every screen shape.
  if (eng::Camera* cam = eng::Camera::main()) cam->orthographicSize = 9.6f * CommonUtil::screenRation();
  spdlog::info("MainSceneState begin");
  // The HUD and the home backdrop behind the board.
  HudPanels::Register();
  if (UIMgr* ui = UIMgr::Instance) {
    if (UIPanel* hud = ui->getPanel("MainScenePanel")) ui->ShowPanel(hud);
    if (UIPanel* bg = ui->getPanel("BGPanel")) ui->ShowPanel(bg);
  }
  if (AnimMgr* anim = AnimMgr::Ensure(); anim && MainGameLogic::instance) MainGameLogic::instance->animMgr = anim;
}

void MainSceneState::StateUpdate() {}

void MainSceneState::StateEnd() {
  if (UIMgr* ui = UIMgr::Instance)
    if (UIPanel* hud = UIPanelMgr::Instance().getPanel("MainScenePanel")) ui->hidePanel(hud);
}
