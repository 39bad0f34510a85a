#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Node.h"

namespace eng {

// Progress of one scene load, polled by the caller once a frame.
class SceneLoad {
 public:
  explicit SceneLoad(std::string name) : name_(std::move(name)) {}
  const std::string& sceneName() const { return name_; }
  // 0 when asked, 0.9 once the scene is ready to replace the old one, 1 when it has.
  float progress() const { return progress_; }
  bool isDone() const { return done_; }
  // False when the name was unknown: nothing was built and the old scene stayed.
  bool succeeded() const { return succeeded_; }
  // Called once when the load is done (at once if it already is).
  void onDone(std::function<void()> fn);

 private:
  friend class SceneManager;
  void finish(bool ok);
  std::string name_;
  float progress_ = 0;
  bool done_ = false;
  bool succeeded_ = false;
  int stage_ = 0;
  std::vector<std::function<void()>> callbacks_;
};

// The root nodes of the running game and the scenes that can replace them (one per App:
// eng::services().scenes). A load asked in frame F reports 0.9 at the first tick after and
// replaces the scene at the second: every root that is not persistent is destroyed, then the
// scene's builder fills a new root named after the scene. Loads run one after another, in the
// order asked.
class SceneManager {
 public:
  using Builder = std::function<void(Node& sceneRoot)>;

  SceneManager() = default;
  ~SceneManager();
  SceneManager(const SceneManager&) = delete;
  SceneManager& operator=(const SceneManager&) = delete;

  void registerScene(const std::string& name, Builder builder);
  bool hasScene(const std::string& name) const { return builders_.count(name) > 0; }

  // An unknown or empty name logs an error and gives a load that is done at once, with nothing
  // built.
  std::shared_ptr<SceneLoad> loadAsync(const std::string& name);
  // True while a load is waiting or in progress.
  bool loading() const { return !queue_.empty(); }

  const std::vector<std::unique_ptr<Node>>& roots() const { return roots_; }
  // A root of its own (managers, the canvas); mark it persistent to keep it across loads.
  Node* addRoot(std::unique_ptr<Node> root);
  Node* findRoot(std::string_view name) const;
  // The root built for the current scene, or null before the first load.
  Node* sceneRoot() const { return sceneRoot_; }
  const std::string& currentSceneName() const { return current_; }

  // Advances the loads; once per frame.
  void tick();
  // One frame walk over every root, in order (Node::updateTrees; roots added meanwhile wait for
  // the next frame).
  void updateAll(float dt);
  // End of frame: removes destroyed nodes from every root and destroyed roots.
  void sweepDestroyed();

 private:
  void replaceScene(SceneLoad& load);

  std::map<std::string, Builder> builders_;
  std::vector<std::shared_ptr<SceneLoad>> queue_;
  std::vector<std::unique_ptr<Node>> roots_;
  std::vector<Node*> walkRoots_;  // kept between frames, so a walk allocates nothing
  Node* sceneRoot_ = nullptr;
  std::string current_;
};

}  // namespace eng
