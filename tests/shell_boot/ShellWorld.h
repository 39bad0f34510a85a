/*
 * Building a ShellWorld makes a fresh folder tree, a manual clock and the engine objects,
 * publishes them through process-wide globals and clears the game's static state; destroying it
 * takes all of this down again. Because the clock, the frame time, the service table and the
 * statics are shared by the whole process, two worlds must not be alive at once. A test registers
 * types, adds templates and scenes, creates the UI manager, and then steps frames and checks the
 * outcome.
 */
#pragma once
// A small running game for the shell and panel tests: the engine services a start needs, over a
// temporary folder of panel templates and packaged data, stepped one frame at a time in the
// order the App's frame loop uses. Never sleeps: time moves only through frame(dt).
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "common/GameData.h"
#include "common/GlobalData.h"
#include "common/LocalSettings.h"
#include "engine/core/Clock.h"
#include "engine/core/FrameTime.h"
#include "engine/core/Services.h"
#include "engine/platform/DesktopDevice.h"
#include "engine/platform/Files.h"
#include "engine/platform/Resources.h"
#include "engine/platform/SettingsStore.h"
#include "engine/runtime/FrameStep.h"
#include "engine/scene/Routine.h"
#include "engine/scene/SceneManager.h"
#include "engine/tween/TweenManager.h"
#include "host/CommonUtils.h"
#include "shell/MainGameLogic.h"
#include "shell/StartupTiming.h"
#include "ui/PanelTemplate.h"
#include "ui/UIMgr.h"

namespace shell_test {

namespace fs = std::filesystem;

// The process id keeps test programs running in parallel apart. Within one process the name alone
// tells folders apart, and reusing it wipes what the earlier call left there.
inline fs::path freshDir(const std::string& name) {
  fs::path d = fs::temp_directory_path() / ("petalune_t1_" + name + "_" + std::to_string(::getpid()));
  fs::remove_all(d);
  fs::create_directories(d);
  return d;
}

// The parent folders come first because an ofstream does not create them. The stream is a
// temporary, so it is flushed and closed before the function returns and the file can be read at
// once.
inline void writeFile(const fs::path& p, const std::string& data) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary | std::ios::trunc) << data;
}

// A splash panel with the nodes its code binds; show and hide take no time.
inline nlohmann::json splashTemplate() {
  // loadingImg starts with width 0 inside a loadingBg 834 wide, and the splash tests measure
  // progress by that width: halfway through the three seconds it is 417.
  return nlohmann::json::parse(R"({
    "panelType": "splash",
    "UIAnimation": {"animType": "Scale",
      "showScaleAnim": {"start": [1, 1, 1], "end": [1, 1, 1], "timer": 0},
      "hideScaleAnim": {"start": [1, 1, 1], "end": [1, 1, 1], "timer": 0}},
    "children": [
      {"name": "title", "rect": {"size": [600, 300], "pos": [0, 400]}, "image": {}},
      {"name": "loadingBg", "rect": {"size": [834, 41], "pos": [0, -700]}, "image": {},
       "children": [{"name": "loadingImg", "rect": {"size": [0, 41]}, "image": {}}]},
      {"name": "progressTxt", "rect": {"size": [200, 50], "pos": [0, -760]}, "text": {"text": ""}},
      {"name": "fcmParent", "rect": {"size": [200, 80], "pos": [400, 800]},
       "children": [{"name": "FCMBtn", "rect": {"size": [200, 80]}, "button": {}}]}
    ]})");
}

inline nlohmann::json loadingTemplate() {
  return nlohmann::json::parse(R"({
    "panelType": "Tips",
    "children": [{"name": "loadingAnimObj", "rect": {"stretch": true}}]})");
}

struct WorldOptions {
  int screenWidth = 1080;
  int screenHeight = 1920;
  std::string language = "English";
};

class ShellWorld {
 public:
  explicit ShellWorld(const std::string& name, WorldOptions opt = {})
      : root_(freshDir(name)), clock_(std::make_shared<eng::ManualClock>()) {
    fs::create_directories(dataDir());
    fs::create_directories(packagedDir() / "Pkg");
    fs::create_directories(resDir() / "Prefebs" / "UI");
    eng::setClock(clock_);
    // Frame numbers restart with each world, which lets tests expect exact values such as
    // "Alpha@4" whatever ran before.
    eng::frameTime() = eng::FrameTime{};
    files_ = std::make_unique<eng::Files>(dataDir().string(), packagedDir().string());
    resources_ = std::make_unique<eng::Resources>(resDir().string());
    eng::DesktopDevice::Options dopt;
    dopt.language = opt.language;
    dopt.headless = true;
    dopt.screenWidth = opt.screenWidth;
    dopt.screenHeight = opt.screenHeight;
    device_ = std::make_unique<eng::DesktopDevice>(dopt);
    routines_ = std::make_unique<eng::RoutineScheduler>();
    tweens_ = std::make_unique<eng::TweenManager>();
    scenes_ = std::make_unique<eng::SceneManager>();
    eng::Services& s = eng::services();
    // Emptying the table first keeps a pointer from an earlier world out of any field not set
    // below. The table holds raw pointers; the world keeps ownership.
    s = eng::Services{};
    s.settings = &settings_;
    s.files = files_.get();
    s.resources = resources_.get();
    s.device = device_.get();
    s.tweens = tweens_.get();
    s.routines = routines_.get();
    s.scenes = scenes_.get();
    resetStatics();
  }

  ~ShellWorld() {
    // Scenes first: components still reach the services as they go.
    scenes_.reset();
    routines_.reset();
    tweens_.reset();
    // Files, resources and the device are still alive here and are destroyed after this body, when
    // the table no longer points at them.
    eng::services() = eng::Services{};
    resetStatics();
    eng::setClock(nullptr);
    // The error_code overload reports a failed removal instead of throwing; an exception leaving a
    // destructor would end the whole test program.
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  fs::path dataDir() const { return root_ / "data"; }
  fs::path packagedDir() const { return root_ / "packaged"; }
  fs::path resDir() const { return root_ / "res"; }

  void addTemplate(const std::string& name, const nlohmann::json& tmpl) {
    // The folder is spelled as in the shipped assets, and the file name is the name later passed
    // to getPanel.
    writeFile(resDir() / "Prefebs" / "UI" / (name + ".json"), tmpl.dump());
  }

  // The scene manager takes ownership, so the returned pointer is just for access. Persistence
  // lets a root such as the test's "Logic" node keep updating while scenes change.
  eng::Node* addRoot(const std::string& name) {
    auto n = std::make_unique<eng::Node>(name);
    n->setPersistent(true);
    return scenes_->addRoot(std::move(n));
  }

  // The canvas with its panel manager, as the first persistent manager creates it.
  UIMgr* makeUIMgr() { return addRoot("UIMgr")->addComponent<UIMgr>(); }

  // One frame of the App's loop: routines, scene loads, component updates, tweens, sweep.
  void frame(float dt) {
    // The clock moves first and by the same dt, so code run during the step already sees the new
    // time.
    clock_->advance(dt);
    eng::stepFrame(dt);
  }
  void frames(int n, float dt) {
    for (int i = 0; i < n; ++i) frame(dt);
  }
  static int64_t frameNo() { return eng::frameTime().frameCount; }

  eng::SceneManager& scenes() { return *scenes_; }
  eng::TweenManager& tweens() { return *tweens_; }
  eng::RoutineScheduler& routines() { return *routines_; }
  eng::MemorySettingsStore& settings() { return settings_; }
  eng::ManualClock& clock() { return *clock_; }

 private:
  // Runs at both ends of a world's life, since these statics outlive it. Any new static that shell
  // or panel code keeps between tests belongs here too.
  static void resetStatics() {
    UIPanelMgr::UIpanels().clear();
    PanelTemplate::ClearCache();
    GlobalData::commonJson.clear();
    SetCurrentGameData(nullptr);
    StartupTiming::Reset();
    PlatformFun::ResetCache();
    MainGameLogic::adsConfigHandler = nullptr;
    LocalSettings::reset();
  }

  fs::path root_;
  std::shared_ptr<eng::ManualClock> clock_;
  eng::MemorySettingsStore settings_;
  std::unique_ptr<eng::Files> files_;
  std::unique_ptr<eng::Resources> resources_;
  std::unique_ptr<eng::DesktopDevice> device_;
  std::unique_ptr<eng::RoutineScheduler> routines_;
  std::unique_ptr<eng::TweenManager> tweens_;
  std::unique_ptr<eng::SceneManager> scenes_;
};

}  // namespace shell_test
