/*
 * Carries out the download jobs and reports each outcome through the job's state and
 * completeAction. Text and picture jobs are handed to AsyncTaskLoader. A package job tries the
 * cached copy of the wanted version, then the CDN, then older cached copies and finally the
 * built-in one; an archive job tries memory, the built-in file, then the network. The texts of the
 * "json" package end up in GlobalData::commonJson, where the first copy of a name stays, so a
 * package is checked before it is published. Jobs must be owned by a shared_ptr, because starting
 * one calls shared_from_this.
 */
#include "content/DownloadObj.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <functional>
#include <map>

#include <nlohmann/json.hpp>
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
#include "content/RuleFiles.h"
#include "engine/core/Services.h"
#include "engine/platform/Files.h"
#include "engine/platform/Http.h"
#include "persistence/UserData.h"

namespace {

// Job routines run on the download manager's object, so that they stop with it.
eng::Node* routineOwner() {
  // The loader's node comes first and the download manager's is the substitute; with neither, the
  // owner is null.
  if (AsyncTaskLoader::instance) return AsyncTaskLoader::instance->node();
  if (DataDownLoader::instance) return DataDownLoader::instance->node();
  return nullptr;
}

// A request that was answered can still count as failed: 204 passes, 304 and 404 do not.
bool httpSucceeded(const eng::HttpRequest& r) { return r.ok() && r.status >= 200 && r.status < 300; }

// Meant for a request that httpSucceeded has refused. The protocol prefix is fixed text, so status
// 404 reads "HTTP/1.1 404".
std::string httpError(const eng::HttpRequest& r) {
  if (!r.ok()) return r.error.empty() ? std::string("request failed") : r.error;
  return "HTTP/1.1 " + std::to_string(r.status);
}

}  // namespace

// ---------------------------------------------------------------- text and picture jobs

void DownloadObj::BeginDownload() {
  ++TryTimes;
  state = DownloadState::downloading;
  // The count is raised before this test: starting from 0, three calls may start a request and the
  // fourth gives up.
  if (TryTimes > 3) {
    NotDownloadAnyMore();
    return;
  }
  AsyncTaskLoader* loader = AsyncTaskLoader::instance;
  if (!loader) {
    spdlog::error("download of {} cannot start: no AsyncTaskLoader", downloadUrl);
    state = DownloadState::fail;
    // Runs before BeginDownload returns, so a caller must be ready for its callback while still
    // starting the job.
    if (completeAction) completeAction(*this);
    return;
  }
  // Handing the routine a shared pointer keeps the job alive until the loader is done, even if the
  // caller drops it.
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
  // A state of its own, apart from fail, tells the callback that further tries are pointless.
  state = DownloadState::NotDownLoadAnymore;
  if (completeAction) completeAction(*this);
}

void DownloadObj::saveToFile(const std::string& _content) {
  // Set before any file work, so the text is usable in memory even when it cannot be saved.
  content = _content;
  eng::Files* files = ContentSettings::files("saving a downloaded text");
  if (!files) return;
  const std::string path = files->writableDir() + "/" + localSaveAddress;
  std::string err;
  if (!eng::Files::writeAtomic(path, _content, &err)) spdlog::error("文件写入失败:{} Error:{}", path, err);
}

// Without a request this is 1.0, both before a request starts and after it ends, so completion has
// to be read from state.
double DownloadObj::getProgress() const { return webRequest ? webRequest->progress() : 1.0; }

// ---------------------------------------------------------------- package jobs

DownloadPkgObj::DownloadPkgObj(std::string filename, bool local) : fileName(std::move(filename)), loadLocal(local) {
  downloadType = DownloadType::PKG;
}

void DownloadPkgObj::BeginDownload() {
  auto self = std::static_pointer_cast<DownloadPkgObj>(shared_from_this());
  eng::startRoutine(run(self), routineOwner());
}

// The body does not use self, but as a by-value parameter it lives in the coroutine frame and
// keeps this object alive across the co_await.
eng::Routine DownloadPkgObj::run(std::shared_ptr<DownloadPkgObj> self) {
  ++TryTimes;
  state = DownloadState::downloading;
  auto ok = std::make_shared<bool>(false);
  co_await LoadPkg(fileName, ok);
  // The state is settled before the callback, which may read it.
  state = *ok ? DownloadState::finish : DownloadState::fail;
  if (completeAction) completeAction(*this);
}

std::string DownloadPkgObj::builtinPath(const std::string& filename) {
  eng::Files* files = eng::services().files;
  return (files ? files->packagedDir() : std::string()) + "/Pkg/" + filename + ".data";
}

// "game" at version 12 gives res/data/12/game.data under the writable directory. cachedVersions
// scans the same layout, so the two must change together; the marker of a completed unpack is this
// path with "ok" appended.
std::string DownloadPkgObj::cachedPath(const std::string& filename, int32_t ver) {
  eng::Files* files = eng::services().files;
  return (files ? files->writableDir() : std::string()) + "/res/data/" + std::to_string(ver) + "/" + filename + ".data";
}

std::string DownloadPkgObj::cdnUrl(const std::string& filename, int32_t ver) {
  return GlobalData::resUrl + "/res/data/" + std::to_string(ver) + "/" + filename + ".data";
}

namespace {

// The texts of a decoded "json" package, with the rule files that would not load from it.
struct JsonTexts {
  int32_t pkgver = 0;
  std::map<std::string, std::string> texts;
  std::map<std::string, std::string> bad;  // entry name -> why
  // What the good texts were read into on the way, for their readers.
  std::map<std::string, std::shared_ptr<const nlohmann::ordered_json>> docs;
};

// Returns nothing only when the package as a whole cannot be decoded. A single file that does not
// load is listed in bad while its text is still returned, so the caller decides whether to reject
// the package or use the rest.
std::optional<JsonTexts> decodeJson(const std::string& bytes, const std::string& what) {
  std::string body, err;
  if (!pkgfmt::decompress(bytes, body, err)) {
    spdlog::error("{} does not decompress: {}", what, err);
    return std::nullopt;
  }
  auto info = JsonPackage::GetJsonFromPkg(body, "json", &err);
  if (!info) {
    spdlog::error("{} does not decode: {}", what, err);
    return std::nullopt;
  }
  JsonTexts out;
  out.pkgver = info->pkgver;
  // Points into info->list, which must stay unchanged until the loop below is done. names, entries
  // and checked share one index.
  std::vector<const std::string*> names;
  for (const auto& name : info->list)
    if (name.find("json") != std::string::npos) names.push_back(&name);
  // Reading the texts is most of a package's load: the files are read side by side and taken
  // in the package's order.
  std::vector<rulefiles::Entry> entries;
  entries.reserve(names.size());
  for (const std::string* name : names) entries.push_back({name, info->data[*name]});
  std::vector<rulefiles::Checked> checked = rulefiles::checkAll(entries);
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string& name = *names[i];
    if (checked[i].problem)
      out.bad.emplace(name, *checked[i].problem);
    else
      out.docs.emplace(name, std::move(checked[i].doc));
    // Moved only now, after checkAll has finished reading the texts.
    out.texts.emplace(name, std::move(info->data[name]));
  }
  // An absent rule file counts as bad too, so an incomplete package fails the same bad.empty()
  // test as a damaged one.
  for (const auto& name : rulefiles::names())
    if (!out.texts.count(name)) out.bad.emplace(name, "missing");
  return out;
}

// Publishes the texts that `take` accepts; the first copy of a name stays. The texts published
// are moved out of `pkg`: they are megabytes.
void publish(JsonTexts& pkg, const std::function<bool(const std::string&)>& take) {
  for (auto& [name, text] : pkg.texts) {
    if (!take(name)) continue;
    // try_emplace leaves text untouched when the name is already taken.
    auto [it, inserted] = GlobalData::commonJson.try_emplace(name, std::move(text));
    // The texts are read-only once published; a second copy is refused, the first one stays.
    if (!inserted) {
      spdlog::error("commonJson already holds \"{}\"; the new copy is ignored", name);
      continue;
    }
    // The parsed document is kept only along with its own text, so the two cannot come from
    // different copies.
    if (auto doc = pkg.docs.find(name); doc != pkg.docs.end()) GlobalData::keepCommonJsonDoc(name, doc->second);
  }
}

std::string names(const std::map<std::string, std::string>& bad) {
  std::string out;
  for (const auto& [name, why] : bad) out += (out.empty() ? "" : ", ") + name + " (" + why + ")";
  return out;
}

// Cached versions of a package, newest first: the folders under res/data named by a number.
std::vector<int32_t> cachedVersions() {
  std::vector<int32_t> out;
  eng::Files* files = eng::services().files;
  if (!files) return out;
  std::error_code ec;
  // With ec given, a folder that does not exist yields an empty loop instead of an exception.
  for (const auto& e : std::filesystem::directory_iterator(files->writableDir() + "/res/data", ec)) {
    const std::string n = e.path().filename().string();
    int32_t v = 0;
    auto [p, err] = std::from_chars(n.data(), n.data() + n.size(), v);
    // The whole name must be a number that fits: "12" counts, "12a" and "v12" do not.
    if (err == std::errc() && p == n.data() + n.size() && e.is_directory(ec)) out.push_back(v);
  }
  // Sorting through reverse iterators gives descending order by number: 3, 12, 7 becomes 12, 7, 3.
  std::sort(out.rbegin(), out.rend());
  return out;
}

// Publishes the built-in copies of the entries `only`.
void useBuiltinFor(const std::vector<std::string>& only) {
  const std::string path = DownloadPkgObj::builtinPath("json");
  auto bytes = eng::Files::readBytes(path);
  auto pkg = bytes ? decodeJson(*bytes, "built-in package " + path) : std::nullopt;
  if (!pkg) {
    spdlog::error("package \"json\": no built-in copy at {} to stand in for the files above", path);
    return;
  }
  publish(*pkg, [&](const std::string& n) { return std::count(only.begin(), only.end(), n) > 0; });
  spdlog::warn("package \"json\": the built-in copy stands in for the files above");
}

}  // namespace

bool DownloadPkgObj::ProcessPKG(const std::string& _d, const std::string& filename) {
  // The "json" package is decoded in memory and published, while other packages are unpacked by
  // JsonPackage. For "json", true means only that the package decoded; it may still have bad rule
  // files.
  if (filename == "json") {
    auto pkg = decodeJson(_d, "package \"json\"");
    if (!pkg) return false;
    // Nothing better is at hand here: a rule file that would not load is still published.
    if (!pkg->bad.empty()) spdlog::error("package \"json\" v{}: rule files that do not load: {}", pkg->pkgver, names(pkg->bad));
    publish(*pkg, [](const std::string&) { return true; });
    return true;
  }
  std::string err;
  if (!JsonPackage::UnpackPackage(_d, filename, ContentSettings::decodeLimits(), &err)) {
    spdlog::error("package \"{}\" does not decode: {}", filename, err);
    return false;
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
  // Nothing here suspends; co_return makes this a coroutine, so that callers can await it like the
  // other loading steps.
  co_return;
}

bool DownloadPkgObj::UseNewestGoodCached(const std::string& filename, int32_t except,
                                         const std::vector<std::string>* only) {
  // With only null, a cached version replaces the whole package; with a list, it supplies just
  // those names. The version in except, the one that has just failed, is passed over.
  for (int32_t v : cachedVersions()) {
    if (v == except) continue;
    const std::string path = cachedPath(filename, v);
    if (filename != "json") {
      // The files of a completed unpack are in place; nothing to read.
      if (!eng::Files::exists(path + "ok")) continue;
    } else {
      auto bytes = eng::Files::readBytes(path);
      if (!bytes) continue;
      auto pkg = decodeJson(*bytes, "cached package " + path);
      // A cached copy must be good throughout, even when only a few of its files are wanted.
      if (!pkg || !pkg->bad.empty()) continue;
      publish(*pkg, [only](const std::string& n) { return !only || std::count(only->begin(), only->end(), n); });
    }
    spdlog::warn("package \"{}\": using the cached v{}{}", filename, v, only ? " for the files above" : "");
    // A version that merely fills in some files is not recorded as the local version of the
    // package.
    if (!only)
      if (MainRoot* root = MainRoot::inst) root->setLocalPkg(filename, v);
    return true;
  }
  return false;
}

eng::Routine DownloadPkgObj::LoadFallback(std::string filename, int32_t except, std::string why,
                                          std::shared_ptr<bool> result) {
  spdlog::error("package \"{}\" v{}: {}; falling back to the newest good cached copy, else the built-in one", filename,
                except, why);
  if (UseNewestGoodCached(filename, except, nullptr)) {
    *result = true;
    co_return;
  }
  // LoadLocalPkg sets *result itself. No version is recorded for the built-in copy.
  co_await LoadLocalPkg(filename, result);
  if (*result) spdlog::warn("package \"{}\": using the built-in copy", filename);
}

eng::Routine DownloadPkgObj::LoadPkg(std::string filename, std::shared_ptr<bool> result) {
  *result = false;
  MainRoot* root = MainRoot::inst;
  const int32_t ver = root ? root->pkgVersion(filename) : -1;
  // A version of -1, which also stands for having no MainRoot, leads straight to the built-in copy
  // without touching cache or CDN.
  if (loadLocal || ver == -1) {
    co_await LoadLocalPkg(filename, result);
    if (!*result) spdlog::error("本地应该有{},但是没有，请检查streamming asset下有无该文件", filename);
    co_return;
  }

  const std::string cached = cachedPath(filename, ver);
  state = DownloadState::downloading;
  const bool isJson = filename == "json";

  // The unpacked files of this version are already in place.
  if (!isJson && eng::Files::exists(cached + "ok")) {
    if (root) root->setLocalPkg(filename, ver);
    *result = true;
    co_return;
  }

  if (auto bytes = eng::Files::readBytes(cached)) {
    std::string damage;
    if (isJson) {
      auto pkg = decodeJson(*bytes, "cached package " + cached);
      // Checked before anything is published: the first copy of a name stays, so a bad text
      // published here would shut out the good one from the CDN.
      if (pkg && pkg->bad.empty()) {
        publish(*pkg, [](const std::string&) { return true; });
        if (root) root->setLocalPkg(filename, ver);
        *result = true;
        co_return;
      }
      damage = pkg ? "rule files that do not load: " + names(pkg->bad) : "does not decode";
    } else if (ProcessPKG(*bytes, filename)) {
      if (root) root->setLocalPkg(filename, ver);
      *result = true;
      co_return;
    } else {
      damage = "does not decode";
    }
    // A damaged cached copy is set aside so that the CDN copy can replace it.
    std::error_code ec;
    // A failed rename is only reported in the log line below; the download goes ahead either way.
    std::filesystem::rename(cached, cached + ".corrupt", ec);
    spdlog::error("cached package {} is damaged ({}); set aside as {}.corrupt{}", cached, damage, cached,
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
    // Lets getProgress follow the transfer. The local req still holds the response after
    // webRequest is reset.
    webRequest = req;
    co_await eng::WaitFor{req};
    webRequest.reset();
    if (!httpSucceeded(*req)) {
      failure = httpError(*req);
    } else if (!isJson) {
      // Unpacked before it is written to the cache, so bytes that do not decode never get there.
      if (ProcessPKG(req->body, filename)) {
        if (root) root->setLocalPkg(filename, ver);
        std::string err;
        if (!eng::Files::writeAtomic(cached, req->body, &err)) spdlog::error("文件写入失败:{} Error:{}", cached, err);
        *result = true;
        co_return;
      }
      failure = "the downloaded package does not decode";
    } else if (auto pkg = decodeJson(req->body, "downloaded package " + url)) {
      if (pkg->bad.empty()) {
        publish(*pkg, [](const std::string&) { return true; });
        if (root) root->setLocalPkg(filename, ver);
        std::string err;
        // A failed write does not fail the load, since the texts are already published; the next
        // run just has no cached copy.
        if (!eng::Files::writeAtomic(cached, req->body, &err)) spdlog::error("文件写入失败:{} Error:{}", cached, err);
        // Sent only when the login count is 1 and the package came whole from the CDN; cached and
        // fallback copies do not send it.
        if (UserData::inst && UserData::inst->logintimes.get() == 1) TGAEventObject("first_loading_success").SentEvent();
        *result = true;
        co_return;
      }
      // Not cached and not used for its bad files: each of those comes from the last good copy.
      spdlog::error("package \"json\" v{} not cached; rule files that do not load: {}", ver, names(pkg->bad));
      publish(*pkg, [&](const std::string& n) { return !pkg->bad.count(n); });
      std::vector<std::string> bad;
      for (const auto& [name, why] : pkg->bad) bad.push_back(name);
      if (!UseNewestGoodCached(filename, ver, &bad)) useBuiltinFor(bad);
      *result = true;
      co_return;
    } else {
      failure = "the downloaded package does not decode";
    }
  }

  if (failure.empty()) failure = "download failed";
  co_await LoadFallback(filename, ver, failure, result);
  if (!*result) spdlog::error("{},json pkg local not found,URL下载失败了{}", failure, url);
}

// ---------------------------------------------------------------- archive jobs

DownloadArchiveObj::DownloadArchiveObj(std::string name, int32_t ver) : assetName(std::move(name)), version(ver) {
  downloadType = DownloadType::Archive;
  // The address is fixed when the job is made, so GlobalData::resUrl must be set by then.
  downloadUrl = UrlConfig::getArchiveUrl(assetName);
}

void DownloadArchiveObj::BeginDownload() {
  auto self = std::static_pointer_cast<DownloadArchiveObj>(shared_from_this());
  eng::startRoutine(run(self), routineOwner());
}

eng::Routine DownloadArchiveObj::run(std::shared_ptr<DownloadArchiveObj> self) {
  // Found by name alone, so a repeated request shares the loaded archive without disk or network.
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
  // A missing built-in file is normal and leads on to the download; only one that is present but
  // unreadable is logged as an error.
  if (eng::Files::isFile(path)) {
    std::string err;
    if (auto local = AssetArchive::fromFile(assetName, path, &err)) {
      asset = local;
      state = DownloadState::finish;
      // The callback must take the archive from the job's asset, as it enters GameAssets only
      // after the callback returns.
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
  // The loader puts the outcome into the job, so no state is set after this.
  co_await AsyncTaskLoader::instance->DownloadArchive(self);
}
