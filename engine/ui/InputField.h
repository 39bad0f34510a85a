#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "engine/input/PointerHandler.h"
#include "engine/input/TextReceiver.h"
#include "engine/scene/Node.h"

namespace eng {

class Text;

// A one-line text field. A tap gives it the keyboard focus (the input system's text focus, which
// opens the system's input method in a window); typed text then arrives through Input, so a
// scripted "type" and a real keyboard take the same path. The shown text is the `textComponent`
// (the child "Text" unless set), the hint is the child "Placeholder", shown while the field is
// empty. The field never logs what it holds: it takes names and ID numbers.
class InputField : public Component, public PointerHandler, public TextReceiver {
 public:
  // Most characters (code points) the field takes; 0: no limit. Longer input is cut.
  size_t characterLimit = 0;
  // Drawn after the text while the field has the focus.
  std::string caret = "|";
  Text* textComponent = nullptr;
  Node* placeholder = nullptr;
  // After every change of the text, with the new text.
  std::function<void(const std::string&)> onValueChanged;
  // Enter was pressed while focused.
  std::function<void()> onSubmit;

  const std::string& text() const { return text_; }
  // Replaces the text (cut to the limit; invalid UTF-8 and control characters dropped).
  void setText(std::string_view t);
  void clear() { setText({}); }
  // Code points in the text.
  size_t length() const;

  bool focused() const { return focused_; }
  void focus();
  void blur();

  void onTextInput(std::string_view utf8) override;
  void onTextKey(TextKey key) override;
  Rect screenArea() const override;

  bool wantsPointer(PointerEventType type) const override { return type == PointerEventType::Tap; }
  void onTap(const PointerEvent&) override { focus(); }

  void start() override;
  void onDisable() override { blur(); }
  // Children are gone by now: give the focus back without touching them.
  void onDestroy() override;

  // The field that has the focus, if any.
  static InputField* focusedField();

 private:
  void refresh();
  void release(bool redraw);
  void changed();
  std::string text_;
  bool focused_ = false;
};

// Valid UTF-8 of `in` without control characters (and, when maxCodePoints > 0, at most that
// many code points).
std::string sanitizeTextInput(std::string_view in, size_t maxCodePoints = 0);
size_t utf8Length(std::string_view s);

}  // namespace eng
