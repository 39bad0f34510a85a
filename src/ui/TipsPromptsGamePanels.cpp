/*
 * Passes requests from the board and order rules on to the panels that show them, after the base
 * class has recorded the same call. A panel is looked up by name at the moment of the call, so
 * when it cannot be found, or no UIMgr exists, the record is all that remains. Requests that go
 * through a static Open or ShowNotice skip this lookup.
 */
#include "ui/TipsPromptsGamePanels.h"

#include "common/TaskData.h"
#include "ui/MainSceneTipsPanel.h"
#include "ui/PanelParts.h"
#include "ui/PromptPanels.h"
#include "ui/RewardPanels.h"
#include "ui/UIMgr.h"

namespace {
template <class T>
T* panel(const char* name) {
  // The dynamic_cast also gives null when the panel found under this name is of another type, so
  // callers need a single check.
  return UIMgr::Instance ? dynamic_cast<T*>(UIMgr::Instance->getPanel(name)) : nullptr;
}
}  // namespace

void TipsPromptsGamePanels::TipsInitWindow(int32_t itemid, bool unlock, bool isEmpty,
                                           std::function<void(int32_t)> unlockAction,
                                           std::function<void(int32_t)> sellAction,
                                           std::function<void()> freeBtnAction, std::function<void()> skipAction) {
  // The record must come first: it receives copies of the callbacks, while the panel below takes
  // them by move and leaves these parameters unusable.
  RecordingGamePanels::TipsInitWindow(itemid, unlock, isEmpty, unlockAction, sellAction, freeBtnAction, skipAction);
  if (auto* tips = panel<MainSceneTipsPanel>("MainSceneTipsPanel"))
    tips->InitWindow(itemid, unlock, isEmpty, std::move(unlockAction), std::move(sellAction),
                     std::move(freeBtnAction), std::move(skipAction));
}

void TipsPromptsGamePanels::TipsResting(int64_t endMs, int32_t totalSeconds, int32_t skipcost) {
  RecordingGamePanels::TipsResting(endMs, totalSeconds, skipcost);
  if (auto* tips = panel<MainSceneTipsPanel>("MainSceneTipsPanel")) tips->SetResting(endMs, totalSeconds, skipcost);
}

void TipsPromptsGamePanels::ShowDiamondsShort(int32_t need, int32_t have) {
  RecordingGamePanels::ShowDiamondsShort(need, have);
  DiamondsShortPanel::Open(need, have);
}

void TipsPromptsGamePanels::ShowBoardFull() {
  RecordingGamePanels::ShowBoardFull();
  panel_parts::ShowNotice("UI_Board_Full", 2.f);
}

void TipsPromptsGamePanels::ShowTaskCompleteWindow(const TaskData& data) {
  RecordingGamePanels::ShowTaskCompleteWindow(data);
  if (auto* tips = panel<MainSceneTipsPanel>("MainSceneTipsPanel")) {
    // UIMgr::Instance needs no check here, because panel() gives a non-null result only when it
    // exists.
    UIMgr::Instance->ShowPanel(tips);
    tips->InitTaskCompleteWindow(data);
  }
}

void TipsPromptsGamePanels::ShowMergeNewContainerPanel(int32_t id) {
  RecordingGamePanels::ShowMergeNewContainerPanel(id);
  MergeNewContainerPanel::Open(id);
}

void TipsPromptsGamePanels::ShowMoreEnergyPanel() {
  RecordingGamePanels::ShowMoreEnergyPanel();
  if (auto* p = panel<MoreEnergyPanel>("MoreEnergyPanel")) UIMgr::Instance->ShowPanel(p);
}

void TipsPromptsGamePanels::ShowRewardPanel(const std::vector<SimpleItemData>& rewards) {
  RecordingGamePanels::ShowRewardPanel(rewards);
  if (auto* p = panel<RewardPanel>("RewardPanel")) {
    UIMgr::Instance->ShowPanel(p);
    p->initRewards(rewards);
  }
}
