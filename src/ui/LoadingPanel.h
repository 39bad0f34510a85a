#pragma once
#include <memory>

#include "ui/UIPanel.h"

class SpineObject;

// The curtain over a scene change: closes, waits for the new scene, opens, goes away.
class LoadingPanel : public UIPanel {
 public:
  eng::Node* loadingAnimObj = nullptr;
  std::shared_ptr<SpineObject> loadingAnim;
  bool showAnimComplete = false;
  bool canDoDismiss = false;

  std::string ClassName() const override { return "LoadingPanel"; }
  void Init() override;
  void ShowComplete() override;
  void PlayDismiss();
  void update(float dt) override;
};
