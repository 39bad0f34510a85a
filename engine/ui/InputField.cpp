#include "engine/ui/InputField.h"

#include <spdlog/spdlog.h>

#include "engine/core/Services.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Font.h"
#include "engine/ui/Text.h"

namespace eng {

namespace {
InputField* g_focused = nullptr;

// Length of the UTF-8 sequence starting at s[i] and its code point; 0 when it is not valid.
size_t decodeOne(std::string_view s, size_t i, uint32_t& cp) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  size_t n;
  if (b0 < 0x80) {
    cp = b0;
    return 1;
  } else if ((b0 & 0xE0) == 0xC0) {
    n = 2;
    cp = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    n = 3;
    cp = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    n = 4;
    cp = b0 & 0x07;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the input is refused before its missing bytes are read.
  if (i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: C3 A9 starts at 3 and gives 3 * 64 + 41 = 0xE9.
    cp = (cp << 6) | (b & 0x3F);
  }
  // Overlong forms, surrogates and values past Unicode are not text.
  static const uint32_t minOf[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < minOf[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}
}  // namespace

std::string sanitizeTextInput(std::string_view in, size_t maxCodePoints) {
  std::string out;
  size_t count = 0;
  for (size_t i = 0; i < in.size();) {
    uint32_t cp = 0;
    size_t n = decodeOne(in, i, cp);
    if (n == 0) {
      // Just the bad byte is skipped, so decoding picks up again at the next valid lead byte.
      ++i;
      continue;
    }
    const bool control = cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0);
    if (!control) {
      // Dropped characters are not counted, so they use up none of the limit.
      if (maxCodePoints > 0 && count == maxCodePoints) break;
      out.append(in.substr(i, n));
      ++count;
    }
    i += n;
  }
  return out;
}

size_t utf8Length(std::string_view s) {
  size_t count = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++count;
  return count;
}

InputField* InputField::focusedField() { return g_focused; }

void InputField::start() { refresh(); }

size_t InputField::length() const { return utf8Length(text_); }

void InputField::setText(std::string_view t) {
  std::string clean = sanitizeTextInput(t, characterLimit);
  // Comparing the cleaned text means a handler that sets the same text again causes no further
  // callback.
  if (clean == text_) return;
  text_ = std::move(clean);
  changed();
}

void InputField::focus() {
  if (focused_) return;
  // Handed over without closing the system's text input in between.
  if (g_focused && g_focused != this) {
    g_focused->focused_ = false;
    g_focused->refresh();
  }
  focused_ = true;
  g_focused = this;
  if (Input* in = services().input) in->setTextFocus(this);
  // A player may type any glyph: fonts still to come are wanted now.
  Fonts::wantAllGlyphs();
  // Tools that type through the window wait for this before the first key.
  spdlog::debug("text field {} has the keyboard focus", node() ? node()->name() : std::string());
  refresh();
}

void InputField::blur() { release(true); }

void InputField::onDestroy() {
  release(false);
  textComponent = nullptr;
  placeholder = nullptr;
}

void InputField::release(bool redraw) {
  if (!focused_) return;
  focused_ = false;
  if (g_focused == this) g_focused = nullptr;
  // Another receiver may hold the text focus by now, and it must keep it.
  if (Input* in = services().input)
    if (in->textFocus() == this) in->setTextFocus(nullptr);
  if (redraw) refresh();
}

void InputField::onTextInput(std::string_view utf8) {
  if (!focused_) return;
  std::string add = sanitizeTextInput(utf8);
  if (add.empty()) return;
  if (characterLimit > 0) {
    const size_t have = length();
    if (have >= characterLimit) return;
    // The room left is at least 1 here; a 0 would mean no limit. With a limit of 5 and 3 held,
    // "abcd" adds "ab".
    add = sanitizeTextInput(add, characterLimit - have);
  }
  text_ += add;
  changed();
}

void InputField::onTextKey(TextKey key) {
  if (!focused_) return;
  if (key == TextKey::Enter) {
    if (onSubmit) onSubmit();
    return;
  }
  if (text_.empty()) return;
  // Back over the continuation bytes to the start of the last code point.
  size_t i = text_.size() - 1;
  while (i > 0 && (static_cast<unsigned char>(text_[i]) & 0xC0) == 0x80) --i;
  // Removes one code point, so a letter followed by a combining accent loses the accent first.
  text_.erase(i);
  changed();
}

Rect InputField::screenArea() const {
  Node* n = node();
  Canvas* c = n ? n->getComponentInParent<Canvas>() : nullptr;
  if (!c) return {};
  return transformedBounds(c->canvasToScreenMatrix() * c->nodeToCanvas(*n), n->localRect());
}

void InputField::changed() {
  // How many characters, never which: what is typed may be a name or an ID number.
  spdlog::debug("text field {} holds {} characters", node() ? node()->name() : std::string(), length());
  refresh();
  if (onValueChanged) onValueChanged(text_);
}

void InputField::refresh() {
  // Bound on first use: a template builds the children after the component.
  if (!textComponent)
    if (Node* t = node()->find("Text")) textComponent = t->getComponent<Text>();
  if (!placeholder) placeholder = node()->find("Placeholder");
  if (textComponent) textComponent->setText(focused_ ? text_ + caret : text_);
  if (placeholder) placeholder->setActive(text_.empty() && !focused_);
}

}  // namespace eng
