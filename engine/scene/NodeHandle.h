#pragma once
#include <cstdint>

#include "engine/scene/Node.h"

namespace eng {

// Weak handle on a node: a slot and a generation, like the tween handles. get() gives the node
// while it exists and has not been destroyed, nullptr from the moment destroy() runs (or the
// node is deleted). Cheap to copy; keep one wherever a callback may outlive its node (a video,
// a flight, a timer).
class NodeHandle {
 public:
  NodeHandle() = default;
  explicit NodeHandle(const Node* n);

  Node* get() const;
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const NodeHandle& o) const { return slot_ == o.slot_ && gen_ == o.gen_; }

  // Called by the node as it goes: every handle on it goes stale.
  static void release(uint32_t slot);

 private:
  uint32_t slot_ = 0;
  uint32_t gen_ = 0;
};

// Weak handle on a component (a panel, say): gives it while its node lives and still holds it.
template <class T>
class WeakRef {
 public:
  WeakRef() = default;
  explicit WeakRef(T* c) : node_(c ? c->node() : nullptr), c_(c) {}

  T* get() const {
    Node* n = node_.get();
    if (!n) return nullptr;
    for (auto& owned : n->components())
      if (owned.get() == c_) return c_;
    return nullptr;
  }
  explicit operator bool() const { return get() != nullptr; }

 private:
  NodeHandle node_;
  T* c_ = nullptr;
};

}  // namespace eng
