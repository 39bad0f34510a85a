#include "shell/MainSceneState.h"

#include <spdlog/spdlog.h>

#include "board/CellItemMgr.h"
#include "board/MergeGameManager.h"
#include "common/PlayerSaving.h"
#include "content/CommonUtil.h"
#include "engine/core/Services.h"
#include "engine/scene/Camera.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Canvas.h"
#include "orders/TaskMgr.h"
#include "shell/GameBoot.h"
#include "shell/MainGameLogic.h"
#include "ui/AnimMgr.h"
#include "ui/HudPanels.h"
#include "ui/MainSceneTipsPanel.h"
#include "ui/MiniTaskPanel.h"
#include "ui/OrderPanels.h"
#include "ui/PromptPanels.h"
#include "ui/ScreenPanels.h"
#include "ui/UIMgr.h"

namespace {

// Height of the board's root in the world: with the board's parent 3.5 units below it and the
// grid's middle 3.44 below that, the grid's middle sits one unit under the screen's centre,
// between the HUD and order strip above and the tips bar below.
constexpr float kBoardRootHeight = 3.5f + 3.44f - 1.0f;

// Screen pixels of the centre of a node of a shown panel; the path's first name may sit
// anywhere in the panel.
std::optional<eng::Vec2> panelNodeScreenPos(const std::string& panelName, const std::string& path) {
  UIPanel* panel = UIPanelMgr::Instance().getPanel(panelName);
  eng::Canvas* canvas = UIMgr::Instance ? UIMgr::Instance->canvas() : nullptr;
  if (!panel || !canvas) return std::nullopt;
  eng::Node* n = panel->node()->findPath(path);
  if (!n) {
    auto slash = path.find('/');
    eng::Node* first = panel->node()->findDeep(path.substr(0, slash));
    n = first && slash != std::string::npos ? first->findPath(path.substr(slash + 1)) : first;
  }
  if (!n || !n->activeInHierarchy()) return std::nullopt;
  eng::Rect r = n->localRect();
  return canvas->canvasToScreen(canvas->nodeToCanvas(*n).apply({r.x + r.w * 0.5f, r.y + r.h * 0.5f}));
}

}  // namespace

MainSceneState::MainSceneState(SceneStateController* controller) : ISceneState(controller) {
  m_StateName = "MainSceneState";
}

void MainSceneState::StateBegin() {
  // The board camera keeps the board's width on every screen shape.
  if (eng::Camera* cam = eng::Camera::main()) cam->orthographicSize = 9.6f * CommonUtil::screenRation();
  spdlog::info("MainSceneState begin");
  HudPanels::Register();
  RegisterTipsAndPromptPanels();
  RegisterOrderPanels();
  // From here on the rules' calls reach the panels on screen.
  ScreenPanels::Connect();
  UIMgr* ui = UIMgr::Instance;
  // The HUD and the home backdrop behind the board.
  if (ui) {
    if (UIPanel* hud = ui->getPanel("MainScenePanel")) ui->ShowPanel(hud);
    if (UIPanel* bg = ui->getPanel("BGPanel")) ui->ShowPanel(bg);
  }
  if (AnimMgr* anim = AnimMgr::Ensure(); anim && MainGameLogic::instance) MainGameLogic::instance->animMgr = anim;
  // A player past the first start gets the tips bar, describing nothing yet, and the order strip
  // at once; a new player when the guide reaches them.
  if (ui && PlayerSaving::getInteger("TutorIndex", 1) != 1) {
    if (auto* tips = dynamic_cast<MainSceneTipsPanel*>(ui->getPanel("MainSceneTipsPanel"))) {
      tips->InitWindow(-1, true, false, {}, {}, {}, {});
      ui->ShowPanel(tips);
    }
    if (auto* strip = dynamic_cast<MiniTaskPanel*>(ui->getPanel("MiniTaskPanel"))) {
      ui->ShowPanel(strip);
      strip->InitData();
    }
  }
  StartBoard();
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
  board_->localPosition = {0, kBoardRootHeight, 0};
  auto* rules = board_->addComponent<MergeGameManager>();
  auto* view = board_->addComponent<CellItemMgr>();
  view->hooks.orderNeeds = [](int32_t id) { return TaskMgr::Instance && TaskMgr::Instance->CheckItem(id); };
  view->hooks.uiScreenPos = panelNodeScreenPos;
  rules->SetView(view);
  // The QA driver's taps and drags on cells go through the real input at these centres.
  GameBoot::cellScreenCenter = [](int x, int y) -> std::optional<eng::Vec2> {
    if (!CellItemMgr::Instance) return std::nullopt;
    return CellItemMgr::Instance->CellScreenCenter({x, y});
  };
}

void MainSceneState::EndBoard() {
  // The board goes with the scene; if the scene is still up, take it down now.
  if (board_ && MergeGameManager::Instance && MergeGameManager::Instance->node() == board_) board_->destroy();
  board_ = nullptr;
}

void MainSceneState::StateUpdate() {}

void MainSceneState::StateEnd() {
  if (UIMgr* ui = UIMgr::Instance)
    if (UIPanel* hud = UIPanelMgr::Instance().getPanel("MainScenePanel")) ui->hidePanel(hud);
  EndBoard();
  ScreenPanels::Disconnect();
}
