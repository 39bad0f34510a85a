#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/SimpleItemData.h"

struct TaskData;

// The panels, sounds and tips bar that the rules call. The screens implement it; until they
// are set, calls go to RecordingGamePanels.
class IGamePanels {
 public:
  virtual ~IGamePanels() = default;
  // MainSceneTipsPanel.InitWindow; item id -1 with unlock true, isEmpty false clears the bar.
  virtual void TipsInitWindow(int32_t itemid, bool unlock, bool isEmpty, std::function<void(int32_t)> unlockAction,
                              std::function<void(int32_t)> sellAction, std::function<void()> freeBtnAction,
                              std::function<void()> skipAction) = 0;
  // Screen-only notices (no-ops for players without a screen):
  // After TipsInitWindow for a drained producer: when it is back (UTC ms), its whole cooldown
  // in seconds and the rule's skipcost, so the bar can count down and price the refill.
  virtual void TipsResting(int64_t /*endMs*/, int32_t /*totalSeconds*/, int32_t /*skipcost*/) {}
  // A diamond payment failed: says so and offers the way to more diamonds.
  virtual void ShowDiamondsShort(int32_t /*need*/, int32_t /*have*/) {}
  // A producer tap bounced off a board with no free cell.
  virtual void ShowBoardFull() {}
  // Shows "MainSceneTipsPanel" and its order-ready banner for the order.
  virtual void ShowTaskCompleteWindow(const TaskData& data) = 0;
  // Opens "MergeNewContainerPanel" for a producer obtained for the first time.
  virtual void ShowMergeNewContainerPanel(int32_t id) = 0;
  virtual void ShowMoreEnergyPanel() = 0;
  // Opens "RewardPanel" with the items; the player collects them there.
  virtual void ShowRewardPanel(const std::vector<SimpleItemData>& rewards) = 0;
  // Asks "TaskPanel" to close under its own close rule.
  virtual void CloseTaskPanel() = 0;
  // AudioMgr.PlaySoundByName
  virtual void PlaySoundByName(const std::string& name) = 0;
};

// Records the calls; keeps the last tips-bar actions so that tests and headless play can
// press its buttons, and the reward lists so that they can be collected.
class RecordingGamePanels : public IGamePanels {
 public:
  struct Tips {
    int32_t itemid = -1;
    bool unlock = true;
    bool isEmpty = false;
    std::function<void(int32_t)> unlockAction, sellAction;
    std::function<void()> freeBtnAction, skipAction;
    int64_t restEndMs = 0;
    int32_t restTotalSeconds = 0, skipcost = 0;
  };
  std::vector<std::string> calls;
  std::vector<std::string> sounds;
  Tips tips;
  std::vector<std::vector<SimpleItemData>> rewardLists;
  std::vector<std::string> bannerTaskIds;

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
  void CloseTaskPanel() override;
  void PlaySoundByName(const std::string& name) override;

  bool Called(const std::string& call) const;
  void Clear();
};

// The panels in force. Default: a process-wide RecordingGamePanels.
namespace GamePanels {
IGamePanels& Get();
// nullptr restores the recording default.
void Set(IGamePanels* panels);
RecordingGamePanels& Recorder();
}  // namespace GamePanels
