#pragma once
// A small world for the content tests: the services a start needs (files, HTTP, routines,
// settings), the download manager on its node, the boot object and the game clock, driven one
// frame at a time. restart() begins a new run over the same folders and settings.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>
#include <unistd.h>

#include "common/FunManager.h"
#include "common/GlobalData.h"
#include "common/LocalSettings.h"
#include "common/PlayerSaving.h"
#include "content/AssetArchive.h"
#include "content/AsyncTaskLoader.h"
#include "content/ConfigJson.h"
#include "content/ContentSettings.h"
#include "content/DataDownLoader.h"
#include "content/MainRoot.h"
#include "content/PkgCodec.h"
#include "engine/core/Clock.h"
#include "engine/core/Services.h"
#include "engine/platform/Files.h"
#include "engine/platform/Http.h"
#include "engine/platform/SettingsStore.h"
#include "engine/scene/Node.h"
#include "engine/scene/Routine.h"
#include "persistence/DB.h"

namespace content_test {

namespace fs = std::filesystem;

// The folders a test made go when its process ends (each test runs in a process of its own).
struct MadeDirs {
  std::vector<fs::path> dirs;
  ~MadeDirs() {
    std::error_code ec;
    for (const auto& d : dirs) fs::remove_all(d, ec);
  }
};

inline fs::path freshDir(const std::string& name) {
  static MadeDirs made;
  fs::path d = fs::temp_directory_path() / ("petalune_" + name + "_" + std::to_string(::getpid()));
  fs::remove_all(d);
  fs::create_directories(d);
  made.dirs.push_back(d);
  return d;
}

inline std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline void writeFile(const fs::path& p, const std::string& data) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary | std::ios::trunc) << data;
}

// A package file (compressed) from a version and (name, data) entries.
inline std::string package(int32_t version, const std::vector<pkgfmt::Entry>& entries) {
  std::string file, err;
  if (!pkgfmt::compress(pkgfmt::encodeBody(version, entries), file, err)) throw std::runtime_error(err);
  return file;
}

// The boot object without its start-up chain: only the configuration and package members are
// used here, so it is never attached to a node.
class BareMainRoot : public MainRoot {};

class ContentWorld {
 public:
  explicit ContentWorld(fs::path root)
      : root_(std::move(root)), clock_(std::make_shared<eng::ManualClock>()),
        settings_(std::make_unique<eng::MemorySettingsStore>()) {
    fs::create_directories(dataDir());
    fs::create_directories(packagedDir());
    eng::setClock(clock_);
    LocalSettings::reset();
    start();
  }
  ~ContentWorld() { stop(); }

  fs::path dataDir() const { return root_ / "data"; }
  fs::path packagedDir() const { return root_ / "packaged"; }
  eng::ManualClock& clock() { return *clock_; }
  eng::MemorySettingsStore& settings() { return *settings_; }
  eng::Http& http() { return *http_; }
  MainRoot& mainRoot() { return mainRoot_ ? *mainRoot_ : throw std::logic_error("no run"); }
  FunManager& fun() { return *fun_; }
  DataDownLoader& downloader() { return *downloader_; }
  AsyncTaskLoader& loader() { return *AsyncTaskLoader::instance; }

  // Ends this run and begins the next over the same folders and settings, as a new process would.
  void restart() {
    stop();
    start();
  }

  void frame(float dt = 1.0f / 60) {
    http_->poll();
    clock_->advance(dt);
    routines_->tick(dt, dt);
    scene_->updateTree(dt);
    scene_->sweepDestroyed();
  }

  // Frames until `done` holds, sleeping a little between frames so loopback servers can answer.
  bool pumpUntil(const std::function<bool()>& done, double realSeconds = 15) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(realSeconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  // Runs a routine to its end; false when it did not end in time.
  bool run(eng::Routine r, double realSeconds = 15) {
    auto h = routines_->start(std::move(r));
    return pumpUntil([&] { return !routines_->isRunning(h); }, realSeconds);
  }

  // Loads one package through the download manager as the boot does; the job once it ended.
  std::shared_ptr<DownloadPkgObj> loadPkg(const std::string& name, bool loadLocal = false) {
    bool called = false;
    DownloadState seen = DownloadState::idle;
    auto job = downloader_->LoadPkg(name, [&](DownloadPkgObj& o) {
      called = true;
      seen = o.state;
    }, loadLocal);
    if (!pumpUntil([&] { return called; })) return nullptr;
    stateAtCompletion = seen;
    return job;
  }
  DownloadState stateAtCompletion = DownloadState::idle;

  void writeBuiltin(const std::string& name, const std::string& bytes) {
    writeFile(packagedDir() / "Pkg" / (name + ".data"), bytes);
  }

 private:
  void start() {
    GlobalData::commonJson.clear();
    GameAssets::assets.clear();
    files_ = std::make_unique<eng::Files>(dataDir().string(), packagedDir().string());
    http_ = std::make_unique<eng::Http>();
    routines_ = std::make_unique<eng::RoutineScheduler>();
    auto& s = eng::services();
    s.files = files_.get();
    s.http = http_.get();
    s.routines = routines_.get();
    s.settings = settings_.get();
    tbl_db::dbSavePath = (dataDir() / tbl_db::dbSaveForder).string();

    scene_ = std::make_unique<eng::Node>("World");
    eng::Node* mgr = scene_->createChild("DataDownLoader");
    downloader_ = mgr->addComponent<DataDownLoader>();
    fun_ = scene_->createChild("FunManager")->addComponent<FunManager>();
    mainRoot_ = std::make_unique<BareMainRoot>();
    MainRoot::inst = mainRoot_.get();
    // What the boot object reads when it is created.
    mainRoot_->localPKG = PlayerSaving::getDictionary<int32_t, decltype(mainRoot_->localPKG)>("localPKG");
  }

  void stop() {
    if (routines_) routines_->stopAll();
    if (http_) http_->cancelAll();
    scene_.reset();
    MainRoot::inst = nullptr;
    mainRoot_.reset();
    routines_.reset();
    http_.reset();
    files_.reset();
    auto& s = eng::services();
    s.files = nullptr;
    s.http = nullptr;
    s.routines = nullptr;
    s.settings = nullptr;
  }

  fs::path root_;
  std::shared_ptr<eng::ManualClock> clock_;
  std::unique_ptr<eng::MemorySettingsStore> settings_;
  std::unique_ptr<eng::Files> files_;
  std::unique_ptr<eng::Http> http_;
  std::unique_ptr<eng::RoutineScheduler> routines_;
  std::unique_ptr<eng::Node> scene_;
  std::unique_ptr<BareMainRoot> mainRoot_;
  DataDownLoader* downloader_ = nullptr;
  FunManager* fun_ = nullptr;
};

}  // namespace content_test
