/*
 * Decodes package bytes into an in-memory map of named entries and works out where a downloaded
 * package is kept on disk. Loading from a path only reads the file and hands its bytes to the
 * in-memory decoder, so a caller gets either a fully decoded archive or null. The disk location
 * follows from the address and version under the writable directory.
 */
#include "content/AssetArchive.h"

#include <cstdio>

#include "content/ContentSettings.h"
#include "content/PkgCodec.h"
#include "engine/platform/Files.h"

std::shared_ptr<AssetArchive> AssetArchive::fromBytes(std::string name, std::string_view bytes, std::string* error) {
  std::string storage, err;
  pkgfmt::BodyView body;
  if (!pkgfmt::decodeFile(bytes, storage, body, err, ContentSettings::decodeLimits())) {
    if (error) *error = err;
    return nullptr;
  }
  auto a = std::make_shared<AssetArchive>();
  a->name_ = std::move(name);
  a->version_ = body.version;
  // Names and data are copied into strings the archive owns, so it outlives the caller's bytes and
  // the local storage. If a name came twice, the later data would win.
  for (const auto& e : body.entries) a->entries_[std::string(e.name)] = std::string(e.data);
  return a;
}

std::shared_ptr<AssetArchive> AssetArchive::fromFile(std::string name, const std::string& path, std::string* error) {
  std::string err;
  auto bytes = eng::Files::readBytes(path, &err);
  if (!bytes) {
    if (error) *error = err.empty() ? "cannot read " + path : err;
    return nullptr;
  }
  return fromBytes(std::move(name), *bytes, error);
}

// The pointer refers into the archive's own map, so it is valid only while the archive lives.
const std::string* AssetArchive::find(const std::string& entry) const {
  auto it = entries_.find(entry);
  return it == entries_.end() ? nullptr : &it->second;
}

std::vector<std::string> AssetArchive::entryNames() const {
  std::vector<std::string> out;
  out.reserve(entries_.size());
  for (const auto& [k, v] : entries_) out.push_back(k);
  return out;
}

std::string ArchiveCache::cachedPath(const std::string& url, int32_t version) {
  eng::Files* files = ContentSettings::files("the archive cache");
  if (!files) return {};
  std::string_view u = url;
  if (auto q = u.find_first_of("?#"); q != std::string_view::npos) u = u.substr(0, q);
  const auto slash = u.find_last_of('/');
  const std::string fileName(slash == std::string_view::npos ? u : u.substr(slash + 1));
  if (fileName.empty() || fileName == "." || fileName == "..") return {};
  // One folder per address (FNV-1a, stable across runs and builds), one sub-folder per version.
  uint64_t h = 1469598103934665603ull;
  // The hash covers the whole address, query included, although the file name drops it:
  // "x/ui.pkg?t=1" at version 3 ends in "/3/ui.pkg", but in another folder than "x/ui.pkg?t=2".
  for (unsigned char c : url) h = (h ^ c) * 1099511628211ull;
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
  return files->writableDir() + "/ArchiveCache/" + hex + "/" + std::to_string(version) + "/" + fileName;
}
