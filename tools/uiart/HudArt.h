#pragma once
#include <functional>
#include <string>

#include "Raster.h"

namespace uiart {

// Saves one picture under the UI folder ("Hud/pill" -> <out>/Hud/pill.png).
using SaveFn = std::function<void(const std::string& name, const Raster& r, bool opaque)>;

// The board screen's pictures: HUD counters and buttons, the settings panel's icons, the fly
// effect's sparkles and the home backdrop, into Hud/.
void drawHudArt(const SaveFn& save);

}  // namespace uiart
