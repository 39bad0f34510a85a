#include "engine/scene/Node.h"

#include <algorithm>

namespace eng {

namespace {
uint64_t g_structureVersion = 0;
}

uint64_t Node::structureVersion() { return g_structureVersion; }

namespace {
std::vector<std::pair<int, std::function<void(Node*)>>>& destroyListeners() {
  static std::vector<std::pair<int, std::function<void(Node*)>>> l;
  return l;
}
int g_nextListener = 1;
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
  // Children first, then our own components, each told once.
  children_.clear();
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
  for (auto& ch : children_)
    if (ch->active_) ch->notifyActive(nowActive);
}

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
  components_.push_back(std::move(c));
  if (activeInHierarchy()) {
    raw->awoken_ = true;
    raw->awake();
    if (raw->enabled_) raw->onEnable();
  }
}

void Node::removeComponent(Component* c) {
  auto it = std::find_if(components_.begin(), components_.end(), [c](auto& p) { return p.get() == c; });
  if (it == components_.end()) return;
  (*it)->onDestroy();
  components_.erase(it);
}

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
  for (auto& c : components_) c->onDestroy();
  tellDestroyed(this);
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
  if (!active_ || pendingDestroy_) return;
  // Components may add components or children during the walk: index loops, re-read sizes.
  for (size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i].get();
    if (!c->enabled_) continue;
    if (!c->awoken_) {
      c->awoken_ = true;
      c->awake();
    }
    if (!c->started_) {
      c->started_ = true;
      c->start();
    }
    if (pendingDestroy_ || !active_) return;
    c->update(dt);
    if (pendingDestroy_ || !active_) return;
  }
  for (size_t i = 0; i < children_.size(); ++i) children_[i]->updateTree(dt);
}

}  // namespace eng
