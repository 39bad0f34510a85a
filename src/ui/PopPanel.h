#pragma once
#include <string>

#include "ui/UIPanel.h"

namespace eng {
class Text;
}

// A short notice that removes itself `time` seconds after its show animation ends. Callers
// may set its text before or after showing it.
class PopPanel : public UIPanel {
 public:
  eng::Text* content = nullptr;
  // Seconds on screen after the show animation; the template's "time" until a caller sets it.
  float time = 2.f;

  std::string ClassName() const override { return "PopPanel"; }
  void Init() override;
  void update(float dt) override;
  void ShowComplete() override;
  // time <= 0 keeps the current display time.
  void SetContent(const std::string& str, float time);

 private:
  bool counting_ = false;
  float shownFor_ = 0;
};
