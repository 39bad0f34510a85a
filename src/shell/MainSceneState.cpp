#include "shell/MainSceneState.h"

#include <spdlog/spdlog.h>

#include "board/CellItemMgr.h"
#include "board/MergeGameManager.h"
#include "common/PlayerSaving.h"
#include "content/CommonUtil.h"
#include "engine/core/FrameTime.h"
#include "engine/core/LateFiles.h"
#include "engine/core/Services.h"
#include "engine/scene/Camera.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Canvas.h"
#include "orders/TaskMgr.h"
#include "shell/BagWiring.h"
#include "shell/BoardScreenWiring.h"
#include "shell/MainGameLogic.h"
#include "shell/ShopWiring.h"
#include "tutorial/GuideScript.h"
#include "tutorial/TutorMgr.h"
#include "ui/AnimMgr.h"
#include "ui/MainSceneTipsPanel.h"
#include "ui/MiniTaskPanel.h"
#include "ui/ScreenPanels.h"
#include "ui/UIMgr.h"

namespace {

// The band the board's tray fills, in canvas units from the top and bottom edges: the HUD with
// the order strip above it, the tips bar below it (their templates keep these edge distances).
constexpr float kTopBand = 470;
constexpr float kBottomBand = 260;
// The height the tray needs in world units: the 8 rows and most of its rim (on a 9:16 phone the
// rim may touch the strip and the tips bar).
constexpr float kTrayHeight = 11.9f;

}  // namespace

MainSceneState::MainSceneState(SceneStateController* controller) : ISceneState(controller) {
  m_StateName = "MainSceneState";
}

MainSceneState::~MainSceneState() = default;

void MainSceneState::StateBegin() {
  // The board camera keeps the board's width on every screen shape.
  if (eng::Camera* cam = eng::Camera::main()) cam->orthographicSize = 9.6f * CommonUtil::screenRation();
  spdlog::info("MainSceneState begin");
  // From here on the rules' calls reach the panels on screen.
  ScreenPanels::Connect();
  UIMgr* ui = UIMgr::Instance;
  // The HUD and the home backdrop behind the board.
  if (ui) {
    if (UIPanel* hud = ui->getPanel("MainScenePanel")) ui->ShowPanel(hud);
    if (UIPanel* bg = ui->getPanel("BGPanel")) ui->ShowPanel(bg);
  }
  if (AnimMgr* anim = AnimMgr::Ensure(); anim && MainGameLogic::instance) MainGameLogic::instance->animMgr = anim;
  // A new player gets the guide; a player past the first start the tips bar, describing nothing
  // yet, and the order strip at once (a new player when the guide reaches them).
  if (ui) {
    auto layer = ui->panelLayers.find("Tips");
    if (TutorMgr* t = TutorMgr::Create(layer == ui->panelLayers.end() ? nullptr : layer->second.layer)) tutor_ = t->node();
  }
  guide_ = std::make_unique<GuideScript>();
  if (!guide_->Begin()) OpenTipsBarAndStrip();
  StartBoard();
  ShopWiring::OnBoardScreen();
  // The board is up: what the other screens show (and the whole font) comes behind it.
  eng::LateFiles::requestAll();
}

void MainSceneState::StartBoard() {
  auto* scenes = eng::services().scenes;
  eng::Node* root = scenes ? scenes->sceneRoot() : nullptr;
  if (!root) {
    spdlog::error("MainSceneState: no scene to put the board in");
    return;
  }
  eng::Node* world = root->find("World");
  board_ = (world ? world : root)->createChild("MergeBoard");
  auto* rules = board_->addComponent<MergeGameManager>();
  auto* view = board_->addComponent<CellItemMgr>();
  BoardScreenWiring::ConnectView(*view);
  BagWiring::ConnectView(*view);
  rules->SetView(view);
  FitBoard();
}

void MainSceneState::FitBoard() {
  eng::Camera* cam = eng::Camera::main();
  const eng::Vec2 canvas = CommonUtil::canvasSize();
  if (!board_ || !cam || canvas.y <= 0) return;
  fittedFor_ = canvas;
  const float r = CommonUtil::screenRation();
  // The camera keeps the board's width on phones; where that would let the tray reach under the
  // strip or the tips bar (pads), it steps back until the tray fits the band.
  float ortho = 9.6f * r;
  const float band = canvas.y - kTopBand - kBottomBand;
  const float trayCanvas = kTrayHeight * canvas.y / (2 * ortho);
  if (band > 0 && trayCanvas > band) ortho *= trayCanvas / band;
  cam->orthographicSize = ortho;
  // The grid's middle on the band's middle; the board's parent sits 3.5 / r below the root and
  // the grid's middle 3.44 below that.
  const float unitsPerWorld = canvas.y / (2 * ortho);
  const float middleBelowCentre = (kTopBand - kBottomBand) / 2 / unitsPerWorld;
  board_->localPosition = {0, -middleBelowCentre + 3.5f / (r > 0 ? r : 1.f) - CellItemMgr::kYOffset, 0};
  // On a screen that changed shape the parent's place follows the new ratio too.
  if (auto* view = board_->getComponent<CellItemMgr>())
    if (eng::Node* parent = view->BoardParent()) parent->localPosition = {0, -3.5f / (r > 0 ? r : 1.f), 0};
}

void MainSceneState::EndBoard() {
  // The board goes with the scene; if the scene is still up, take it down now.
  if (board_ && MergeGameManager::Instance && MergeGameManager::Instance->node() == board_) board_->destroy();
  board_ = nullptr;
}

// Its last step is still to come (or on screen) after the script calls itself finished.
bool MainSceneState::GuideRunning() const { return guide_ && (!guide_->tutorFinish || guide_->needShowTutor); }

bool MainSceneState::GuideHasScreen() {
  if (TutorMgr::instance && TutorMgr::instance->shownStep != 0) return true;
  auto* logic = MainGameLogic::instance;
  auto* state = logic && logic->m_sceneStateController
                    ? dynamic_cast<MainSceneState*>(logic->m_sceneStateController->getState())
                    : nullptr;
  return state && state->GuideRunning();
}

void MainSceneState::StateUpdate() {
  // The screen changed shape (a browser's page turned): the board fits it again.
  if (board_ && CommonUtil::canvasSize() != fittedFor_) FitBoard();
  if (guide_) guide_->StateUpdate();
  ShopWiring::Tick(eng::frameTime().deltaTime);
}

void MainSceneState::StateEnd() {
  if (UIMgr* ui = UIMgr::Instance)
    if (UIPanel* hud = UIPanelMgr::Instance().getPanel("MainScenePanel")) ui->hidePanel(hud);
  EndBoard();
  if (tutor_) tutor_->destroy();
  tutor_ = nullptr;
  ScreenPanels::Disconnect();
}
