#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace eng {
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
  // Control point of the one-target flight: a little behind p0 and 3 units to the right.
  static eng::Vec3 FlyControlPoint(eng::Vec3 p0, eng::Vec3 p2);
};
