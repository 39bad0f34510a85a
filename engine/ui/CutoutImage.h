#pragma once
#include <memory>
#include <vector>

#include "engine/render/Picture.h"
#include "engine/ui/Graphic.h"

namespace eng {

// `color` over the node's rect, except for a hole shaped like another node's Image: inside
// the hole's rect the hole picture's opaque parts stay clear and its transparent parts are
// covered, so the colour shows everywhere but the shape (a spotlight). A hole Image without
// a picture cuts a plain rectangle; a hole node without an Image cuts its rect. The hole's
// Image may be disabled: it then only lends its shape. The hole node must outlive this one
// (an ancestor, say) and sit under the same canvas.
class CutoutImage : public Graphic {
 public:
  Node* hole = nullptr;

  void draw(const DrawContext& ctx) override;

  // The hole picture with its alpha turned inside out (white, alpha 255 − a): drawn over the
  // hole's rect it covers what the shape leaves out. Null when the pixels cannot be read.
  static std::shared_ptr<Picture> invertedAlpha(const Picture& source);

 private:
  std::shared_ptr<Picture> inverted_;
  uint64_t invertedOf_ = 0, invertedVersion_ = 0;
};

}  // namespace eng
