/*
 * Runs a closing and an opening curtain animation around a wait: ShowComplete starts the close,
 * PlayDismiss only records the request, and update opens the curtain once both flags are up,
 * destroying the panel when that ends.
 */
#include "ui/LoadingPanel.h"

#include "ui/SpineLoader.h"

void LoadingPanel::Init() {
  UIPanel::Init();
  if (!loadingAnimObj) loadingAnimObj = Require("loadingAnimObj");
}

void LoadingPanel::ShowComplete() {
  eng::Node* target = loadingAnimObj ? loadingAnimObj : node();
  // The curtain closes once it is loaded; it may open only after it has fully closed.
  SpineObject::Create(target, SpineAnimType::UI, "zhuanchang", "zhuanchangdonghua_SkeletonData",
                      SpineLoadType::localFolder, [this](std::shared_ptr<SpineObject> anim) {
                        if (!anim) {
                          // Without an animation the close counts as done, so a dismissal can
                          // still remove the panel.
                          showAnimComplete = true;
                          return;
                        }
                        loadingAnim = anim;
                        loadingAnim->DoAnim("guanbi", false, 0, [this](SpineAnimData&) { showAnimComplete = true; });
                      });
}

void LoadingPanel::PlayDismiss() { canDoDismiss = true; }

void LoadingPanel::update(float dt) {
  UIPanel::update(dt);
  if (!showAnimComplete || !canDoDismiss) return;
  // Cleared so the opening starts once, not again on the next frame.
  canDoDismiss = false;
  if (!loadingAnim) {
    DestroyPanel();
    return;
  }
  loadingAnim->DoAnim("dakai", false, 0, [this](SpineAnimData&) { DestroyPanel(); });
}
