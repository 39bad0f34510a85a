#pragma once
#include <memory>
#include <vector>

#include "engine/render/Picture.h"
#include "engine/ui/Graphic.h"

namespace eng {

enum class ImageType { Simple, Sliced, Filled };
enum class FillMethod { Horizontal, Vertical, Radial360 };
// Where the fill starts: Left/Right for Horizontal, Bottom/Top for Vertical, any of the
// four for Radial360 (the edge the sweep starts from).
enum class FillOrigin { Left, Right, Bottom, Top };

// Nine-slice border, in picture pixels.
struct SliceBorder {
  float left = 0, bottom = 0, right = 0, top = 0;
  bool empty() const { return left <= 0 && bottom <= 0 && right <= 0 && top <= 0; }
};

// A picture stretched over the node's rect, tinted by `color`.
// Without a picture it draws a plain rectangle in `color` (a panel backdrop, a blocker).
class Image : public Graphic {
 public:
  Image() = default;
  explicit Image(std::shared_ptr<Picture> picture) : picture_(std::move(picture)) {}

  const std::shared_ptr<Picture>& picture() const { return picture_; }
  void setPicture(std::shared_ptr<Picture> p) { picture_ = std::move(p); }
  // Resizes the node's rect to the picture's pixel size.
  void setNativeSize();

  ImageType type = ImageType::Simple;
  SliceBorder border;
  // Canvas units per picture pixel for the slice borders.
  float borderScale = 1;
  FillMethod fillMethod = FillMethod::Horizontal;
  FillOrigin fillOrigin = FillOrigin::Left;
  bool fillClockwise = true;
  float fillAmount = 1;  // 0..1, clamped when drawn
  // Keeps the picture's proportions inside the rect (Simple and Filled).
  bool preserveAspect = false;
  // Draw an empty rectangle (no picture) at all; off turns a picture-less image invisible.
  bool drawWithoutPicture = true;

  void draw(const DrawContext& ctx) override;

  // The triangles this image draws, in its local frame (y up); uvs in 0..1 of the picture.
  // Exposed so the mesh can be checked without a renderer.
  void buildMesh(std::vector<Vertex>& out) const;
  // The rect the picture covers in the local frame (after preserveAspect).
  Rect drawRect() const;

 private:
  std::shared_ptr<Picture> picture_;
};

}  // namespace eng
