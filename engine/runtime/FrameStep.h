#pragma once

namespace eng {

// One frame of the engine's services, in the order the frame loop runs them: frame time,
// input gestures, network completions, routines, scene loads, component updates, tweens and
// the sweep of destroyed nodes. Services not set up are skipped. The App calls it every frame;
// test worlds call it to run frames exactly as the game does.
void stepFrame(double unscaledSeconds);

}  // namespace eng
