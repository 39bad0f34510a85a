#include "ui/LoadingPanel.h"

void LoadingPanel::Init() {
  UIPanel::Init();
  loadingAnimObj = Find("loadingAnimObj");
}

void LoadingPanel::ShowComplete() { showAnimComplete = true; }

void LoadingPanel::PlayDismiss() { canDoDismiss = true; }

void LoadingPanel::update(float dt) {
  UIPanel::update(dt);
  if (showAnimComplete && canDoDismiss) {
    canDoDismiss = false;
    DestroyPanel();
  }
}
