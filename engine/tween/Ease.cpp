/*
 * Turns an easing curve into a function or a name, and text back into a curve. One table holds a
 * row per curve in enum order, so lookups index it directly while parsing scans its names. The
 * order is checked at compile time, and the indexing relies on it.
 */
#include "engine/tween/Ease.h"

#include <spdlog/spdlog.h>

#include <charconv>
#include <string>
#include <tweeny/tweeny.h>

namespace eng {

namespace {

using EaseFn = float (*)(float, float, float);
using E = tweeny::easing;

// The name is both what parseEase() matches, case included, and what easeName() returns.
struct EaseEntry {
  Ease ease;
  const char* name;
  EaseFn fn;
};

// Only the non-integral overload of linear is viable for float, so the address is unambiguous.
constexpr EaseEntry kEases[] = {
    {Ease::Linear, "Linear", &E::linearEasing::run<float>},
    {Ease::InSine, "InSine", &E::sinusoidalInEasing::run<float>},
    {Ease::OutSine, "OutSine", &E::sinusoidalOutEasing::run<float>},
    {Ease::InOutSine, "InOutSine", &E::sinusoidalInOutEasing::run<float>},
    {Ease::InQuad, "InQuad", &E::quadraticInEasing::run<float>},
    {Ease::OutQuad, "OutQuad", &E::quadraticOutEasing::run<float>},
    {Ease::InOutQuad, "InOutQuad", &E::quadraticInOutEasing::run<float>},
    {Ease::InCubic, "InCubic", &E::cubicInEasing::run<float>},
    {Ease::OutCubic, "OutCubic", &E::cubicOutEasing::run<float>},
    {Ease::InOutCubic, "InOutCubic", &E::cubicInOutEasing::run<float>},
    {Ease::InQuart, "InQuart", &E::quarticInEasing::run<float>},
    {Ease::OutQuart, "OutQuart", &E::quarticOutEasing::run<float>},
    {Ease::InOutQuart, "InOutQuart", &E::quarticInOutEasing::run<float>},
    {Ease::InQuint, "InQuint", &E::quinticInEasing::run<float>},
    {Ease::OutQuint, "OutQuint", &E::quinticOutEasing::run<float>},
    {Ease::InOutQuint, "InOutQuint", &E::quinticInOutEasing::run<float>},
    {Ease::InExpo, "InExpo", &E::exponentialInEasing::run<float>},
    {Ease::OutExpo, "OutExpo", &E::exponentialOutEasing::run<float>},
    {Ease::InOutExpo, "InOutExpo", &E::exponentialInOutEasing::run<float>},
    {Ease::InCirc, "InCirc", &E::circularInEasing::run<float>},
    {Ease::OutCirc, "OutCirc", &E::circularOutEasing::run<float>},
    {Ease::InOutCirc, "InOutCirc", &E::circularInOutEasing::run<float>},
    {Ease::InElastic, "InElastic", &E::elasticInEasing::run<float>},
    {Ease::OutElastic, "OutElastic", &E::elasticOutEasing::run<float>},
    {Ease::InOutElastic, "InOutElastic", &E::elasticInOutEasing::run<float>},
    {Ease::InBack, "InBack", &E::backInEasing::run<float>},
    {Ease::OutBack, "OutBack", &E::backOutEasing::run<float>},
    {Ease::InOutBack, "InOutBack", &E::backInOutEasing::run<float>},
    {Ease::InBounce, "InBounce", &E::bounceInEasing::run<float>},
    {Ease::OutBounce, "OutBounce", &E::bounceOutEasing::run<float>},
    {Ease::InOutBounce, "InOutBounce", &E::bounceInOutEasing::run<float>},
};

// Rows must follow the enum, whose values start at 1: row 0 holds 1, row 1 holds 2. A row in the
// wrong place stops the build. A curve added at the end of the enum without a row passes this
// check, so add both together.
static_assert([] {
  for (size_t i = 0; i < std::size(kEases); ++i)
    if (static_cast<size_t>(kEases[i].ease) != i + 1) return false;
  return true;
}(), "easing table out of enum order");

// OutBack has the value 27 and is found at index 26. A value outside the table, such as 0 cast to
// Ease, gives the Linear row.
const EaseEntry& entry(Ease e) {
  int i = static_cast<int>(e) - 1;
  if (i < 0 || i >= static_cast<int>(std::size(kEases))) return kEases[0];
  return kEases[i];
}

}  // namespace

// The ends are returned without calling the curve, so a finished tween lands exactly on its
// target. In between the curve runs from 0 to 1: InQuad at 0.5 gives 0.25. A t outside the range
// is clamped.
float applyEase(Ease e, float t) {
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  return entry(e).fn(t, 0.f, 1.f);
}

// Names are tried first, then a number that must fill the whole text: "5" gives InQuad, while
// "5x", "0", "32", an empty text and a number too large for int give nothing.
std::optional<Ease> parseEase(std::string_view name) {
  for (const auto& en : kEases)
    if (name == en.name) return en.ease;
  int n = 0;
  auto [ptr, ec] = std::from_chars(name.data(), name.data() + name.size(), n);
  if (ec == std::errc{} && ptr == name.data() + name.size() && n >= 1 &&
      n <= static_cast<int>(std::size(kEases)))
    return static_cast<Ease>(n);
  return std::nullopt;
}

Ease parseEase(std::string_view name, Ease fallback) {
  if (auto e = parseEase(name)) return *e;
  spdlog::error("unknown easing curve \"{}\", using {}", std::string(name), easeName(fallback));
  return fallback;
}

// The pointer refers to a string literal, so the caller can keep it. A value outside the table
// reads as "Linear".
const char* easeName(Ease e) { return entry(e).name; }

}  // namespace eng
