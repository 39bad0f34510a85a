#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Node.h"
#include "ui/UIPanel.h"

namespace eng {
class Canvas;
class WorldView;
}

struct PanelLayer {
  eng::Node* layer = nullptr;
};

// Registry of live panels by type name.
class UIPanelMgr {
 public:
  static UIPanelMgr& Instance();
  void Init() {}
  void registerPanel(UIPanel* panel);
  void unRegisterPanel(UIPanel* panel);
  UIPanel* getPanel(const std::string& typeName) const;
  bool HasPanel(const std::string& typeName) const;
  static std::map<std::string, UIPanel*>& UIpanels();
};

// Panel classes by name, so a template can be bound to its code.
class PanelFactory {
 public:
  using Maker = std::function<UIPanel*(eng::Node&)>;
  static void Register(const std::string& className, Maker maker);
  template <class T>
  static void Register(const std::string& className) {
    Register(className, [](eng::Node& n) -> UIPanel* { return n.addComponent<T>(); });
  }
  static const Maker* Find(const std::string& className);
};

// Owns the canvas, its layers, panel creation and the pop-up queue.
class UIMgr : public eng::Component {
 public:
  static UIMgr* Instance;

  std::map<std::string, PanelLayer> panelLayers;
  eng::Node* MainCanvasRect = nullptr;
  std::vector<UIPanel*> PopUpPanelQueue;

  void awake() override;
  void onDestroy() override;

  UIPanel* getPanel(const std::string& typeName);
  eng::Node* createPanel(const std::string& name);
  void panelSetParent(UIPanel* panel);
  void ShowPanel(UIPanel* panel);
  void hidePanel(UIPanel* panel);
  void PopUpPanelStackShow();
  // Drops a panel that is going away from the pop-up queue. With showNext, a pop-up that was on
  // screen hands over to the next one, as a hide would; without, nothing else is shown (the
  // panel goes with its layer, say, when the whole interface is torn down).
  void forgetPanel(UIPanel* panel, bool showNext = false);
  void createPanelParent();

  // Canvas size in canvas units.
  eng::Vec2 CanvasSize() const;
  eng::Canvas* canvas() const { return canvas_; }
  // Draws the current scene's world through its main camera, between the main scene layer and
  // the game scene layer.
  void BindSceneCamera();

 private:
  eng::Canvas* canvas_ = nullptr;
  eng::WorldView* worldView_ = nullptr;
};
