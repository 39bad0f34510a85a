/*
 * Slides an arrow back and forth between two points near a target. Show sets the points and starts
 * MoveToEnd; MoveToEnd and MoveToStart then start each other from their completion callbacks until
 * Show or Hide kills the tweens.
 */
#include "tutorial/TutorArrow.h"

#include <cmath>

#include "engine/core/Services.h"
#include "engine/tween/TweenManager.h"

eng::Vec2 TutorArrow::DirectionOf(ArrowDirection d) {
  switch (d) {
    case ArrowDirection::FaceUp: return {0, 1};
    case ArrowDirection::FaceBot: return {0, -1};
    // The diagonals are shorter than one unit: a distance of 100 lands at (50, -50), about 71
    // away.
    case ArrowDirection::FaceBotRight: return {0.5f, -0.5f};
    case ArrowDirection::FaceBotLeft: return {-0.5f, -0.5f};
  }
  return {0, 1};
}

void TutorArrow::Show(eng::Vec2 targetPos, eng::Vec2 offset, ArrowDirection arrowDirection) {
  auto* tweens = eng::services().tweens;
  eng::Node* body = node()->child(0);
  if (tweens) {
    tweens->kill(node(), false);
    if (body) tweens->kill(body, false);
  }
  // A squash killed halfway would leave the body flattened.
  if (body) body->localScale = {1, 1, 1};
  node()->setActive(true);
  faceDir = DirectionOf(arrowDirection);
  // The arrow's up axis along the direction.
  node()->localRotation = std::atan2(-faceDir.x, faceDir.y) * 180.f / 3.14159265f;
  // Both points lie behind the target: facing up at (0, 0) with offset (200, 100), the arrow
  // travels from (0, -200) to (0, -100).
  startMovePos = {targetPos.x - offset.x * faceDir.x, targetPos.y - offset.x * faceDir.y};
  endMovePos = {targetPos.x - offset.y * faceDir.x, targetPos.y - offset.y * faceDir.y};
  node()->rect().anchoredPosition = startMovePos;
  MoveToEnd();
}

void TutorArrow::Hide() {
  if (auto* tweens = eng::services().tweens) {
    tweens->kill(node(), false);
    if (node()->child(0)) tweens->kill(node()->child(0), false);
  }
  node()->setActive(false);
}

void TutorArrow::MoveToEnd() {
  auto* tweens = eng::services().tweens;
  if (!tweens) return;
  tweens->moveAnchored(node(), endMovePos, 0.5f).onComplete([this] { MoveToStart(); });
  // A squash as it lands.
  if (eng::Node* body = node()->child(0)) {
    // The body is flattest at 0.4 s and restored at 0.6 s, just after the 0.5 s move ends.
    auto seq = tweens->sequence(body);
    seq.appendInterval(0.2f);
    seq.append(tweens->scaleTo(body, {1, 0.9f, 1}, 0.2f));
    seq.append(tweens->scaleTo(body, {1, 1, 1}, 0.2f));
  }
}

void TutorArrow::MoveToStart() {
  if (auto* tweens = eng::services().tweens)
    tweens->moveAnchored(node(), startMovePos, 0.5f).onComplete([this] { MoveToEnd(); });
}
