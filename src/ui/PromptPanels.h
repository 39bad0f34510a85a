#pragma once
#include <cstdint>
#include <string>

#include "ui/PanelParts.h"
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
  static void EneygyADCallBack();
  void update(float dt) override;
  void HideComplete() override;

 private:
  bool bound_ = false;
  float elapsed_ = 0;
  panel_parts::ConfirmTap buyConfirm_;
};

// Too few diamonds for what the player pressed: how many it takes, how many they have, and
// the way to more (the shop when the game has one).
class DiamondsShortPanel : public UIPanel {
 public:
  eng::Text* des = nullptr;
  eng::Node* shopBtn = nullptr;
  eng::Text* hint = nullptr;
  int32_t need = 0, have = 0;

  std::string ClassName() const override { return "DiamondsShortPanel"; }
  void Init() override;
  void InitState(int32_t need, int32_t have);
  // Opens "ShopPanel" over the board; only shown when that panel exists.
  void ClickShop();
  static bool ShopAvailable();
  static DiamondsShortPanel* Open(int32_t need, int32_t have);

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
