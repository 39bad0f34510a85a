#pragma once
#include "engine/ui/RaycastFilter.h"

// The guide overlay's touch filter: the overlay catches a touch outside `highLightArea` and lets
// one inside it through to the panels and the board beneath.
class ModifyBlockRaycast : public eng::RaycastFilter {
 public:
  eng::Node* highLightArea = nullptr;
  bool isRaycastLocationValid(eng::Vec2 screenPoint) const override;
};
