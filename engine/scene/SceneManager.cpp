/*
 * Owns the root nodes and swaps the scene when a queued load comes due. loadAsync() just queues;
 * tick() spends one call marking the front load and the next one in replaceScene(), which clears
 * out the old roots before the builder fills the new one. updateAll() and sweepDestroyed() then
 * work on the same list of roots each frame.
 */
#include "engine/scene/SceneManager.h"

#include <spdlog/spdlog.h>

#include <algorithm>

namespace eng {

void SceneLoad::onDone(std::function<void()> fn) {
  if (!fn) return;
  if (done_)
    fn();
  else
    callbacks_.push_back(std::move(fn));
}

void SceneLoad::finish(bool ok) {
  progress_ = 1;
  done_ = true;
  succeeded_ = ok;
  // Moved out first, so a callback that calls onDone() on this load cannot change the list being
  // walked; done_ is already set, so its function runs at once.
  auto cbs = std::move(callbacks_);
  callbacks_.clear();
  for (auto& fn : cbs) fn();
}

SceneManager::~SceneManager() {
  // Last added first: managers added after the canvas may still point into it.
  while (!roots_.empty()) roots_.pop_back();
}

// A name registered again gets the new builder.
void SceneManager::registerScene(const std::string& name, Builder builder) {
  builders_[name] = std::move(builder);
}

std::shared_ptr<SceneLoad> SceneManager::loadAsync(const std::string& name) {
  auto load = std::make_shared<SceneLoad>(name);
  if (name.empty() || !hasScene(name)) {
    spdlog::error("scene \"{}\" is not registered; the current scene stays", name);
    load->finish(false);
    return load;
  }
  queue_.push_back(load);
  return load;
}

Node* SceneManager::addRoot(std::unique_ptr<Node> root) {
  if (!root) return nullptr;
  if (root->parent()) {
    spdlog::error("scene: node \"{}\" has a parent and cannot be a root", root->name());
    return nullptr;
  }
  roots_.push_back(std::move(root));
  return roots_.back().get();
}

Node* SceneManager::findRoot(std::string_view name) const {
  for (auto& r : roots_)
    if (r->name() == name && !r->pendingDestroy()) return r.get();
  return nullptr;
}

void SceneManager::tick() {
  if (queue_.empty()) return;
  // This copy keeps the load alive after it leaves the queue, even if the caller dropped its own
  // pointer.
  std::shared_ptr<SceneLoad> load = queue_.front();
  // Each load needs two ticks at the front of the queue, so two loads asked together finish on the
  // second and fourth tick.
  if (load->stage_ == 0) {
    load->stage_ = 1;
    load->progress_ = 0.9f;
    return;
  }
  queue_.erase(queue_.begin());
  replaceScene(*load);
}

void SceneManager::replaceScene(SceneLoad& load) {
  auto it = builders_.find(load.sceneName());
  if (it == builders_.end()) {  // unregistered after the load was asked
    spdlog::error("scene \"{}\" is not registered; the current scene stays", load.sceneName());
    load.finish(false);
    return;
  }
  // Old scene out: destroy() runs onDestroy and tells the services that hold node pointers.
  for (size_t i = 0; i < roots_.size(); ++i)
    if (!roots_[i]->persistent()) roots_[i]->destroy();
  // Tests the destroy mark, not persistence, so a persistent root that was destroyed elsewhere
  // goes too.
  std::erase_if(roots_, [](const std::unique_ptr<Node>& r) { return r->pendingDestroy(); });
  sceneRoot_ = nullptr;

  auto rootNode = std::make_unique<Node>(load.sceneName());
  Node* root = rootNode.get();
  roots_.push_back(std::move(rootNode));
  sceneRoot_ = root;
  current_ = load.sceneName();
  Builder builder = it->second;  // a copy: the builder may register scenes
  // After a std::exception the partly filled root stays as the current scene, and the load still
  // finishes as succeeded.
  try {
    builder(*root);
  } catch (const std::exception& e) {
    spdlog::error("scene \"{}\": building failed: {}", load.sceneName(), e.what());
  }
  spdlog::info("scene \"{}\" loaded", current_);
  load.finish(true);
}

void SceneManager::updateAll(float dt) {
  // The walk uses a copy of the pointers because node updates may add roots and reallocate roots_.
  walkRoots_.clear();
  for (auto& r : roots_) walkRoots_.push_back(r.get());
  Node::updateTrees(walkRoots_, dt);
}

void SceneManager::sweepDestroyed() {
  for (size_t i = 0; i < roots_.size(); ++i)
    if (!roots_[i]->pendingDestroy()) roots_[i]->sweepDestroyed();
  // Must come before the erase below, which frees the node that this pointer refers to.
  if (sceneRoot_ && sceneRoot_->pendingDestroy()) sceneRoot_ = nullptr;
  std::erase_if(roots_, [](const std::unique_ptr<Node>& r) { return r->pendingDestroy(); });
}

}  // namespace eng
