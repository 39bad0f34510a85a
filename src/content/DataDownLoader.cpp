/*
 * Creates download jobs, starts or queues them, and keeps the archives loaded so far. The Load and
 * Download methods fill in a job and pass it to AddQueueOrBeginDownload, which either begins it or
 * appends it to the queue of its type. update then runs ServiceQueues, which looks only at the
 * front job of each queue and acts on its state, so the jobs themselves drive the queue by
 * changing that state. awake must have run before other code uses the two static instances it
 * sets.
 */
#include "content/DataDownLoader.h"

#include <spdlog/spdlog.h>

#include "BuildConfig.h"
#include "common/GlobalData.h"
#include "content/AssetArchive.h"
#include "content/AsyncTaskLoader.h"

// ---------------------------------------------------------------- GameAssets, UrlConfig

std::map<std::string, std::shared_ptr<AssetArchive>> GameAssets::assets;

// Gives nullptr for a name not loaded yet; find is used because operator[] would insert an empty
// entry.
std::shared_ptr<AssetArchive> GameAssets::getAsset(const std::string& name) {
  auto it = assets.find(name);
  return it == assets.end() ? nullptr : it->second;
}

// A second archive under the same name replaces the first one in the map; other holders of the old
// shared pointer keep it alive.
void GameAssets::setAsset(const std::string& name, std::shared_ptr<AssetArchive> asset) {
  assets[name] = std::move(asset);
}

std::string UrlConfig::hostOf(const std::string& url) {
  const auto scheme = url.find("://");
  if (scheme == std::string::npos) return {};
  const auto pathStart = url.find('/', scheme + 3);
  return pathStart == std::string::npos ? url : url.substr(0, pathStart);
}

std::string UrlConfig::getArchiveUrl(const std::string& archiveName) {
  // The archive host is a build setting; without one, the host of the resource CDN.
  std::string host = hostOf(build_config::kAssetArchiveUrl);
  // A build setting without a scheme yields an empty host too and so also leads to the CDN host.
  // With neither, the address is empty.
  if (host.empty()) host = hostOf(GlobalData::resUrl);
  if (host.empty()) return {};
  return host + kArchivePath + archiveName;
}

// ---------------------------------------------------------------- DataDownLoader

DataDownLoader* DataDownLoader::instance = nullptr;

void DataDownLoader::awake() {
  instance = this;
  // The loader lives on the same object and is published with it.
  AsyncTaskLoader* loader = node()->getComponent<AsyncTaskLoader>();
  if (!loader) loader = node()->addComponent<AsyncTaskLoader>();
  AsyncTaskLoader::instance = loader;
}

void DataDownLoader::onDestroy() {
  // The pointer is cleared only if it still names this object, so destroying an older manager does
  // not unpublish a newer one.
  if (instance == this) instance = nullptr;
}

void DataDownLoader::update(float) { ServiceQueues(); }

std::shared_ptr<DownloadPkgObj> DataDownLoader::LoadPkg(const std::string& filename,
                                                        std::function<void(DownloadPkgObj&)> _complete, bool loadLocal) {
  auto job = std::make_shared<DownloadPkgObj>(filename, loadLocal);
  // The callback is set before the job starts because BeginDownload can call it at once, before
  // the caller has the returned job, for example when a text job finds no AsyncTaskLoader.
  job->completeAction = std::move(_complete);
  AddQueueOrBeginDownload(false, job);
  return job;
}

std::shared_ptr<DownloadArchiveObj> DataDownLoader::DownloadArchive(const std::string& weburl, int32_t version,
                                                                    bool inQueue,
                                                                    std::function<void(DownloadArchiveObj&)> _complete) {
  auto job = std::make_shared<DownloadArchiveObj>(weburl, version);
  job->completeAction = std::move(_complete);
  AddQueueOrBeginDownload(inQueue, job);
  return job;
}

std::shared_ptr<DownloadObj> DataDownLoader::DownloadTexture(const std::string& weburl, eng::Node* showObj,
                                                             const std::string& folderName, bool inQueue,
                                                             std::function<void(DownloadObj&)> _complete) {
  auto job = std::make_shared<DownloadObj>();
  job->downloadType = DownloadType::Texture;
  job->downloadUrl = weburl;
  job->showObj = showObj;
  job->folderName = folderName;
  job->completeAction = std::move(_complete);
  AddQueueOrBeginDownload(inQueue, job);
  return job;
}

std::shared_ptr<DownloadObj> DataDownLoader::DownloadTxt(const std::string& weburl, const std::string& localPath,
                                                         bool inQueue, std::function<void(DownloadObj&)> _complete) {
  auto job = std::make_shared<DownloadObj>();
  job->downloadType = DownloadType::Text;
  job->downloadUrl = weburl;
  job->localSaveAddress = localPath;
  job->completeAction = std::move(_complete);
  AddQueueOrBeginDownload(inQueue, job);
  return job;
}

void DataDownLoader::AddQueueOrBeginDownload(bool inQueue, const std::shared_ptr<DownloadObj>& download) {
  if (!download) return;
  // A package begins at once even when inQueue is true, so the PKG case in the switch below is
  // never reached.
  if (!inQueue || download->downloadType == DownloadType::PKG) {
    download->BeginDownload();
    return;
  }
  switch (download->downloadType) {
    case DownloadType::Text: DownloadTxts.push_back(download); break;
    case DownloadType::Texture: DownloadTextures.push_back(download); break;
    case DownloadType::Archive: DownloadArchives.push_back(download); break;
    case DownloadType::PKG: break;
  }
}

void DataDownLoader::ServiceQueues() {
  for (auto* queue : {&DownloadTxts, &DownloadTextures, &DownloadArchives}) {
    if (queue->empty()) continue;
    // This copy of the shared pointer keeps the job alive after pop_front removes it from the
    // queue.
    auto head = queue->front();
    switch (head->state) {
      case DownloadState::finish:
        queue->pop_front();
        break;
      case DownloadState::fail:
        // BeginDownload raises TryTimes, so a job that keeps failing is started at counts 0, 1 and
        // 2 and dropped when it fails with 3. The restart happens in a later pass, not inside the
        // failed attempt, and the jobs behind it wait meanwhile.
        if (head->TryTimes < 3)
          head->BeginDownload();
        else
          queue->pop_front();
        break;
      case DownloadState::idle:
        head->BeginDownload();
        break;
      // A running head is left alone, which keeps each queue to one job at a time.
      case DownloadState::downloading:
      case DownloadState::NotDownLoadAnymore:
        break;
    }
  }
}
