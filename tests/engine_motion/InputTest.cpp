/*
 * Feeds an Input object scripted pointer calls and checks which handlers hear which events, in
 * what order. The fixture's hit tester maps a screen point to a world node, a UI node or both;
 * Input then looks for a handler from the hit node, and Recorder components write what they
 * receive into one shared log as strings such as "item:down". Time passes only through update(),
 * so a press counts as long once enough frames have run. The tests read the log after at least one
 * update() following the last pointer call.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/input/Input.h"
#include "engine/scene/Node.h"

using namespace eng;

namespace {

// Records what reaches it; takes only the event types it is told to.
struct Recorder : Component, PointerHandler {
  std::vector<std::string>* log;
  std::string name;
  std::vector<PointerEventType> takes;
  // Filled together with the log, so index i here is the i-th log entry written by this recorder;
  // tests use that to look up the event behind a given string.
  std::vector<PointerEvent> events;
  Recorder(std::vector<std::string>* l, std::string n, std::vector<PointerEventType> t = {})
      : log(l), name(std::move(n)), takes(std::move(t)) {}
  // An empty list accepts every type. Otherwise a type that is not listed goes on to a handler
  // further up, which is how one press can be split between two nodes.
  bool wantsPointer(PointerEventType t) const override {
    return takes.empty() || std::find(takes.begin(), takes.end(), t) != takes.end();
  }
  void rec(const char* what, const PointerEvent& e) {
    log->push_back(name + ":" + what);
    events.push_back(e);
  }
  void onPointerDown(const PointerEvent& e) override { rec("down", e); }
  void onPointerUp(const PointerEvent& e) override { rec("up", e); }
  void onTap(const PointerEvent& e) override { rec("tap", e); }
  void onLongTap(const PointerEvent& e) override { rec("long", e); }
  void onDragBegin(const PointerEvent& e) override { rec("begin", e); }
  void onDrag(const PointerEvent& e) override { rec("drag", e); }
  void onDragEnd(const PointerEvent& e) override { rec("end", e); }
};

// Screen x < 500 is a world item; x >= 500 lies under a UI panel (with a button at y < 100).
struct InputFixture : ::testing::Test {
  Input in;
  std::vector<std::string> log;
  // World and canvas are separate trees, so a search upwards from a UI node ends at the canvas and
  // cannot arrive at the item.
  std::unique_ptr<Node> world = std::make_unique<Node>("world");
  std::unique_ptr<Node> canvas = std::make_unique<Node>("canvas");
  Node* item = world->createChild("item");
  Node* panel = canvas->createChild("panel");
  Node* button = panel->createChild("button");
  Node* buttonLabel = button->createChild("label");
  Recorder* itemRec = item->addComponent<Recorder>(&log, "item");

  void SetUp() override {
    // Gives three zones: x below 500 hits the item alone, 500 to 699 hits both item and UI, and
    // 700 upwards hits UI alone. At (600, 50) the result is the item at world (6, 0.5) and the
    // label at UI (1600, 50), so a position reported in the wrong space shows up at once.
    in.setHitTester([this](Vec2 s) {
      HitResult r;
      r.world = s.x < 700 ? item : nullptr;  // the item reaches under the panel's edge
      r.worldPosition = s * 0.01f;
      if (s.x >= 500) {
        r.ui = s.y < 100 ? buttonLabel : panel;
        r.uiPosition = s + Vec2{1000, 0};
      }
      return r;
    });
  }
  void frames(int n, float dt = 0.1f) {
    for (int i = 0; i < n; ++i) in.update(dt);
  }
  // Holds the press for heldFrames updates, then releases and runs one more. With the default of 1
  // the second call is frames(0), which does nothing, leaving a hold of 0.1 s.
  void tapAt(Vec2 p, int heldFrames = 1) {
    in.pointerDown(p);
    frames(1);
    frames(heldFrames - 1);
    in.pointerUp(p);
    frames(1);
  }
};

// The table fixes both limits. A hold of 0.2 s still taps while 0.6 s gives a long tap and
// suppresses the tap. A drag also suppresses the tap, and its end comes after the up.
TEST_F(InputFixture, TapLongTapAndDragThresholds) {
  struct Case {
    const char* what;
    float moveBy;  // pixels moved before release
    int heldFrames;  // 0.1 s each
    std::vector<std::string> expect;
  } cases[] = {
      {"short and still", 0, 1, {"item:down", "item:up", "item:tap"}},
      {"jitter below threshold", 15, 2, {"item:down", "item:up", "item:tap"}},
      {"held half a second", 0, 6, {"item:down", "item:long", "item:up"}},
      {"moved past threshold", 40, 2, {"item:down", "item:begin", "item:up", "item:end"}},
      {"held, then dragged", 40, 7, {"item:down", "item:long", "item:begin", "item:up", "item:end"}},
  };
  for (const auto& c : cases) {
    // One Input serves all cases, so each case has to finish with a release before the next press.
    log.clear();
    in.pointerDown({100, 100});
    frames(1);
    for (int i = 1; i < c.heldFrames; ++i) frames(1);
    if (c.moveBy > 0) {
      // Moves in two halves. For 40 pixels the first stop is at 20, which must still be below the
      // threshold: had the drag begun there, the second move would have added an "item:drag" that
      // the table does not expect.
      in.pointerMove({100 + c.moveBy * 0.5f, 100});
      in.pointerMove({100 + c.moveBy, 100});
      frames(1);
    }
    in.pointerUp({100 + c.moveBy, 100});
    frames(1);
    EXPECT_EQ(log, c.expect) << c.what;
  }
}

TEST_F(InputFixture, DragReportsPositionsAndDeltasInTheTargetSpace) {
  in.pointerDown({100, 100});
  in.pointerMove({110, 100});  // below threshold
  in.pointerMove({130, 100});  // begins: delta since the press
  in.pointerMove({150, 120});
  in.pointerUp({160, 120});    // the release moves once more, then ends
  frames(1);
  EXPECT_EQ(log, (std::vector<std::string>{"item:down", "item:begin", "item:drag", "item:drag", "item:up", "item:end"}));
  auto& ev = itemRec->events;
  // The press was at x 100 and the drag began at 130, so the first delta is 30 pixels, or 0.3 in
  // world units. Counting from the previous move at 110 would give 0.2.
  EXPECT_NEAR(ev[1].delta.x, 0.3f, 1e-5f);
  EXPECT_NEAR(ev[2].delta.x, 0.2f, 1e-5f);
  EXPECT_NEAR(ev[2].delta.y, 0.2f, 1e-5f);
  // Index 5 is the end event. It carries the release point, 160 * 0.01 = 1.6, while the press
  // point stays as it was at the start.
  EXPECT_NEAR(ev[5].position.x, 1.6f, 1e-5f);
  EXPECT_EQ(ev[5].screenPosition, (Vec2{160, 120}));
  EXPECT_EQ(ev[5].pressScreenPosition, (Vec2{100, 100}));
  EXPECT_FALSE(in.pressed());
}

TEST_F(InputFixture, DragKeepsItsTargetWhenThePointerLeavesIt) {
  Node* other = world->createChild("other");
  other->addComponent<Recorder>(&log, "other");
  // From x 200 on the tester names the other node, yet that node's recorder must stay silent
  // because the target was fixed at the press.
  in.setHitTester([&](Vec2 s) {
    HitResult r;
    r.world = s.x < 200 ? item : other;
    r.worldPosition = s;
    return r;
  });
  in.pointerDown({100, 0});
  in.pointerMove({300, 0});
  in.pointerMove({400, 0});
  in.pointerUp({400, 0});
  frames(1);
  EXPECT_EQ(log, (std::vector<std::string>{"item:down", "item:begin", "item:drag", "item:up", "item:end"}));
}

TEST_F(InputFixture, HandlerIsFoundUpTheAncestorsByWhatItWants) {
  auto* panelRec = panel->addComponent<Recorder>(&log, "panel");
  button->addComponent<Recorder>(&log, "button", std::vector<PointerEventType>{PointerEventType::Tap});
  tapAt({600, 50});  // on the button's label
  // The search is made per event type: down and up pass the button, which wants taps only, and end
  // at the panel, while the tap stops at the button.
  EXPECT_EQ(log, (std::vector<std::string>{"panel:down", "panel:up", "button:tap"}));
  // The target is the node that was hit, not the node whose handler received the event.
  EXPECT_EQ(panelRec->events[0].target, buttonLabel);
  EXPECT_EQ(panelRec->events[0].position, (Vec2{1600, 50}));  // canvas space
  EXPECT_TRUE(panelRec->events[0].overUi);

  log.clear();
  panelRec->setEnabled(false);  // disabled handlers are passed over
  tapAt({600, 50});
  EXPECT_EQ(log, (std::vector<std::string>{"button:tap"}));
}

TEST_F(InputFixture, GesturesOverUiSwitch) {
  // The panel has no handler: a press on it reaches the item under it only when allowed.
  tapAt({600, 300});
  EXPECT_TRUE(log.empty());
  in.setGesturesOverUi(true);
  tapAt({600, 300});
  EXPECT_EQ(log, (std::vector<std::string>{"item:down", "item:up", "item:tap"}));
  // The flag tells that UI lay under the pointer, even though a world handler took the event.
  EXPECT_TRUE(itemRec->events[0].overUi);
  EXPECT_NEAR(itemRec->events[0].position.x, 6.0f, 1e-5f);  // world space
  // A UI handler always wins over the world.
  log.clear();
  panel->addComponent<Recorder>(&log, "panel");
  tapAt({600, 300});
  EXPECT_EQ(log, (std::vector<std::string>{"panel:down", "panel:up", "panel:tap"}));
}

// Pointer 1 travels 250 pixels and lifts while pointer 0 is held. If it counted, the log would
// show a drag or an early up instead of a plain tap.
TEST_F(InputFixture, OnlyTheFirstPointerCounts) {
  in.pointerDown({100, 100}, 0);
  in.pointerDown({150, 100}, 1);
  in.pointerMove({400, 100}, 1);
  in.pointerUp({400, 100}, 1);
  in.pointerUp({100, 100}, 0);
  frames(1);
  EXPECT_EQ(log, (std::vector<std::string>{"item:down", "item:up", "item:tap"}));
}

TEST_F(InputFixture, DestroyedTargetOrCancelEndsThePressSafely) {
  in.pointerDown({100, 100});
  in.pointerMove({200, 100});
  frames(1);
  item->destroy();
  world->sweepDestroyed();  // the handler is gone
  in.pointerMove({250, 100});
  in.pointerUp({250, 100});
  frames(1);
  // Checked through the log, which the fixture owns, because the recorder itself was freed by the
  // sweep.
  EXPECT_EQ(log, (std::vector<std::string>{"item:down", "item:begin"}));
  EXPECT_FALSE(in.pressed());

  // A dragged view put away mid-drag (pooled) hears nothing more.
  Node* pooled = world->createChild("pooled");
  pooled->addComponent<Recorder>(&log, "pooled");
  in.setHitTester([&](Vec2 s) { return HitResult{nullptr, {}, pooled, s}; });
  log.clear();
  in.pointerDown({0, 0});
  in.pointerMove({50, 0});
  frames(1);
  // The node stays alive here, unlike the destroyed one above; being inactive is enough to cut off
  // the drag, the up and the end.
  pooled->setActive(false);
  in.pointerMove({60, 0});
  in.pointerUp({60, 0});
  frames(1);
  EXPECT_EQ(log, (std::vector<std::string>{"pooled:down", "pooled:begin"}));

  Node* again = world->createChild("again");
  again->addComponent<Recorder>(&log, "again");
  in.setHitTester([&](Vec2 s) { return HitResult{nullptr, {}, again, s}; });
  log.clear();
  in.pointerDown({0, 0});
  in.pointerMove({50, 0});
  // Unlike a lost target, a cancel still delivers up and end, so a handler can put its drag state
  // back.
  in.cancel();  // focus lost mid-drag: the drag ends, no tap
  frames(1);
  EXPECT_EQ(log, (std::vector<std::string>{"again:down", "again:begin", "again:up", "again:end"}));
}

}  // namespace
