#pragma once
#include "board/IGamePanels.h"

// Records every call like the default, and forwards the order panel's close to the live
// TaskPanel (until the game's own panel set forwards it).
class OrderGamePanels : public RecordingGamePanels {
 public:
  void CloseTaskPanel() override;
};
