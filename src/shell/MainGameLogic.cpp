/*
 * Drives the scene state machine and takes the start-up from the splash to finished game data.
 * start installs the splash state and publishes LoadPkg through MainRoot; that call requests two
 * packages, and the arrival of "json" leads to FinishStartup, at once or after a wait for the
 * persistent managers. FinishStartup runs its steps in a fixed order, each shielded from
 * exceptions, and last of all raises loadFinish on the splash state. Other code reaches the object
 * through the static instance, which is null outside its life.
 */
#include "shell/MainGameLogic.h"

#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <limits>

#include "analytics/KeyEventMgr.h"
#include "analytics/VantAnalytics.h"
#include "board/GameDataInit.h"
#include "common/FunManager.h"
#include "common/JsonRead.h"
#include "common/RuleRecords.h"
#include "content/DataDownLoader.h"
#include "content/DownloadObj.h"
#include "content/MainRoot.h"
#include "engine/core/FrameTime.h"
#include "engine/core/Services.h"
#include "engine/platform/SettingsStore.h"
#include "engine/scene/Routine.h"
#include "host/CommonUtils.h"
#include "monetisation/ABData.h"
#include "monetisation/StoreRule.h"
#include "orders/TaskMgr.h"
#include "persistence/UserData.h"
#include "protection/AntiAddictionMgr.h"
#include "shell/NonDestroyObj.h"
#include "shell/ShopWiring.h"
#include "shell/StartupTiming.h"
#include "ui/LanaguageManager.h"
#include "ui/SplashPanel.h"
#include "ui/UIMgr.h"
#include "engine/core/JsonDepth.h"

MainGameLogic* MainGameLogic::instance = nullptr;
std::function<void(const std::string&, const std::string&)> MainGameLogic::adsConfigHandler;

void MainGameLogic::start() {
  // Multi-touch is off: the input layer follows one pointer at a time.
  eng::frameTime().targetFps = 60;
  instance = this;
  node()->setPersistent(true);
  // Made before the splash state, which takes a plain pointer to it. Until this line instance is
  // already set with no controller behind it, so readers test both.
  m_sceneStateController = std::make_unique<SceneStateController>();
  auto splash = std::make_unique<SplashSceneState>(m_sceneStateController.get());
  m_sceneStateController->setState(std::move(splash), "Splash", false);
  // Only allocated here; InitGameData fills it in FinishStartup, so a non-null globalData does not
  // mean the data is ready.
  globalData = std::make_unique<GlobalData>();
  // Goes through instance instead of capturing this, so a call made once the object is gone does
  // nothing.
  MainRoot::LoadPkg = [] {
    if (instance) instance->LoadPkg();
  };
}

void MainGameLogic::update(float) {
  if (m_sceneStateController) m_sceneStateController->StateUpdate();
}

void MainGameLogic::onDestroy() {
  // Only the object that holds the statics clears them: an older one destroyed after a newer has
  // started must not take away the newer one's instance and hook.
  if (instance == this) {
    instance = nullptr;
    MainRoot::LoadPkg = nullptr;
  }
}

void MainGameLogic::LoadPkg() {
  if (!DataDownLoader::instance) {
    spdlog::error("MainGameLogic: no download manager to load the packages with");
    return;
  }
  // Both callbacks keep a plain this, so the object has to outlive the downloads.
  DataDownLoader::instance->LoadPkg("game", [this](DownloadPkgObj& o) { LoadGameComplete(o); });
  DataDownLoader::instance->LoadPkg("json", [this](DownloadPkgObj& o) { LoadJsonComplete(o); });
}

// Nothing waits for the "game" package; the start-up hangs on "json" alone.
void MainGameLogic::LoadGameComplete(DownloadPkgObj&) {}

namespace {
// The persistent managers must all exist before the game data is made from the package.
eng::Routine finishWhenManagersExist(MainGameLogic* logic) {
  // The condition is read anew through the static each time, and a vanished NonDestroyObj counts
  // as done, so the wait cannot outlast it.
  co_await eng::WaitUntil{[] {
    auto* mgrs = NonDestroyObj::instance;
    return !mgrs || mgrs->finished();
  }};
  logic->FinishStartup();
}
}  // namespace

void MainGameLogic::LoadJsonComplete(DownloadPkgObj& obj) {
  // A package that ends in another state does not lead to FinishStartup, so the splash flag stays
  // down.
  if (obj.state != DownloadState::finish) return;
  // The package can come in before the managers are all made, and then a routine takes over the
  // call. With no NonDestroyObj at all the start goes straight on.
  if (NonDestroyObj::instance && !NonDestroyObj::instance->finished()) {
    if (auto* routines = eng::services().routines) routines->start(finishWhenManagersExist(this), node());
    return;
  }
  FinishStartup();
}

namespace {
// One step of the data chain's end: an error in it is logged and the start goes on, so that
// bad content can never keep the game on the splash.
template <class F>
void guarded(const char* step, F&& f) {
  try {
    // Nothing is rolled back: what a step changed before it threw stays, and later steps must cope
    // with a half-done one.
    f();
  } catch (const std::exception& e) {
    spdlog::error("start-up step {} failed: {}", step, e.what());
  } catch (...) {
    spdlog::error("start-up step {} failed", step);
  }
}
}  // namespace

// Expects the controller and globalData from start. Managers that do not exist are passed over
// without an error.
void MainGameLogic::FinishStartup() {
  guarded("DownLoadADSConf", [this] { DownLoadADSConf(); });
  guarded("DownLoadFCM", [this] { DownLoadFCM(); });
  guarded("InitLanaguageSystem", [] {
    if (LanaguageManager::Instance) LanaguageManager::Instance->InitLanaguageSystem();
  });
  guarded("loadKeyEvent", [] {
    if (KeyEventMgr::instance) KeyEventMgr::instance->loadKeyEvent();
  });
  guarded("GlobalData.Init", [this] { InitGameData(*globalData); });
  guarded("TaskMgr.InitData", [] {
    if (TaskMgr::Instance) TaskMgr::Instance->InitData();
  });
  // The store exists from the start, with no screen yet, so a purchase the last run accepted
  // but did not grant is granted now.
  guarded("StoreData.StartUp", [] { StoreData::StartUp(); });
  guarded("ShopWiring.StartUp", [] { ShopWiring::StartUp(); });
  // Every reader of the package's rule files has read them.
  GlobalData::dropCommonJsonDocs();
  // Reached even when steps failed, since guarded swallows their exceptions. This is the mark
  // behind load_finish_ms in the state dump.
  StartupTiming::MarkLoadFinish();
  // If another state has taken over, or there is none, the cast gives null and no flag is set.
  if (auto* splash = dynamic_cast<SplashSceneState*>(m_sceneStateController->getState())) splash->loadFinish = true;
}

void MainGameLogic::DownLoadADSConf() {
  auto* settings = eng::services().settings;
  // Runs before the file is looked at, so the event goes out even when the configuration is
  // missing.
  if (settings && !settings->hasKey("interAB")) TGAUserObject(UserLogType::Update).addInt("ads_abtest", -1).SentEvent();
  std::string content = GlobalData::getCommonJsonContent("nidora_ADS_config.json");
  std::string channel = CommonUtils::GetChannelName("CHANNEL_NAME");
  if (content.empty()) {
    spdlog::error("nidora_ADS_config 这个文件没有");
    return;
  }
  // The text is not kept: with no handler set by now, this configuration is dropped.
  if (adsConfigHandler) adsConfigHandler(content, channel);
}

void MainGameLogic::DownLoadFCM() {
  FCMObject fcm;
  // An already parsed document is preferred; the text is fetched, depth-checked and parsed only
  // without one.
  auto doc = GlobalData::keptCommonJsonDoc("merge_fcm.json");
  std::string text = doc ? std::string() : GlobalData::getCommonJsonContent("merge_fcm.json");
  if (doc || !text.empty()) {
    try {
      jsonread::Json parsed;
      if (!doc) {
        eng::requireJsonDepth(text);
        parsed = jsonread::Json::parse(text);
      }
      // Refers to either source without copying, which is why parsed is declared outside the if.
      const jsonread::Json& root = doc ? *doc : parsed;
      std::string versionKey = "version" + std::to_string(PlatformFun::GetVerCode());
      const jsonread::Json* ver = nullptr;
      // Two lookups, each with its own fallback. With version code 12 and channel "abc",
      // "version12" is tried, then "version"; inside the one found, "abc", then "moren". A
      // "version12" that has neither channel leaves the defaults, as "version" is not tried again.
      if (root.contains(versionKey)) ver = &root[versionKey];
      else if (root.contains("version")) ver = &root["version"];
      if (ver && ver->is_object()) {
        std::string channel = CommonUtils::GetChannelName("CHANNEL_NAME");
        const jsonread::Json* ch = nullptr;
        if (ver->contains(channel)) ch = &(*ver)[channel];
        else if (ver->contains("moren")) ch = &(*ver)["moren"];
        if (ch && ch->is_object()) {
          using rulerecords::kFcmChannel;
          // Each switch on its own: one unreadable member stays off without the others.
          jsonread::member(*ch, kFcmChannel.integer("gradeLabelSwitch").name, fcm.gradeLabelSwitch, "merge_fcm.json");
          jsonread::member(*ch, kFcmChannel.integer("organic").name, fcm.organic, "merge_fcm.json");
          jsonread::member(*ch, kFcmChannel.integer("nonOrganic").name, fcm.nonOrganic, "merge_fcm.json");
          jsonread::member(*ch, kFcmChannel.integer("holidaySwitch").name, fcm.holidaySwitch, "merge_fcm.json");
        }
      }
    } catch (const std::exception& e) {
      // A broken file leaves every switch off rather than stopping the start.
      spdlog::error("merge_fcm.json does not parse: {}", e.what());
      // Also discards switches read before the error, so the result is never a mix.
      fcm = FCMObject{};
    }
  }
  // Runs on every path, so a missing file still gives the manager an object with the default
  // switches.
  if (AntiAddictionMgr::instance) AntiAddictionMgr::instance->CreateFCMObject(fcm);
  // The splash label needs a value of exactly 1; any other number hides it. Without a splash panel
  // the step is skipped.
  if (UIMgr::Instance)
    if (auto* splash = dynamic_cast<SplashPanel*>(UIMgr::Instance->getPanel("SplashPanel")))
      splash->SetFCMShow(fcm.gradeLabelSwitch == 1);
}
