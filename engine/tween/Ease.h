#pragma once
#include <optional>
#include <string_view>

namespace eng {

// Easing curves. The numbering follows the usual tween-library order (Linear = 1), so templates
// that store the curve as a number read the same curve as those that store its name.
enum class Ease {
  Linear = 1,
  InSine, OutSine, InOutSine,
  InQuad, OutQuad, InOutQuad,
  InCubic, OutCubic, InOutCubic,
  InQuart, OutQuart, InOutQuart,
  InQuint, OutQuint, InOutQuint,
  InExpo, OutExpo, InOutExpo,
  InCirc, OutCirc, InOutCirc,
  InElastic, OutElastic, InOutElastic,
  InBack, OutBack, InOutBack,
  InBounce, OutBounce, InOutBounce,
};

// Eased fraction for t in 0..1 (Back and Elastic overshoot in between; 0 and 1 map exactly).
float applyEase(Ease e, float t);

// "OutBack", "InOutQuad", ... or the curve's number as text. Nothing for an unknown name.
std::optional<Ease> parseEase(std::string_view name);
// As above; an unknown name logs an error and gives the fallback.
Ease parseEase(std::string_view name, Ease fallback);
const char* easeName(Ease e);

}  // namespace eng
