/*
 * Steps a TweenManager by hand and compares node fields, captured floats and callback counters
 * with values worked out from the ease curves. No clock is involved: time passes only through
 * update(), mostly by way of the fixture's run(), so the state at a given moment can be computed.
 * Tweens write to a node or through setter lambdas that capture a test's locals; kills, loops and
 * sequences are then judged by where those values stand and how often the callbacks ran.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/Log.h"
#include "engine/scene/Node.h"
#include "engine/tween/TweenManager.h"

using namespace eng;

namespace {

struct TweenFixture : ::testing::Test {
  TweenManager tw;
  std::unique_ptr<Node> root = std::make_unique<Node>("root");
  Node* node = root->createChild("n");

  // Advances in frames of `dt` seconds until `seconds` have passed.
  void run(float seconds, float dt = 0.05f) {
    // Adding 0.5 before the cast rounds to the nearest frame count, so a quotient a hair under a
    // whole number does not lose a frame.
    int frames = static_cast<int>(seconds / dt + 0.5f);
    // Both deltas are equal, so scaled and unscaled tweens advance alike; the first is the scaled
    // one.
    for (int i = 0; i < frames; ++i) tw.update(dt, dt);
  }
};

TEST(Ease, HalfTimeValuesAndNames) {
  // The halves follow from the powers: 0.5 squared is 0.25 and cubed 0.125, the Out curves mirror
  // these to 0.75 and 0.875, and the InOut ones cross 0.5 at the middle.
  struct Case {
    Ease e;
    float half;
  } cases[] = {{Ease::Linear, 0.5f},   {Ease::InQuad, 0.25f},     {Ease::OutQuad, 0.75f},
               {Ease::InCubic, 0.125f}, {Ease::OutCubic, 0.875f}, {Ease::InOutCubic, 0.5f},
               {Ease::InOutQuad, 0.5f}};
  for (auto c : cases) {
    EXPECT_NEAR(applyEase(c.e, 0.5f), c.half, 1e-4f) << easeName(c.e);
    EXPECT_EQ(parseEase(easeName(c.e)), c.e);
  }
  // Every curve starts at 0 and ends at 1 exactly; Back overshoots in between.
  for (int i = 1; i <= static_cast<int>(Ease::InOutBounce); ++i) {
    // The cast walks the enum by number up to InOutBounce, so a curve placed after that one is not
    // covered until the loop bound moves.
    auto e = static_cast<Ease>(i);
    EXPECT_EQ(applyEase(e, 0), 0.f) << easeName(e);
    EXPECT_EQ(applyEase(e, 1), 1.f) << easeName(e);
  }
  EXPECT_GT(applyEase(Ease::OutBack, 0.7f), 1.0f);
  // Text holding a number is taken as the enum's numeric value, while names must match in case.
  EXPECT_EQ(parseEase("27"), Ease::OutBack);
  EXPECT_FALSE(parseEase("outback").has_value());
  LogCapture cap;
  EXPECT_EQ(parseEase("Wobbly", Ease::Linear), Ease::Linear);
  EXPECT_TRUE(cap.contains("Wobbly"));
}

TEST_F(TweenFixture, MovesAtHalfTimeWithTheEaseAndCompletesOnce) {
  node->localPosition = {0, 0, 0};
  int done = 0;
  tw.moveLocal(node, {10, 20, 0}, 1.0f).setEase(Ease::InQuad).onComplete([&] { ++done; });
  run(0.5f);
  // InQuad at half time is 0.25: a quarter of 10 and of 20.
  EXPECT_NEAR(node->localPosition.x, 2.5f, 1e-3f);
  EXPECT_NEAR(node->localPosition.y, 5.0f, 1e-3f);
  run(0.6f);
  EXPECT_EQ(node->localPosition, (Vec3{10, 20, 0}));
  EXPECT_EQ(done, 1);
  EXPECT_EQ(tw.activeCount(), 0u);
  EXPECT_FALSE(tw.isTweening(node));
}

TEST_F(TweenFixture, EndsOnTheFrameItsTimeIsReached) {
  // Six frames of 0.1 s sum to a hair under 0.6 s in floats; the tween still ends on the sixth.
  int frames = 0;
  bool done = false;
  tw.value(0, 1, 0.6f, nullptr).onComplete([&] { done = true; });
  // The cap of 10 frames ends the loop even if the tween never completes.
  while (!done && frames < 10) {
    tw.update(0.1f, 0.1f);
    ++frames;
  }
  EXPECT_EQ(frames, 6);
}

TEST_F(TweenFixture, EachPropertyReachesItsTarget) {
  node->rect();
  Color c = Color::white();
  float v = -1;
  tw.scaleTo(node, {2, 3, 1}, 0.2f);
  tw.sizeTo(node, {50, 60}, 0.2f);
  tw.moveAnchored(node, {7, 8}, 0.2f);
  tw.rotateTo(node, 90, 0.2f);
  tw.colorTo(node, [&] { return c; }, [&](Color x) { c = x; }, Color{1, 0, 0, 0}, 0.2f);
  tw.value(5, 15, 0.2f, [&](float x) { v = x; });
  run(0.1f);
  EXPECT_NEAR(c.a, 0.25f, 1e-3f);  // default curve OutQuad at half time: 0.75 of the way
  // 5 plus 0.75 of the distance 10: value() shares the default curve.
  EXPECT_NEAR(v, 12.5f, 1e-3f);
  run(0.15f);
  EXPECT_EQ(node->localScale, (Vec3{2, 3, 1}));
  EXPECT_EQ(node->rect().sizeDelta, (Vec2{50, 60}));
  EXPECT_EQ(node->rect().anchoredPosition, (Vec2{7, 8}));
  EXPECT_EQ(node->localRotation, 90.f);
  EXPECT_EQ(c, (Color{1, 0, 0, 0}));
  EXPECT_EQ(v, 15.f);
}

TEST_F(TweenFixture, WorldMoveUnderAScaledParent) {
  Node* parent = root->createChild("p");
  parent->localPosition = {100, 0, 0};
  parent->localScale = {2, 2, 1};
  Node* child = parent->createChild("c");
  tw.moveWorld(child, {110, 10, 0}, 0.1f);
  run(0.2f);
  EXPECT_NEAR(child->worldPosition().x, 110, 1e-3f);
  // The local value undoes the parent's offset and scale: (110 - 100) / 2 = 5.
  EXPECT_NEAR(child->localPosition.x, 5, 1e-3f);
}

TEST_F(TweenFixture, YoyoAndRestartLoops) {
  std::vector<float> yo, re;
  int yoDone = 0, reDone = 0;
  tw.value(0, 1, 1.0f, [&](float x) { yo.push_back(x); }).setEase(Ease::Linear).setLoops(2, LoopType::Yoyo).onComplete([&] { ++yoDone; });
  tw.value(0, 1, 1.0f, [&](float x) { re.push_back(x); }).setEase(Ease::Linear).setLoops(3, LoopType::Restart).onComplete([&] { ++reDone; });
  // Frames of 0.25 s are exact in binary, so cycle ends fall precisely on a frame. Both tweens
  // read 0.5 here whichever way they run; the checks at 2.0 s and 3.0 s tell the loop types apart.
  run(1.5f, 0.25f);
  EXPECT_NEAR(yo.back(), 0.5f, 1e-4f);  // on its way back
  EXPECT_NEAR(re.back(), 0.5f, 1e-4f);  // second cycle, from the start again
  run(0.5f, 0.25f);
  EXPECT_NEAR(yo.back(), 0.0f, 1e-4f);
  EXPECT_EQ(yoDone, 1);
  EXPECT_EQ(reDone, 0);
  run(1.0f, 0.25f);
  EXPECT_EQ(re.back(), 1.0f);
  EXPECT_EQ(reDone, 1);
  run(1.0f, 0.25f);
  EXPECT_EQ(yoDone, 1);
  EXPECT_EQ(reDone, 1);
}

TEST_F(TweenFixture, EndlessYoyoRunsUntilKilled) {
  node->localPosition = {0, 0, 0};
  bool done = false;
  tw.moveLocal(node, {0, 1, 0}, 1.0f).setEase(Ease::Linear).setLoops(-1, LoopType::Yoyo).onComplete([&] { done = true; });
  run(10.25f, 0.25f);  // ten full cycles and a quarter: rising again
  EXPECT_NEAR(node->localPosition.y, 0.25f, 1e-3f);
  EXPECT_EQ(tw.kill(node), 1);
  run(1.0f);
  EXPECT_NEAR(node->localPosition.y, 0.25f, 1e-3f);
  EXPECT_FALSE(done);
}

TEST_F(TweenFixture, DelayReadsTheStartValueWhenItEnds) {
  node->localPosition = {0, 0, 0};
  tw.moveLocal(node, {20, 0, 0}, 1.0f).setEase(Ease::Linear).setDelay(1.0f);
  run(0.5f);
  EXPECT_EQ(node->localPosition.x, 0.f);  // untouched during the delay
  node->localPosition.x = 10;             // moved by something else meanwhile
  run(1.0f);
  // The start is 10, read when the delay ended, so half time gives 10 + 0.5 * 10 = 15; a start
  // read at creation would give 10.
  EXPECT_NEAR(node->localPosition.x, 15.f, 1e-3f);
}

TEST_F(TweenFixture, UnscaledTweensIgnoreTheTimeScale) {
  float scaled = 0, unscaled = 0;
  tw.value(0, 1, 1, [&](float x) { scaled = x; }).setEase(Ease::Linear);
  tw.value(0, 1, 1, [&](float x) { unscaled = x; }).setEase(Ease::Linear).setUnscaled();
  for (int i = 0; i < 5; ++i) tw.update(0, 0.1f);  // game paused
  EXPECT_EQ(scaled, 0.f);
  EXPECT_NEAR(unscaled, 0.5f, 1e-4f);
}

TEST_F(TweenFixture, KillStopsWhereItStandsOrCompletes) {
  node->localPosition = {0, 0, 0};
  int calls = 0;
  Tween t = tw.moveLocal(node, {10, 0, 0}, 1.0f).setEase(Ease::Linear).onComplete([&] { ++calls; });
  run(0.5f);
  EXPECT_EQ(tw.kill(node), 1);
  EXPECT_FALSE(t.active());
  run(1.0f);
  EXPECT_NEAR(node->localPosition.x, 5, 1e-3f);
  EXPECT_EQ(calls, 0);
  t.setEase(Ease::OutBack).kill(true);  // a stale handle does nothing
  EXPECT_EQ(calls, 0);

  Tween u = tw.scaleTo(node, {3, 3, 3}, 1.0f).onComplete([&] { ++calls; });
  run(0.2f);
  // Passing true jumps to the end value and fires the callback, unlike the plain kill above, which
  // leaves the node at 5 and stays silent.
  tw.kill(u, true);
  EXPECT_EQ(node->localScale, (Vec3{3, 3, 3}));
  EXPECT_EQ(calls, 1);
  run(1.0f);
  EXPECT_EQ(calls, 1);
}

TEST_F(TweenFixture, CompletionCanRestartTweensOnTheSameNode) {
  // The panel pattern: when one animation ends its callback kills the node's tweens and
  // starts the next. Slots freed inside the callback must not be handed out twice.
  node->localScale = {0, 0, 0};
  int secondDone = 0;
  tw.scaleTo(node, {1, 1, 1}, 0.1f).onComplete([&] {
    tw.kill(node);
    tw.value(0, 1, 0.1f, nullptr);
    tw.scaleTo(node, {2, 2, 2}, 0.2f).setEase(Ease::Linear).onComplete([&] { ++secondDone; });
  });
  run(0.1f);
  // Tweens started in the callback do not advance in the same update; otherwise the scale would
  // already be past 1 here.
  EXPECT_EQ(node->localScale, (Vec3{1, 1, 1}));
  EXPECT_EQ(tw.activeCount(), 2u);
  run(0.1f);
  // Two frames of 0.05 s are half of 0.2 s, so the scale is halfway from 1 to 2.
  EXPECT_NEAR(node->localScale.x, 1.5f, 1e-3f);
  run(0.15f);
  EXPECT_EQ(node->localScale, (Vec3{2, 2, 2}));
  EXPECT_EQ(secondDone, 1);
}

TEST_F(TweenFixture, DestroyedTargetDropsItsTweens) {
  Node* other = root->createChild("other");
  bool done = false;
  float seqValue = 0;
  tw.moveLocal(node, {5, 5, 5}, 1.0f).onComplete([&] { done = true; });
  Sequence s = tw.sequence();
  // The second part is tied to another node, so it outlives the destruction of the first part's
  // target.
  s.append(tw.scaleTo(node, {2, 2, 2}, 0.5f)).append(tw.value(0, 1, 0.5f, [&](float x) { seqValue = x; }, other));
  run(0.2f);
  node->destroy();
  root->sweepDestroyed();
  EXPECT_FALSE(tw.isTweening(node));
  // Tweens inside a sequence are not counted by themselves; the direct move went with its node.
  EXPECT_EQ(tw.activeCount(), 1u);  // the sequence plays on without the destroyed part
  run(1.0f);
  EXPECT_FALSE(done);
  EXPECT_EQ(seqValue, 1.f);
  EXPECT_EQ(tw.activeCount(), 0u);
}

TEST_F(TweenFixture, SequenceOrdersTweensIntervalsAndCallbacks) {
  node->localPosition = {0, 0, 0};
  node->localScale = {1, 1, 1};
  std::vector<std::string> log;
  Sequence s = tw.sequence(node);
  // The timeline: first move 0 to 1 s with the scale joined at 0 to 0.5 s, interval to 1.5 s,
  // second move to 2.5 s, "end" at 2.5 s. The inserted callback sits at its absolute time of 0.25
  // s and does not lengthen anything.
  s.append(tw.moveLocal(node, {10, 0, 0}, 1.0f).setEase(Ease::Linear).onComplete([&] { log.push_back("move"); }))
      .join(tw.scaleTo(node, {2, 2, 2}, 0.5f).setEase(Ease::Linear))
      .appendInterval(0.5f)
      .append(tw.moveLocal(node, {10, 10, 0}, 1.0f).setEase(Ease::Linear))
      .appendCallback([&] { log.push_back("end"); })
      .insertCallback(0.25f, [&] { log.push_back("quarter"); });
  s.onComplete([&] { log.push_back("done"); });
  EXPECT_FLOAT_EQ(s.duration(), 2.5f);

  run(0.25f);
  EXPECT_EQ(log, (std::vector<std::string>{"quarter"}));
  EXPECT_NEAR(node->localScale.x, 1.5f, 1e-3f);
  run(1.0f);  // 1.25: first move done, in the interval
  EXPECT_EQ(node->localPosition, (Vec3{10, 0, 0}));
  EXPECT_EQ(node->localScale, (Vec3{2, 2, 2}));
  EXPECT_EQ(log.back(), "move");
  run(0.75f);  // 2.0: half of the second move, which reads its start where the first left off
  EXPECT_NEAR(node->localPosition.y, 5, 1e-3f);
  EXPECT_NEAR(node->localPosition.x, 10, 1e-3f);
  run(1.0f);
  EXPECT_EQ(log, (std::vector<std::string>{"quarter", "move", "end", "done"}));
  EXPECT_EQ(node->localPosition, (Vec3{10, 10, 0}));
}

TEST_F(TweenFixture, SequenceLoopsRewindAndRepeatCallbacks) {
  float v = -1;
  int marks = 0;
  Sequence s = tw.sequence();
  s.appendCallback([&] { ++marks; }).append(tw.value(0, 1, 1.0f, [&](float x) { v = x; }).setEase(Ease::Linear));
  s.setLoops(3, LoopType::Restart);
  run(1.5f, 0.25f);
  EXPECT_NEAR(v, 0.5f, 1e-4f);
  // The callback sits at time 0 of the cycle, so at 1.5 s it has run for the first and second
  // cycles.
  EXPECT_EQ(marks, 2);
  run(2.0f, 0.25f);
  EXPECT_EQ(v, 1.f);
  EXPECT_EQ(marks, 3);
  EXPECT_FALSE(s.active());

  Sequence y = tw.sequence();
  y.append(tw.value(0, 1, 1.0f, [&](float x) { v = x; }).setEase(Ease::Linear)).setLoops(2, LoopType::Yoyo);
  run(1.75f, 0.25f);
  EXPECT_NEAR(v, 0.25f, 1e-4f);  // played backwards in the second cycle
}

TEST_F(TweenFixture, KillOfASequenceTargetCompletesTheTimeline) {
  float v = 0;
  bool done = false;
  Sequence s = tw.sequence(node);
  s.append(tw.value(0, 4, 1.0f, [&](float x) { v = x; })).onComplete([&] { done = true; });
  run(0.3f);
  // The inner value tween has no target of its own; the kill finds it through the sequence, which
  // was created with the node, and runs the timeline to its end.
  tw.kill(node, true);
  EXPECT_EQ(v, 4.f);
  EXPECT_TRUE(done);
}

TEST_F(TweenFixture, PathRunsAtConstantSpeedAlongTheSegments) {
  node->setWorldPosition({0, 0, 0});
  // Segments of length 1 and 3: half of the path is 1 unit into the second segment.
  tw.path(node, {{1, 0, 0}, {1, 3, 0}}, 1.0f);
  run(0.5f);
  EXPECT_NEAR(node->worldPosition().x, 1, 1e-3f);
  // No ease is set, yet half time gives half the length, so paths run linearly by default. OutQuad
  // would cover 3 of the 4 units and put y at 2.
  EXPECT_NEAR(node->worldPosition().y, 1, 1e-3f);
  run(0.6f);
  EXPECT_EQ(node->worldPosition(), (Vec3{1, 3, 0}));
}

}  // namespace
