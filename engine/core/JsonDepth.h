#pragma once
// Guards for JSON that comes from outside (downloads, stored values, files, scripts). A document
// nested far deeper than any of the game's own would make every recursive walk of it (copies,
// comparisons, dumps, the readers) overflow the stack, so it is refused before it is parsed.
#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

namespace eng {

// Far deeper than any file, stored value or message of the game (the deepest, a panel template,
// has about 15 levels).
inline constexpr std::size_t kMaxJsonDepth = 64;

// Calls `at(i, c)` for every bracket, brace and comma of `text` outside strings, from `from` on,
// until it returns false: the one walk of a document's shape that the depth guard and the cuts
// of a large array share.
template <class F>
void forEachJsonMark(std::string_view text, std::size_t from, F&& at) {
  bool inString = false, escaped = false;
  for (std::size_t i = from; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') inString = false;
      continue;
    }
    if (c == '"') inString = true;
    else if (c == '[' || c == '{' || c == ']' || c == '}' || c == ',')
      if (!at(i, c)) return;
  }
}

// The deepest nesting of arrays and objects in the text, counted without parsing it (brackets
// inside strings do not count). Stops counting once `limit` is passed.
std::size_t jsonNestingDepth(std::string_view text, std::size_t limit = kMaxJsonDepth);

inline bool jsonTooDeep(std::string_view text) { return jsonNestingDepth(text) > kMaxJsonDepth; }

// The reason given for a refused document.
std::string tooDeepReason();

// Throws std::runtime_error (tooDeepReason()) for a document nested too deep: for readers that
// already treat a parse exception as an unreadable value.
inline void requireJsonDepth(std::string_view text) {
  if (jsonTooDeep(text)) throw std::runtime_error(tooDeepReason());
}

// Parses outside JSON without throwing: a discarded value when the text is not JSON, or when it
// is nested too deep (then logged with `what`, the document's name).
template <class J = nlohmann::json>
J parseOutsideJson(std::string_view text, std::string_view what) {
  if (jsonTooDeep(text)) {
    spdlog::error("{}: {}; treated as unreadable", what, tooDeepReason());
    return J(J::value_t::discarded);
  }
  return J::parse(text, nullptr, false);
}

// A short one-line excerpt of an outside text for a log line, never the whole of it.
std::string logExcerpt(std::string_view text, std::size_t max = 120);

}  // namespace eng
