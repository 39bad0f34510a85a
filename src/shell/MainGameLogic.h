#pragma once
#include <functional>
#include <memory>
#include <string>

#include "common/GlobalData.h"
#include "engine/scene/Node.h"
#include "shell/SceneState.h"

class DownloadPkgObj;

// The game-wide logic object: owns the scene state machine and the game data, and finishes
// the start-up once the "json" package has arrived.
class MainGameLogic : public eng::Component {
 public:
  static MainGameLogic* instance;

  std::unique_ptr<GlobalData> globalData;
  std::unique_ptr<SceneStateController> m_sceneStateController;
  // Fly-effect and particle managers register themselves here when they start.
  eng::Component* animMgr = nullptr;
  eng::Component* ParticleMgr = nullptr;
  // Takes the ad pacing configuration (text, channel) once ad pacing exists.
  static std::function<void(const std::string&, const std::string&)> adsConfigHandler;

  void start() override;
  void update(float dt) override;
  void onDestroy() override;

  void LoadPkg();
  void LoadJsonComplete(DownloadPkgObj& obj);
  void LoadGameComplete(DownloadPkgObj& obj);
  // The "json" package is in and every persistent manager exists: make the game data.
  void FinishStartup();
  void DownLoadADSConf();
  void DownLoadFCM();
};
