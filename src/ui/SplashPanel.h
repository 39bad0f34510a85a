#pragma once
#include <memory>
#include <vector>

#include "ui/UIPanel.h"

namespace eng {
class Image;
class Text;
class Picture;
}  // namespace eng

// The first screen: title art, loading bar with its percentage, the age-rating label.
class SplashPanel : public UIPanel {
 public:
  static constexpr float kBarWidth = 834;
  static constexpr float kBarHeight = 41;

  eng::Image* title = nullptr;
  std::vector<std::shared_ptr<eng::Picture>> titleSp;
  eng::Image* loadingImg = nullptr;
  eng::Text* progressTxt = nullptr;
  eng::Node* fcmParent = nullptr;

  std::string ClassName() const override { return "SplashPanel"; }
  void Init() override;
  void SetLoading(float fillAmount);
  void SetFCMShow(bool show);
  void FCMBtn();
};
