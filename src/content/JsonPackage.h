#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "content/PkgCodec.h"

// A decoded content package.
struct PkgInfo {
  int32_t pkgver = 0;
  int32_t size = 0;
  // Entry names in table order.
  std::vector<std::string> list;
  // Entry name -> text; the text is filled for the "json" package only (empty for the others,
  // whose data goes to files).
  std::map<std::string, std::string> data;

  // {"pkgver","size","list","data"} in that order; "data" follows the table order.
  nlohmann::ordered_json toJson() const;
};

class JsonPackage {
 public:
  // Decodes a package body (already decompressed). For "json" the entries' texts go into the
  // result; for any other package each entry is written to <writable dir>/<name> and then the
  // completion marker <writable dir>/res/data/<pkgver>/<filename>.dataok is written.
  // A body that does not check out (lengths past its end, unsafe names) gives nothing and writes
  // nothing; `error` says why. A name repeated in the body keeps its first entry; the repeat is
  // skipped with a logged error. The marker is left out when an entry could not be
  // written, so the next start unpacks again.
  static std::optional<PkgInfo> GetJsonFromPkg(std::string_view bytes, const std::string& filename,
                                               std::string* error = nullptr);

  // Unpacks a whole non-"json" package file (compressed) as GetJsonFromPkg unpacks its body,
  // decoding it through a small window: each entry is written as its bytes arrive, to a
  // temporary that takes its name only once the whole package decoded and checked out.
  static std::optional<PkgInfo> UnpackPackage(std::string_view file, const std::string& filename,
                                              const pkgfmt::Limits& limits, std::string* error = nullptr);

  // Whether an entry name lands on one of the game's own files or folders in the writable data
  // directory (the settings store, the save tables, the log, the package and archive caches);
  // such entries are never unpacked.
  static bool isGameFile(std::string_view name);

  // Text of the completion marker: the package as JSON; never throws, whatever the names hold.
  static std::string markerText(const PkgInfo& info);

  // Path of the completion marker of a non-"json" package.
  static std::string markerPath(const std::string& writableDir, int32_t pkgver, const std::string& filename);
};
