/*
 * Lets code hold a node weakly: a handle keeps a slot number and a generation, and reads null once
 * the node has released the slot.
 */
#include "engine/scene/NodeHandle.h"

#include <vector>

namespace eng {

namespace {

struct Slot {
  const Node* node = nullptr;
  uint32_t gen = 1;
};

// Slot 0 is the empty handle's.
std::vector<Slot>& slots() {
  static std::vector<Slot> s(1);
  return s;
}
std::vector<uint32_t>& freeSlots() {
  static std::vector<uint32_t> f;
  return f;
}

}  // namespace

NodeHandle::NodeHandle(const Node* n) {
  if (!n || n->pendingDestroy()) return;
  uint32_t slot = n->handleSlot_;
  if (slot == 0) {
    if (!freeSlots().empty()) {
      slot = freeSlots().back();
      freeSlots().pop_back();
    } else {
      slot = static_cast<uint32_t>(slots().size());
      slots().push_back({});
    }
    slots()[slot].node = n;
    n->handleSlot_ = slot;
  }
  slot_ = slot;
  gen_ = slots()[slot].gen;
}

// With slot 3 at generation 1, release makes it 2. A new node may take slot 3, yet the old handle
// still holds 1 and gets null.
Node* NodeHandle::get() const {
  if (slot_ == 0 || slot_ >= slots().size()) return nullptr;
  const Slot& s = slots()[slot_];
  return s.gen == gen_ ? const_cast<Node*>(s.node) : nullptr;
}

void NodeHandle::release(uint32_t slot) {
  if (slot == 0 || slot >= slots().size()) return;
  Slot& s = slots()[slot];
  s.node = nullptr;
  ++s.gen;
  freeSlots().push_back(slot);
}

}  // namespace eng
