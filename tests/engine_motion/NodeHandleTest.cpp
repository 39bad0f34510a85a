// Weak node handles: they give the node while it lives and nothing once it is destroyed, and a
// slot used again for a new node never hands the new node to an old handle.
#include <gtest/gtest.h>

#include <memory>

#include "engine/scene/Node.h"
#include "engine/scene/NodeHandle.h"

namespace {

struct Probe : eng::Component {
  int hits = 0;
};

TEST(NodeHandleTest, GoesStaleWhenTheNodeIsDestroyedOrDeleted) {
  eng::Node root("root");
  eng::Node* panel = root.createChild("panel");
  eng::Node* label = panel->createChild("label");
  eng::NodeHandle hPanel(panel), hLabel(label), again(panel);
  EXPECT_EQ(hPanel.get(), panel);
  EXPECT_EQ(hLabel.get(), label);
  EXPECT_TRUE(again == hPanel);

  // Destroyed but not yet swept: already gone for the handles, children too.
  panel->destroy();
  EXPECT_EQ(hPanel.get(), nullptr);
  EXPECT_EQ(hLabel.get(), nullptr);
  EXPECT_FALSE(eng::NodeHandle(panel)) << "a handle taken on a destroyed node is empty";
  root.sweepDestroyed();
  EXPECT_EQ(hPanel.get(), nullptr);

  // Deleted without destroy(): the destructor releases the slot.
  auto loose = std::make_unique<eng::Node>("loose");
  eng::NodeHandle hLoose(loose.get());
  EXPECT_EQ(hLoose.get(), loose.get());
  loose.reset();
  EXPECT_EQ(hLoose.get(), nullptr);
  EXPECT_FALSE(eng::NodeHandle());
}

TEST(NodeHandleTest, AReusedSlotDoesNotReachAnOldHandle) {
  eng::NodeHandle old;
  {
    eng::Node first("first");
    old = eng::NodeHandle(&first);
  }
  // Many new nodes take handles: one of them gets the freed slot.
  std::vector<std::unique_ptr<eng::Node>> nodes;
  std::vector<eng::NodeHandle> handles;
  for (int i = 0; i < 8; ++i) {
    nodes.push_back(std::make_unique<eng::Node>("n"));
    handles.emplace_back(nodes.back().get());
  }
  EXPECT_EQ(old.get(), nullptr);
  for (size_t i = 0; i < nodes.size(); ++i) EXPECT_EQ(handles[i].get(), nodes[i].get());
}

TEST(NodeHandleTest, AComponentRefNeedsItsNodeAndItsPlaceOnIt) {
  eng::Node root("root");
  eng::Node* n = root.createChild("n");
  auto* probe = n->addComponent<Probe>();
  eng::WeakRef<Probe> ref(probe);
  ASSERT_EQ(ref.get(), probe);
  n->removeComponent(probe);
  EXPECT_EQ(ref.get(), nullptr) << "a removed component is not handed out";

  auto* second = n->addComponent<Probe>();
  eng::WeakRef<Probe> ref2(second);
  n->destroy();
  EXPECT_EQ(ref2.get(), nullptr);
  EXPECT_FALSE(eng::WeakRef<Probe>(nullptr));
}

}  // namespace
