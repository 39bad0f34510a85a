#pragma once
#include <functional>
#include <string>

#include "Raster.h"

namespace uiart {
// Draws the tips bar, banner and reward-panel pictures; save(name, picture) writes each.
void drawTipsArt(const std::function<void(const std::string&, const Raster&)>& save);
}  // namespace uiart
