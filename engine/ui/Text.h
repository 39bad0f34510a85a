#pragma once
#include <memory>
#include <string>

#include "engine/render/Picture.h"
#include "engine/ui/Graphic.h"

namespace eng {

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Middle, Bottom };

// A label drawn with the game font inside the node's rect. The text picture is made at the
// on-screen pixel size (font size × the canvas scale) and kept until something it depends
// on changes; a colour-only change (a fade) re-tints it without making it again.
class Text : public Graphic {
 public:
  Text();
  explicit Text(std::string text);

  const std::string& text() const { return text_; }
  void setText(std::string t) { text_ = std::move(t); }

  float fontSize = 36;  // canvas units
  HAlign alignment = HAlign::Left;
  VAlign verticalAlignment = VAlign::Top;
  bool wrap = true;  // within the rect width
  bool bold = false;
  bool outline = false;
  Color outlineColor = Color::black();
  float outlineWidth = 2;  // canvas units
  // Shrinks the font (down to minFontSize) until the text fits the rect.
  bool bestFit = false;
  float minFontSize = 10;
  float lineSpacing = 1;

  // Size the text takes at its font size, wrapped within the rect width when wrap is on.
  Vec2 preferredSize() const;
  // The same, wrapped within maxWidth (0: one line per "\n").
  Vec2 preferredSize(float maxWidth) const;

  void draw(const DrawContext& ctx) override;

  // The picture of the last draw (null for an empty text) and how often it was made.
  const std::shared_ptr<Picture>& renderedPicture() const { return picture_; }
  int rebuildCount() const { return rebuilds_; }
  // Font size in pixels chosen by the last draw (after best fit).
  int renderedPixelSize() const { return renderedPx_; }

 private:
  struct Key {
    std::string text;
    int pixelSize = 0, wrapPx = 0, fitHeightPx = 0, outlinePx = 0;
    bool bold = false, bestFit = false;
    int align = 0;
    int face = 0;  // of Fonts::faceFor
    float lineSpacing = 1;
    uint32_t fillRgb = 0, outlineRgb = 0;  // only when outlined (otherwise tinted)
    bool operator==(const Key&) const = default;
  };
  void rebuild(const Key& want, int minPixelSize);

  // The face for text_, picked again when the text or the font chain changes.
  int face();

  std::string text_;
  Key key_;
  std::string faceText_;
  uint64_t faceGeneration_ = 0;
  int face_ = 0;
  std::shared_ptr<Picture> picture_;
  int renderedPx_ = 0;
  int rebuilds_ = 0;
};

}  // namespace eng
