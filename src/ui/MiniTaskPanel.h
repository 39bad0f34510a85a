#pragma once
#include <vector>

#include "common/TaskData.h"
#include "ui/UIPanel.h"

namespace eng {
class ListView;
}
class UIOrderItem;

// The order strip on the main screen: one card per open order with its demanded items; a tap
// opens the order panel. Redraws whenever the order manager reports a board change.
class MiniTaskPanel : public UIPanel {
 public:
  // From this many demanded entries on, the strip scrolls.
  static constexpr int sliderCount = 4;

  eng::Node* orderTrans = nullptr;
  eng::ListView* list = nullptr;
  eng::Node* readyAnim = nullptr;
  eng::Node* tutorHand = nullptr;
  std::vector<const TaskData*> shownOrders;

  std::string ClassName() const override { return "MiniTaskPanel"; }
  void Init() override;
  // Always beneath its siblings of the main scene layer.
  void Show(bool onTop) override;

  // Takes the order manager's board-change slot and draws.
  void InitData();
  void Refresh();
  void OnClickBtnCallback();

  // The strip, for the guide.
  eng::Node* OrderTrans() const { return orderTrans; }
  bool ScrollAllowed() const;
  bool AttentionShown() const;
  bool TutorHandShown() const;
  // The card drawn for the order at that position of the display, or null when out of view.
  UIOrderItem* OrderItemAt(int index) const;

 private:
  void SetAttention(bool on, bool hand);
  bool attention_ = false;
};
