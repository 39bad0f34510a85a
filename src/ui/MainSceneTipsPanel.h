#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "catalogue/ItemRules.h"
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

  ItemRule data;
  int32_t sellCount = 0;
  int32_t unlockDiamondCount = 0;
  std::function<void(int32_t)> unlockAction, sellAction;
  std::function<void()> freeBtnAction, skipAction;
  float taskStartYPos = 0;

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
  bool bound_ = false;
};
