/*
 * Shows a short notice, counts its time frame by frame once the show animation is done, and then
 * destroys the panel.
 */
#include "ui/PopPanel.h"

#include "engine/ui/Text.h"
#include "ui/PanelParts.h"

void PopPanel::Init() {
  bool first = content == nullptr;
  UIPanel::Init();
  if (!first) return;
  content = Require<eng::Text>("window/content");
  // Read while the text is first being bound, so a later Init keeps a time given through
  // SetContent.
  if (templateData.contains("time") && templateData["time"].is_number()) time = templateData["time"].get<float>();
}

void PopPanel::SetContent(const std::string& str, float t) {
  if (content) content->setText(str);
  if (t > 0) time = t;
}

void PopPanel::ShowComplete() {
  // Counted in update, so a time set after the show still counts.
  counting_ = true;
  shownFor_ = 0;
}

void PopPanel::update(float dt) {
  UIPanel::update(dt);
  if (!counting_) return;
  shownFor_ += dt;
  if (shownFor_ >= time) {
    counting_ = false;
    DestroyPanel();
  }
}
