/*
 * Gathers stateless helpers for dates, text resources, screen shape, canvas coordinates and curved
 * flights. The flight functions sample a quadratic curve into points and pass them to one shared
 * routine that starts the tweens. Canvas-based results depend on MainCanvas, with fallbacks when
 * it is not set.
 */
#include "content/CommonUtil.h"

#include <spdlog/spdlog.h>

#include "common/Fun.h"
#include "engine/core/DateTime.h"
#include "engine/core/Services.h"
#include "engine/platform/Device.h"
#include "engine/platform/Files.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Node.h"
#include "engine/ui/Canvas.h"

std::string CommonUtil::builtInResourcesDir = PETALUNE_ASSETS_DIR;
eng::Canvas* CommonUtil::MainCanvas = nullptr;

int CommonUtil::DaysToTargetDate(std::string_view targetDate) {
  auto target = eng::parseDateTime(targetDate);
  if (!target) {
    spdlog::error("DaysToTargetDate: \"{}\" is not a date", targetDate);
    // The same value as for today's date, so only the log tells the two apart.
    return 0;
  }
  auto today = eng::dateOnly(eng::deviceLocalNow());
  // Today at midnight minus the target, so future dates come out negative: a target two and a half
  // days ahead gives -2.
  int64_t ms = (today - *target).count();
  return static_cast<int>(ms / 86400000);  // whole days, toward zero
}

std::string CommonUtil::getJsonContent(std::string_view _filePath, std::string_view localFilePath) {
  std::string local = Fun::StripFileLink(Fun::GetLocalPath()) + std::string(_filePath);
  // A file in the local directory overrides the built-in resource.
  if (eng::Files::isFile(local)) return eng::Files::readText(local);
  if (localFilePath.empty()) return {};
  // Built-in text resources are named without their extension.
  std::string base = builtInResourcesDir + "/" + std::string(localFilePath);
  for (const char* ext : {"", ".json", ".txt"}) {
    std::string p = base + ext;
    if (eng::Files::isFile(p)) return eng::Files::readText(p);
  }
  spdlog::error("getJsonContent: no built-in text resource \"{}\"", localFilePath);
  return {};
}

bool CommonUtil::isPad(int screenWidth, int screenHeight) {
  if (screenWidth <= 0 || screenHeight <= 0) return false;
  float ratio = static_cast<float>(screenWidth) / static_cast<float>(screenHeight);
  // Width over height: 1536x2048 gives 0.75 and passes, 1080x1920 gives 0.5625 and does not. The
  // upper bound also admits 4:3 held sideways, about 1.33.
  return ratio >= 0.69f && ratio <= 1.45f;
}

bool CommonUtil::isPad() {
  auto* d = eng::services().device;
  return d && isPad(d->screenWidth(), d->screenHeight());
}

std::vector<eng::Vec3> CommonUtil::Bezier2Path(eng::Vec3 startPos, eng::Vec3 controlPos, eng::Vec3 endPos,
                                               int pointCount) {
  std::vector<eng::Vec3> path;
  if (pointCount <= 0) return path;
  path.reserve(static_cast<size_t>(pointCount));
  // Starts at 1, so the start point is left out and the last point is exactly endPos: four points
  // use t = 0.25, 0.5, 0.75 and 1.
  for (int i = 1; i <= pointCount; ++i) {
    float t = static_cast<float>(i) / static_cast<float>(pointCount);
    float u = 1 - t;
    path.push_back(startPos * (u * u) + controlPos * (2 * t * u) + endPos * (t * t));
  }
  return path;
}

eng::Vec3 CommonUtil::FlyControlPoint(eng::Vec3 p0, eng::Vec3 p2) {
  float dist = (p0 - p2).length();
  // Steps back from p0, away from p2, by a tenth of the distance, then 3 along x. From (0,0,0) to
  // (10,0,0) this gives (-1,0,0) + (3,0,0) = (2,0,0).
  return p0 + (p0 - p2).normalized() * (0.1f * dist) + eng::Vec3{3, 0, 0};
}

eng::Vec2 CommonUtil::canvasSize() {
  const eng::Canvas* c = MainCanvas;
  if (!c) {
    auto all = eng::Canvas::canvases();
    if (!all.empty()) c = all.front();
  }
  return c ? c->size() : eng::Canvas::kReferenceResolution;
}

float CommonUtil::screenRation() {
  eng::Vec2 s = canvasSize();
  if (s.x <= 0 || s.y <= 0) return 1;
  // Relative to a 9:16 canvas: 1080x1920 gives 1, and a wider 1536x2048 gives 0.75.
  return 0.5625f / (s.x / s.y);
}

eng::Vec3 CommonUtil::WorldToUIPos(const eng::Node* trans) {
  const eng::Camera* cam = eng::Camera::main();
  if (!cam || !trans) {
    spdlog::error("WorldToUIPos: no main camera or no object");
    return {};
  }
  eng::Vec2 vp = cam->worldToViewport(trans->worldPosition());
  eng::Vec2 size = canvasSize();
  // Moves the origin from the viewport's corner to its centre: (0.75, 0.5) on a 1080x1920 canvas
  // becomes (270, 0).
  return {(vp.x - 0.5f) * size.x, (vp.y - 0.5f) * size.y, 0};
}

namespace {

eng::Tween flyAlong(eng::Node* trans, eng::Vec3 p0, std::vector<eng::Vec3> path, float duration, eng::Ease ease,
                    std::function<void()> complete, bool shrink) {
  auto* tweens = eng::services().tweens;
  if (!trans) return {};
  // Must precede the new tweens, because it stops those already running on the node, which would
  // fight over its position.
  if (tweens) tweens->kill(trans);
  trans->setWorldPosition(p0);
  if (!tweens) {
    // Nothing can animate: land at once so the caller's flow goes on.
    spdlog::error("FlyBezierMove: no tween manager; the object is placed at its target");
    if (!path.empty()) trans->setWorldPosition(path.back());
    if (shrink) trans->localScale = {0, 0, 0};
    if (complete) complete();
    return {};
  }
  // Shrinking is a separate tween of equal length; the returned handle and the completion callback
  // belong to the move alone.
  if (shrink) tweens->scaleTo(trans, {0, 0, 0}, duration);
  eng::Tween move = tweens->path(trans, std::move(path), duration, true);
  move.setEase(ease);
  if (complete) move.onComplete(std::move(complete));
  return move;
}

}  // namespace

eng::Tween CommonUtil::FlyBezierMove(eng::Node* trans, eng::Vec3 p0, eng::Vec3 p2, float duration,
                                     std::function<void()> Complete, bool isScale) {
  // Bends through a computed control point and slows toward the end; the overload below takes the
  // control point from the caller and moves at a linear pace.
  return flyAlong(trans, p0, Bezier2Path(p0, FlyControlPoint(p0, p2), p2, 1000), duration, eng::Ease::OutCubic,
                  std::move(Complete), isScale);
}

eng::Tween CommonUtil::FlyBezierMove(eng::Node* trans, eng::Vec3 p0, eng::Vec3 p1, eng::Vec3 p2, float duration,
                                     std::function<void()> Complete) {
  return flyAlong(trans, p0, Bezier2Path(p0, p1, p2, 1000), duration, eng::Ease::Linear, std::move(Complete),
                  false);
}
