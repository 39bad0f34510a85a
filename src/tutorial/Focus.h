#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "engine/ui/Image.h"

// A shape for the guide's opening: a picture drawn as the opening's Image would draw it.
// No picture: a plain rectangle.
struct FocusShape {
  std::shared_ptr<eng::Picture> picture;
  eng::ImageType type = eng::ImageType::Simple;
  eng::SliceBorder border;
  float borderScale = 1;
  // The shape of a UI picture as it is drawn (an order button, the strip).
  static FocusShape Of(const eng::Image* image);
};

class SearchLight;

// The guide's opening and its zoom: the opening starts five times its size and shrinks onto
// its target.
class Focus : public eng::Component {
 public:
  // The opening (a rect whose disabled Image lends the shape); its first child is the dimming.
  eng::Node* tutorShowArea = nullptr;
  std::vector<eng::Node*> circles;
  bool focusLocal = false;
  float scaleParam = 1;
  std::function<void()> completeAction;

  // position: canvas units from the canvas centre (y up); size: canvas units.
  void Show(eng::Vec2 position, eng::Vec2 size, const FocusShape& sp, std::function<void()> complete);
  void update(float dt) override;
  // One zoom step of dt seconds (update calls it).
  void Advance(float dt);

  eng::Image* Shape() const;
  SearchLight* Light() const;
};
