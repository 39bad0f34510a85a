/*
 * Prepares what the engine needs to start the game and reports the running state as JSON.
 * Registration hands over callbacks that add components or fill a scene root; CreateBootObjects
 * then builds four persistent roots and gives them to the scene manager. The reporting half reads
 * live globals (the scenes service, MainGameLogic::instance, the panel registry) and copes with
 * each being absent. Dump builds a document and DumpText streams the same content as text, so a
 * key, null or filter changed in one has to change in the other.
 */
#include "shell/GameBoot.h"

#include <spdlog/spdlog.h>

#include <algorithm>

#include "common/ClientTimer.h"
#include "common/GameData.h"
#include "content/DataDownLoader.h"
#include "content/MainRoot.h"
#include "engine/core/Services.h"
#include "engine/platform/Resources.h"
#include "engine/scene/Camera.h"
#include "engine/scene/SceneManager.h"
#include "analytics/KeyEventMgr.h"
#include "monetisation/AdsManager.h"
#include "orders/TaskMgr.h"
#include "protection/AntiAddictionMgr.h"
#include "shell/Features.h"
#include "shell/GameDump.h"
#include "shell/MainGameLogic.h"
#include "shell/NonDestroyObj.h"
#include "shell/StartupTiming.h"
#include "ui/AudioMgr.h"
#include "ui/LanaguageManager.h"
#include "ui/LoadingPanel.h"
#include "ui/Panels.h"
#include "ui/SplashPanel.h"
#include "ui/UIMgr.h"
#include "engine/core/JsonDepth.h"

namespace GameBoot {

void RegisterTypes() {
  // Stands above the guard, so a repeated call connects the features again while the registrations
  // below are left as first made.
  Features::ConnectAll();
  static bool done = false;
  if (done) return;
  done = true;
  RegisterPanels();

  // Each callback only adds its component to the node it is handed; creating that node is the
  // caller's part.
  NonDestroyObj::RegisterManager("UIMgr", [](eng::Node& n) { n.addComponent<UIMgr>(); });
  NonDestroyObj::RegisterManager("DataDownLoader", [](eng::Node& n) { n.addComponent<DataDownLoader>(); });
  NonDestroyObj::RegisterManager("ClientTimer", [](eng::Node& n) { n.addComponent<ClientTimer>(); });
  NonDestroyObj::RegisterManager("TaskMgr", [](eng::Node& n) { n.addComponent<TaskMgr>(); });
  NonDestroyObj::RegisterManager("LanaguageManager", [](eng::Node& n) { n.addComponent<LanaguageManager>(); });
  NonDestroyObj::RegisterManager("AntiAddictionMgr", [](eng::Node& n) { n.addComponent<AntiAddictionMgr>(); });
  NonDestroyObj::RegisterManager("AudioMgr", [](eng::Node& n) { n.addComponent<AudioMgr>(); });
  NonDestroyObj::RegisterManager("KeyEventMgr", [](eng::Node& n) { n.addComponent<KeyEventMgr>(); });
}

void RegisterScenes(eng::SceneManager& scenes) {
  scenes.registerScene("Splash", [](eng::Node&) {});
  scenes.registerScene("GameScene", [](eng::Node& root) {
    eng::Node* camNode = root.createChild("Main Camera");
    auto* cam = camNode->addComponent<eng::Camera>();
    // MainSceneState sizes the board through Camera::main(), and its FitBoard returns early
    // without one, so this has to be set before that state begins.
    eng::Camera::setMain(cam);
    // MainSceneState finds this node by its name and hangs the board under it, falling back to the
    // scene root, so the two spellings must match.
    root.createChild("World");
  });
}

void CreateBootObjects(eng::SceneManager& scenes) {
  // The ads bridge first: launch reporting starts the SDK before the managers are all made.
  auto ads = std::make_unique<eng::Node>("AdsManager");
  ads->setPersistent(true);
  ads->addComponent<NuvaSDK::AdsManager>();
  scenes.addRoot(std::move(ads));

  auto ndo = std::make_unique<eng::Node>("NonDestroyObj");
  ndo->setPersistent(true);
  // The manager list is authored with the boot scene.
  std::vector<std::string> managers;
  // Without a resource service the list stays empty and nothing is logged; a missing or unparsable
  // text logs an error. The boot goes on in all three cases.
  if (auto* res = eng::services().resources) {
    if (auto text = res->loadText("Config/NonDestroyObj")) {
      try {
        // Sits inside the try and ahead of the parse, so a throw from it is handled like a syntax
        // error.
        eng::requireJsonDepth(*text);
        auto j = nlohmann::json::parse(*text);
        // An entry that is not a string becomes an empty name and keeps its place: ["UIMgr", 5,
        // "AudioMgr"] gives "UIMgr", "", "AudioMgr". A missing key makes at() throw, which ends in
        // the catch below.
        for (auto& m : j.at("allNonDestroyMgr")) managers.push_back(m.is_string() ? m.get<std::string>() : "");
      } catch (const std::exception& e) {
        spdlog::error("Config/NonDestroyObj does not parse: {}", e.what());
      }
    } else {
      spdlog::error("Config/NonDestroyObj is missing: no persistent managers");
    }
  }
  // Inactive while assembled, so the list is in place when the component wakes.
  ndo->setActive(false);
  ndo->addComponent<NonDestroyObj>()->allNonDestroyMgr = managers;
  // The move leaves ndo empty, so the returned plain pointer is the one to activate the node with.
  eng::Node* ndoNode = scenes.addRoot(std::move(ndo));
  ndoNode->setActive(true);

  auto logic = std::make_unique<eng::Node>("MainGameLogic");
  logic->setPersistent(true);
  logic->addComponent<MainGameLogic>();
  scenes.addRoot(std::move(logic));

  auto boot = std::make_unique<eng::Node>("GameMain");
  boot->setPersistent(true);
  boot->addComponent<GameMain>();
  scenes.addRoot(std::move(boot));
}

std::vector<std::string> ShownPanels() {
  std::vector<std::string> out;
  // Null entries are possible in the registry and are skipped. DumpText repeats this loop and its
  // test.
  for (auto& [name, panel] : UIPanelMgr::UIpanels())
    if (panel && panel->show) out.push_back(name);
  return out;
}

// Null until the UI manager exists, so callers have to check the result.
eng::Node* CanvasRoot() { return UIMgr::Instance ? UIMgr::Instance->node() : nullptr; }

std::string StateName() {
  // MainGameLogic::start sets instance before it makes the controller, so both are tested; the
  // state itself may be null as well.
  ISceneState* state = MainGameLogic::instance && MainGameLogic::instance->m_sceneStateController
                           ? MainGameLogic::instance->m_sceneStateController->getState()
                           : nullptr;
  return state ? state->StateName() : std::string();
}

nlohmann::ordered_json Dump() {
  nlohmann::ordered_json d;
  auto* scenes = eng::services().scenes;
  std::string scene = scenes ? scenes->currentSceneName() : "";
  // "Boot" stands for both a missing scenes service and an empty scene name.
  d["scene"] = scene.empty() ? "Boot" : scene;
  ISceneState* state = MainGameLogic::instance && MainGameLogic::instance->m_sceneStateController
                           ? MainGameLogic::instance->m_sceneStateController->getState()
                           : nullptr;
  d["state"] = state ? nlohmann::ordered_json(state->StateName()) : nlohmann::ordered_json();
  nlohmann::ordered_json sections = GameDump::Sections();
  // Keys keep the order they are inserted in here, which is why the sections come between state
  // and panels; DumpText sorts instead.
  for (auto& [k, v] : sections.items()) d[k] = std::move(v);
  d["panels"] = ShownPanels();
  nlohmann::ordered_json timing = nlohmann::ordered_json::object();
  // The key is left out while there is no finish time, so timing is then an empty object rather
  // than null.
  if (auto ms = StartupTiming::LoadFinishMs()) timing["load_finish_ms"] = *ms;
  d["timing"] = timing;
  return d;
}

namespace {

// The dump's top-level keys in the text's (sorted) order: the shell's own and a features row each.
struct TopKey {
  std::string name;
  const Feature* row = nullptr;  // null: one of the shell's own keys
};

// Built on the first call and kept for the process. The rows are addresses into Features::All(),
// so that table must stay in place and unchanged afterwards.
const std::vector<TopKey>& TopKeys() {
  static const std::vector<TopKey> keys = [] {
    std::vector<TopKey> k = {{"scene"}, {"state"}, {"panels"}, {"timing"}};
    for (const Feature& f : Features::All())
      if (f.dump || f.write) k.push_back({f.name, &f});
    // The writer emits keys in call order, so sorting happens here. The shell's own come out as
    // panels, scene, state, timing; a feature named "orders" would go before panels.
    std::stable_sort(k.begin(), k.end(), [](const TopKey& a, const TopKey& b) { return a.name < b.name; });
    return k;
  }();
  return keys;
}

}  // namespace

std::string DumpText() {
  std::string text;
  // Only sets aside capacity to save regrowth; a longer dump still fits.
  text.reserve(8192);
  eng::JsonWriter out(text);
  const GlobalData* data = CurrentGameData();
  out.beginObject();
  for (const TopKey& k : TopKeys()) {
    if (k.row) {
      // No key is written here, unlike in the branches below: WriteSection gets the row and so can
      // leave out key and value together.
      Features::WriteSection(*k.row, data, out);
    } else if (k.name == "scene") {
      auto* scenes = eng::services().scenes;
      std::string scene = scenes ? scenes->currentSceneName() : "";
      out.key("scene").value(scene.empty() ? std::string("Boot") : scene);
    } else if (k.name == "state") {
      ISceneState* state = MainGameLogic::instance && MainGameLogic::instance->m_sceneStateController
                               ? MainGameLogic::instance->m_sceneStateController->getState()
                               : nullptr;
      // The key goes out before the test, so state is present in every dump, as null when there is
      // none.
      out.key("state");
      if (state) out.value(state->StateName());
      else out.null();
    } else if (k.name == "panels") {
      out.key("panels").beginArray();
      for (auto& [name, panel] : UIPanelMgr::UIpanels())
        if (panel && panel->show) out.value(name);
      out.endArray();
    } else if (k.name == "timing") {
      out.key("timing").beginObject();
      if (auto ms = StartupTiming::LoadFinishMs()) out.key("load_finish_ms").value(*ms);
      out.endObject();
    }
  }
  out.endObject();
  return text;
}

}  // namespace GameBoot
