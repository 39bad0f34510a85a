/*
 * Measures the nesting of JSON text without parsing it, and words the log texts for outside
 * documents.
 */
#include "engine/core/JsonDepth.h"

namespace eng {

// The walk ends at the first bracket past the limit, so with 64 the result is at most 65. A stray
// closing bracket at depth 0 is ignored, which keeps the unsigned count from wrapping.
std::size_t jsonNestingDepth(std::string_view text, std::size_t limit) {
  std::size_t depth = 0, deepest = 0;
  forEachJsonMark(text, 0, [&](std::size_t, char c) {
    if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
      return deepest <= limit;
    }
    if ((c == ']' || c == '}') && depth > 0) --depth;
    return true;
  });
  return deepest;
}

std::string tooDeepReason() { return "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels"; }

std::string logExcerpt(std::string_view text, std::size_t max) {
  std::string out;
  out.reserve(std::min(text.size(), max) + 16);
  std::size_t cut = std::min(text.size(), max);
  // Never end inside a UTF-8 character.
  while (cut > 0 && cut < text.size() && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  for (char c : text.substr(0, cut)) out.push_back(c == '\n' || c == '\r' ? ' ' : c);
  if (cut < text.size()) out += "... (" + std::to_string(text.size()) + " bytes)";
  return out;
}

}  // namespace eng
