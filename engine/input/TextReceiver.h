#pragma once
#include <string_view>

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
};

}  // namespace eng
