#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Stand-in for the engine's asset archives (bundles of named assets). An archive file uses the
// content package container: a version and named entries, LZMA-compressed.
class AssetArchive {
 public:
  // Decodes archive bytes; nullptr with `error` set when they do not decode.
  static std::shared_ptr<AssetArchive> fromBytes(std::string name, std::string_view bytes, std::string* error = nullptr);
  static std::shared_ptr<AssetArchive> fromFile(std::string name, const std::string& path, std::string* error = nullptr);

  const std::string& name() const { return name_; }
  int32_t version() const { return version_; }
  bool has(const std::string& entry) const { return entries_.count(entry) != 0; }
  // The entry's bytes, or nullptr when the archive has no such entry.
  const std::string* find(const std::string& entry) const;
  std::vector<std::string> entryNames() const;

 private:
  std::string name_;
  int32_t version_ = 0;
  std::map<std::string, std::string> entries_;
};

// The platform's versioned archive cache: an archive fetched for (address, version) is kept in
// the writable data directory and reused for that version without any network access.
class ArchiveCache {
 public:
  // Where the archive of `url` at `version` is kept; empty when there is no file system or the
  // address has no usable file name.
  static std::string cachedPath(const std::string& url, int32_t version);
};
