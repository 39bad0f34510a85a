#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "catalogue/ItemRules.h"
#include "ui/PanelParts.h"
#include "ui/UIPanel.h"

struct TaskData;
namespace eng {
class Text;
class Image;
}  // namespace eng

// The strip below the board: what the selected item is and the one action that fits it (sell,
// unlock for diamonds, or refill a drained producer), plus the banner of an order that became
// ready. It only presents: the merge controller chooses the variant and hands in the actions.
class MainSceneTipsPanel : public UIPanel {
 public:
  // Seconds the order-ready banner stays before it slides away.
  static constexpr float kBannerStay = 5.f;
  static constexpr float kBannerSlide = 0.2f;
  static constexpr float kBannerRestX = -63.f;
  // Seconds a button that has just come up under the player's finger ignores taps.
  static constexpr float kAppearGuard = 0.5f;

  // Template parts.
  eng::Node* cellTips = nullptr;
  eng::Node* emptyContainerTips = nullptr;
  eng::Node* taskCompleteTips = nullptr;
  eng::Text* nameLbl = nullptr;
  eng::Text* descriptionLbl = nullptr;
  eng::Node* categoryBtn = nullptr;
  eng::Node* sellBtn = nullptr;
  eng::Node* unlockBtn = nullptr;
  eng::Text* sellContent = nullptr;
  eng::Text* unlockContent = nullptr;
  eng::Node* freeSpeedBtn = nullptr;
  eng::Node* skipBtn = nullptr;
  eng::Node* taskCellTemplate = nullptr;
  eng::Text* taskContent = nullptr;
  eng::Image* characterImage = nullptr;
  eng::Text* emptyTitle = nullptr;   // time left of a resting producer
  eng::Text* skipContent = nullptr;  // diamonds a refill costs now
  eng::Text* speedContent = nullptr; // time a watched video takes off the rest

  ItemRule data;
  int32_t sellCount = 0;
  int32_t unlockDiamondCount = 0;
  std::function<void(int32_t)> unlockAction, sellAction;
  std::function<void()> freeBtnAction, skipAction;
  float taskStartYPos = 0;
  // The resting producer described (TipsResting): when it is back, its whole cooldown, skipcost.
  int64_t restEndMs = 0;
  int32_t restTotalSeconds = 0;
  int32_t skipCost = 0;

  // The order and category panels are built elsewhere; until they are joined here, these say
  // how to fill them before they are shown (TaskPanel.InitData, CategoryPanel.InitState).
  static inline std::function<void(UIPanel*)> fillTaskPanel;
  static inline std::function<void(UIPanel*, int32_t)> fillCategoryPanel;

  std::string ClassName() const override { return "MainSceneTipsPanel"; }
  void Init() override;
  // Always beneath the other panels of its layer.
  void Show(bool onTop) override;

  // itemid -1: nothing selected. unlock: the item is open; isEmpty: a drained producer.
  void InitWindow(int32_t itemid, bool unlock, bool isEmpty, std::function<void(int32_t)> _unlockAction,
                  std::function<void(int32_t)> _sellAction, std::function<void()> _freeBtnAction,
                  std::function<void()> _skipAction);
  // The banner of an order whose items are all on the board.
  void InitTaskCompleteWindow(const TaskData& data);
  // The drained producer just described rests until endMs: the bar counts down and prices
  // the refill from it.
  void SetResting(int64_t endMs, int32_t totalSeconds, int32_t skipcost);
  // Diamonds the refill button asks right now.
  int32_t CurrentSkipCost() const;
  // Presses are ignored for that long (a button that has just come up under a finger).
  void GuardButtons(float seconds);
  bool Guarded() const { return elapsed_ < guardUntil_; }
  void update(float dt) override;

  // Buttons.
  void ShowCategoryPanle();
  void SellItem();
  void UnlockItem();
  void freeBtn();
  void FreeStockCallBack();
  void SkipBtn();
  void ShowTaskPanel();

  void showTaskAnim();
  void hideTaskAnim();

 private:
  void Bind();
  void RefreshResting();
  bool Ignore(const char* what) const;
  bool bound_ = false;
  float elapsed_ = 0;
  float guardUntil_ = -1;
  bool restingShown_ = false;
  int32_t describedId_ = -1;
  int64_t shownSecondsLeft_ = -1;
  panel_parts::ConfirmTap sellConfirm_, unlockConfirm_, skipConfirm_;
};
