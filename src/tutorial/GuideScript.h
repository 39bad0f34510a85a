#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "engine/core/Math.h"

namespace eng {
class Node;
}
struct FocusShape;

// The new player's guide: 21 fixed steps, each shown by the presenter (TutorMgr) after a short
// countdown and ended by "TutorEvent" from wherever the expected action happens. The saved
// "TutorIndex" always holds the next step to show. The board screen's state owns it.
class GuideScript {
 public:
  // The countdown runs down by this once per frame, whatever the frame lasted.
  static constexpr float kFixedStep = 1.f / 60.f;
  // A step whose target is not on screen waits this long for it, then is left to the player.
  static constexpr float kTargetWait = 2.f;

  GuideScript() = default;
  GuideScript(const GuideScript&) = delete;
  GuideScript& operator=(const GuideScript&) = delete;
  ~GuideScript();

  bool canshowTutor = true;
  float tutorDelay = 1;
  bool needShowTutor = false;
  int32_t tutorIndex = 1;
  bool tutorFinish = false;

  // On a first start (saved index 1): listens to "TutorEvent" and schedules step 1. Returns
  // whether the guide runs; otherwise it is finished for good.
  bool Begin();
  void ShowTutor(float delay);
  // Once per frame.
  void StateUpdate();
  void tutorDone();
  void realShowTutor();
  void LogVantData(int index);

  // The steps' targets, in canvas units from the centre; nothing when not on screen.
  static std::optional<eng::Vec2> CellPos(int x, int y);

 private:
  // Shows the step; false when its target is not on screen.
  bool ShowStep(int step);
  void Finish(int step);
  bool subscribed_ = false;
  float waited_ = 0;
  // The step on screen (0: none) and the canvas it was placed on: a canvas of another shape (a
  // browser's page turned) shows it again where its target now is.
  int shownStep_ = 0;
  eng::Vec2 shownFor_;
  int reshowIn_ = 0;
};

// The tips bar in its no-selection state and the order strip, as the board screen shows them
// once the guide no longer needs the screen to itself.
void OpenTipsBarAndStrip();
