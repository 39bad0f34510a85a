#pragma once
#include "engine/core/Math.h"
#include "engine/scene/Node.h"

// A bouncing arrow that points at the opening.
class TutorArrow : public eng::Component {
 public:
  enum class ArrowDirection : int32_t { FaceUp = 0, FaceBot = 1, FaceBotRight = 2, FaceBotLeft = 3 };
  // The direction the arrow and the dialogue box take for a value; unknown values face up.
  static eng::Vec2 DirectionOf(ArrowDirection d);

  eng::Vec2 faceDir{0, 1};
  eng::Vec2 startMovePos, endMovePos;
  eng::Node* SelfRect = nullptr;

  // targetPos: canvas units from the centre; offset: the start and end distances from it.
  void Show(eng::Vec2 targetPos, eng::Vec2 offset, ArrowDirection arrowDirection);
  void Hide();

 private:
  void MoveToEnd();
  void MoveToStart();
};
