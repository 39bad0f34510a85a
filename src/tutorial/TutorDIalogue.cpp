#include "tutorial/TutorDIalogue.h"

#include <algorithm>

#include "engine/ui/Text.h"
#include "ui/UIPanel.h"

namespace {
// Room the character takes at the box's left, and the text's margins.
constexpr float kRoleWidth = 250;
constexpr float kMargin = 44;
}  // namespace

void TutorDIalogue::Bind() {
  SelfRect = node()->find("Box");
  bg = SelfRect ? SelfRect->find("Bg") : nullptr;
  role = SelfRect ? SelfRect->find("Role") : nullptr;
  eng::Node* text = SelfRect ? SelfRect->find("Content") : nullptr;
  content = text ? text->getComponent<eng::Text>() : nullptr;
  dialogueTriangle[0] = SelfRect ? SelfRect->find("Triangle") : nullptr;
  dialogueTriangle[1] = SelfRect ? SelfRect->find("RoleTriangle") : nullptr;
}

eng::Vec2 TutorDIalogue::BoxPosition(eng::Vec2 targetPos, float offset, TutorArrow::ArrowDirection arrowDirection) {
  eng::Vec2 d = TutorArrow::DirectionOf(arrowDirection);
  return {0, std::clamp(targetPos.y - d.y * offset, -960.f, 960.f)};
}

void TutorDIalogue::Show(const std::string& text, eng::Vec2 targetPos, float offset,
                         TutorArrow::ArrowDirection arrowDirection, bool hasRole) {
  node()->setActive(true);
  if (!SelfRect) Bind();
  if (!SelfRect) return;
  if (role) role->setActive(hasRole);
  eng::Node* pointer = dialogueTriangle[hasRole ? 1 : 0];
  if (dialogueTriangle[1]) dialogueTriangle[1]->setActive(hasRole);
  if (dialogueTriangle[0]) dialogueTriangle[0]->setActive(!hasRole);
  SelfRect->setActive(true);
  if (content) {
    content->setText(text);
    // The text takes the box's width, less the character's place when it shows.
    eng::Vec2 box = SelfRect->size();
    float left = hasRole ? kRoleWidth : kMargin;
    content->node()->setSize({box.x - left - kMargin, box.y - 2 * kMargin});
    content->node()->rect().anchoredPosition = {(left - kMargin) * 0.5f, 0};
  }
  eng::Vec2 at = BoxPosition(targetPos, offset, arrowDirection);
  SelfRect->rect().anchoredPosition = at;
  // The pointer on the edge that faces the opening, as near above or below it as the box allows.
  if (pointer) {
    eng::Vec2 box = SelfRect->size();
    bool below = at.y < targetPos.y;
    float x = std::clamp(targetPos.x, -box.x * 0.5f + 90, box.x * 0.5f - 90);
    pointer->rect().anchoredPosition = {x, below ? box.y * 0.5f + 16 : -box.y * 0.5f - 16};
    pointer->localRotation = below ? 0.f : 180.f;
  }
  UIAnimationData grow{{0, 0, 0}, {1, 1, 1}, 0.2f, eng::Ease::Linear, false};
  AnimationFunction::WindowScale(SelfRect, grow, nullptr);
}
