#include "tests/tutorial/TutorFixture.h"
#include "tutorial/GuideScript.h"
#include "ui/MainScenePanel.h"
#include "ui/Panels.h"

namespace tutor_test {
namespace {

class GuideScriptTest : public TutorWorld {
 protected:
  std::unique_ptr<GuideScript> guide;

  void SetUp() override {
    TutorWorld::SetUp();
    RegisterPanels();
    data->PlayerData->AddGift({10101});
    data->PlayerData->AddGift({10101});
    ui->ShowPanel(ui->getPanel("MainScenePanel"));
    Step();
    guide = std::make_unique<GuideScript>();
  }
  void TearDown() override {
    guide.reset();
    TutorWorld::TearDown();
  }
  // Frames of the board screen: the world, then the script's countdown.
  void Run(int frames) {
    for (int i = 0; i < frames; ++i) {
      Step();
      guide->StateUpdate();
    }
  }
  // As if step n - 1 were on screen and waiting for its event (after Subscribe).
  void At(int n) {
    PlayerSaving::setInteger("TutorIndex", n);
    guide->tutorIndex = n;
    guide->needShowTutor = false;
    guide->tutorFinish = false;
  }
  int Saved() { return PlayerSaving::getInteger("TutorIndex", 1); }
  bool IsShown(const std::string& name) {
    UIPanel* p = UIPanelMgr::Instance().getPanel(name);
    return p && p->show;
  }
  void Subscribe() {
    PlayerSaving::setInteger("TutorIndex", 1);
    ASSERT_TRUE(guide->Begin());
  }
};

TEST_F(GuideScriptTest, AFirstStartShowsStepOneAfterItsCountdownOnTheGiftButton) {
  ASSERT_TRUE(guide->Begin());
  EXPECT_FALSE(IsShown("MainSceneTipsPanel"));
  EXPECT_FALSE(IsShown("MiniTaskPanel"));
  // 17 frames are 0.283 s and the two below make 0.317 s, which leaves out the 18th frame, where
  // rounding could decide.
  Run(17);
  EXPECT_EQ(Saved(), 1) << "0.3 s of fixed steps have not passed";
  EXPECT_FALSE(tutor->OnScreen().step);
  Run(2);
  EXPECT_EQ(Saved(), 2) << "showing step 1 stores the next one at once";
  EXPECT_EQ(tutor->OnScreen().step, 1);
  Run(40);
  auto s = tutor->OnScreen();
  ASSERT_TRUE(s.opening && s.hand && s.text);
  auto* hud = dynamic_cast<MainScenePanel*>(ui->getPanel("MainScenePanel"));
  auto* canvas = ui->canvas();
  eng::Rect gift = eng::transformedBounds(canvas->nodeToCanvas(*hud->giftBtn), hud->giftBtn->localRect());
  // Turns canvas coordinates, centre origin and y up, into the top-left ones that OnScreen reports
  // on a 1080 × 1920 canvas.
  const eng::Vec2 giftTopLeft{gift.center().x + 540, 960 - gift.center().y};
  EXPECT_NEAR(s.opening->x + s.opening->w / 2, giftTopLeft.x, 0.5f);
  EXPECT_NEAR(s.opening->y + s.opening->h / 2, giftTopLeft.y, 0.5f);
  EXPECT_EQ(s.opening->w, 300);
  EXPECT_NEAR(s.hand->to.x, giftTopLeft.x, 1) << "the hand taps the gift";
}

TEST_F(GuideScriptTest, APlayerPastTheFirstStartGetsNoGuideAndItsEventsChangeNothing) {
  PlayerSaving::setInteger("TutorIndex", 6);
  EXPECT_FALSE(guide->Begin());
  EXPECT_TRUE(guide->tutorFinish);
  EventDispatcher::Send(EventName::TutorEvent);
  Run(60);
  EXPECT_EQ(Saved(), 6) << "an interrupted guide is not resumed and its index is kept";
  EXPECT_FALSE(tutor->OnScreen().step);
  EXPECT_FALSE(tutor->OnScreen().blocked);
}

TEST_F(GuideScriptTest, TheEventsBeforeThePauseStepsLeaveTheScreenFreeTheOthersBlockIt) {
  Subscribe();
  for (int n : {2, 3, 7, 8, 12, 14, 15, 16, 17, 19, 20}) {
    At(n);
    tutor->showOnlyDialogue({0, 0}, {100, 100}, "TXT_XingShouYinDao_001", {}, 300);
    Run(40);
    EventDispatcher::Send(EventName::TutorEvent);
    const bool pause = n == 7 || n == 14 || n == 16 || n == 19;
    EXPECT_EQ(tutor->OnScreen().blocked, !pause) << "event before step " << n;
    EXPECT_FALSE(tutor->OnScreen().opening) << "the step's overlay goes: " << n;
    if (pause) {
      // Passed at once: the next action may come within a moment and is asked of the next step.
      EXPECT_FALSE(guide->needShowTutor) << n;
      EXPECT_EQ(Saved(), n + 1) << n;
    } else {
      EXPECT_TRUE(guide->needShowTutor);
      EXPECT_FLOAT_EQ(guide->tutorDelay, 0.6f);
    }
  }
  // A pause step shows nothing, blocks nothing, and stores the next index.
  At(14);
  EventDispatcher::Send(EventName::TutorEvent);
  Run(40);
  EXPECT_EQ(Saved(), 15);
  EXPECT_FALSE(tutor->OnScreen().step);
  EXPECT_FALSE(tutor->OnScreen().blocked);
}

// A quick player does the screen's next thing a moment after the step before a pause step
// ended: its sender looks at the saved index as it stands then, and the guide goes on.
TEST_F(GuideScriptTest, AQuickPlayerAfterAPauseStepStillMovesTheGuideOn) {
  struct Case {
    int pause;
    int sendsAt;  // the saved index the next action's sender asks for (0: any)
    const char* action;
  };
  for (Case c : {Case{7, 0, "closes the new-producer panel"}, Case{14, 0, "finishes the first stage"},
                 Case{16, 17, "takes the stage reward's items"}, Case{19, 20, "closes the level panel"}}) {
    for (int quickFrames : {1, 6, 18, 60, 180}) {
      SCOPED_TRACE(std::string(c.action) + " after " + std::to_string(quickFrames) + " frames");
      Subscribe();
      At(c.pause);
      EventDispatcher::Send(EventName::TutorEvent);  // the step before the pause step is done
      Run(quickFrames);
      if (c.sendsAt == 0 || Saved() == c.sendsAt) EventDispatcher::Send(EventName::TutorEvent);
      Run(200);
      EXPECT_EQ(Saved(), c.pause + 2) << "the step after the pause step was shown (or left to the player)";
      EXPECT_FALSE(guide->needShowTutor);
    }
  }
}

TEST_F(GuideScriptTest, AnEventWhileAStepIsPendingShowsTheSameStepLater) {
  ASSERT_TRUE(guide->Begin());
  // Ten frames use 0.167 s of the first 0.3 s. The event then sets a fresh 0.6 s: 30 frames later
  // 0.5 s have gone and nothing shows, and after 40 the step appears.
  Run(10);
  EventDispatcher::Send(EventName::TutorEvent);
  EXPECT_TRUE(tutor->OnScreen().blocked);
  Run(30);
  EXPECT_EQ(Saved(), 1) << "the countdown started again, at 0.6 s";
  Run(10);
  EXPECT_EQ(Saved(), 2);
  EXPECT_EQ(tutor->OnScreen().step, 1);
}

TEST_F(GuideScriptTest, TheEventEndingStepTenOpensTheTipsBarAndTheStripBeforeStepEleven) {
  Subscribe();
  At(11);
  EventDispatcher::Send(EventName::TutorEvent);
  EXPECT_TRUE(IsShown("MainSceneTipsPanel"));
  EXPECT_TRUE(IsShown("MiniTaskPanel"));
  EXPECT_TRUE(tutor->OnScreen().blocked);
  EXPECT_EQ(Saved(), 11) << "step 11 comes after its countdown";
}

TEST_F(GuideScriptTest, AfterStepTwentysEventTheGuideEndsAtTwentyTwoAndIgnoresLaterEvents) {
  Subscribe();
  At(21);
  EventDispatcher::Send(EventName::TutorEvent);
  EXPECT_TRUE(guide->tutorFinish);
  EXPECT_FALSE(tutor->OnScreen().blocked);
  Run(60);
  EXPECT_EQ(Saved(), 22);
  EXPECT_FALSE(tutor->OnScreen().step);
  EventDispatcher::Send(EventName::TutorEvent);
  Run(60);
  EXPECT_EQ(Saved(), 22);
  EXPECT_FALSE(guide->needShowTutor);
  EXPECT_FALSE(tutor->OnScreen().blocked);
}

TEST_F(GuideScriptTest, AStepWhoseTargetIsMissingWaitsBrieflyThenLeavesTheStepToThePlayer) {
  // Step 12 points into the order panel, which is not open.
  Subscribe();
  At(12);
  EventDispatcher::Send(EventName::TutorEvent);
  // 36 frames run down the delay and 60 more are one second of waiting. The 90 below bring the
  // wait to 2.5 s, so the script's limit must lie between those two.
  Run(36 + 60);
  EXPECT_TRUE(tutor->OnScreen().blocked) << "still waiting for the target";
  EXPECT_EQ(Saved(), 12);
  Run(90);
  EXPECT_EQ(Saved(), 13) << "given up: the step counts as shown";
  EXPECT_FALSE(tutor->OnScreen().blocked) << "and the screen is free for the step's action";
  EXPECT_FALSE(tutor->OnScreen().step);
  // The step's own event (a delivery at saved index 13) moves the guide on as usual.
  EventDispatcher::Send(EventName::TutorEvent);
  EXPECT_TRUE(guide->needShowTutor);
  EXPECT_EQ(guide->tutorIndex, 13);
}

}  // namespace
}  // namespace tutor_test
