#pragma once
#include <string>

#include "ui/UIPanel.h"

namespace eng {
class Text;
}

// The desktop's test advertisement: a full-screen page over the game while the stand-in of the
// ads SDK plays a video, with its countdown and a close control that ends it early.
class TestAdPanel : public UIPanel {
 public:
  eng::Text* countdown = nullptr;
  eng::Text* title = nullptr;

  std::string ClassName() const override { return "TestAdPanel"; }
  void Init() override;
  void update(float dt) override;
  void ClickHideBtn() override;
  // Shows the page for the video that just started, or hides it.
  static void Present(bool showing);

 private:
  void refresh();
  bool bound_ = false;
  int shownSeconds_ = -1;
};
