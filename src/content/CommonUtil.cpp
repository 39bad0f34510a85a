#include "content/CommonUtil.h"

#include <spdlog/spdlog.h>

#include "content/Fun.h"
#include "engine/core/DateTime.h"
#include "engine/core/Services.h"
#include "engine/platform/Device.h"
#include "engine/platform/Files.h"

std::string CommonUtil::builtInResourcesDir = PETALUNE_ASSETS_DIR;

int CommonUtil::DaysToTargetDate(std::string_view targetDate) {
  auto target = eng::parseDateTime(targetDate);
  if (!target) {
    spdlog::error("DaysToTargetDate: \"{}\" is not a date", targetDate);
    return 0;
  }
  auto today = eng::dateOnly(eng::deviceLocalNow());
  int64_t ms = (today - *target).count();
  return static_cast<int>(ms / 86400000);  // whole days, toward zero
}

std::string CommonUtil::getJsonContent(std::string_view _filePath, std::string_view localFilePath) {
  std::string local = Fun::StripFileLink(Fun::GetLocalPath()) + std::string(_filePath);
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
  for (int i = 1; i <= pointCount; ++i) {
    float t = static_cast<float>(i) / static_cast<float>(pointCount);
    float u = 1 - t;
    path.push_back(startPos * (u * u) + controlPos * (2 * t * u) + endPos * (t * t));
  }
  return path;
}

eng::Vec3 CommonUtil::FlyControlPoint(eng::Vec3 p0, eng::Vec3 p2) {
  float dist = (p0 - p2).length();
  return p0 + (p0 - p2).normalized() * (0.1f * dist) + eng::Vec3{3, 0, 0};
}
