#pragma once
#include <memory>
#include <string>

namespace eng {
class SceneLoad;
}
class SceneStateController;
class SplashPanel;

// A top-level state of the game, tied to one scene.
class ISceneState {
 public:
  explicit ISceneState(SceneStateController* controller) : m_Controller(controller) {}
  virtual ~ISceneState() = default;

  const std::string& StateName() const { return m_StateName; }
  virtual std::string ToString() const { return "[ISceneState: StateName =" + m_StateName; }
  virtual void StateBegin() {}
  virtual void StateEnd() {}
  virtual void StateUpdate() {}

 protected:
  std::string m_StateName;
  SceneStateController* m_Controller;
};

// Holds the current state, loads its scene and runs its begin, per-frame and end operations.
class SceneStateController {
 public:
  SceneStateController();
  ~SceneStateController();

  void setState(std::unique_ptr<ISceneState> state, const std::string& _LoadSceneName, bool _needLoadingPanel);
  void StateUpdate();
  ISceneState* getState() const { return m_state.get(); }
  void LoadScene(const std::string& LoadSceneName);

  // Inspection for tools and tests.
  bool runBegin() const { return m_bRunBegin; }
  float loadDelay() const { return loadCD; }
  const std::string& loadSceneName() const { return LoadSceneName; }

 private:
  bool CheckCanUpdate();
  void ChangeState();

  std::unique_ptr<ISceneState> m_state;
  // A state replaced inside its own StateUpdate stays alive until that call returns.
  std::unique_ptr<ISceneState> m_retired;
  bool m_bRunBegin = false;
  bool needLoadingPanel = false;
  float loadCD = 5;
  std::string LoadSceneName;
  std::shared_ptr<eng::SceneLoad> loadSceneOperation;
  bool canLoadScene = false;
  bool loading = false;
};

// Shown while the data loads: at least three seconds, then the board once loadFinish is set.
class SplashSceneState : public ISceneState {
 public:
  explicit SplashSceneState(SceneStateController* controller);
  void StateBegin() override;
  void StateUpdate() override;
  void StateEnd() override;

  float loadTimer = 3;
  bool loadFinish = false;
  SplashPanel* splashPanel = nullptr;
};
