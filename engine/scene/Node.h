#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/core/Math.h"

namespace eng {

class Node;
class NodeHandle;

// Behaviour attached to a node. Hooks follow the usual engine order: awake when added,
// start before the first update of an active component, update once per frame while
// the node is active in the hierarchy, onDestroy when the node goes away.
class Component {
 public:
  virtual ~Component() = default;
  Node* node() const { return node_; }
  bool enabled() const { return enabled_; }
  void setEnabled(bool e);
  bool isActiveAndEnabled() const;

  virtual void awake() {}
  virtual void start() {}
  virtual void onEnable() {}
  virtual void onDisable() {}
  virtual void update(float dt) {}
  virtual void onDestroy() {}

 private:
  friend class Node;
  friend struct FrameWalk;
  Node* node_ = nullptr;
  bool enabled_ = true;
  bool started_ = false;
  bool awoken_ = false;
  // Removed while a frame walk runs: kept alive (not updated) until the walk ends.
  bool removed_ = false;
  // The frame walk during which it was added (0: none); it updates from the next one.
  uint64_t addedInWalk_ = 0;
};

// Rectangle layout of a UI node, relative to its parent's rectangle.
struct RectTransform {
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 sizeDelta{100, 100};
  Vec2 anchoredPosition{0, 0};
};

class Node {
 public:
  explicit Node(std::string name = "Node");
  ~Node();
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  // --- identity and activity
  const std::string& name() const { return name_; }
  void setName(std::string n) { name_ = std::move(n); }
  bool activeSelf() const { return active_; }
  bool activeInHierarchy() const;
  void setActive(bool a);
  // Free-form tag for world hit tests ("CellItem", ...).
  const std::string& tag() const { return tag_; }
  void setTag(std::string t) { tag_ = std::move(t); }
  // Survives scene loads (only meaningful on root nodes).
  bool persistent() const { return persistent_; }
  void setPersistent(bool p) { persistent_ = p; }

  // --- hierarchy
  Node* parent() const { return parent_; }
  size_t childCount() const { return children_.size(); }
  Node* child(size_t i) const { return i < children_.size() ? children_[i].get() : nullptr; }
  const std::vector<std::unique_ptr<Node>>& children() const { return children_; }
  Node* addChild(std::unique_ptr<Node> child, int index = -1);
  Node* createChild(std::string name, int index = -1);
  // Re-parent this node (keeps its local values). index -1: last child.
  void setParent(Node* newParent, int index = -1);
  // Detach from the parent and hand over ownership.
  std::unique_ptr<Node> detach();
  int siblingIndex() const;
  void setSiblingIndex(int index);
  void setAsFirstSibling() { setSiblingIndex(0); }
  void setAsLastSibling();
  // Direct child by name.
  Node* find(std::string_view childName) const;
  // Path of child names separated by "/", relative to this node.
  Node* findPath(std::string_view path) const;
  // Depth-first search of the whole subtree (not this node).
  Node* findDeep(std::string_view childName) const;
  // Path from the topmost ancestor, names joined by "/".
  std::string path() const;
  void visit(const std::function<void(Node&)>& fn);

  // --- components
  template <class T, class... Args>
  T* addComponent(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = c.get();
    attach(std::move(c));
    return raw;
  }
  template <class T>
  T* getComponent() const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  T* getComponentInChildren() const {
    if (auto* t = getComponent<T>()) return t;
    for (auto& ch : children_)
      if (auto* t = ch->getComponentInChildren<T>()) return t;
    return nullptr;
  }
  template <class T>
  T* getComponentInParent() const {
    for (const Node* n = this; n; n = n->parent_)
      if (auto* t = n->getComponent<T>()) return t;
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  void removeComponent(Component* c);

  // --- transform (world nodes use localPosition; UI nodes use the rect)
  Vec3 localPosition{0, 0, 0};
  Vec3 localScale{1, 1, 1};
  float localRotation = 0;  // degrees about z
  // Unscaled/untranslated world matrix of this node's local frame.
  Affine localMatrix() const;
  Affine worldMatrix() const;
  Vec3 worldPosition() const;
  void setWorldPosition(Vec3 p);

  bool hasRect() const { return hasRect_; }
  RectTransform& rect() { hasRect_ = true; return rect_; }
  const RectTransform& rect() const { return rect_; }
  // Local rectangle in this node's own frame (origin at the pivot).
  Rect localRect() const;
  Vec2 size() const { return localRect().w > 0 || localRect().h > 0 ? Vec2{localRect().w, localRect().h} : Vec2{}; }
  // Sets the size for point anchors (anchorMin == anchorMax).
  void setSize(Vec2 s) { rect().sizeDelta = s; }
  // Four corners of the rectangle in world (canvas) space: bl, tl, tr, br.
  void worldCorners(Vec2 out[4]) const;
  Rect worldBounds() const;

  // --- lifetime
  // Destroyed at the end of the frame (by the owner's sweep), after onDestroy ran.
  void destroy();
  bool pendingDestroy() const { return pendingDestroy_; }
  // Removes children marked for destruction; returns true if this node itself is marked.
  void sweepDestroyed();

  // --- frame: start/update of components down the active hierarchy
  // The walk is safe against components that add, destroy, drop, re-parent or reorder nodes, or
  // add and remove components, while it runs. The rule: the walk updates the nodes that were in
  // the tree and active when it began, in the order they stood then, each at most once; when its
  // turn comes a node is updated only if it still exists, is not destroyed, is active in the
  // hierarchy and is still under one of the walked roots, wherever it has moved meanwhile.
  // Nodes and components added (or nodes switched on) during the walk update from the next
  // frame. A walk started from inside a walk is refused.
  void updateTree(float dt);
  // One walk over several roots, so a node moved from one root to another is updated once.
  static void updateTrees(std::span<Node* const> roots, float dt);

  // Root-level bookkeeping of the engine (version bumped on structural change).
  static uint64_t structureVersion();
  // Services that hold node pointers (tweens, routines, input) drop them when told here.
  // Called once per node as it is destroyed. Returns an id for removeDestroyListener.
  static int addDestroyListener(std::function<void(Node*)> fn);
  static void removeDestroyListener(int id);

 private:
  void attach(std::unique_ptr<Component> c);
  void notifyActive(bool nowActive);
  void callDestroy();
  void releaseHandles();

  std::string name_;
  std::string tag_;
  bool active_ = true;
  bool persistent_ = false;
  bool pendingDestroy_ = false;
  bool hasRect_ = false;
  Node* parent_ = nullptr;
  std::vector<std::unique_ptr<Node>> children_;
  std::vector<std::unique_ptr<Component>> components_;
  RectTransform rect_;
  // Place in the frame walk that listed this node (walkId_ names that walk); rootOfWalk_ names
  // the walk this node is a root of.
  uint64_t walkId_ = 0;
  size_t walkSlot_ = 0;
  uint64_t rootOfWalk_ = 0;

  // The weak handles' slot (0: no handle taken yet).
  mutable uint32_t handleSlot_ = 0;

  friend struct FrameWalk;
  friend class NodeHandle;
};

}  // namespace eng
