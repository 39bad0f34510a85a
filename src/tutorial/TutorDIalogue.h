#pragma once
#include <string>

#include "engine/core/Math.h"
#include "engine/scene/Node.h"
#include "tutorial/TutorArrow.h"

namespace eng {
class Text;
}

// The guide's dialogue box, with or without the guide character, horizontally centred above
// or below the opening, its pointer towards it.
class TutorDIalogue : public eng::Component {
 public:
  eng::Text* content = nullptr;
  eng::Node* bg = nullptr;
  eng::Node* role = nullptr;
  eng::Node* SelfRect = nullptr;
  // 0: the pointer without the character, 1: with it.
  eng::Node* dialogueTriangle[2] = {nullptr, nullptr};

  // Binds the box's parts by name.
  void Bind();
  // targetPos: the opening's centre in canvas units from the centre; offset: distance along
  // the direction (positive: below the opening for FaceUp).
  void Show(const std::string& text, eng::Vec2 targetPos, float offset, TutorArrow::ArrowDirection arrowDirection,
            bool hasRole);
  // The box's centre for these arguments.
  static eng::Vec2 BoxPosition(eng::Vec2 targetPos, float offset, TutorArrow::ArrowDirection arrowDirection);
};
