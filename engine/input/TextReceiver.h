#pragma once
#include <string_view>

#include "engine/core/Math.h"

namespace eng {

// Editing keys a text field reacts to besides typed text.
enum class TextKey { Backspace, Enter };

// Implemented by the one text field that has the keyboard focus. Typed text arrives in UTF-8,
// already composed by the system's input method (Chinese names come through as whole characters).
class TextReceiver {
 public:
  virtual ~TextReceiver() = default;
  virtual void onTextInput(std::string_view utf8) = 0;
  virtual void onTextKey(TextKey key) = 0;
  // Where the receiver is on screen, in pixels from the top-left (empty: not known). A page puts
  // the browser's input there, so the input method's candidates and the keyboard follow it.
  virtual Rect screenArea() const { return {}; }
};

}  // namespace eng
