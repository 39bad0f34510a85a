#pragma once
// The UI art's shared palette and the painting helpers that give every picture the same warm,
// soft, rounded look.
#include <algorithm>
#include <vector>

#include "Raster.h"

namespace uiart {

// The palette: warm cream, peach, sage green and dusty rose, with a soft plum-brown for lines.
inline const Rgba kCream = hex(0xFFF7EC), kCreamDeep = hex(0xF6E4D2);
inline const Rgba kPeach = hex(0xF7B99A), kPeachDeep = hex(0xE9977A);
inline const Rgba kSage = hex(0xA3C59B), kSageDeep = hex(0x78A474), kSageDark = hex(0x55805A);
inline const Rgba kRose = hex(0xE2A0A8), kRoseDeep = hex(0xC57788), kRoseLight = hex(0xF6CDD0);
inline const Rgba kPlum = hex(0x7B4A57), kPlumSoft = hex(0x9C6B72);
inline const Rgba kGold = hex(0xF6CF6E), kGoldDeep = hex(0xDDA546), kGoldLight = hex(0xFFEDB0);
inline const Rgba kBlue = hex(0x9CC3DF), kBlueDeep = hex(0x6E9CC6), kBlueLight = hex(0xD7EAF6);
inline const Rgba kWhite = hex(0xFFFFFF);
inline const Rgba kShadow = hex(0x5A3440);

// A soft bevel: light along the upper edges of a body, shade along the lower ones.
inline void bevel(Raster& r, const Shape& body, float depth, float light = 0.55f, float dark = 0.22f) {
  r.fillClipped(cut(body, moved(body, {0, depth})), body, solid(kWhite), light, 0.8f);
  r.fillClipped(cut(body, moved(body, {0, -depth})), body, solid(kShadow), dark, 0.8f);
}

inline Paint vertical(float y0, float y1, std::vector<Rgba> colours) {
  std::vector<Stop> stops;
  for (size_t i = 0; i < colours.size(); ++i) stops.push_back({float(i) / (colours.size() - 1), colours[i]});
  return linear({0, y0}, {0, y1}, stops);
}

// A four-pointed twinkle.
inline void sparkle(Raster& r, V2 c, float size, Rgba colour, float opacity = 1.f) {
  float s = size, t = size * 0.22f;
  Shape spark = polygon({{c.x, c.y - s}, {c.x + t, c.y - t}, {c.x + s, c.y}, {c.x + t, c.y + t}, {c.x, c.y + s},
                         {c.x - t, c.y + t}, {c.x - s, c.y}, {c.x - t, c.y - t}});
  r.fill(circle(c, size * 0.9f), colour, 0.25f * opacity, size * 0.6f);
  r.fill(grow(spark, 0.6f), colour, opacity);
}

}  // namespace uiart
