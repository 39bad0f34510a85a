/*
 * Shows a long list with few nodes by binding only the indices that overlap the viewport. sync
 * turns the scroll position into an index range using offsets_, returns items outside it to pool_
 * and takes or makes nodes for the rest. Drags, coasting and scrollTo end in setScrollPosition,
 * which clamps and calls sync. An item is in active_ or in pool_, and nodeKind_ knows it in both
 * cases. Changed extents have to go through setItemCount, since sync does not move items that are
 * already bound.
 */
#include "engine/ui/ListView.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>

#include "engine/core/FrameTime.h"

namespace eng {

ListView::ListView() {
  // Items destroyed by someone else must not stay in the pool or the view.
  listener_ = Node::addDestroyListener([this](Node* n) {
    if (n == content_) {
      content_ = nullptr;
      active_.clear();
      pool_.clear();
      nodeKind_.clear();
      return;
    }
    // nodeKind_ holds just this list's items, so a failed erase means the node is a foreign one.
    if (!nodeKind_.erase(n)) return;
    std::erase_if(active_, [n](auto& p) { return p.second == n; });
    for (auto& [k, v] : pool_) std::erase(v, n);
  });
}

ListView::~ListView() { Node::removeDestroyListener(listener_); }

void ListView::ensureContent() {
  if (content_ || !node()) return;
  content_ = node()->find("Content");
  if (!content_) content_ = node()->createChild("Content");
}

void ListView::awake() {
  ensureContent();
  sync();
}

float ListView::viewportExtent() const {
  if (!node()) return 0;
  Rect r = node()->localRect();
  return direction == LayoutAxis::Vertical ? r.h : r.w;
}

float ListView::contentExtent() const { return offsets_.empty() ? 0 : offsets_.back() + paddingEnd; }

float ListView::maxScroll() const { return std::max(0.f, contentExtent() - viewportExtent()); }

float ListView::itemOffset(int index) const {
  if (index < 0 || index >= count_ || offsets_.empty()) return 0;
  return offsets_[size_t(index)];
}

void ListView::rebuildOffsets() {
  // One entry more than there are items: the last is the end of the list without paddingEnd. With
  // a start padding of 10, three extents of 100 and a spacing of 5, the entries are 10, 115, 220
  // and 320.
  offsets_.assign(size_t(count_) + 1, 0);
  float at = paddingStart;
  for (int i = 0; i < count_; ++i) {
    offsets_[size_t(i)] = at;
    float e = extentOf ? extentOf(i) : itemExtent;
    at += std::max(0.f, e) + (i + 1 < count_ ? spacing : 0);
  }
  offsets_[size_t(count_)] = at;
}

void ListView::setItemCount(int count, bool resetPosition) {
  ensureContent();
  count_ = std::max(0, count);
  rebuildOffsets();
  // sync fills only nodes it newly binds, so releasing them all is what gets the visible ones
  // refilled and placed by the new offsets.
  recycleAll();
  if (resetPosition) {
    scroll_ = 0;
    velocity_ = 0;
  }
  scroll_ = std::clamp(scroll_, 0.f, maxScroll());
  sync();
}

void ListView::refreshItems() {
  for (auto& [i, n] : active_)
    if (fillItem) fillItem(*n, i);
}

void ListView::refreshItem(int index) {
  auto it = active_.find(index);
  if (it != active_.end() && fillItem) fillItem(*it->second, index);
}

void ListView::setScrollPosition(float s) {
  scroll_ = std::clamp(s, 0.f, maxScroll());
  sync();
}

void ListView::scrollTo(int index) {
  velocity_ = 0;
  setScrollPosition(itemOffset(std::clamp(index, 0, std::max(0, count_ - 1))) - paddingStart);
}

void ListView::toPool(Node* n) {
  n->setActive(false);
  // The stored kind is used because kindOf may answer differently once the data behind an index
  // has changed.
  pool_[nodeKind_[n]].push_back(n);
}

void ListView::recycleAll() {
  for (auto& [i, n] : active_) toPool(n);
  active_.clear();
}

Node* ListView::itemAt(int index) const {
  auto it = active_.find(index);
  return it == active_.end() ? nullptr : it->second;
}

std::vector<int> ListView::visibleIndices() const {
  std::vector<int> out;
  for (auto& [i, n] : active_) out.push_back(i);
  return out;
}

size_t ListView::pooledCount() const {
  size_t n = 0;
  for (auto& [k, v] : pool_) n += v.size();
  return n;
}

void ListView::clearPool() {
  for (auto& [k, nodes] : pool_)
    for (Node* n : nodes) {
      // Forgotten before it is destroyed, so the destroy listener leaves early and does not edit
      // the vector being walked.
      nodeKind_.erase(n);
      if (n->parent()) n->detach();  // the returned owner drops it
    }
  pool_.clear();
}

void ListView::place(Node& item, int index) {
  RectTransform& rt = item.rect();
  Rect r = item.localRect();
  float start = offsets_[size_t(index)];
  if (direction == LayoutAxis::Vertical) {
    rt.anchorMin = rt.anchorMax = {0.5f, 1};
    // Anchored to the top edge with y up, so offsets turn negative: a start of 115, a height of
    // 100 and a centred pivot give y = -165.
    rt.anchoredPosition = {r.w * (rt.pivot.x - 0.5f), -start - r.h * (1 - rt.pivot.y)};
  } else {
    rt.anchorMin = rt.anchorMax = {0, 0.5f};
    rt.anchoredPosition = {start + r.w * rt.pivot.x, r.h * (rt.pivot.y - 0.5f)};
  }
}

void ListView::sync() {
  if (!node() || !content_) return;
  const bool vertical = direction == LayoutAxis::Vertical;
  RectTransform& ct = content_->rect();
  if (vertical) {
    ct.anchorMin = {0, 1};
    ct.anchorMax = {1, 1};
    ct.pivot = {0.5f, 1};
    ct.sizeDelta = {0, contentExtent()};
    ct.anchoredPosition = {0, scroll_};
  } else {
    ct.anchorMin = {0, 0};
    ct.anchorMax = {0, 1};
    ct.pivot = {0, 0.5f};
    ct.sizeDelta = {contentExtent(), 0};
    ct.anchoredPosition = {-scroll_, 0};
  }
  lastViewport_ = viewportExtent();

  // Items that overlap [scroll, scroll + viewport].
  int first = 0, last = -1;
  if (count_ > 0) {
    float lo = scroll_, hi = scroll_ + viewportExtent();
    auto ends = [&](int i) { return offsets_[size_t(i)] + (extentOf ? extentOf(i) : itemExtent); };
    // Finds the last item that starts at or before the scroll position; the end entry is left out
    // of the search. With starts 10, 115 and 220 and a scroll of 112 that is item 0, which ended
    // at 110, so the loop below moves on to item 1.
    first = int(std::upper_bound(offsets_.begin(), offsets_.begin() + count_, lo) - offsets_.begin()) - 1;
    first = std::max(0, first);
    while (first < count_ && ends(first) <= lo) ++first;
    last = first - 1;
    while (last + 1 < count_ && offsets_[size_t(last + 1)] < hi) ++last;
  }

  // Leaving items are pooled first so that the next loop can reuse them for the ones coming in.
  for (auto it = active_.begin(); it != active_.end();) {
    if (it->first < first || it->first > last) {
      toPool(it->second);
      it = active_.erase(it);
    } else {
      ++it;
    }
  }
  for (int i = first; i <= last; ++i) {
    if (active_.count(i)) continue;
    Node* item = nullptr;
    std::string k = kind(i);
    auto& bucket = pool_[k];
    if (!bucket.empty()) {
      item = bucket.back();
      bucket.pop_back();
    } else {
      if (!makeItem) {
        spdlog::error("list view {} has no item factory", node()->name());
        break;
      }
      std::unique_ptr<Node> made = makeItem(i);
      if (!made) {
        spdlog::error("list view {}: no item made for index {}", node()->name(), i);
        continue;
      }
      item = content_->addChild(std::move(made));
      nodeKind_[item] = k;
      ++created_;
    }
    active_[i] = item;
    place(*item, i);
    item->setActive(true);
    if (fillItem) fillItem(*item, i);
  }
}

void ListView::dragBy(Vec2 delta) {
  float d = direction == LayoutAxis::Vertical ? delta.y : -delta.x;
  double now = frameTime().unscaledTime;
  if (dragging_ && lastDragTime_ >= 0 && now > lastDragTime_) {
    float dt = float(now - lastDragTime_);
    float instant = d / dt;
    // A smoothed velocity: a step of 0.02 s takes 20% of the new speed, one of 0.1 s or more takes
    // all of it.
    velocity_ = lerp(velocity_, instant, std::min(1.f, dt * 10.f));
  } else if (!dragging_) {
    velocity_ = 0;
  }
  dragging_ = true;
  lastDragTime_ = now;
  setScrollPosition(scroll_ + d);
}

void ListView::release(Vec2 v) {
  dragging_ = false;
  lastDragTime_ = -1;
  velocity_ = inertia ? (direction == LayoutAxis::Vertical ? v.y : -v.x) : 0;
}

void ListView::update(float dt) {
  ensureContent();
  if (viewportExtent() != lastViewport_) {
    // A larger viewport lowers maxScroll, which can leave the old position past the end.
    scroll_ = std::clamp(scroll_, 0.f, maxScroll());
    sync();
  }
  if (dragging_ || velocity_ == 0 || dt <= 0) return;
  float before = scroll_;
  setScrollPosition(scroll_ + velocity_ * dt);
  // A power of dt makes the decay independent of frame rate: at 0.135, a speed of 1000 falls to
  // 135 after one second, in however many steps.
  velocity_ *= std::pow(decelerationRate, dt);
  // Stop when slow, or against either end.
  if (std::abs(velocity_) < 1 || scroll_ == before) velocity_ = 0;
}

bool ListView::wantsPointer(PointerEventType type) const {
  return type == PointerEventType::DragBegin || type == PointerEventType::Drag || type == PointerEventType::DragEnd;
}

void ListView::onDragBegin(const PointerEvent& e) {
  velocity_ = 0;
  // Clearing the flag makes dragBy treat this as a new drag and take no speed from an earlier
  // timestamp.
  dragging_ = false;
  dragBy(e.delta);
}

void ListView::onDrag(const PointerEvent& e) { dragBy(e.delta); }

void ListView::onDragEnd(const PointerEvent& e) {
  float v = velocity_;
  // A finger that rested before lifting throws nothing.
  if (lastDragTime_ >= 0 && frameTime().unscaledTime - lastDragTime_ > 0.1) v = 0;
  dragging_ = false;
  lastDragTime_ = -1;
  velocity_ = inertia ? v : 0;
}

}  // namespace eng
