/*
 * Passes panel and sound calls from the game's rules on to the live panels after the recording
 * base class has had them, and links panels to each other through static hooks that Connect fills
 * and Disconnect empties.
 */
#include "ui/ScreenPanels.h"

#include "ui/AudioMgr.h"
#include "ui/CategoryPanel.h"
#include "ui/MainScenePanel.h"
#include "ui/MainSceneTipsPanel.h"
#include "ui/RewardPanels.h"
#include "ui/TaskPanel.h"

namespace {
ScreenPanels g_screen;
}

void ScreenPanels::CloseTaskPanel() {
  RecordingGamePanels::CloseTaskPanel();
  TaskPanel::CloseTaskPanel();
}

void ScreenPanels::PlaySoundByName(const std::string& name) {
  RecordingGamePanels::PlaySoundByName(name);
  if (AudioMgr::Instance) AudioMgr::Instance->PlaySoundByName(name);
}

void ScreenPanels::Connect() {
  // The object is shared by successive connections, so it is cleared before it is used again.
  g_screen.Clear();
  GamePanels::Set(&g_screen);
  // A null panel or one of another type fails the cast and is left alone.
  MainSceneTipsPanel::fillTaskPanel = [](UIPanel* p) {
    if (auto* tasks = dynamic_cast<TaskPanel*>(p)) tasks->InitData();
  };
  MainSceneTipsPanel::fillCategoryPanel = [](UIPanel* p, int32_t id) {
    if (auto* category = dynamic_cast<CategoryPanel*>(p)) category->InitState(id);
  };
  MainScenePanel::initLevelRewardWindow = [](UIPanel* p) {
    if (auto* level = dynamic_cast<LevelRewardPanel*>(p)) level->InitWindow();
  };
}

void ScreenPanels::Disconnect() {
  GamePanels::Set(nullptr);
  MainSceneTipsPanel::fillTaskPanel = nullptr;
  MainSceneTipsPanel::fillCategoryPanel = nullptr;
  MainScenePanel::initLevelRewardWindow = nullptr;
}
