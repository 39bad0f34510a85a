#pragma once
#include <memory>

#include "engine/core/Math.h"
#include "shell/SceneState.h"

class GuideScript;

namespace eng {
class Node;
}

// The board screen's state.
class MainSceneState : public ISceneState {
 public:
  explicit MainSceneState(SceneStateController* controller);
  ~MainSceneState() override;
  void StateBegin() override;
  void StateUpdate() override;
  void StateEnd() override;
  // The new player's guide is still under way this run.
  bool GuideRunning() const;
  // The guide has the screen: a step is up, or the board screen's guide is under way. Other
  // screens and the bag keep out of its way meanwhile.
  static bool GuideHasScreen();

 private:
  // The merge controller, the anchors and the item views, on one node of the scene.
  void StartBoard();
  // Camera and board placement so that the whole board sits between the HUD and the tips bar.
  void FitBoard();
  void EndBoard();

  eng::Node* board_ = nullptr;
  // The canvas the board was last fitted to.
  eng::Vec2 fittedFor_;
  // The new player's guide and its presenter.
  std::unique_ptr<GuideScript> guide_;
  eng::Node* tutor_ = nullptr;
};
