// The per-frame walk while components change the tree under it: every node that was there when
// the frame began is updated exactly once wherever it has moved, nodes and components added
// meanwhile wait for the next frame, and nodes destroyed, dropped or switched off are not updated.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/scene/Node.h"
#include "engine/scene/SceneManager.h"

using namespace eng;

namespace {

using Counts = std::map<std::string, int>;

// Counts its updates under its node's name and runs an action the first time it is updated.
struct Probe : Component {
  Counts* counts;
  std::function<void()> once;
  explicit Probe(Counts* c, std::function<void()> f = {}) : counts(c), once(std::move(f)) {}
  void update(float) override {
    ++(*counts)[node()->name()];
    if (auto f = std::move(once)) {
      once = nullptr;
      f();  // may free this component: nothing of it is touched afterwards
    }
  }
};

class NodeWalk : public ::testing::Test {
 protected:
  Node* make(Node* parent, const std::string& name, std::function<void()> action = {}) {
    Node* n = parent->createChild(name);
    n->addComponent<Probe>(&counts, std::move(action));
    return n;
  }
  // One frame; the counts of that frame alone.
  Counts frame() {
    counts.clear();
    root.updateTree(0.016f);
    root.sweepDestroyed();
    return counts;
  }

  Counts counts;
  Node root{"root"};
};

TEST_F(NodeWalk, NodesMovedDuringTheWalkAreUpdatedOnceWhereverTheyGo) {
  // Walk order: layerA, its items, the mover, layerB, its items.
  Node* layerA = root.createChild("layerA");
  Node* a1 = make(layerA, "a1");
  Node* layerB = nullptr;
  Node* b1 = nullptr;
  make(&root, "mover", [&] {
    a1->setParent(layerB);  // already updated, moved ahead of the walk
    b1->setParent(layerA);  // not updated yet, moved behind the walk
  });
  layerB = root.createChild("layerB");
  b1 = make(layerB, "b1");
  Node* b3 = nullptr;
  make(layerB, "b2", [&] { b3->setAsFirstSibling(); });  // reorders the siblings mid-loop
  b3 = make(layerB, "b3");
  make(layerB, "b4", [&] { layerB->child(0)->setParent(layerA); });  // an earlier sibling leaves
  make(layerB, "b5");

  EXPECT_EQ(frame(), (Counts{{"a1", 1}, {"b1", 1}, {"b2", 1}, {"b3", 1}, {"b4", 1}, {"b5", 1}, {"mover", 1}}));
  EXPECT_EQ(a1->parent(), layerB);
  EXPECT_EQ(b1->parent(), layerA);
  EXPECT_EQ(frame(), (Counts{{"a1", 1}, {"b1", 1}, {"b2", 1}, {"b3", 1}, {"b4", 1}, {"b5", 1}, {"mover", 1}}));
}

TEST_F(NodeWalk, NodesAndComponentsAddedDuringTheWalkStartNextFrame) {
  Node* later = nullptr;
  make(&root, "maker", [&] {
    make(&root, "newRoot");
    make(later, "newChild");
    later->addComponent<Probe>(&counts);  // a second probe on a node not reached yet
    root.child(0)->addComponent<Probe>(&counts);  // and one on the node being updated
  });
  later = make(&root, "later");

  EXPECT_EQ(frame(), (Counts{{"later", 1}, {"maker", 1}}));
  EXPECT_EQ(frame(), (Counts{{"later", 2}, {"maker", 2}, {"newChild", 1}, {"newRoot", 1}}));
}

TEST_F(NodeWalk, NodesGoneOrSwitchedOffDuringTheWalkAreNotUpdated) {
  Node* destroyed = nullptr;
  Node* dropped = nullptr;
  Node* off = nullptr;
  Node* holder = nullptr;
  make(&root, "killer", [&] {
    destroyed->destroy();
    dropped->detach();  // the owner it hands back is dropped: freed at once
    off->setActive(false);
  });
  destroyed = make(&root, "destroyed");
  make(destroyed, "destroyedChild");
  dropped = make(&root, "dropped");
  make(dropped, "droppedChild");
  off = make(&root, "off");
  make(off, "offChild");
  // A node whose update frees its own parent, itself with it, mid-walk.
  holder = root.createChild("holder");
  make(holder, "selfDropper", [&] { holder->detach(); });
  make(holder, "sibling");
  make(&root, "after");

  EXPECT_EQ(frame(), (Counts{{"after", 1}, {"killer", 1}, {"selfDropper", 1}}));
  EXPECT_EQ(root.find("holder"), nullptr);
  EXPECT_EQ(frame(), (Counts{{"after", 1}, {"killer", 1}}));
}

TEST_F(NodeWalk, ComponentsRemovedDuringTheWalkLeaveTheOthersInPlace) {
  Node* n = root.createChild("n");
  Probe* second = nullptr;
  // The first removes itself; the second must still run this frame.
  Probe* first = n->addComponent<Probe>(&counts);
  first->once = [n, first] { n->removeComponent(first); };
  second = n->addComponent<Probe>(&counts);
  Probe* third = n->addComponent<Probe>(&counts);
  second->once = [n, third] { n->removeComponent(third); };  // one not reached yet

  EXPECT_EQ(frame(), (Counts{{"n", 2}}));
  ASSERT_EQ(n->components().size(), 1u);
  EXPECT_EQ(n->components()[0].get(), second);
  EXPECT_EQ(frame(), (Counts{{"n", 1}}));
}

TEST(SceneWalk, NodesMovedBetweenRootsAreUpdatedOnceInTheFrame) {
  SceneManager sm;
  Counts counts;
  Node* first = sm.addRoot(std::make_unique<Node>("first"));
  Node* second = sm.addRoot(std::make_unique<Node>("second"));
  Node* item = first->createChild("item");
  item->addComponent<Probe>(&counts);
  Node* late = nullptr;
  second->createChild("dragger")->addComponent<Probe>(&counts, [&] {
    item->setParent(second);  // into the root still to come
    late->setParent(first);   // into the root already walked
  });
  late = second->createChild("late");
  late->addComponent<Probe>(&counts);
  sm.updateAll(0.016f);
  EXPECT_EQ(counts, (Counts{{"dragger", 1}, {"item", 1}, {"late", 1}}));
}

}  // namespace
