/*
 * Checks the tutorial presenter on its own, without the step script: the opening in the dimmed
 * overlay, the dialogue box, the hand, the arrow and the touch blocker. Tests call a show method,
 * let frames pass with Step and read the outcome from OnScreen, hit tests or node positions.
 * Positions go in with the origin at the centre and y up, while OnScreen answers from the top
 * left, so on the usual canvas x becomes 540 + x and y becomes 960 - y. The box appears and
 * touches get through only once the opening has zoomed from scale 5 down to 1.
 */
#include "engine/tween/TweenManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "tests/tutorial/TutorFixture.h"
#include "tutorial/SearchLight.h"
#include "tutorial/TutorDIalogue.h"

namespace tutor_test {
namespace {

using TutorMgrTest = TutorWorld;

TEST_F(TutorMgrTest, TheOpeningZoomsOntoItsTargetThenTheBoxShowsAndTouchesPassOnlyThroughIt) {
  // A button under the overlay, in the pop-up layer, over the whole screen.
  eng::Node* under = ui->panelLayers["PopUp"].layer->createChild("Under");
  // Covers the whole canvas, so a touch that gets past the overlay at any tested point lands on
  // this node.
  under->setSize({1080, 1920});
  under->addComponent<eng::Image>();
  under->addComponent<eng::Button>();

  tutor->showOnlyDialogue({-200, 300}, {300, 200}, "TXT_XingShouYinDao_001", tutor->getFocusFp(0), 300);
  EXPECT_FLOAT_EQ(tutor->focus->scaleParam, 5);
  EXPECT_TRUE(tutor->OnScreen().blocked) << "the blocker stays up while the opening zooms";
  EXPECT_EQ(HitAt({-200, 300}).path, "Tips/TutorMgr/block");
  EXPECT_FALSE(Shown(Box()));
  Step();
  EXPECT_GT(tutor->focus->scaleParam, 1.02f) << "one short frame does not finish the zoom";
  Step(60);
  EXPECT_FLOAT_EQ(tutor->focus->scaleParam, 1);
  TutorMgr::Screen s = tutor->OnScreen();
  EXPECT_FALSE(s.blocked);
  // Both are optional values that are dereferenced below. The expected opening works out as x 190,
  // y 560, 300 wide and 200 high.
  ASSERT_TRUE(s.opening && s.text);
  // Top-left canvas coordinates of a 300 × 200 opening centred on (-200, 300).
  EXPECT_EQ(*s.opening, (eng::Rect{540 - 200 - 150, 960 - 300 - 100, 300, 200}));
  EXPECT_EQ(*s.text, "Welcome to your new flat! A friend left you some gifts. Tap the gift to open one.");

  EXPECT_EQ(HitAt({-200, 300}).path, "PopUp/Under") << "inside the opening: through to the panel";
  // Half the opening is 150 × 100, so an offset of (140, 90) is still inside, while 160 to the
  // right is 10 units outside.
  EXPECT_EQ(HitAt({-200 + 140, 300 + 90}).path, "PopUp/Under") << "inside, near the corner";
  EXPECT_EQ(HitAt({-200 + 160, 300}).path, "Tips/TutorMgr/parent/Focus/ShowArea/SearchLight") << "just outside";
  EXPECT_EQ(HitAt({400, -900}).path, "Tips/TutorMgr/parent/Focus/ShowArea/SearchLight");

  tutor->HideTutor();
  EXPECT_EQ(HitAt({400, -900}).path, "PopUp/Under");
  tutor->showBlock();
  EXPECT_EQ(HitAt({-200, 300}).path, "Tips/TutorMgr/block") << "between steps every touch is swallowed";
  EXPECT_TRUE(tutor->OnScreen().blocked);
  EXPECT_FALSE(tutor->OnScreen().opening);
}

TEST_F(TutorMgrTest, AFrameLongerThanATenthOfASecondEndsTheZoomAtOnce) {
  tutor->showDialogueWithRole({0, 0}, {100, 100}, "TXT_XingShouYinDao_0012", {}, 400);
  // Bypasses the frame loop and hands over 0.15 s directly, where Step would give only 1/60 s.
  tutor->focus->Advance(0.15f);
  EXPECT_FLOAT_EQ(tutor->focus->scaleParam, 1);
  EXPECT_FALSE(tutor->focus->focusLocal);
  EXPECT_TRUE(Shown(Box()));
  EXPECT_TRUE(Shown(tutor->tutorDialogue->role));
  EXPECT_TRUE(Shown(tutor->tutorDialogue->dialogueTriangle[1]));
  EXPECT_FALSE(Shown(tutor->tutorDialogue->dialogueTriangle[0]));
  EXPECT_FALSE(Shown(tutor->block));
}

TEST_F(TutorMgrTest, TheBoxIsCentredAndItsOffsetScalesWithTheScreenAndStopsAtTheEdges) {
  // 1080 × 2304: the canvas grows to that height, screenRation is 0.5625 / (1080 / 2304) = 1.2.
  Start(1080, 2304);
  struct Case {
    eng::Vec2 target;
    float offset;
    float boxY;
  };
  // An offset of 300 becomes 300 × 1.2 = 360, and a positive one puts the box below its target.
  // The last two cases would reach -800 - 360 = -1160 and 800 + 1080 = 1880, so they stop at -960
  // and 960.
  for (const Case& c : {Case{{-400, 100}, 300, 100 - 360}, Case{{450, 0}, -300, 360},
                        Case{{0, -800}, 300, -960}, Case{{0, 800}, -900, 960}}) {
    tutor->showOnlyDialogue(c.target, {100, 100}, "TXT_XingShouYinDao_002", {}, c.offset);
    Step(60);
    ASSERT_TRUE(Shown(Box()));
    // The targets at x -400 and 450 do not pull the box sideways; only its height follows them.
    EXPECT_FLOAT_EQ(Box()->rect().anchoredPosition.x, 0) << "target x " << c.target.x;
    EXPECT_NEAR(Box()->rect().anchoredPosition.y, c.boxY, 0.01f) << "offset " << c.offset;
    EXPECT_FLOAT_EQ(Box()->localScale.x, 1) << "grown in";
  }
}

TEST_F(TutorMgrTest, TheTapHandStandsBesideTheOpeningAndItsFingertipTouchesTheTarget) {
  tutor->showOnlyDialogue({100, -200}, {150, 150}, "TXT_XingShouYinDao_006", tutor->getFocusFp(1), -1100);
  struct Case {
    int faceDir;
    float xDis, yDis;
  };
  for (const Case& c : {Case{1, 0, 0}, Case{-1, 50, 0}, Case{1, -50, 0}}) {
    tutor->ShowHandAnim("1", c.faceDir, c.xDis, c.yDis);
    Step(20);
    eng::Vec2 at = tutor->LongPressHand->rect().anchoredPosition;
    // The hand's node stands 228 to the side of its fingertip and 120 below it, on the side
    // faceDir picks. For faceDir -1 and xDis 50 that gives 100 - 228 + 50 = -78.
    EXPECT_FLOAT_EQ(at.x, 100 + c.faceDir * 228 + c.xDis);
    EXPECT_FLOAT_EQ(at.y, -200 - 120);
    EXPECT_FLOAT_EQ(tutor->LongPressHand->localScale.x, float(c.faceDir)) << "-1 mirrors the hand";
    auto hand = tutor->OnScreen().hand;
    ASSERT_TRUE(hand);
    EXPECT_EQ(hand->kind, "tap");
    // faceDir -1 and Xdis 50: the hand stands 178 left of the opening's centre, its finger 50 right.
    EXPECT_NEAR(hand->from.x, 540 + 100 + c.xDis, 1) << "faceDir " << c.faceDir;
    // The fingertip is level with the target at y -200, although the node itself is at -320.
    EXPECT_NEAR(hand->from.y, 960 + 200, 1);
  }
}

TEST_F(TutorMgrTest, TheDragHandLoopsBetweenItsEndsUntilATapHandReplacesIt) {
  tutor->showOnlyDialogue({0, 0}, {900, 560}, "TXT_XingShouYinDao_003", tutor->getFocusFp(1), -900);
  const eng::Vec2 a{-100, 0}, b{46, 0};
  // ShowHandeMove takes positions of the hand's node. These lie 150 to the right of and 150 below
  // the points a and b that the fingertip should touch.
  tutor->ShowHandeMove({a.x + 150, a.y - 150}, {b.x + 150, b.y - 150});
  Step(45);  // halfway
  // Half the way after 45 frames means about 90 for a whole pass, so the 60 frames below end some
  // 15 frames into the second one.
  EXPECT_NEAR(tutor->LongPressHand->rect().anchoredPosition.x, a.x + 150 + (b.x - a.x) * 0.5f, 3);
  Step(60);  // round again: past the end, back near the start
  EXPECT_LT(tutor->LongPressHand->rect().anchoredPosition.x, a.x + 150 + (b.x - a.x) * 0.5f);
  auto hand = tutor->OnScreen().hand;
  ASSERT_TRUE(hand);
  EXPECT_EQ(hand->kind, "drag");
  // OnScreen gives the two ends of the drag, 540 - 100 = 440 and 540 + 46 = 586, and not where the
  // hand happens to be in its loop.
  EXPECT_NEAR(hand->from.x, 540 + a.x, 1);
  EXPECT_NEAR(hand->to.x, 540 + b.x, 1);
  EXPECT_NEAR(hand->from.y, 960, 1);

  tutor->ShowHandAnim("1", 1, 0, 0);
  const eng::Vec2 still = tutor->LongPressHand->rect().anchoredPosition;
  // Two seconds, longer than one pass of the drag, so a loop still running would have moved the
  // hand.
  Step(120);
  EXPECT_EQ(tutor->LongPressHand->rect().anchoredPosition, still) << "the drag loop has ended";
  EXPECT_FALSE(world->tweens().isTweening(tutor->LongPressHand));
  EXPECT_EQ(tutor->OnScreen().hand->kind, "tap");
}

TEST_F(TutorMgrTest, TheOpeningTakesTheGivenShapeOrAPlainRectangle) {
  eng::Image* shape = tutor->focus->Shape();
  ASSERT_NE(shape, nullptr);
  EXPECT_FALSE(shape->enabled()) << "the shape only cuts the dimming; it draws nothing itself";
  // The hole in the dimming and the node that marks the opening are one and the same, so their
  // places cannot drift apart.
  EXPECT_EQ(tutor->focus->Light()->hole, tutor->focus->tutorShowArea);
  tutor->showOnlyDialogue({0, 0}, {230, 80}, "TXT_XingShouYinDao_0019", {}, 450);
  EXPECT_EQ(shape->picture(), nullptr) << "no shape: a plain rectangle";
  FocusShape cell = tutor->getFocusFp(1);
  ASSERT_NE(cell.picture, nullptr);
  tutor->showOnlyDialogue({0, 0}, {900, 560}, "TXT_XingShouYinDao_003", cell, -900);
  EXPECT_EQ(shape->picture(), cell.picture);
  EXPECT_EQ(shape->type, eng::ImageType::Sliced) << "the rounded rectangle slices to any size";
  EXPECT_EQ(tutor->getFocusFp(7).picture, nullptr) << "an index past the shapes gives none";
}

TEST_F(TutorMgrTest, TheArrowBouncesTowardsTheOpeningAndTheFullScreenButtonHandsOverItsName) {
  tutor->ShowArrowTutor({0, 100}, {200, 200}, {300, 150}, nullptr, {0, 0}, TutorArrow::ArrowDirection::FaceBot, false);
  // Differs from showOnlyDialogue, where an empty shape means a plain rectangle.
  EXPECT_EQ(tutor->focus->Shape()->picture(), tutor->defalutHighLightSp.picture) << "no shape: the default one";
  Step(40);
  ASSERT_TRUE(Shown(tutor->Arrow->node()));
  // Facing down: it starts 300 above the target and moves to 150 above it.
  EXPECT_EQ(tutor->Arrow->startMovePos, (eng::Vec2{0, 400}));
  // The pair {300, 150} holds the start and end distances of the bounce. With the target at y 100
  // these give 400 and 250.
  EXPECT_EQ(tutor->Arrow->endMovePos, (eng::Vec2{0, 250}));
  EXPECT_TRUE(tutor->OnScreen().blocked) << "the arrow keeps the blocker";

  std::string handed;
  // The callback is a static that captures a local variable by reference, so it is cleared below
  // before that variable goes out of scope.
  EventMgr::TutorAllScreenBtnCallBack = [&](const std::string& n) { handed = n; };
  tutor->ShowAllScreenBtn("intro");
  tutor->allScreenBtn->getComponent<eng::Button>()->click();
  EventMgr::TutorAllScreenBtnCallBack = nullptr;
  EXPECT_EQ(handed, "intro");
  EXPECT_FALSE(Shown(tutor->parent));
  EXPECT_FALSE(tutor->OnScreen().blocked);
}

}  // namespace
}  // namespace tutor_test
