// The house button's new-room hint shares the notice with the board's other news: it waits for
// a free screen and is given once for each room that opens.
#include "progression/FlatDecor.h"
#include "tests/tips/TipsFixture.h"
#include "ui/FlatButton.h"
#include "ui/FlatPanel.h"

using namespace tips_test;

namespace {

class FlatHintTest : public TipsWorld {
 protected:
  std::unique_ptr<FlatDecor> decor;
  int32_t stage = 2;  // stage 1 claimed: the first room is open

  void SetUp() override {
    TipsWorld::SetUp();
    auto rules = FlatRules::Parse(ReadSource("content/json/flat.json"));
    ASSERT_TRUE(rules);
    decor = std::make_unique<FlatDecor>(*rules);
    FlatPanel::decorSource = [this] { return decor.get(); };
    FlatPanel::stageSource = [this] { return stage; };
    FlatButton::busy = nullptr;
    world->addRoot("house")->addComponent<FlatButton>();
  }
  void TearDown() override {
    FlatPanel::decorSource = nullptr;
    FlatPanel::stageSource = nullptr;
    TipsWorld::TearDown();
  }

  std::string Notice() {
    auto* pop = Panel<PopPanel>("PopPanel");
    return pop && IsShown("PopPanel") ? Txt(pop->content) : "";
  }
  std::string HintFor(int room) {
    return panel_parts::Fill(L("UI_Flat_NewRoom"), L(decor->Rules().rooms[room].name));
  }
  int32_t Hinted() { return PlayerSaving::getInteger(FlatButton::kHintKey, 0); }
  // Every notice seen over some seconds, each counted once per showing.
  std::vector<std::string> NoticesOver(float seconds) {
    std::vector<std::string> seen;
    std::string last;
    for (int f = 0; f < static_cast<int>(seconds * 60); ++f) {
      Step(1);
      std::string now = Notice();
      if (!now.empty() && now != last) seen.push_back(now);
      last = now;
    }
    return seen;
  }
};

TEST_F(FlatHintTest, WaitsForTheBoardFullNoticeAndTheCelebrationThenComesOncePerRoom) {
  // The board-full notice came first: it keeps its words until it goes, then the hint follows.
  gamePanels.ShowBoardFull();
  std::vector<std::string> seen = NoticesOver(8);
  ASSERT_EQ(seen, (std::vector<std::string>{L("UI_Board_Full"), HintFor(0)}));
  EXPECT_EQ(Hinted(), 1);

  // A level-up celebration on screen when the next room opens: the hint waits for its end.
  stage = decor->Rules().rooms[1].openStage + 1;
  LevelUpPanel::Open(2);
  Step(2);
  ASSERT_TRUE(IsShown("LevelUpPanel"));
  while (IsShown("LevelUpPanel")) {
    EXPECT_EQ(Notice(), "") << "over the celebration";
    Step(1);
  }
  EXPECT_EQ(NoticesOver(12), std::vector<std::string>{HintFor(1)});
  EXPECT_EQ(Hinted(), 2);

  // A board screen made again (after the flat, after a restart) does not give it a second time.
  world->addRoot("house2")->addComponent<FlatButton>();
  EXPECT_TRUE(NoticesOver(5).empty());
}

}  // namespace
