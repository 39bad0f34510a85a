#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Routine.h"

namespace eng {
class HttpRequest;
class Node;
}  // namespace eng
class AssetArchive;

enum class DownloadState : int32_t { idle = 0, downloading = 1, fail = 2, finish = 3, NotDownLoadAnymore = 4 };
enum class DownloadType : int32_t { Text = 1, Texture = 2, Archive = 3, PKG = 4 };

// A download job: carries its own state and reports to its completion callback. Jobs are held by
// shared_ptr; a started job keeps itself alive until it ends.
class DownloadObj : public std::enable_shared_from_this<DownloadObj> {
 public:
  virtual ~DownloadObj() = default;

  std::string downloadUrl;
  // Text jobs: where the text is saved, relative to the writable data directory.
  std::string localSaveAddress;
  int32_t TryTimes = 0;
  DownloadState state = DownloadState::idle;
  DownloadType downloadType = DownloadType::Text;
  // Completion of text and picture jobs.
  std::function<void(DownloadObj&)> completeAction;
  // The downloaded text of a text job.
  std::string content;
  // Picture jobs: the display object that receives the picture (a node with an Image).
  eng::Node* showObj = nullptr;
  // The request in flight, for getProgress.
  std::shared_ptr<eng::HttpRequest> webRequest;
  // Picture jobs: sub-folder of the writable data directory for the cached file.
  std::string folderName;

  // Starts the job (text and picture jobs; packages and archives override).
  virtual void BeginDownload();
  // Gives up: NotDownLoadAnymore, then the completion callback.
  void NotDownloadAnyMore();
  // Keeps the text and writes it to <writable dir>/<localSaveAddress>.
  void saveToFile(const std::string& _content);
  // Download progress of the request in flight, 0..1; 1 when none is.
  double getProgress() const;
};

// A content package job: "game" or "json". Started at once, never queued.
class DownloadPkgObj : public DownloadObj {
 public:
  explicit DownloadPkgObj(std::string filename, bool loadLocal = false);

  std::string fileName;
  const std::string& GetFileName() const { return fileName; }
  // The package job's own completion; the base's stays empty.
  std::function<void(DownloadPkgObj&)> completeAction;
  // Use the built-in copy only.
  bool loadLocal = false;

  void BeginDownload() override;

  // Obtains the package (built-in, cached or CDN copy) and decodes it; *result is the outcome.
  eng::Routine LoadPkg(std::string filename, std::shared_ptr<bool> result);
  // Decodes the built-in copy.
  eng::Routine LoadLocalPkg(std::string filename, std::shared_ptr<bool> result);
  // Decompresses and decodes package file bytes; for "json" publishes every entry whose name
  // contains "json" into GlobalData::commonJson (rule files that do not load are logged by
  // name). False (logged, nothing published) when the bytes do not decode.
  bool ProcessPKG(const std::string& _d, const std::string& filename);

  // Package locations.
  static std::string builtinPath(const std::string& filename);
  static std::string cachedPath(const std::string& filename, int32_t ver);
  static std::string cdnUrl(const std::string& filename, int32_t ver);

 private:
  eng::Routine run(std::shared_ptr<DownloadPkgObj> self);
  // The package of the wanted version cannot be used (`why`): the newest good cached version,
  // else the built-in copy, all logged.
  eng::Routine LoadFallback(std::string filename, int32_t except, std::string why, std::shared_ptr<bool> result);
  // Uses the newest cached version other than `except` whose copy is good ("json": every rule
  // file loads; others: a completed unpack); for "json" only the entries in `only` when given.
  bool UseNewestGoodCached(const std::string& filename, int32_t except, const std::vector<std::string>* only);
};

// An engine asset archive job.
class DownloadArchiveObj : public DownloadObj {
 public:
  DownloadArchiveObj(std::string assetName, int32_t version);

  std::string assetName;
  int32_t version = 1;
  std::shared_ptr<AssetArchive> asset;
  std::function<void(DownloadArchiveObj&)> completeAction;

  void BeginDownload() override;

 private:
  eng::Routine run(std::shared_ptr<DownloadArchiveObj> self);
};
