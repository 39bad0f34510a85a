#pragma once
#include "board/IGamePanels.h"

// What the board and order rules ask of the tips bar and the reward and prompt panels, sent to
// the real panels; every other call is only recorded, as RecordingGamePanels does.
class TipsPromptsGamePanels : public RecordingGamePanels {
 public:
  void TipsInitWindow(int32_t itemid, bool unlock, bool isEmpty, std::function<void(int32_t)> unlockAction,
                      std::function<void(int32_t)> sellAction, std::function<void()> freeBtnAction,
                      std::function<void()> skipAction) override;
  void TipsResting(int64_t endMs, int32_t totalSeconds, int32_t skipcost) override;
  void ShowDiamondsShort(int32_t need, int32_t have) override;
  void ShowBoardFull() override;
  void ShowTaskCompleteWindow(const TaskData& data) override;
  void ShowMergeNewContainerPanel(int32_t id) override;
  void ShowMoreEnergyPanel() override;
  void ShowRewardPanel(const std::vector<SimpleItemData>& rewards) override;
};
