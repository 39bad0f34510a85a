#pragma once
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "content/DownloadObj.h"
#include "engine/scene/Node.h"

// Archives loaded in this run, by name.
class GameAssets {
 public:
  static std::map<std::string, std::shared_ptr<AssetArchive>> assets;
  static std::shared_ptr<AssetArchive> getAsset(const std::string& name);
  static void setAsset(const std::string& name, std::shared_ptr<AssetArchive> asset);
};

class UrlConfig {
 public:
  static constexpr const char* kArchivePath = "/resource/nidora/room_furniture/asset_bundle/android/";
  // The CDN host (the scheme and authority of GlobalData::resUrl), the archive path, the name.
  static std::string getArchiveUrl(const std::string& archiveName);
  // Scheme and authority of an address: "http://host:port" of "http://host:port/a/b".
  static std::string hostOf(const std::string& url);
};

// The persistent download manager. Packages and archives start at once; text, picture and
// archive jobs may instead wait in one of three queues, whose heads are serviced once a frame.
class DataDownLoader : public eng::Component {
 public:
  static DataDownLoader* instance;

  std::deque<std::shared_ptr<DownloadObj>> DownloadTxts;
  std::deque<std::shared_ptr<DownloadObj>> DownloadTextures;
  std::deque<std::shared_ptr<DownloadObj>> DownloadArchives;

  std::shared_ptr<DownloadPkgObj> LoadPkg(const std::string& filename, std::function<void(DownloadPkgObj&)> _complete,
                                          bool loadLocal = false);
  std::shared_ptr<DownloadArchiveObj> DownloadArchive(const std::string& weburl, int32_t version, bool inQueue,
                                                      std::function<void(DownloadArchiveObj&)> _complete = {});
  std::shared_ptr<DownloadObj> DownloadTexture(const std::string& weburl, eng::Node* showObj,
                                               const std::string& folderName, bool inQueue,
                                               std::function<void(DownloadObj&)> _complete = {});
  std::shared_ptr<DownloadObj> DownloadTxt(const std::string& weburl, const std::string& localPath, bool inQueue,
                                           std::function<void(DownloadObj&)> _complete = {});
  // Not queued: start now. Queued: append to the queue of its kind (packages are never queued).
  void AddQueueOrBeginDownload(bool inQueue, const std::shared_ptr<DownloadObj>& download);

  // One pass over the queue heads (called by update once a frame).
  void ServiceQueues();

  void awake() override;
  void update(float dt) override;
  void onDestroy() override;
};
