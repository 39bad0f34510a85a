/*
 * Appends native analytics calls as JSON lines to a local file, which is opened anew for each
 * call. With no writable path known, calls are dropped silently.
 */
#include "analytics/NativeAnalytics.h"

#include <spdlog/spdlog.h>

#include <filesystem>
#include <fstream>

#include "engine/core/Services.h"
#include "engine/platform/Files.h"

namespace analytics_native {

namespace {
std::string& directory() {
  static std::string d;
  return d;
}
}  // namespace

void SetDirectory(const std::string& dir) { directory() = dir; }

std::string FilePath() {
  // The engine's files service, when there is one, wins over SetDirectory.
  if (auto* files = eng::services().files) return files->writablePath(kFileName);
  if (directory().empty()) return {};
  return (std::filesystem::path(eng::Files::stripFileScheme(directory())) / kFileName).string();
}

bool Available() { return !FilePath().empty(); }

void Call(const std::string& cls, const std::string& method, const nlohmann::ordered_json& args) {
  std::string path = FilePath();
  if (path.empty()) return;
  nlohmann::ordered_json line{{"class", cls}, {"method", method}, {"args", args}};
  std::error_code ec;
  // With ec a failure here does not throw; it shows when the open below fails.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  // Binary mode keeps the line end a single newline character on Windows too.
  std::ofstream out(path, std::ios::app | std::ios::binary);
  if (!out) {
    spdlog::error("analytics: cannot append to {}", path);
    return;
  }
  out << line.dump() << '\n';
}

}  // namespace analytics_native
