#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/input/PointerHandler.h"
#include "engine/scene/Node.h"
#include "engine/ui/RowLayout.h"

namespace eng {

// A scrolling list that keeps item nodes only for the items in view. Items leaving the view
// are deactivated into a pool and reused (refilled) for items coming into view.
// The node's rect is the viewport (put a Mask on it to clip); items live under its child
// "Content" (made when missing). Vertical lists run top to bottom, horizontal ones left to
// right. Scroll position: canvas units from the start, 0 .. maxScroll().
class ListView : public Component, public PointerHandler {
 public:
  ListView();
  ~ListView() override;

  LayoutAxis direction = LayoutAxis::Vertical;
  float spacing = 0;
  float paddingStart = 0, paddingEnd = 0;
  // Extent of every item along the scroll axis, unless extentOf is set.
  float itemExtent = 100;
  std::function<float(int index)> extentOf;
  // Makes a new item node (its size is its own; the list places it).
  std::function<std::unique_ptr<Node>(int index)> makeItem;
  // Fills an item node, new or reused, for an index.
  std::function<void(Node& item, int index)> fillItem;
  // Optional: items of different kinds are pooled apart (one template per kind).
  std::function<std::string(int index)> kindOf;
  // Share of the release velocity left after one second of coasting.
  float decelerationRate = 0.135f;
  bool inertia = true;

  // Sets the number of items and refills the visible ones; keeps the scroll position
  // (clamped) unless resetPosition.
  void setItemCount(int count, bool resetPosition = false);
  int itemCount() const { return count_; }
  // After extents changed: recompute positions and refill.
  void relayout() { setItemCount(count_); }
  // Fills every visible item again (same count).
  void refreshItems();
  void refreshItem(int index);

  float scrollPosition() const { return scroll_; }
  void setScrollPosition(float s);
  float maxScroll() const;
  float contentExtent() const;
  float viewportExtent() const;
  // Brings an item to the start of the view (as far as the list can scroll).
  void scrollTo(int index);
  float itemOffset(int index) const;

  // Drag scrolling: deltas and velocities are in canvas units (per second), as the finger
  // moved; the content follows the finger.
  void dragBy(Vec2 delta);
  void release(Vec2 velocity);
  void stopMovement() { velocity_ = 0; }
  float velocity() const { return velocity_; }
  bool dragging() const { return dragging_; }

  Node* content() const { return content_; }
  // The node showing an index, or null when it is not in view.
  Node* itemAt(int index) const;
  std::vector<int> visibleIndices() const;
  size_t pooledCount() const;
  // Item nodes made by makeItem so far.
  int createdCount() const { return created_; }
  // Destroys the pooled (hidden) items.
  void clearPool();

  void awake() override;
  void update(float dt) override;

  bool wantsPointer(PointerEventType type) const override;
  void onDragBegin(const PointerEvent&) override;
  void onDrag(const PointerEvent&) override;
  void onDragEnd(const PointerEvent&) override;

 private:
  void ensureContent();
  void rebuildOffsets();
  void sync();
  void recycleAll();
  void place(Node& item, int index);
  void toPool(Node* n);
  std::string kind(int index) const { return kindOf ? kindOf(index) : std::string(); }

  Node* content_ = nullptr;
  int count_ = 0;
  std::vector<float> offsets_;  // start of each item; back(): end of the last
  float scroll_ = 0;
  float velocity_ = 0;  // scroll units per second
  bool dragging_ = false;
  double lastDragTime_ = -1;
  std::map<int, Node*> active_;
  std::map<std::string, std::vector<Node*>> pool_;
  std::map<Node*, std::string> nodeKind_;  // the kind each item was made for
  int created_ = 0;
  float lastViewport_ = -1;
  int listener_ = 0;
};

}  // namespace eng
