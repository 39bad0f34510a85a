/*
 * Turns one slice of real time into scaled and unscaled deltas and hands them to whichever
 * services are registered. Scenes sweep last, so nodes marked by destroy() earlier in the frame
 * are still in place while tweens update.
 */
#include "engine/runtime/FrameStep.h"

#include "engine/core/FrameTime.h"
#include "engine/core/Services.h"
#include "engine/input/Input.h"
#include "engine/platform/Http.h"
#include "engine/scene/Routine.h"
#include "engine/scene/SceneManager.h"
#include "engine/tween/TweenManager.h"

namespace eng {

void stepFrame(double unscaledSeconds) {
  FrameTime& ft = frameTime();
  ft.unscaledDeltaTime = static_cast<float>(unscaledSeconds);
  // A timeScale of 0 freezes deltaTime and time, while unscaledTime keeps advancing.
  ft.deltaTime = ft.unscaledDeltaTime * ft.timeScale;
  ft.time += ft.deltaTime;
  ft.unscaledTime += unscaledSeconds;
  ++ft.frameCount;

  Services& s = services();
  if (s.input) s.input->update(ft.unscaledDeltaTime);
  if (s.http) s.http->poll();
  if (s.routines) s.routines->tick(ft.deltaTime, ft.unscaledDeltaTime);
  if (s.scenes) {
    s.scenes->tick();
    s.scenes->updateAll(ft.deltaTime);
  }
  if (s.tweens) s.tweens->update(ft.deltaTime, ft.unscaledDeltaTime);
  if (s.scenes) s.scenes->sweepDestroyed();
}

}  // namespace eng
