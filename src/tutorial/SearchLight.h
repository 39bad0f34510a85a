#pragma once
#include "engine/ui/CutoutImage.h"

// The guide's dimming layer: it covers the whole screen except the opening's shape. It sits as
// the first child of the opening and takes its shape from the opening's picture.
class SearchLight : public eng::CutoutImage {};
