/*
 * Runs the zoom of the guide's opening. Show places and shapes tutorShowArea at five times its
 * size and stores a callback; update then shrinks it through Advance until it reaches full size
 * and the callback runs once.
 */
#include "tutorial/Focus.h"

#include <algorithm>

#include "tutorial/SearchLight.h"

FocusShape FocusShape::Of(const eng::Image* image) {
  FocusShape s;
  if (!image) return s;
  s.picture = image->picture();
  s.type = image->type == eng::ImageType::Sliced ? eng::ImageType::Sliced : eng::ImageType::Simple;
  s.border = image->border;
  s.borderScale = image->borderScale;
  return s;
}

eng::Image* Focus::Shape() const { return tutorShowArea ? tutorShowArea->getComponent<eng::Image>() : nullptr; }

SearchLight* Focus::Light() const {
  eng::Node* first = tutorShowArea ? tutorShowArea->child(0) : nullptr;
  return first ? first->getComponent<SearchLight>() : nullptr;
}

void Focus::Show(eng::Vec2 position, eng::Vec2 size, const FocusShape& sp, std::function<void()> complete) {
  focusLocal = true;
  scaleParam = 5;
  if (SearchLight* light = Light()) light->color = {0, 0, 0, 0.5f};
  node()->setActive(true);
  completeAction = std::move(complete);
  if (!tutorShowArea) return;
  tutorShowArea->localScale = {scaleParam, scaleParam, scaleParam};
  tutorShowArea->setSize(size);
  tutorShowArea->rect().anchoredPosition = position;
  if (eng::Image* img = Shape()) {
    img->setPicture(sp.picture);
    img->type = sp.type;
    img->border = sp.border;
    img->borderScale = sp.borderScale;
    img->preserveAspect = false;
  }
}

void Focus::update(float dt) { Advance(dt); }

void Focus::Advance(float dt) {
  if (!focusLocal) return;
  // Each step covers 10 * dt of the remaining distance: at dt 0.05 the scale goes from 5 to 3,
  // then to 2. The cap at 1 keeps a long frame from overshooting.
  scaleParam = eng::lerp(scaleParam, 1.f, std::min(10.f * dt, 1.f));
  // Short steps only creep towards 1, so the last 0.02 is snapped.
  if (scaleParam <= 1.02f) {
    focusLocal = false;
    scaleParam = 1;
  }
  if (tutorShowArea) tutorShowArea->localScale = {scaleParam, scaleParam, scaleParam};
  if (!focusLocal && completeAction) {
    // Moved out before the call, so a callback that calls Show keeps its new completeAction.
    auto done = std::move(completeAction);
    completeAction = nullptr;
    done();
  }
}
