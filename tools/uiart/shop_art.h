#pragma once
#include <functional>
#include <string>

#include "Raster.h"

namespace uiart {
// The shop, the daily gift and the gift bags: assets/UI/Shop/.
void drawShopArt(const std::function<void(const std::string&, const Raster&)>& save);
}  // namespace uiart
