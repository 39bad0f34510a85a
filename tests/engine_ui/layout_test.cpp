/*
 * Checks how RowLayout places children and how ListView keeps nodes just for the items in view.
 * The layout tests build a small node tree, set the layout's fields, call layoutNow() and compare
 * the positions read back through topLeftIn. The list tests share ListFixture, whose makeItem and
 * fillItem callbacks record creation and filling, so a reused node can be told from a new one.
 */
#include <gtest/gtest.h>

#include "engine/ui/Canvas.h"
#include "engine/ui/ListView.h"
#include "engine/ui/RowLayout.h"

using namespace eng;

namespace {
// Child rect in the parent's frame, as (left, top) offsets from the parent's top-left, y down.
Vec2 topLeftIn(const Node& parent, const Node& child) {
  // World y grows upwards and a rect's y is its bottom edge, so the downward offset is the
  // parent's y + h minus the child's. Tops at 200 and 195 give 5.
  Rect pr = parent.localRect();
  Rect b = child.worldBounds();
  Rect pb = parent.worldBounds();
  (void)pr;
  return {b.x - pb.x, (pb.y + pb.h) - (b.y + b.h)};
}
}  // namespace

TEST(RowLayoutTest, PlacesActiveChildrenWithPaddingSpacingAndAlignment) {
  Node row("row");
  row.setSize({1000, 200});
  auto* layout = row.addComponent<RowLayout>();
  layout->padding = {10, 20, 5, 15};
  layout->spacing = 30;
  Node* a = row.createChild("a");
  a->setSize({100, 50});
  Node* off = row.createChild("off");
  // Placed between a and b so that counting it would show: even without width it would push b
  // along by another spacing of 30.
  off->setActive(false);
  Node* b = row.createChild("b");
  b->setSize({200, 80});
  b->rect().pivot = {0, 0};  // pivots do not change where the rect goes

  // Padding is left, right, top, bottom, leaving 970 × 180 inside. The active children take 100 +
  // 30 + 200 = 330, so MiddleCenter puts a at (330, 70) and b at (460, 55).
  struct Case {
    ChildAlignment align;
    Vec2 a, b;
  } cases[] = {
      {ChildAlignment::UpperLeft, {10, 5}, {140, 5}},
      {ChildAlignment::MiddleCenter, {10 + (970 - 330) / 2.f, 5 + (180 - 50) / 2.f}, {10 + (970 - 330) / 2.f + 130, 5 + (180 - 80) / 2.f}},
      {ChildAlignment::LowerRight, {1000 - 20 - 330, 200 - 15 - 50}, {1000 - 20 - 200, 200 - 15 - 80}},
  };
  for (auto& c : cases) {
    layout->childAlignment = c.align;
    layout->layoutNow();
    Vec2 pa = topLeftIn(row, *a), pb = topLeftIn(row, *b);
    EXPECT_NEAR(pa.x, c.a.x, 1e-3) << int(c.align);
    EXPECT_NEAR(pa.y, c.a.y, 1e-3) << int(c.align);
    EXPECT_NEAR(pb.x, c.b.x, 1e-3) << int(c.align);
    EXPECT_NEAR(pb.y, c.b.y, 1e-3) << int(c.align);
  }
  // 360 × 100: the height comes from the tallest child, and the row's own 1000 × 200 plays no
  // part.
  EXPECT_EQ(layout->contentSize(), Vec2(10 + 330 + 20, 5 + 80 + 15));
  EXPECT_EQ(b->size(), Vec2(200, 80)) << "sizes untouched without control";
}

TEST(RowLayoutTest, VerticalWithControlledSizes) {
  Node col("col");
  col.setSize({300, 660});
  auto* layout = col.addComponent<RowLayout>();
  layout->axis = LayoutAxis::Vertical;
  layout->padding = {10, 10, 20, 20};
  layout->spacing = 10;
  layout->controlChildWidth = true;
  layout->controlChildHeight = true;
  std::vector<Node*> kids;
  for (int i = 0; i < 3; ++i) {
    Node* k = col.createChild("k" + std::to_string(i));
    k->rect().anchorMin = {0, 0};  // stretched before: the layout takes over
    k->rect().anchorMax = {1, 0.5f};
    kids.push_back(k);
  }
  // The children share 660 - 40 padding - 20 for two gaps = 600, so each is 200 high, with tops at
  // 20, 230 and 440.
  layout->layoutNow();
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(kids[i]->size(), Vec2(280, 200)) << i;
    Vec2 p = topLeftIn(col, *kids[i]);
    EXPECT_NEAR(p.x, 10, 1e-3);
    EXPECT_NEAR(p.y, 20 + i * 210, 1e-3);
  }
}

namespace {
struct ListFixture : ::testing::Test {
  Node root{"Canvas"};
  Node* viewport = nullptr;
  ListView* list = nullptr;
  int made = 0;
  std::vector<std::pair<Node*, int>> fills;

  ListFixture() {
    root.addComponent<Canvas>()->setScreenSize(1080, 1920);
    viewport = root.createChild("List");
    viewport->setSize({800, 1000});
    list = viewport->addComponent<ListView>();
    list->itemExtent = 200;
    list->spacing = 50;  // one item per 250 units
    list->makeItem = [this](int) {
      ++made;
      auto n = std::make_unique<Node>("line");
      n->setSize({700, 200});
      return n;
    };
    // The name shows the last index a node was filled for, and fills keeps each call for counting.
    list->fillItem = [this](Node& n, int i) {
      n.setName("line" + std::to_string(i));
      fills.emplace_back(&n, i);
    };
  }
  // Top edge of an item below the viewport's top edge.
  float topBelowViewport(int i) {
    // An item out of view has no node and itemAt gives null, so i must be a visible index.
    Node* n = list->itemAt(i);
    Rect vb = viewport->worldBounds(), b = n->worldBounds();
    return (vb.y + vb.h) - (b.y + b.h);
  }
};
}  // namespace

TEST_F(ListFixture, OnlyVisibleItemsExistAndScrollingRecyclesThem) {
  // Item 3 covers 750..950; item 4 would start at 1000, right on the viewport's edge, and does not
  // count as visible.
  list->setItemCount(100);
  EXPECT_EQ(list->visibleIndices(), (std::vector<int>{0, 1, 2, 3})) << "0..1000 shows items 0-3";
  EXPECT_EQ(made, 4);
  EXPECT_FLOAT_EQ(list->contentExtent(), 100 * 250 - 50);
  EXPECT_NEAR(topBelowViewport(1), 250, 1e-3);

  // Item 0 ends at 200 and drops out, while item 5 starts at 1250 and just shows. Five nodes are
  // needed where four exist, so one more is made.
  list->setScrollPosition(260);  // shows 260..1260: items 1..5
  EXPECT_EQ(list->visibleIndices(), (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(made, 5);
  EXPECT_NEAR(topBelowViewport(1), -10, 1e-3);

  // 600 × 50 = 30000 overshoots the maximum of 24950 - 1000 = 23950, so the clamp is reached.
  for (int k = 0; k < 600; ++k) list->dragBy({0, 50});  // far down the list
  EXPECT_FLOAT_EQ(list->scrollPosition(), list->maxScroll()) << "stops at the end";
  EXPECT_EQ(list->visibleIndices().back(), 99);
  EXPECT_LE(made, 6) << "items were reused, not made anew";
  EXPECT_EQ(list->itemAt(99)->name(), "line99") << "a reused node is filled for its new index";
  EXPECT_EQ(list->itemAt(0), nullptr);
  EXPECT_GT(list->pooledCount(), 0u);
  size_t children = list->content()->childCount();
  list->clearPool();
  EXPECT_EQ(list->pooledCount(), 0u);
  // The right side comes down to the visible count: with the pool emptied, content holds just the
  // shown nodes.
  EXPECT_EQ(list->content()->childCount(), children - (children - list->visibleIndices().size()));
}

TEST_F(ListFixture, ScrollToClampsAndCountChangesRefill) {
  list->setItemCount(10);  // content 2450, max scroll 1450
  list->scrollTo(2);
  EXPECT_FLOAT_EQ(list->scrollPosition(), 500);
  // Item 9 starts at 2250, past the maximum, so it cannot reach the viewport's top.
  list->scrollTo(9);
  EXPECT_FLOAT_EQ(list->scrollPosition(), 1450);
  fills.clear();
  list->setItemCount(3);  // shrinks: position clamps to 0, the items are filled again
  EXPECT_FLOAT_EQ(list->scrollPosition(), 0);
  EXPECT_EQ(list->visibleIndices(), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(fills.size(), 3u);
  list->setItemCount(0);
  EXPECT_TRUE(list->visibleIndices().empty());

  // Per-index extents.
  list->extentOf = [](int i) { return i == 0 ? 900.f : 100.f; };
  // Item 1 covers 950..1050 and shows in part; item 2 starts at 1100, out of view.
  list->setItemCount(5);
  EXPECT_EQ(list->visibleIndices(), (std::vector<int>{0, 1}));
  EXPECT_FLOAT_EQ(list->itemOffset(2), 900 + 50 + 100 + 50);
}

TEST_F(ListFixture, ReleasedDragCoastsAndStops) {
  list->setItemCount(100);
  list->release({0, 2000});
  // Without slowing, this step would cover 2000 × 0.1 = 200, so a result above 150 leaves room for
  // some braking.
  list->update(0.1f);
  float after1 = list->scrollPosition();
  EXPECT_GT(after1, 150);
  list->update(0.1f);
  EXPECT_GT(list->scrollPosition() - after1, 0);
  EXPECT_LT(list->scrollPosition() - after1, after1) << "slows down";
  // Long enough for the velocity to become exactly 0, not merely small.
  for (int i = 0; i < 200; ++i) list->update(0.1f);
  EXPECT_EQ(list->velocity(), 0);
  float rest = list->scrollPosition();
  list->update(0.1f);
  EXPECT_FLOAT_EQ(list->scrollPosition(), rest);

  list->setScrollPosition(0);
  list->release({0, -5000});  // towards the start: already there
  list->update(0.1f);
  EXPECT_FLOAT_EQ(list->scrollPosition(), 0);
  EXPECT_EQ(list->velocity(), 0);
}

TEST_F(ListFixture, HorizontalListAndItemsDestroyedElsewhere) {
  list->direction = LayoutAxis::Horizontal;
  list->makeItem = [this](int) {
    ++made;
    auto n = std::make_unique<Node>("cell");
    n->setSize({200, 200});
    return n;
  };
  list->setItemCount(20);  // viewport 800 wide: items 0..3
  EXPECT_EQ(list->visibleIndices(), (std::vector<int>{0, 1, 2, 3}));
  Rect vb = viewport->worldBounds(), b = list->itemAt(1)->worldBounds();
  EXPECT_NEAR(b.x - vb.x, 250, 1e-3);
  // The sign is opposite to the vertical case, where a positive y drag scrolls forward.
  list->dragBy({-300, 0});  // finger moves left: content follows, later items come in
  EXPECT_FLOAT_EQ(list->scrollPosition(), 300);
  EXPECT_EQ(list->visibleIndices().front(), 1);

  // Someone destroys a shown item: the list forgets it and makes a new one when needed.
  Node* gone = list->itemAt(2);
  int madeBefore = made;
  gone->destroy();
  list->content()->sweepDestroyed();
  EXPECT_EQ(list->itemAt(2), nullptr);
  list->refreshItems();
  // Scrolling away and back sends nodes through the pool. Three of the four survive and four are
  // needed, hence exactly one new one.
  list->setScrollPosition(0);
  list->setScrollPosition(300);
  ASSERT_NE(list->itemAt(2), nullptr);
  EXPECT_EQ(list->itemAt(2)->name(), "line2");
  EXPECT_EQ(made, madeBefore + 1) << "the pool never hands out the destroyed node";
}
