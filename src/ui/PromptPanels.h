#pragma once
#include <cstdint>
#include <string>

#include "ui/UIPanel.h"

namespace eng {
class Image;
class Text;
}  // namespace eng

// Announces a producer the player made for the first time.
class MergeNewContainerPanel : public UIPanel {
 public:
  eng::Image* Icon = nullptr;
  eng::Text* IconName = nullptr;

  std::string ClassName() const override { return "MergeNewContainerPanel"; }
  void Init() override;
  void ClickHideBtn() override;
  void InitState(int32_t id);

  // As the board rules open it: a panel already on screen plays its show animation again.
  static MergeNewContainerPanel* Open(int32_t id);
};

// Energy for diamonds or for a video. Stays open after either.
class MoreEnergyPanel : public UIPanel {
 public:
  static constexpr int32_t kDiamondPrice = 10;
  static constexpr int32_t kDiamondEnergy = 100;
  static constexpr int32_t kAdEnergy = 50;

  std::string ClassName() const override { return "MoreEnergyPanel"; }
  void Init() override;
  void ClickOnDiamond();
  void ClickOnAd();
  void EneygyADCallBack();

 private:
  bool bound_ = false;
};

// A notice for a video that is not ready, drawn above every other panel.
class AdNotReadyPanel : public UIPanel {
 public:
  static constexpr int kSortingOrder = 20;
  // The drawing order it takes when shown; 0 until then.
  int sortingOrder = 0;

  std::string ClassName() const override { return "AdNotReadyPanel"; }
  void Init() override;
  void Show(bool onTop) override;
};
