#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "ui/UIPanel.h"

namespace eng {
class Image;
class Text;
}  // namespace eng
class PlayerData;

// The board screen's heads-up display: level with its experience bar, energy with its recovery
// countdown, gold, diamonds and the button that hands out pending gifts. It only shows values;
// every change arrives as an event from the player data. Its "MoveParent/level/bg",
// ".../strength/bg", ".../coin/bg" and ".../diamond/bg" are where used consumables fly to.
class MainScenePanel : public UIPanel {
 public:
  static constexpr float kExpBarWidth = 186;
  static constexpr float kExpBarHeight = 54;

  eng::Text* playerLevel_Lbl = nullptr;
  eng::Image* playerExp_image = nullptr;
  // "E/N" on the bar, so the player sees how far the next level is.
  eng::Text* playerExp_Lbl = nullptr;
  eng::Node* levelUpAnim = nullptr;
  eng::Text* playerStrength_Lbl = nullptr;
  eng::Text* playerStrengthCD_Lbl = nullptr;
  eng::Text* playerGold_Lbl = nullptr;
  eng::Text* playerDiamond_Lbl = nullptr;
  eng::Node* giftBtn = nullptr;
  PlayerData* playerdata = nullptr;

  // The level reward panel is filled by its own InitWindow before it is shown; the screen that
  // knows that panel hands the call in. Unset: the panel is shown as it is.
  static inline std::function<void(UIPanel*)> initLevelRewardWindow;

  std::string ClassName() const override { return "MainScenePanel"; }
  void Init() override;
  void Show(bool onTop) override;
  void DestroyPanel() override;
  void onDestroy() override;

  void InitPlayerData();
  // --- event handlers
  void refreshLevel(int32_t curlv, int32_t curexp);
  void refreshStrength(int32_t curStrength);
  void refreshStrengthCD(std::string leftTime);
  void refreshStrengthCDOver();
  void refeshGold(int32_t curGold);
  void refeshDiamond(int32_t curDiamond);
  void refreshGiftBtn();
  // --- buttons
  void showLevelUpPanel();
  void ShowEnergyPanel();
  void showSettingPanel();
  void ClickGiftBtn();

  // The gift button's count text ("X3").
  eng::Text* giftCountLbl() const { return giftCount_; }
  // The countdown under the gift-bag button, while a bag is on offer.
  eng::Text* giftBagTimer() const { return giftBagTimer_; }
  void refreshGiftBag();
  // The bag button's "used/slots" count.
  void refreshBag();
  eng::Node* bagButton() const { return bagBtn_; }
  void update(float dt) override;

 private:
  void BindNodes();
  void SetExpBar(int32_t level, int32_t exp);
  void Subscribe();
  void Unsubscribe();
  void PulseLevelUp(bool on);
  eng::Text* giftCount_ = nullptr;
  eng::Node* giftBagBtn_ = nullptr;
  eng::Text* giftBagTimer_ = nullptr;
  eng::Node* bagBtn_ = nullptr;
  eng::Text* bagCount_ = nullptr;
  float giftBagTick_ = 0;
  bool subscribed_ = false;
};
