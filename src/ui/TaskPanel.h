#pragma once
#include <functional>
#include <vector>

#include "common/TaskData.h"
#include "engine/core/Math.h"
#include "ui/UIPanel.h"

namespace eng {
class ListView;
}
class TaskPanel;

// One card's data: the order, and what to do when its star reaches the progress bar.
struct TaskPanelData {
  const TaskData* taskData = nullptr;
  std::function<void()> onFlyCompletedCallback;
};

// A card of the order panel: the character, the demanded items, the rewards and the deliver
// button (or the missing-items button while the board lacks something).
class UITaskPanelCell : public eng::Component {
 public:
  // More demanded items than this make the card's item row scrollable.
  static constexpr int count = 2;
  int idx = 0;
  TaskPanelData info;
  int demandItemCount = 0;
  TaskPanel* panel = nullptr;

  void Init(int index, TaskPanelData data, TaskPanel* owner);
  void OnClickBtnCompletedCallback();
  void OnClickBtnUncompletedCallback();
  eng::Node* CompletedTrans() const;
  bool CanDeliver() const { return canDeliver_; }
  bool ItemRowScrolls() const;

 private:
  bool Inert() const;
  double drawnAt_ = 0;
  bool canDeliver_ = false;
};

// The order list of the current stage with its progress bar and stage reward.
class TaskPanel : public UIPanel {
 public:
  static constexpr float progressMaxWidth = 710;
  static constexpr int maxCount = 2;
  static constexpr int maxRewardItemCount = 6;

  std::vector<TaskPanelData> taskPanelDatas;
  int currentRewardItemCount = 0;
  bool isSend = false;
  bool isPlayFlying = false;
  eng::ListView* list = nullptr;

  std::string ClassName() const override { return "TaskPanel"; }
  void Init() override;
  // Gone for good once hidden: every opening draws afresh.
  void HideComplete() override;
  void onDestroy() override;

  void InitData();
  // The bar, its label and which button shows; animated after a delivery.
  void SetProgressState(bool animate);
  void InitPanelList();
  void SetReward();
  void OnClickBtnGetRewardCallback();
  void OnClickBtnUnCompletedCallback();
  // Closes unless the guide waits for the stage reward to be taken.
  void OnClickBtnCloseCallback();
  // A card's delivery went through: a star flies from the card to the progress star, then
  // `landed` runs (the bar fills).
  void FlyStar(eng::Vec3 from, std::function<void()> landed);

  // Guide targets.
  eng::Node* GetChildForTutor() const;
  eng::Node* GetCompletedBtnForTutor() const;
  eng::Node* StarRect() const;
  eng::Node* CloseBtn() const;

  // The card of the order at that display position, or null when out of view.
  UITaskPanelCell* CellAt(int index) const;
  bool ListScrolls() const;
  float ProgressWidth() const;

  // The live order panel's close rule, as the order manager asks after a stage claim.
  static void CloseTaskPanel();

 private:
  std::function<void()> onPanelDestroyed_;
};
