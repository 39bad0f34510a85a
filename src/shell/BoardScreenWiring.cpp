#include "shell/BoardScreenWiring.h"

#include <optional>
#include <string>

#include "board/CellItemMgr.h"
#include "engine/ui/Canvas.h"
#include "orders/TaskMgr.h"
#include "shell/GameBoot.h"
#include "ui/UIMgr.h"

namespace BoardScreenWiring {

namespace {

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

void Connect() {
  // The QA driver's taps and drags on cells go through the real input at these centres.
  GameBoot::cellScreenCenter = [](int x, int y) -> std::optional<eng::Vec2> {
    if (!CellItemMgr::Instance) return std::nullopt;
    return CellItemMgr::Instance->CellScreenCenter({x, y});
  };
}

void ConnectView(CellItemMgr& view) {
  view.hooks.orderNeeds = [](int32_t id) { return TaskMgr::Instance && TaskMgr::Instance->CheckItem(id); };
  view.hooks.uiScreenPos = panelNodeScreenPos;
}

}  // namespace BoardScreenWiring
