#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

#include "engine/tween/TweenManager.h"

namespace eng {
class Canvas;
class Node;
}

// Screen geometry, curved flights and small content helpers.
class CommonUtil {
 public:
  // Folder of the built-in resources (texts, pictures, templates).
  static std::string builtInResourcesDir;

  // Today (device clock) minus the date in the text, in whole days; 0 with an error log when
  // the text is not a date.
  static int DaysToTargetDate(std::string_view targetDate);

  // Text of the writable data directory + _filePath if that file exists; else the built-in text
  // resource localFilePath when it is not empty; else "".
  static std::string getJsonContent(std::string_view _filePath, std::string_view localFilePath);

  // Width / height between 0.69 and 1.45 (tablet-like).
  static bool isPad();
  static bool isPad(int screenWidth, int screenHeight);

  // pointCount points of the quadratic Bezier from start over control to end; the start point
  // is left out, the end point is the last one.
  static std::vector<eng::Vec3> Bezier2Path(eng::Vec3 startPos, eng::Vec3 controlPos, eng::Vec3 endPos,
                                            int pointCount);
  // The UI canvas the screen helpers measure; unset: the lowest-sorted canvas, else the
  // 1080 x 1920 reference.
  static eng::Canvas* MainCanvas;
  static eng::Vec2 canvasSize();
  // 0.5625 / (canvas width / canvas height): 1 on a 9:16 screen, more on wider ones.
  static float screenRation();
  // The node's world position through the main camera, as an offset from the canvas centre in
  // canvas units (z 0). Without a main camera: (0, 0, 0) and an error log.
  static eng::Vec3 WorldToUIPos(const eng::Node* trans);

  // Flies the node from p0 to p2 along a curve bowing a little behind the start and to the
  // right, in duration seconds with cubic ease-out, optionally shrinking to nothing; then
  // calls Complete. Running tweens of the node are stopped first.
  static eng::Tween FlyBezierMove(eng::Node* trans, eng::Vec3 p0, eng::Vec3 p2, float duration,
                                  std::function<void()> Complete, bool isScale);
  // The same over the given control point, with linear easing and no shrinking.
  static eng::Tween FlyBezierMove(eng::Node* trans, eng::Vec3 p0, eng::Vec3 p1, eng::Vec3 p2, float duration,
                                  std::function<void()> Complete);

  // Control point of the one-target flight: a little behind p0 and 3 units to the right.
  static eng::Vec3 FlyControlPoint(eng::Vec3 p0, eng::Vec3 p2);
};
