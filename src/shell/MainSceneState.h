#pragma once
#include "shell/SceneState.h"

// The board screen's state.
class MainSceneState : public ISceneState {
 public:
  explicit MainSceneState(SceneStateController* controller);
  void StateBegin() override;
  void StateUpdate() override;
  void StateEnd() override;
};
