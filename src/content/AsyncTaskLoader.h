#pragma once
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

#include "content/DownloadObj.h"
#include "engine/scene/Node.h"
#include "engine/scene/Routine.h"

// A finished picture response kept in the loader's cache.
struct WebResponse {
  std::string url;
  std::string bytes;
  // The file name of the address (for logs).
  std::string name;
};

// What a display object is waiting for. Only the latest request of a display object counts.
struct LoadInfo {
  int32_t gid = 0;
  std::string path;
  eng::Node* obj = nullptr;
  bool giveup = false;
};

// Network and file work behind the download jobs: archives, pictures (with a bounded response
// cache and last-request-wins per display object) and texts.
class AsyncTaskLoader : public eng::Component {
 public:
  static AsyncTaskLoader* instance;
  static AsyncTaskLoader* inst() { return instance; }

  std::map<std::string, std::shared_ptr<WebResponse>> dictRES;
  std::deque<std::string> listRES;  // addresses in insertion order, oldest first
  int32_t memMax = 1000;
  std::unordered_map<int32_t, LoadInfo> dictObject;

  // Routines. Their outcome goes to the job and, when given, to *result.
  eng::Routine DownloadArchive(std::shared_ptr<DownloadArchiveObj> obj,
                               std::shared_ptr<std::shared_ptr<AssetArchive>> result = nullptr);
  eng::Routine pictureLoader(std::string path, eng::Node* showObj, std::shared_ptr<DownloadObj> obj,
                             std::string folder, std::shared_ptr<bool> result = nullptr);
  eng::Routine pictureLoader(std::shared_ptr<DownloadObj> obj, std::string folder,
                             std::shared_ptr<bool> result = nullptr);
  eng::Routine txtLoader(std::shared_ptr<DownloadObj> obj, std::shared_ptr<bool> result = nullptr);
  // By path relative to the CDN base (GlobalData::resUrl) and to the writable data directory.
  eng::Routine pictureLoader(std::string path, eng::Node* showObj, std::shared_ptr<bool> result = nullptr);
  eng::Routine LoadPictureFromLocal(std::string path, eng::Node* showObj, std::shared_ptr<bool> result = nullptr);
  eng::Routine txtLoader(std::string path, std::shared_ptr<std::string> result);

  bool Has(const std::string& k) const { return dictRES.count(k) != 0; }
  std::shared_ptr<WebResponse> GetWWW(const std::string& k) const;
  void DictAdd(const std::string& k, std::shared_ptr<WebResponse> www);
  void DictDelete(const std::string& k);
  // Drops the oldest responses while the cache holds more than memMax.
  void CheckMax();

  // Decodes the response as a picture and binds it to the display object's Image.
  static void Show(eng::Node* showObj, const WebResponse& www);

  // Identity of a display object for dictObject (stable while the node lives).
  int32_t gidOf(eng::Node* n);

  void awake() override;
  void onDestroy() override;

 private:
  // Routines of the job forms share this body.
  eng::Routine pictureJob(std::string path, eng::Node* showObj, std::shared_ptr<DownloadObj> obj, std::string folder,
                          std::shared_ptr<bool> result);
  eng::Routine picturePath(std::string path, eng::Node* showObj, bool localOnly, std::shared_ptr<bool> result);
  void forget(int32_t gid, const std::string& path);

  std::unordered_map<eng::Node*, int32_t> gids_;
  int32_t nextGid_ = 1;
  int destroyListener_ = 0;
};
