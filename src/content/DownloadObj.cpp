#include "content/DownloadObj.h"

#include <filesystem>

#include <spdlog/spdlog.h>

#include "analytics/VantAnalytics.h"
#include "common/GlobalData.h"
#include "content/AssetArchive.h"
#include "content/AsyncTaskLoader.h"
#include "content/ContentSettings.h"
#include "content/DataDownLoader.h"
#include "content/JsonPackage.h"
#include "content/MainRoot.h"
#include "content/PkgCodec.h"
#include "engine/core/Services.h"
#include "engine/platform/Files.h"
#include "engine/platform/Http.h"
#include "persistence/UserData.h"

namespace {

// Job routines run on the download manager's object, so that they stop with it.
eng::Node* routineOwner() {
  if (AsyncTaskLoader::instance) return AsyncTaskLoader::instance->node();
  if (DataDownLoader::instance) return DataDownLoader::instance->node();
  return nullptr;
}

bool httpSucceeded(const eng::HttpRequest& r) { return r.ok() && r.status >= 200 && r.status < 300; }

std::string httpError(const eng::HttpRequest& r) {
  if (!r.ok()) return r.error.empty() ? std::string("request failed") : r.error;
  return "HTTP/1.1 " + std::to_string(r.status);
}

}  // namespace

// ---------------------------------------------------------------- text and picture jobs

void DownloadObj::BeginDownload() {
  ++TryTimes;
  state = DownloadState::downloading;
  if (TryTimes > 3) {
    NotDownloadAnyMore();
    return;
  }
  AsyncTaskLoader* loader = AsyncTaskLoader::instance;
  if (!loader) {
    spdlog::error("download of {} cannot start: no AsyncTaskLoader", downloadUrl);
    state = DownloadState::fail;
    if (completeAction) completeAction(*this);
    return;
  }
  auto self = shared_from_this();
  if (downloadType == DownloadType::Texture) {
    if (showObj)
      eng::startRoutine(loader->pictureLoader(downloadUrl, showObj, self, folderName), routineOwner());
    else
      eng::startRoutine(loader->pictureLoader(self, folderName), routineOwner());
  } else {
    eng::startRoutine(loader->txtLoader(self), routineOwner());
  }
}

void DownloadObj::NotDownloadAnyMore() {
  state = DownloadState::NotDownLoadAnymore;
  if (completeAction) completeAction(*this);
}

void DownloadObj::saveToFile(const std::string& _content) {
  content = _content;
  eng::Files* files = ContentSettings::files("saving a downloaded text");
  if (!files) return;
  const std::string path = files->writableDir() + "/" + localSaveAddress;
  std::string err;
  if (!eng::Files::writeAtomic(path, _content, &err)) spdlog::error("文件写入失败:{} Error:{}", path, err);
}

double DownloadObj::getProgress() const { return webRequest ? webRequest->progress() : 1.0; }

// ---------------------------------------------------------------- package jobs

DownloadPkgObj::DownloadPkgObj(std::string filename, bool local) : fileName(std::move(filename)), loadLocal(local) {
  downloadType = DownloadType::PKG;
}

void DownloadPkgObj::BeginDownload() {
  auto self = std::static_pointer_cast<DownloadPkgObj>(shared_from_this());
  eng::startRoutine(run(self), routineOwner());
}

eng::Routine DownloadPkgObj::run(std::shared_ptr<DownloadPkgObj> self) {
  ++TryTimes;
  state = DownloadState::downloading;
  auto ok = std::make_shared<bool>(false);
  co_await LoadPkg(fileName, ok);
  state = *ok ? DownloadState::finish : DownloadState::fail;
  if (completeAction) completeAction(*this);
}

std::string DownloadPkgObj::builtinPath(const std::string& filename) {
  eng::Files* files = eng::services().files;
  return (files ? files->packagedDir() : std::string()) + "/Pkg/" + filename + ".data";
}

std::string DownloadPkgObj::cachedPath(const std::string& filename, int32_t ver) {
  eng::Files* files = eng::services().files;
  return (files ? files->writableDir() : std::string()) + "/res/data/" + std::to_string(ver) + "/" + filename + ".data";
}

std::string DownloadPkgObj::cdnUrl(const std::string& filename, int32_t ver) {
  return GlobalData::resUrl + "/res/data/" + std::to_string(ver) + "/" + filename + ".data";
}

bool DownloadPkgObj::ProcessPKG(const std::string& _d, const std::string& filename) {
  std::string body, err;
  if (!pkgfmt::decompress(_d, body, err, ContentSettings::decodeLimits())) {
    spdlog::error("package \"{}\" does not decompress: {}", filename, err);
    return false;
  }
  auto info = JsonPackage::GetJsonFromPkg(body, filename, &err);
  if (!info) {
    spdlog::error("package \"{}\" does not decode: {}", filename, err);
    return false;
  }
  if (fileName != "json") return true;
  for (const auto& name : info->list) {
    if (name.find("json") == std::string::npos) continue;
    auto [it, inserted] = GlobalData::commonJson.emplace(name, info->data[name]);
    // The texts are read-only once published; a second copy is refused, the first one stays.
    if (!inserted) spdlog::error("commonJson already holds \"{}\"; the new copy is ignored", name);
  }
  return true;
}

eng::Routine DownloadPkgObj::LoadLocalPkg(std::string filename, std::shared_ptr<bool> result) {
  *result = false;
  const std::string path = builtinPath(filename);
  std::string err;
  if (auto bytes = eng::Files::readBytes(path, &err)) {
    *result = ProcessPKG(*bytes, filename);
    spdlog::info("local path 555555: {}", path);
  }
  co_return;
}

eng::Routine DownloadPkgObj::LoadPkg(std::string filename, std::shared_ptr<bool> result) {
  *result = false;
  MainRoot* root = MainRoot::inst;
  const int32_t ver = root ? root->pkgVersion(filename) : -1;
  if (loadLocal || ver == -1) {
    co_await LoadLocalPkg(filename, result);
    if (!*result) spdlog::error("本地应该有{},但是没有，请检查streamming asset下有无该文件", filename);
    co_return;
  }

  const std::string cached = cachedPath(filename, ver);
  state = DownloadState::downloading;

  // The unpacked files of this version are already in place.
  if (filename != "json" && eng::Files::exists(cached + "ok")) {
    if (root) root->setLocalPkg(filename, ver);
    *result = true;
    co_return;
  }

  if (auto bytes = eng::Files::readBytes(cached)) {
    if (ProcessPKG(*bytes, filename)) {
      if (root) root->setLocalPkg(filename, ver);
      *result = true;
      co_return;
    }
    // A damaged cached copy is set aside so that the CDN copy can replace it.
    std::error_code ec;
    std::filesystem::rename(cached, cached + ".corrupt", ec);
    spdlog::error("cached package {} is damaged; set aside as {}.corrupt{}", cached, cached,
                  ec ? " (failed: " + ec.message() + ")" : std::string());
  }

  const std::string url = cdnUrl(filename, ver);
  std::string failure;
  eng::Http* http = eng::services().http;
  if (GlobalData::resUrl.empty()) {
    failure = "no resource CDN address";
  } else if (!http) {
    failure = "no HTTP client";
  } else {
    auto req = http->get(url, ContentSettings::pkgTimeout, {}, ContentSettings::pkgMaxBytes);
    webRequest = req;
    co_await eng::WaitFor{req};
    webRequest.reset();
    if (httpSucceeded(*req)) {
      if (ProcessPKG(req->body, filename)) {
        if (root) root->setLocalPkg(filename, ver);
        std::string err;
        if (!eng::Files::writeAtomic(cached, req->body, &err)) spdlog::error("文件写入失败:{} Error:{}", cached, err);
        if (filename == "json" && UserData::inst && UserData::inst->logintimes.get() == 1)
          TGAEventObject("first_loading_success").SentEvent();
        *result = true;
        co_return;
      }
      failure = "the downloaded package does not decode";
    } else {
      failure = httpError(*req);
    }
  }

  co_await LoadLocalPkg(filename, result);
  if (!*result) spdlog::error("{},json pkg local not found,URL下载失败了{}", failure, url);
}

// ---------------------------------------------------------------- archive jobs

DownloadArchiveObj::DownloadArchiveObj(std::string name, int32_t ver) : assetName(std::move(name)), version(ver) {
  downloadType = DownloadType::Archive;
  downloadUrl = UrlConfig::getArchiveUrl(assetName);
}

void DownloadArchiveObj::BeginDownload() {
  auto self = std::static_pointer_cast<DownloadArchiveObj>(shared_from_this());
  eng::startRoutine(run(self), routineOwner());
}

eng::Routine DownloadArchiveObj::run(std::shared_ptr<DownloadArchiveObj> self) {
  if (auto loaded = GameAssets::getAsset(assetName)) {
    asset = loaded;
    state = DownloadState::finish;
    if (completeAction) completeAction(*this);
    spdlog::info("load local true");
    co_return;
  }

  state = DownloadState::downloading;
  eng::Files* files = eng::services().files;
  const std::string path = (files ? files->packagedDir() : std::string()) + "/Android/" + assetName;
  spdlog::info("current load local path ====>{}", path);
  if (eng::Files::isFile(path)) {
    std::string err;
    if (auto local = AssetArchive::fromFile(assetName, path, &err)) {
      asset = local;
      state = DownloadState::finish;
      if (completeAction) completeAction(*this);
      GameAssets::setAsset(assetName, local);
      spdlog::info("load local true==>{}", path);
      co_return;
    }
    spdlog::error("built-in archive {} does not decode: {}", path, err);
  }
  asset.reset();
  spdlog::info("load local false");

  spdlog::info("download: {}", downloadUrl);
  ++TryTimes;
  state = DownloadState::downloading;
  if (!AsyncTaskLoader::instance) {
    spdlog::error("archive {} cannot be downloaded: no AsyncTaskLoader", assetName);
    state = DownloadState::fail;
    if (completeAction) completeAction(*this);
    co_return;
  }
  co_await AsyncTaskLoader::instance->DownloadArchive(self);
}
