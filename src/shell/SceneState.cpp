/*
 * Switches the game between states and loads the scene each one names. setState ends the old state
 * at once and stores the new one; later StateUpdate calls wait out the delay, start the load and,
 * when it is done, run StateBegin once and then the state's own StateUpdate. The splash state
 * hands over to the main state this way when its timer and the data are both ready.
 */
#include "shell/SceneState.h"

#include <spdlog/spdlog.h>

#include "engine/core/FrameTime.h"
#include "engine/core/Services.h"
#include "engine/scene/SceneManager.h"
#include "shell/MainSceneState.h"
#include "ui/LoadingPanel.h"
#include "ui/SplashPanel.h"
#include "ui/UIMgr.h"

SceneStateController::SceneStateController() = default;
SceneStateController::~SceneStateController() = default;

void SceneStateController::setState(std::unique_ptr<ISceneState> state, const std::string& _LoadSceneName,
                                    bool _needLoadingPanel) {
  canLoadScene = false;
  loading = false;
  m_bRunBegin = false;
  LoadSceneName = _LoadSceneName;
  loadCD = _needLoadingPanel ? 0.5f : 0.f;
  needLoadingPanel = _needLoadingPanel;
  if (_needLoadingPanel && UIMgr::Instance) {
    if (UIPanel* panel = UIMgr::Instance->getPanel("LoadingPanel")) UIMgr::Instance->ShowPanel(panel);
  }
  // Runs at once, before the new scene loads, even if the old state never began.
  if (m_state) m_state->StateEnd();
  m_retired = std::move(m_state);
  m_state = std::move(state);
}

void SceneStateController::StateUpdate() {
  m_retired.reset();
  if (!CheckCanUpdate()) return;
  ChangeState();
  if (m_state) m_state->StateUpdate();
}

// With no delay the first call only sets canLoadScene and the second starts the load, so
// StateBegin runs on the second update at the earliest.
bool SceneStateController::CheckCanUpdate() {
  if (canLoadScene) {
    if (!loading) {
      LoadScene(LoadSceneName);
      loading = true;
    }
    // No load operation counts as loaded, so a state can begin without a scene service.
    return !loadSceneOperation || loadSceneOperation->progress() >= 1.f;
  }
  if (loadCD > 0)
    loadCD -= eng::frameTime().deltaTime;
  else
    canLoadScene = true;
  return false;
}

void SceneStateController::ChangeState() {
  if (!m_state || m_bRunBegin) return;
  if (needLoadingPanel && UIPanelMgr::Instance().HasPanel("LoadingPanel")) {
    if (auto* loadingPanel = dynamic_cast<LoadingPanel*>(UIPanelMgr::Instance().getPanel("LoadingPanel")))
      loadingPanel->PlayDismiss();
  }
  // The canvas draws with the new scene's main camera.
  if (UIMgr::Instance) UIMgr::Instance->BindSceneCamera();
  m_state->StateBegin();
  m_bRunBegin = true;
}

void SceneStateController::LoadScene(const std::string& name) {
  if (name.empty()) {
    spdlog::error("需要加载场景");
    return;
  }
  if (auto* scenes = eng::services().scenes) loadSceneOperation = scenes->loadAsync(name);
}

SplashSceneState::SplashSceneState(SceneStateController* controller) : ISceneState(controller) {
  loadTimer = 3;
  m_StateName = "SplashState";
  // Shown from the constructor because StateBegin has to wait for the scene.
  if (UIMgr::Instance) {
    splashPanel = dynamic_cast<SplashPanel*>(UIMgr::Instance->getPanel("SplashPanel"));
    if (splashPanel) {
      splashPanel->Init();
      UIMgr::Instance->ShowPanel(splashPanel);
    }
  }
}

void SplashSceneState::StateBegin() {}

void SplashSceneState::StateUpdate() {
  // Counts only once the splash scene has loaded, as StateUpdate is not called before.
  loadTimer -= eng::frameTime().deltaTime;
  if (splashPanel) splashPanel->SetLoading((3 - loadTimer) / 3);
  if (loadTimer <= 0 && loadFinish) {
    m_Controller->setState(std::make_unique<MainSceneState>(m_Controller), "GameScene", false);
  }
}

void SplashSceneState::StateEnd() {
  if (splashPanel && UIMgr::Instance) UIMgr::Instance->hidePanel(splashPanel);
}
