#pragma once
#include <functional>
#include <string>

#include "Raster.h"

namespace uiart {
// The desktop test advertisement: assets/UI/Ads/.
void drawAdsArt(const std::function<void(const std::string&, const Raster&, bool opaque)>& save);
}  // namespace uiart
