#pragma once
#include "ui/TipsPromptsGamePanels.h"

// The panels the board and order rules call while the board screen is up: the tips bar, the
// reward and prompt panels, the order panel and the sounds. Calls are also recorded, so that
// headless play can read what the screen was asked to show.
class ScreenPanels : public TipsPromptsGamePanels {
 public:
  void CloseTaskPanel() override;
  void PlaySoundByName(const std::string& name) override;

  // Makes these the panels the rules call and joins the panels' seams to one another (the tips
  // bar's order and category buttons, the HUD's level area). Disconnect restores the recorder.
  static void Connect();
  static void Disconnect();
};
