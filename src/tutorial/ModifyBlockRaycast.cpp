/*
 * Decides whether the guide overlay keeps a touch by testing it against the highlighted node's
 * bounding rectangle in screen space.
 */
#include "tutorial/ModifyBlockRaycast.h"

#include "engine/ui/Canvas.h"

bool ModifyBlockRaycast::isRaycastLocationValid(eng::Vec2 screenPoint) const {
  // Without a visible area the overlay keeps every touch.
  if (!highLightArea || !highLightArea->activeInHierarchy()) return true;
  auto* canvas = highLightArea->getComponentInParent<eng::Canvas>();
  if (!canvas) return true;
  eng::Rect area = eng::transformedBounds(canvas->canvasToScreenMatrix() * canvas->nodeToCanvas(*highLightArea),
                                          highLightArea->localRect());
  return !area.contains(screenPoint);
}
