/*
 * Runs archive, picture and text downloads as coroutines. Archives, pictures and texts asked for
 * by path are looked for locally before the network is used, while text jobs go straight to HTTP.
 * A picture response enters the memory cache only once it has decoded. dictObject ties a display
 * object to its latest path, and a load checks that entry again after waiting, because a newer
 * request or the object's destruction may have changed it. The destroy listener set in awake keeps
 * that table free of dead nodes, so awake must run before any load with a display object.
 */
#include "content/AsyncTaskLoader.h"

#include <spdlog/spdlog.h>

#include "common/GlobalData.h"
#include "content/AssetArchive.h"
#include "content/ContentSettings.h"
#include "content/DataDownLoader.h"
#include "engine/core/Services.h"
#include "engine/platform/Files.h"
#include "engine/platform/Http.h"
#include "engine/render/Picture.h"
#include "engine/ui/Image.h"
#include "engine/ui/WorldView.h"

AsyncTaskLoader* AsyncTaskLoader::instance = nullptr;

namespace {

// A completed exchange is not enough: the status must be 200 to 299, so a 404 page or a 304
// without a body counts as a failure.
bool httpSucceeded(const eng::HttpRequest& r) { return r.ok() && r.status >= 200 && r.status < 300; }

std::string httpError(const eng::HttpRequest& r) {
  // A transport error takes precedence, since the status means nothing without a completed
  // exchange.
  if (!r.ok()) return r.error.empty() ? std::string("request failed") : r.error;
  return "HTTP/1.1 " + std::to_string(r.status);
}

// The last path segment of an address, without query or fragment.
std::string fileNameOf(const std::string& url) {
  std::string_view u = url;
  // The query is cut before the last slash is sought, because it may hold slashes itself:
  // "a/pic.png?p=x/y" gives "pic.png", not "y".
  if (auto q = u.find_first_of("?#"); q != std::string_view::npos) u = u.substr(0, q);
  const auto slash = u.find_last_of("/\\");
  return std::string(slash == std::string_view::npos ? u : u.substr(slash + 1));
}

std::string writableDir() {
  eng::Files* f = eng::services().files;
  return f ? f->writableDir() : std::string();
}

// Cache file of a picture job: <writable>[/folder]/<file name of the address>. Empty when the
// address ends in no usable file name (it would name the folder itself or its parent).
std::string jobCacheFile(const std::string& url, const std::string& folder) {
  const std::string name = fileNameOf(url);
  if (name.empty() || name == "." || name == "..") return {};
  return writableDir() + (folder.empty() ? "" : "/" + folder) + "/" + name;
}

// The state is set before the callback runs, so the callback can read the outcome from the job. A
// null job is accepted because picture loads may run without one.
void finishJob(const std::shared_ptr<DownloadObj>& obj, bool ok) {
  if (!obj) return;
  obj->state = ok ? DownloadState::finish : DownloadState::fail;
  if (obj->completeAction) obj->completeAction(*obj);
}

// Puts the picture on the display object's image.
void bind(eng::Node* showObj, std::shared_ptr<eng::Picture> picture) {
  if (!showObj) {
    spdlog::info("show obj null");
    return;
  }
  // An Image wins when the node carries both components.
  if (auto* image = showObj->getComponent<eng::Image>()) {
    image->setPicture(std::move(picture));
    return;
  }
  // World sprites draw the whole picture about the node's centre.
  if (auto* sprite = showObj->getComponent<eng::SpriteRenderer>()) {
    sprite->picture = std::move(picture);
    return;
  }
  spdlog::error("��ʾ������δ֪����.");
}

std::shared_ptr<eng::Picture> decode(const WebResponse& www) {
  return eng::Picture::fromMemory(www.bytes.data(), www.bytes.size(), www.name);
}

}  // namespace

void AsyncTaskLoader::awake() {
  instance = this;
  // A destroyed display object stops waiting; its late result is then dropped.
  destroyListener_ = eng::Node::addDestroyListener([this](eng::Node* n) {
    auto it = gids_.find(n);
    if (it == gids_.end()) return;
    dictObject.erase(it->second);
    // Dropping the node's number as well means a new node allocated at the same address gets a
    // fresh one and cannot inherit an old request.
    gids_.erase(it);
  });
}

void AsyncTaskLoader::onDestroy() {
  if (destroyListener_) eng::Node::removeDestroyListener(destroyListener_);
  destroyListener_ = 0;
  // A loader that woke later may have taken over the static pointer; it is cleared only while it
  // still points here.
  if (instance == this) instance = nullptr;
}

int32_t AsyncTaskLoader::gidOf(eng::Node* n) {
  // emplace leaves an existing number alone, and nextGid_ advances only when it was used. Numbers
  // start at 1, so 0 is free to mean "no display object" in the picture routines.
  auto [it, inserted] = gids_.emplace(n, nextGid_);
  if (inserted) ++nextGid_;
  return it->second;
}

std::shared_ptr<WebResponse> AsyncTaskLoader::GetWWW(const std::string& k) const {
  auto it = dictRES.find(k);
  return it == dictRES.end() ? nullptr : it->second;
}

void AsyncTaskLoader::DictAdd(const std::string& k, std::shared_ptr<WebResponse> www) {
  // An address already cached keeps its first response, and is not queued again. This keeps
  // listRES and dictRES holding the same keys, one queue entry for each.
  if (dictRES.emplace(k, std::move(www)).second) listRES.push_back(k);
}

void AsyncTaskLoader::DictDelete(const std::string& k) {
  if (dictRES.erase(k) == 0) return;
  // The queue must lose the address too; otherwise a later DictAdd would list it twice and
  // CheckMax could evict the new response too early.
  for (auto it = listRES.begin(); it != listRES.end(); ++it)
    if (*it == k) {
      listRES.erase(it);
      break;
    }
}

void AsyncTaskLoader::CheckMax() {
  while (static_cast<int32_t>(dictRES.size()) > memMax && !listRES.empty()) {
    // Copied, not referenced, because pop_front destroys the element before erase uses it.
    const std::string oldest = listRES.front();
    listRES.pop_front();
    dictRES.erase(oldest);
  }
}

void AsyncTaskLoader::Show(eng::Node* showObj, const WebResponse& www) {
  if (!showObj) {
    spdlog::info("show obj null");
    return;
  }
  auto picture = decode(www);
  if (!picture) {
    spdlog::error("picture {} does not decode", www.url);
    return;
  }
  bind(showObj, std::move(picture));
}

// Removes the entry only if it still names this path, so a load that ends late cannot cancel a
// newer request of the same display object.
void AsyncTaskLoader::forget(int32_t gid, const std::string& path) {
  auto it = dictObject.find(gid);
  if (it != dictObject.end() && it->second.path == path) dictObject.erase(it);
}

// ---------------------------------------------------------------- archives

eng::Routine AsyncTaskLoader::DownloadArchive(std::shared_ptr<DownloadArchiveObj> obj,
                                              std::shared_ptr<std::shared_ptr<AssetArchive>> result) {
  // Common exit of the routine. The job's callback runs first and finds the archive in obj->asset;
  // GameAssets and *result are filled only after it returns.
  auto done = [&](std::shared_ptr<AssetArchive> archive, const std::string& error) {
    obj->webRequest.reset();
    obj->asset = archive;
    if (!archive) spdlog::error("request error: {}", error);
    obj->state = archive ? DownloadState::finish : DownloadState::fail;
    if (obj->completeAction) obj->completeAction(*obj);
    if (archive) GameAssets::setAsset(obj->assetName, archive);
    if (result) *result = archive;
  };

  // The archive cache reuses what it stored for this address and version.
  const std::string cached = ArchiveCache::cachedPath(obj->downloadUrl, obj->version);
  if (!cached.empty() && eng::Files::isFile(cached)) {
    std::string err;
    if (auto archive = AssetArchive::fromFile(obj->assetName, cached, &err)) {
      done(archive, {});
      co_return;
    }
    spdlog::error("cached archive {} is damaged ({}); fetching it again", cached, err);
    // Removed so that the damaged file is not tried again if the download below fails too.
    eng::Files::remove(cached);
  }

  eng::Http* http = eng::services().http;
  if (!http || obj->downloadUrl.empty()) {
    done(nullptr, http ? "no archive address" : "no HTTP client");
    co_return;
  }
  auto req = http->get(obj->downloadUrl, ContentSettings::archiveTimeout, {}, ContentSettings::archiveMaxBytes);
  // The job holds the request while it runs; the done lambda releases it on every outcome.
  obj->webRequest = req;
  co_await eng::WaitFor{req};
  if (!httpSucceeded(*req)) {
    done(nullptr, httpError(*req));
    co_return;
  }
  std::string err;
  auto archive = AssetArchive::fromBytes(obj->assetName, req->body, &err);
  if (!archive) {
    done(nullptr, "archive " + obj->downloadUrl + " does not decode: " + err);
    co_return;
  }
  // Stored only after decoding, so a body that is no archive never reaches the cache. A failed
  // write is logged, and the job still succeeds with the archive in memory.
  if (!cached.empty() && !eng::Files::writeAtomic(cached, req->body, &err))
    spdlog::error("文件写入失败:{} Error:{}", cached, err);
  done(archive, {});
}

// ---------------------------------------------------------------- pictures

eng::Routine AsyncTaskLoader::pictureLoader(std::string path, eng::Node* showObj, std::shared_ptr<DownloadObj> obj,
                                            std::string folder, std::shared_ptr<bool> result) {
  return pictureJob(std::move(path), showObj, std::move(obj), std::move(folder), std::move(result));
}

eng::Routine AsyncTaskLoader::pictureLoader(std::shared_ptr<DownloadObj> obj, std::string folder,
                                            std::shared_ptr<bool> result) {
  // The address is copied out before obj is moved into the call. A null job gives an empty
  // address, which ends as a failure for naming no file.
  std::string url = obj ? obj->downloadUrl : std::string();
  return pictureJob(std::move(url), nullptr, std::move(obj), std::move(folder), std::move(result));
}

eng::Routine AsyncTaskLoader::pictureJob(std::string path, eng::Node* showObj, std::shared_ptr<DownloadObj> obj,
                                         std::string folder, std::shared_ptr<bool> result) {
  auto finish = [&](bool ok) {
    finishJob(obj, ok);
    if (result) *result = ok;
  };
  // Trimming happens before this load adds its own response, so the cache can stand above the
  // limit for a while: 1001 entries are cut to 1000, and the add makes 1001 again.
  CheckMax();
  const bool bound = showObj != nullptr;
  // The number is taken before any wait. Afterwards the table is searched by it, so showObj is not
  // touched until the entry proves the node is still alive.
  const int32_t gid = bound ? gidOf(showObj) : 0;

  if (auto cached = GetWWW(path)) {
    if (bound) {
      // Withdraws any earlier load still waiting for this object, which would otherwise replace
      // the cached picture when it arrived.
      dictObject.erase(gid);
      Show(showObj, *cached);
    }
    finish(true);
    co_return;
  }

  const std::string localFile = jobCacheFile(path, folder);
  if (localFile.empty()) {
    spdlog::error("picture address {} names no file", path);
    finish(false);
    co_return;
  }
  // Overwrites the object's previous request, which makes the older load drop its result when it
  // resumes.
  if (bound) dictObject[gid] = LoadInfo{gid, path, showObj, false};

  // Decided once, before the wait: it selects disk or network here and later tells whether the
  // bytes still need writing to disk.
  const bool local = eng::Files::isFile(localFile);
  if (!bound) spdlog::info("{} url: {}", local ? "True" : "False", localFile);
  auto www = std::make_shared<WebResponse>();
  www->url = path;
  www->name = fileNameOf(path);
  bool fetched = false;
  if (local) {
    auto bytes = eng::Files::readBytes(localFile);
    fetched = bytes.has_value();
    if (bytes) www->bytes = std::move(*bytes);
    if (!bound) spdlog::info("www.result: {}", www->name);
  } else {
    eng::Http* http = eng::services().http;
    if (http) {
      auto req = http->get(path, 0, {}, ContentSettings::pictureMaxBytes);
      if (obj) obj->webRequest = req;
      co_await eng::WaitFor{req};
      if (obj) obj->webRequest.reset();
      fetched = httpSucceeded(*req);
      if (fetched) www->bytes = std::move(req->body);
      else spdlog::error("fail: {} {}", path, httpError(*req));
    } else {
      spdlog::error("fail: {} (no HTTP client)", path);
    }
  }

  if (bound) {
    auto it = dictObject.find(gid);
    // The display object asked for another picture meanwhile (or is gone): this one is dropped.
    if (it == dictObject.end() || it->second.path != path) {
      finish(false);
      co_return;
    }
  }
  if (!fetched) {
    if (bound) forget(gid, path);
    finish(false);
    co_return;
  }
  auto picture = decode(*www);
  if (!picture) {
    // Not a picture: neither cached nor kept on disk, so the next request fetches it afresh.
    spdlog::error("picture {} does not decode", path);
    // Without this the bad file would be found again on the next request and the network never
    // asked.
    if (local) eng::Files::remove(localFile);
    if (bound) forget(gid, path);
    finish(false);
    co_return;
  }
  if (bound) forget(gid, path);
  // The cache shares this response object, so its bytes must stay intact; the disk write below
  // still reads them.
  DictAdd(path, www);
  if (bound) bind(showObj, picture);
  // Completion is reported before the disk write, so a callback cannot count on the file being
  // there, and a failed write does not change the outcome.
  finish(true);
  if (!local) {
    std::string err;
    if (!eng::Files::writeAtomic(localFile, www->bytes, &err)) spdlog::error("文件写入失败:{} Error:{}", localFile, err);
  }
}

eng::Routine AsyncTaskLoader::pictureLoader(std::string path, eng::Node* showObj, std::shared_ptr<bool> result) {
  return picturePath(std::move(path), showObj, false, std::move(result));
}

eng::Routine AsyncTaskLoader::LoadPictureFromLocal(std::string path, eng::Node* showObj, std::shared_ptr<bool> result) {
  return picturePath(std::move(path), showObj, true, std::move(result));
}

eng::Routine AsyncTaskLoader::picturePath(std::string path, eng::Node* showObj, bool localOnly,
                                          std::shared_ptr<bool> result) {
  // Set up front so that each early exit below reports failure without further work.
  if (result) *result = false;
  CheckMax();
  const int32_t gid = showObj ? gidOf(showObj) : 0;
  const std::string localFile = writableDir() + "/" + path;
  const bool local = eng::Files::isFile(localFile);
  // Comes before the memory lookup: a local-only load without its file shows nothing even if the
  // response is cached, and leaves the object's pending request untouched.
  if (localOnly && !local) co_return;

  // The key is the relative path here, whereas the job form uses the address it was given, so one
  // picture loaded both ways may be held twice.
  if (auto cached = GetWWW(path)) {
    if (showObj) dictObject.erase(gid);
    Show(showObj, *cached);
    if (result) *result = true;
    co_return;
  }
  if (showObj) dictObject[gid] = LoadInfo{gid, path, showObj, false};

  auto www = std::make_shared<WebResponse>();
  www->url = path;
  www->name = fileNameOf(path);
  const std::string address = GlobalData::resUrl + "/" + path;
  if (local) {
    auto bytes = eng::Files::readBytes(localFile);
    if (!bytes) {
      if (showObj) forget(gid, path);
      co_return;
    }
    www->bytes = std::move(*bytes);
  } else {
    eng::Http* http = eng::services().http;
    if (!http || GlobalData::resUrl.empty()) {
      spdlog::error("taskloader下载错误:{},{}", http ? "no resource CDN address" : "no HTTP client", address);
      if (showObj) forget(gid, path);
      co_return;
    }
    auto req = http->get(address, 0, {}, ContentSettings::pictureMaxBytes);
    co_await eng::WaitFor{req};
    if (!httpSucceeded(*req)) {
      spdlog::error("taskloader下载错误:{},{}", httpError(*req), address);
      if (showObj) forget(gid, path);
      co_return;
    }
    www->bytes = std::move(req->body);
  }
  if (showObj) {
    auto it = dictObject.find(gid);
    // As in pictureJob, a missing entry means the node is gone or its request was withdrawn.
    // *result stays false.
    if (it == dictObject.end() || it->second.path != path) {
      spdlog::info(local ? "地址不同,丢弃了" : "地址不同2,丢弃了");
      co_return;
    }
  }
  auto picture = decode(*www);
  if (!picture) {
    spdlog::error("picture {} does not decode", path);
    // Deleting the file lets a later pictureLoader call fetch the picture again.
    if (local) eng::Files::remove(localFile);
    if (showObj) forget(gid, path);
    co_return;
  }
  if (showObj) forget(gid, path);
  DictAdd(path, www);
  // Without a display object this only logs, but the response is cached and *result becomes true,
  // so the call can serve as a preload.
  bind(showObj, picture);
  if (result) *result = true;
  if (!local) {
    std::string err;
    if (!eng::Files::writeAtomic(localFile, www->bytes, &err)) spdlog::error("文件写入失败:{} Error:{}", localFile, err);
  }
}

// ---------------------------------------------------------------- texts

eng::Routine AsyncTaskLoader::txtLoader(std::shared_ptr<DownloadObj> obj, std::shared_ptr<bool> result) {
  // The job must not be null, since its address is read on every path; only result is optional.
  if (result) *result = false;
  eng::Http* http = eng::services().http;
  if (!http) {
    spdlog::error("text {} cannot be fetched: no HTTP client", obj->downloadUrl);
    finishJob(obj, false);
    co_return;
  }
  auto req = http->get(obj->downloadUrl, ContentSettings::textTimeout, {}, ContentSettings::configMaxBytes);
  obj->webRequest = req;
  co_await eng::WaitFor{req};
  if (!httpSucceeded(*req)) {
    obj->webRequest.reset();
    spdlog::error("text {} failed: {}", obj->downloadUrl, httpError(*req));
    finishJob(obj, false);
    co_return;
  }
  // The text is saved before finishJob, so the callback runs after the save call.
  obj->saveToFile(req->body);
  obj->webRequest.reset();
  finishJob(obj, true);
  if (result) *result = true;
}

eng::Routine AsyncTaskLoader::txtLoader(std::string path, std::shared_ptr<std::string> result) {
  // An empty text stands for failure, so the caller cannot tell it from an empty file.
  if (result) result->clear();
  const std::string localFile = writableDir() + "/" + path;
  // An existing file settles the call even when it cannot be read: *result then stays empty and
  // nothing is downloaded.
  if (eng::Files::isFile(localFile)) {
    if (auto bytes = eng::Files::readBytes(localFile)) {
      if (result) *result = std::move(*bytes);
    }
    co_return;
  }
  eng::Http* http = eng::services().http;
  const std::string address = GlobalData::resUrl + "/" + path;
  if (!http || GlobalData::resUrl.empty()) co_return;
  auto req = http->get(address, ContentSettings::textTimeout, {}, ContentSettings::configMaxBytes);
  co_await eng::WaitFor{req};
  if (!httpSucceeded(*req)) {
    spdlog::error("taskloader下载错误:{},{}", httpError(*req), address);
    co_return;
  }
  std::string err;
  // Written before the body is moved into *result, which would leave nothing to save. The text is
  // delivered even if the write fails.
  if (!eng::Files::writeAtomic(localFile, req->body, &err)) spdlog::error("文件写入失败:{} Error:{}", localFile, err);
  if (result) *result = std::move(req->body);
}
