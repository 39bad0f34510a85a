/*
 * Keeps the tree of nodes and their components: ownership, activity, layout, destruction and the
 * per-frame update. A parent owns its children, and parent_ is a plain pointer back that changes
 * together with the children list. Activity is worked out by climbing the parents, so setActive
 * and re-parenting compare it before and after and call hooks on a difference. destroy() runs the
 * hooks and marks the subtree; the memory goes later, in the sweep or with the owner. A frame walk
 * stamps nodes and components with its number, so old stamps go stale without a reset.
 */
#include "engine/scene/Node.h"

#include "engine/scene/NodeHandle.h"

#include <spdlog/spdlog.h>

#include <algorithm>

namespace eng {

// The frame walk in progress. It lists the nodes first and updates them from the list, so what
// the updates do to the tree cannot make it skip, repeat or lose its place: a freed node clears
// its slot, a removed component is kept (marked) until the walk ends.
struct FrameWalk {
  bool running = false;
  uint64_t id = 0;
  std::vector<Node*> nodes;                         // in walk order; null once freed
  std::vector<Component*> components;               // the node being updated, as it began
  std::vector<std::unique_ptr<Component>> retired;  // removed during the walk

  static FrameWalk& current() {
    static FrameWalk* w = new FrameWalk;  // never destroyed: nodes of static lifetime still ask it
    return *w;
  }

  // A node that is inactive or marked ends the descent, so its whole subtree stays out. Parents
  // come before their children.
  void list(Node* n) {
    if (!n->active_ || n->pendingDestroy_) return;
    n->walkId_ = id;
    n->walkSlot_ = nodes.size();
    nodes.push_back(n);
    for (auto& c : n->children_) list(c.get());
  }

  // Still alive in the walked part of the tree: active and not destroyed up to a walked root.
  bool inWalk(const Node* n) const {
    for (const Node* p = n; p; p = p->parent_) {
      if (!p->active_ || p->pendingDestroy_) return false;
      if (p->rootOfWalk_ == id) return true;
    }
    return false;
  }

  void forget(Node* n) {
    if (running && n->walkId_ == id && n->walkSlot_ < nodes.size() && nodes[n->walkSlot_] == n)
      nodes[n->walkSlot_] = nullptr;
  }

  // Works from a copy of the component pointers, because a hook may grow or shrink components_.
  // The copies stay valid after a removal, since removeComponent parks the object in retired.
  void updateNode(size_t k, float dt) {
    Node* n = nodes[k];
    if (!n || n->components_.empty() || !inWalk(n)) return;
    components.clear();
    for (auto& c : n->components_) components.push_back(c.get());
    for (Component* c : components) {
      if (c->removed_ || c->addedInWalk_ == id || !c->enabled_) continue;
      // A component that was disabled when its node became active was passed over by notifyActive
      // and gets its awake here. The flag goes up before the call, so a hook that toggles the node
      // cannot trigger awake twice.
      if (!c->awoken_) {
        c->awoken_ = true;
        c->awake();
      }
      if (!c->started_) {
        c->started_ = true;
        c->start();
      }
      // start() may have freed the node, and its components with it, so the slot is tested before
      // n or c is touched.
      if (!nodes[k] || !inWalk(n)) return;
      if (c->removed_ || !c->enabled_) continue;
      c->update(dt);
      if (!nodes[k] || !inWalk(n)) return;
    }
  }
};

namespace {
// Rises on each insertion, detach, reorder and sweep removal; a setParent to another parent adds
// 2, one in detach and one for the insertion.
uint64_t g_structureVersion = 0;
}

uint64_t Node::structureVersion() { return g_structureVersion; }

namespace {
std::vector<std::pair<int, std::function<void(Node*)>>>& destroyListeners() {
  static std::vector<std::pair<int, std::function<void(Node*)>>> l;
  return l;
}
int g_nextListener = 1;
// Runs over the live list, so a listener must not add or remove listeners during the call.
void tellDestroyed(Node* n) {
  for (auto& [id, fn] : destroyListeners()) fn(n);
}
}  // namespace

int Node::addDestroyListener(std::function<void(Node*)> fn) {
  destroyListeners().emplace_back(g_nextListener, std::move(fn));
  return g_nextListener++;
}

void Node::removeDestroyListener(int id) {
  auto& l = destroyListeners();
  std::erase_if(l, [id](auto& p) { return p.first == id; });
}

// On an inactive node only the flag changes; notifyActive calls onEnable later if the node is
// switched on while the component is enabled.
void Component::setEnabled(bool e) {
  if (enabled_ == e) return;
  enabled_ = e;
  if (node_ && node_->activeInHierarchy()) {
    if (e)
      onEnable();
    else
      onDisable();
  }
}

bool Component::isActiveAndEnabled() const { return enabled_ && node_ && node_->activeInHierarchy(); }

Node::Node(std::string name) : name_(std::move(name)) {}

Node::~Node() {
  FrameWalk::current().forget(this);
  // Children first, then our own components, each told once.
  children_.clear();
  releaseHandles();
  // After destroy() the hooks and listeners have already run for this node, so only a node freed
  // directly tells them here.
  if (!pendingDestroy_) {
    for (auto& c : components_) c->onDestroy();
    tellDestroyed(this);
  }
  components_.clear();
}

bool Node::activeInHierarchy() const {
  for (const Node* n = this; n; n = n->parent_)
    if (!n->active_) return false;
  return true;
}

void Node::setActive(bool a) {
  if (active_ == a) return;
  bool was = activeInHierarchy();
  active_ = a;
  bool now = activeInHierarchy();
  if (was != now) notifyActive(now);
}

void Node::notifyActive(bool nowActive) {
  for (auto& c : components_) {
    if (!c->enabled_) continue;
    if (nowActive) {
      if (!c->awoken_) {
        c->awoken_ = true;
        c->awake();
      }
      c->onEnable();
    } else {
      c->onDisable();
    }
  }
  // A child switched off by itself was inactive before and stays so; its subtree gets no call.
  for (auto& ch : children_)
    if (ch->active_) ch->notifyActive(nowActive);
}

// The child must not be null. A node without a parent counts as active by its own flag alone, so
// putting an active one under an inactive parent calls onDisable.
Node* Node::addChild(std::unique_ptr<Node> child, int index) {
  Node* raw = child.get();
  bool wasActive = raw->activeInHierarchy();
  raw->parent_ = this;
  if (index < 0 || index > static_cast<int>(children_.size()))
    children_.push_back(std::move(child));
  else
    children_.insert(children_.begin() + index, std::move(child));
  ++g_structureVersion;
  bool nowActive = raw->activeInHierarchy();
  if (wasActive != nowActive) raw->notifyActive(nowActive);
  return raw;
}

Node* Node::createChild(std::string name, int index) { return addChild(std::make_unique<Node>(std::move(name)), index); }

// Calls no activity hooks. The caller owns the node from here, and dropping the result destroys it
// with its subtree. A root gives null.
std::unique_ptr<Node> Node::detach() {
  if (!parent_) return nullptr;
  auto& sib = parent_->children_;
  auto it = std::find_if(sib.begin(), sib.end(), [this](auto& p) { return p.get() == this; });
  if (it == sib.end()) return nullptr;
  std::unique_ptr<Node> self = std::move(*it);
  sib.erase(it);
  parent_ = nullptr;
  ++g_structureVersion;
  return self;
}

// A null parent is ignored and the same parent means a reorder. newParent must not lie in this
// node's own subtree.
void Node::setParent(Node* newParent, int index) {
  if (!newParent || newParent == parent_) {
    if (newParent == parent_ && newParent) {
      if (index < 0)
        setAsLastSibling();
      else
        setSiblingIndex(index);
    }
    return;
  }
  // Read before detach, so a move between two active parents calls no hooks.
  bool wasActive = activeInHierarchy();
  auto self = detach();
  if (!self) return;  // a root is owned elsewhere; callers re-parent through detach of its owner
  Node* raw = self.get();
  raw->parent_ = newParent;
  auto& sib = newParent->children_;
  if (index < 0 || index > static_cast<int>(sib.size()))
    sib.push_back(std::move(self));
  else
    sib.insert(sib.begin() + index, std::move(self));
  ++g_structureVersion;
  bool nowActive = raw->activeInHierarchy();
  if (wasActive != nowActive) raw->notifyActive(nowActive);
}

int Node::siblingIndex() const {
  if (!parent_) return 0;
  auto& sib = parent_->children_;
  for (size_t i = 0; i < sib.size(); ++i)
    if (sib[i].get() == this) return static_cast<int>(i);
  return 0;
}

void Node::setSiblingIndex(int index) {
  if (!parent_) return;
  auto& sib = parent_->children_;
  int cur = siblingIndex();
  // index is the final position: moving A to 2 in A, B, C, D first leaves B, C, D, then gives B,
  // C, A, D.
  index = std::clamp(index, 0, static_cast<int>(sib.size()) - 1);
  if (cur == index) return;
  auto self = std::move(sib[cur]);
  sib.erase(sib.begin() + cur);
  sib.insert(sib.begin() + index, std::move(self));
  ++g_structureVersion;
}

void Node::setAsLastSibling() {
  if (parent_) setSiblingIndex(static_cast<int>(parent_->children_.size()) - 1);
}

Node* Node::find(std::string_view childName) const {
  for (auto& c : children_)
    if (c->name_ == childName) return c.get();
  return nullptr;
}

// Empty parts are skipped, so "a//b" and "/a/b" find the same node as "a/b", and an empty path
// gives this node.
Node* Node::findPath(std::string_view path) const {
  const Node* cur = this;
  while (!path.empty() && cur) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    if (!part.empty()) cur = cur->find(part);
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return const_cast<Node*>(cur);
}

Node* Node::findDeep(std::string_view childName) const {
  for (auto& c : children_) {
    if (c->name_ == childName) return c.get();
    if (Node* n = c->findDeep(childName)) return n;
  }
  return nullptr;
}

std::string Node::path() const {
  std::vector<const Node*> chain;
  for (const Node* n = this; n; n = n->parent_) chain.push_back(n);
  std::string out;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (!out.empty()) out += '/';
    out += (*it)->name_;
  }
  return out;
}

void Node::visit(const std::function<void(Node&)>& fn) {
  fn(*this);
  for (size_t i = 0; i < children_.size(); ++i) children_[i]->visit(fn);
}

void Node::attach(std::unique_ptr<Component> c) {
  Component* raw = c.get();
  raw->node_ = this;
  const FrameWalk& walk = FrameWalk::current();
  raw->addedInWalk_ = walk.running ? walk.id : 0;
  components_.push_back(std::move(c));
  // awake runs inside addComponent, before the caller has the pointer to set fields on. On an
  // inactive node it waits for notifyActive or the walk.
  if (activeInHierarchy()) {
    raw->awoken_ = true;
    raw->awake();
    if (raw->enabled_) raw->onEnable();
  }
}

void Node::removeComponent(Component* c) {
  auto owned = [this, c] {
    return std::find_if(components_.begin(), components_.end(), [c](auto& p) { return p.get() == c; });
  };
  auto it = owned();
  if (it == components_.end()) return;
  (*it)->onDestroy();
  it = owned();  // onDestroy may have added or removed components
  if (it == components_.end()) return;
  FrameWalk& walk = FrameWalk::current();
  if (walk.running) {
    // The walk may hold it (it may be the one running): free it once the walk is over.
    (*it)->removed_ = true;
    walk.retired.push_back(std::move(*it));
  }
  components_.erase(it);
}

// The anchors pick a part of the parent's rectangle and sizeDelta is added to its size. With a
// parent of {-270, -480, 540, 960}, anchors 0,0 to 1,1 and sizeDelta -40,-60 the size is 500 ×
// 900, and a centre pivot gives {-250, -450, 500, 900}. Without a parent rectangle the size is
// sizeDelta alone.
Rect Node::localRect() const {
  if (!hasRect_) return {};
  Rect pr{};
  if (parent_ && parent_->hasRect_) pr = parent_->localRect();
  Vec2 amin{pr.x + pr.w * rect_.anchorMin.x, pr.y + pr.h * rect_.anchorMin.y};
  Vec2 amax{pr.x + pr.w * rect_.anchorMax.x, pr.y + pr.h * rect_.anchorMax.y};
  Vec2 size = (amax - amin) + rect_.sizeDelta;
  return {-size.x * rect_.pivot.x, -size.y * rect_.pivot.y, size.x, size.y};
}

Affine Node::localMatrix() const {
  Vec2 pos{localPosition.x, localPosition.y};
  if (hasRect_) {
    Rect pr{};
    if (parent_ && parent_->hasRect_) pr = parent_->localRect();
    Vec2 amin{pr.x + pr.w * rect_.anchorMin.x, pr.y + pr.h * rect_.anchorMin.y};
    Vec2 amax{pr.x + pr.w * rect_.anchorMax.x, pr.y + pr.h * rect_.anchorMax.y};
    // The pivot's place between the anchors plus the offset; localPosition is not used. With a
    // parent rectangle of {-270, -480, 540, 960}, both anchors at 1,1 and anchoredPosition -20,-30
    // give 270 - 20 and 480 - 30, so 250, 450.
    pos = amin + (amax - amin) * rect_.pivot + rect_.anchoredPosition;
  }
  return Affine::translate(pos.x, pos.y) * Affine::rotate(localRotation) * Affine::scale(localScale.x, localScale.y);
}

Affine Node::worldMatrix() const {
  Affine m = localMatrix();
  for (const Node* n = parent_; n; n = n->parent_) m = n->localMatrix() * m;
  return m;
}

Vec3 Node::worldPosition() const {
  Vec2 p = worldMatrix().apply({0, 0});
  return {p.x, p.y, localPosition.z};
}

// Brings the target into the parent's frame before storing it. A node with a rectangle ignores
// p.z.
void Node::setWorldPosition(Vec3 p) {
  Affine parentWorld = parent_ ? parent_->worldMatrix() : Affine{};
  Vec2 local = parentWorld.inverse().apply({p.x, p.y});
  if (hasRect_) {
    // Move the anchored position by the difference between wanted and current pivot.
    Vec2 cur = localMatrix().apply({0, 0});
    rect_.anchoredPosition = rect_.anchoredPosition + (local - cur);
  } else {
    localPosition = {local.x, local.y, p.z};
  }
}

void Node::worldCorners(Vec2 out[4]) const {
  Rect r = localRect();
  Affine m = worldMatrix();
  out[0] = m.apply({r.x, r.y});
  out[1] = m.apply({r.x, r.y + r.h});
  out[2] = m.apply({r.x + r.w, r.y + r.h});
  out[3] = m.apply({r.x + r.w, r.y});
}

Rect Node::worldBounds() const { return transformedBounds(worldMatrix(), localRect()); }

void Node::callDestroy() {
  for (auto& ch : children_) ch->callDestroy();
  releaseHandles();
  for (auto& c : components_) c->onDestroy();
  tellDestroyed(this);
}

void Node::releaseHandles() {
  NodeHandle::release(handleSlot_);
  // Zeroed because destroy() and the destructor both come here; a second release would put the
  // slot on the free list twice.
  handleSlot_ = 0;
}

void Node::destroy() {
  if (pendingDestroy_) return;
  callDestroy();
  pendingDestroy_ = true;
  // Mark the subtree so its destructor does not call onDestroy a second time.
  visit([](Node& n) { n.pendingDestroy_ = true; });
  if (activeInHierarchy()) {
    for (auto& c : components_)
      if (c->enabled_) c->onDisable();
  }
  active_ = false;
}

void Node::sweepDestroyed() {
  // i stays put after an erase, since the next child slides into that place. A marked child is not
  // descended into; its destructor frees what is below it.
  for (size_t i = 0; i < children_.size();) {
    if (children_[i]->pendingDestroy_) {
      children_.erase(children_.begin() + static_cast<long>(i));
      ++g_structureVersion;
    } else {
      children_[i]->sweepDestroyed();
      ++i;
    }
  }
}

void Node::updateTree(float dt) {
  Node* self = this;
  updateTrees(std::span<Node* const>(&self, 1), dt);
}

void Node::updateTrees(std::span<Node* const> roots, float dt) {
  FrameWalk& walk = FrameWalk::current();
  if (walk.running) {
    spdlog::error("a frame walk was started from inside a frame walk; refused");
    return;
  }
  static uint64_t lastWalk = 0;
  walk.running = true;
  walk.id = ++lastWalk;
  walk.nodes.clear();
  // Stamped before any update runs, so a node that moves under another of the roots still passes
  // inWalk.
  for (Node* r : roots)
    if (r) r->rootOfWalk_ = walk.id;
  for (Node* r : roots)
    if (r) walk.list(r);
  struct End {
    FrameWalk& walk;
    // running is cleared before the retired components are freed, so a removeComponent called from
    // one of their destructors frees at once instead of parking more.
    ~End() {
      walk.running = false;
      walk.nodes.clear();
      walk.components.clear();
      auto retired = std::move(walk.retired);
      walk.retired.clear();
    }
  } end{walk};
  for (size_t k = 0; k < walk.nodes.size(); ++k) walk.updateNode(k, dt);
}

}  // namespace eng
