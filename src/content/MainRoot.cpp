/*
 * Boots the game in a fixed order: awake records the instance, memory size and cached package
 * versions, then start launches FirstEnable as a routine. FirstEnable creates the save tables and
 * the FunManager before it awaits StartNet, which finishes the configuration step before calling
 * the LoadPkg hook. Both steps are virtual, so a GameMain passes through its own StartNet even
 * when the base FirstEnable makes the call.
 */
#include "content/MainRoot.h"

#include <spdlog/spdlog.h>

#include "common/FunManager.h"
#include "common/PlayerSaving.h"
#include "engine/core/Services.h"
#include "engine/platform/Device.h"
#include "engine/scene/Routine.h"
#include "persistence/DB.h"

MainRoot* MainRoot::inst = nullptr;
std::function<void()> MainRoot::LoadPkg;

namespace {
// The save-table manager lives as long as the boot object.
std::unique_ptr<DB> g_db;
}  // namespace

void MainRoot::awake() {
  inst = this;
  // The boot object carries the game clock for the whole run.
  node()->setPersistent(true);
  auto* device = eng::services().device;
  // Without a device service both figures are 0, so MemLite() reports true.
  int gfx = device ? device->graphicsMemoryMB() : 0;
  int sys = device ? device->systemMemoryMB() : 0;
  spdlog::info("graphicsMemorySize:{}", gfx);
  spdlog::info("systemMemorySize:{}", sys);
  mem = sys;
  localPKG = PlayerSaving::getDictionary<int32_t>("localPKG");
}

void MainRoot::start() {
  if (auto* routines = eng::services().routines) routines->start(FirstEnable(), node());
}

void MainRoot::onDestroy() {
  // Clears the pointer only if a later awake has not already replaced it.
  if (inst == this) inst = nullptr;
  g_db.reset();
}

eng::Routine MainRoot::FirstEnable() {
  g_db = std::make_unique<DB>();
  FunManager* fun = node()->getComponent<FunManager>();
  if (!fun) fun = node()->addComponent<FunManager>();
  FunManager::instance = fun;
  spdlog::info("<color=#5f769e>关闭Splash场景 --- 结束</color>");
  co_await StartNet();
}

eng::Routine MainRoot::StartNet() {
  co_await LoadCdnConfig();
  if (LoadPkg) LoadPkg();
  spdlog::info("<color=#5f769e>加载PKG --- 结束</color>");
}

eng::Routine GameMain::FirstEnable() {
  spdlog::info("<color=#6780AB>GameMain 游戏开始加载!</color>");
  co_await MainRoot::FirstEnable();
}

eng::Routine GameMain::StartNet() {
  co_await MainRoot::StartNet();
  spdlog::info("<color=#6780AB>GameMain 初始化完毕!</color>");
}
