/*
 * Turns names without extension into files under one root folder and loads them as text or
 * pictures. Both loaders go through resolve, which refuses unsafe paths before looking at the
 * disk. Pictures are remembered under the path asked for, weakly when loaded and as missing when
 * not, until clearCache.
 */
#include "engine/platform/Resources.h"

#include <spdlog/spdlog.h>

#include <filesystem>

#include "engine/core/LateFiles.h"
#include "engine/platform/Files.h"
#include "engine/render/Picture.h"

namespace eng {

namespace fs = std::filesystem;

Resources::Resources(std::string root) : root_(Files::stripFileScheme(root)) {}

bool Resources::isSafePath(std::string_view path) {
  if (path.empty()) return false;
  if (path.front() == '/' || path.front() == '\\') return false;
  if (path.size() >= 2 && path[1] == ':') return false;  // a drive letter
  if (path.find('\0') != std::string_view::npos) return false;
  size_t pos = 0;
  // Only whole segments count: "a/.." splits into "a" and ".." and is refused, while "a..b"
  // passes.
  while (pos <= path.size()) {
    size_t end = path.find_first_of("/\\", pos);
    if (end == std::string_view::npos) end = path.size();
    if (path.substr(pos, end - pos) == "..") return false;
    pos = end + 1;
  }
  return true;
}

std::optional<std::string> Resources::resolve(std::string_view path,
                                              std::initializer_list<std::string_view> extensions) const {
  if (!isSafePath(path)) {
    spdlog::error("resource path refused (outside the resources folder): {}", path);
    return std::nullopt;
  }
  for (std::string_view ext : extensions) {
    std::string candidate = (fs::path(root_) / std::string(path)).string();
    // Appended rather than replaced, so a dot in the name survives: "v1.2" becomes "v1.2.png".
    candidate += ext;
    // A late file is named before it is there: its consumer waits for it.
    if (Files::isFile(candidate) || LateFiles::pending(candidate)) return candidate;
  }
  return std::nullopt;
}

std::optional<std::string> Resources::loadText(std::string_view path) const {
  auto file = resolve(path, {".json", ".txt", ""});
  if (!file) return std::nullopt;
  std::string error;
  auto bytes = Files::readBytes(*file, &error);
  if (!bytes) {
    spdlog::error("resource {} could not be read: {}", *file, error);
    return std::nullopt;
  }
  // Drops a UTF-8 byte order mark; a file shorter than three bytes simply compares unequal.
  if (bytes->compare(0, 3, "\xEF\xBB\xBF") == 0) bytes->erase(0, 3);
  return bytes;
}

std::shared_ptr<Picture> Resources::loadPicture(std::string_view path) {
  std::string key(path);
  if (missing_.count(key)) return nullptr;
  // A new key gets an empty entry, which locks to null just like an expired one and falls through
  // to loading.
  auto& cached = pictures_[key];
  if (auto alive = cached.lock()) return alive;
  std::shared_ptr<Picture> picture;
  if (auto file = resolve(path, {".png", ".jpg"})) {
    picture = Picture::fromFile(*file);  // logs a file it cannot decode
  } else if (isSafePath(path)) {
    // A refused path was already logged by resolve.
    spdlog::error("resource picture not found: {}", path);
  }
  // A file that fails to decode also counts as missing, so it is not retried before clearCache.
  if (picture)
    cached = picture;
  else
    missing_.insert(key);
  return picture;
}

size_t Resources::cachedPictures() const {
  size_t n = 0;
  // Entries outlive their pictures, so the map's size would count too many.
  for (const auto& [path, picture] : pictures_) n += picture.expired() ? 0 : 1;
  return n;
}

}  // namespace eng
