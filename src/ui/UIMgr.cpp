/*
 * Creates panels on demand, places them in canvas layers and decides which pop-up is on screen.
 * UIMgr::getPanel returns the registered panel or builds one from its template; PanelFactory
 * supplies makers by class name and UIPanelMgr holds the live panels. awake must run first, since
 * it creates the layers that panels are moved into. Queued pop-ups take turns: the front of the
 * queue is the visible one, and hiding or forgetting it can bring up the next.
 */
#include "ui/UIMgr.h"

#include <spdlog/spdlog.h>

#include <algorithm>

#include "content/CommonUtil.h"
#include "engine/core/Services.h"
#include "engine/platform/Device.h"
#include "engine/scene/Camera.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/WorldView.h"
#include "ui/PanelTemplate.h"

UIMgr* UIMgr::Instance = nullptr;

// ---------------------------------------------------------------- UIPanelMgr

UIPanelMgr& UIPanelMgr::Instance() {
  static UIPanelMgr mgr;
  return mgr;
}

std::map<std::string, UIPanel*>& UIPanelMgr::UIpanels() {
  // Created on first use, so registration does not depend on the order in which globals are
  // initialised. The map does not own the panels; each must be unregistered before it is
  // destroyed.
  static std::map<std::string, UIPanel*> panels;
  return panels;
}

void UIPanelMgr::registerPanel(UIPanel* panel) {
  // One live panel per type name: a duplicate is refused.
  auto [it, added] = UIpanels().emplace(panel->TypeName, panel);
  if (!added) spdlog::error("panel {} is already registered", panel->TypeName);
}

void UIPanelMgr::unRegisterPanel(UIPanel* panel) {
  auto it = UIpanels().find(panel->TypeName);
  // The pointer is compared as well as the name, so a refused duplicate that goes away does not
  // remove the panel that holds the entry.
  if (it != UIpanels().end() && it->second == panel) UIpanels().erase(it);
}

UIPanel* UIPanelMgr::getPanel(const std::string& typeName) const {
  auto it = UIpanels().find(typeName);
  return it == UIpanels().end() ? nullptr : it->second;
}

bool UIPanelMgr::HasPanel(const std::string& typeName) const { return UIpanels().count(typeName) > 0; }

// ---------------------------------------------------------------- PanelFactory

namespace {
std::map<std::string, PanelFactory::Maker>& makers() {
  static std::map<std::string, PanelFactory::Maker> m;
  return m;
}
}  // namespace

// Registering a name again replaces its earlier maker.
void PanelFactory::Register(const std::string& className, Maker maker) { makers()[className] = std::move(maker); }

const PanelFactory::Maker* PanelFactory::Find(const std::string& className) {
  auto it = makers().find(className);
  return it == makers().end() ? nullptr : &it->second;
}

// ---------------------------------------------------------------- UIMgr

void UIMgr::awake() {
  Instance = this;
  canvas_ = node()->getComponent<eng::Canvas>();
  if (!canvas_) canvas_ = node()->addComponent<eng::Canvas>();
  MainCanvasRect = node();
  if (CommonUtil::isPad()) canvas_->matchWidth = true;
  if (auto* d = eng::services().device) canvas_->setScreenSize(d->screenWidth(), d->screenHeight());
  PopUpPanelQueue.clear();
  createPanelParent();
}

void UIMgr::onDestroy() {
  // Cleared only if it still points here, so a newer manager that has taken over stays reachable.
  if (Instance == this) Instance = nullptr;
}

eng::Vec2 UIMgr::CanvasSize() const { return canvas_ ? canvas_->size() : eng::Vec2{1080, 1920}; }

void UIMgr::createPanelParent() {
  eng::Vec2 size = CanvasSize();
  // Layers are created in ascending PanelType order, which sets their order among the canvas's
  // children. Values without a name get no layer.
  for (int v = 0; v <= 7; ++v) {
    std::string name = PanelTypeName(static_cast<PanelType>(v));
    if (name.empty()) continue;
    eng::Node* layer = node()->createChild(name);
    auto& r = layer->rect();
    // Anchors at opposite corners with a zero sizeDelta stretch the layer over the whole canvas,
    // so it needs no explicit size.
    r.anchorMin = {0, 0};
    r.anchorMax = {1, 1};
    r.sizeDelta = {0, 0};
    r.anchoredPosition = {0, 0};
    layer->localScale = {1, 1, 1};
    (void)size;
    panelLayers[name] = PanelLayer{layer};
    if (static_cast<PanelType>(v) == PanelType::MainScene) {
      // The board's world draws above the main scene layer and below the game scene layer.
      eng::Node* world = node()->createChild("WorldView");
      world->rect().anchorMin = {0, 0};
      world->rect().anchorMax = {1, 1};
      world->rect().sizeDelta = {0, 0};
      worldView_ = world->addComponent<eng::WorldView>();
    }
  }
}

// Returns the panel without showing it, creating it first when it is not registered. Null means
// that the template failed to load or instantiate.
UIPanel* UIMgr::getPanel(const std::string& typeName) {
  if (UIPanel* p = UIPanelMgr::Instance().getPanel(typeName)) return p;
  eng::Node* n = createPanel(typeName);
  return n ? n->getComponent<UIPanel>() : nullptr;
}

eng::Node* UIMgr::createPanel(const std::string& name) {
  auto tmpl = PanelTemplate::Load("Prefebs/UI/" + name);
  if (!tmpl) {
    spdlog::error("{} 这个prefeb没有再Resources/Prefebs/UI/这个目录下，请将你的prefeb移至到此目录下创建", name);
    return nullptr;
  }
  // Built inactive, so the components wake only once the whole panel exists.
  eng::Node* panelNode = tmpl->Instantiate(name, node());
  if (!panelNode) return nullptr;
  UIPanel* panel = panelNode->getComponent<UIPanel>();
  panel->OnCreate();
  panelNode->setActive(true);
  // Uses panelType as it stands before Init. The order here is fixed: OnCreate, activation, move
  // to the layer, then Init.
  panelSetParent(panel);
  panel->Init();
  return panelNode;
}

void UIMgr::panelSetParent(UIPanel* panel) {
  std::string name = PanelTypeName(panel->panelType);
  auto it = panelLayers.find(name);
  // A type without a layer is logged and the panel keeps its current parent.
  if (name.empty() || it == panelLayers.end()) {
    spdlog::info("没有这个layer: {}     ，请设置该Panel的layerType", name);
    return;
  }
  panel->node()->setParent(it->second.layer);
}

void UIMgr::ShowPanel(UIPanel* panel) {
  if (!panel) return;
  if (panel->panelType != PanelType::PopUpQueue) {
    panel->Show(true);
    return;
  }
  // A panel already queued is not added twice. Showing A and then B displays A and leaves B
  // waiting as [A, B]; hiding A leaves [B] and shows B.
  if (std::find(PopUpPanelQueue.begin(), PopUpPanelQueue.end(), panel) != PopUpPanelQueue.end()) return;
  if (PopUpPanelQueue.empty()) panel->Show(true);
  PopUpPanelQueue.push_back(panel);
}

void UIMgr::hidePanel(UIPanel* panel) {
  if (!panel) return;
  panel->Hide();
  if (panel->panelType != PanelType::PopUpQueue) return;
  auto it = std::find(PopUpPanelQueue.begin(), PopUpPanelQueue.end(), panel);
  if (it == PopUpPanelQueue.end()) return;
  PopUpPanelQueue.erase(it);
  // Also runs when a waiting panel was removed; the front one is then asked to show again.
  PopUpPanelStackShow();
}

void UIMgr::PopUpPanelStackShow() {
  if (!PopUpPanelQueue.empty()) PopUpPanelQueue.front()->Show(true);
}

void UIMgr::forgetPanel(UIPanel* panel, bool showNext) {
  // Must be worked out before the erase, which changes what the front is.
  bool wasOnScreen = !PopUpPanelQueue.empty() && PopUpPanelQueue.front() == panel;
  std::erase(PopUpPanelQueue, panel);
  if (showNext && wasOnScreen) PopUpPanelStackShow();
}

void UIMgr::BindSceneCamera() {
  if (!worldView_) return;
  // Takes the main camera and scene root as they are now, so it has to be called again after a
  // scene change.
  worldView_->setCamera(eng::Camera::main());
  auto* scenes = eng::services().scenes;
  worldView_->setWorldRoot(scenes ? scenes->sceneRoot() : nullptr);
}
