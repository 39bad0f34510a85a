// The order strip, the order panel and the collection panels over the shipped templates and the
// real rules: board model, merge controller, order manager and player data.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "board/CellDataMgr.h"
#include "board/MergeGameManager.h"
#include "catalogue/ItemRules.h"
#include "common/ClientTimer.h"
#include "common/EventDispatcher.h"
#include "common/EventName.h"
#include "common/PlayerSaving.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/HitTest.h"
#include "engine/ui/NodeDump.h"
#include "engine/ui/Image.h"
#include "engine/ui/ListView.h"
#include "engine/ui/Text.h"
#include "orders/TaskMgr.h"
#include "progression/PlayerData.h"
#include "tests/shell_boot/ShellWorld.h"
#include "ui/AnimMgr.h"
#include "ui/CategoryPanel.h"
#include "ui/LanaguageManager.h"
#include "ui/MiniTaskPanel.h"
#include "ui/OrderPanels.h"
#include "ui/OrderRows.h"
#include "ui/Panels.h"
#include "ui/PopPanel.h"
#include "ui/TaskPanel.h"

namespace {

namespace fs = std::filesystem;
using shell_test::ShellWorld;

// 101xx: a family of 9 with producers 201 (plain) and 301 (a chest); 104xx, 107xx, 106xx small
// families; 30101 coin:20; 301 a chest of 10101 and 10401.
const char* kCatalogue = R"([
 {"id":10101,"species":101,"level":1,"icon":"a1","parents":"20101|30100"},
 {"id":10102,"species":101,"level":2,"icon":"a2"},{"id":10103,"species":101,"level":3,"icon":"a3"},
 {"id":10104,"species":101,"level":4,"icon":"a4"},{"id":10105,"species":101,"level":5,"icon":"a5"},
 {"id":10106,"species":101,"level":6,"icon":"a6"},{"id":10107,"species":101,"level":7,"icon":"a7"},
 {"id":10108,"species":101,"level":8,"icon":"a8"},{"id":10109,"species":101,"level":9,"icon":"a9"},
 {"id":10401,"species":104,"level":1,"icon":"b1"},{"id":10402,"species":104,"level":2,"icon":"b2"},
 {"id":10701,"species":107,"level":1,"icon":"c1"},{"id":10601,"species":106,"level":1,"icon":"d1"},
 {"id":20101,"species":201,"level":1,"icon":"p1","iscontainer":true,"maxstock":6,"recoverspeed":60,"production":"10101:1"},
 {"id":30100,"species":300,"level":1,"icon":"q1","iscontainer":true,"ischest":true,"maxstock":3,"production":"10101:5|10401:5"},
 {"id":30101,"species":301,"level":1,"icon":"e1","canuse":true,"useeffect":"coin:20"}
])";

// Demands and rewards are id:count entries joined by a bar. The stages are built for the counts
// the tests need: stage1 has three orders with four demanded entries, stage2 two orders with two,
// stage3 five orders. An order that gives 30101 pays gold, 20 for one, so 1001 pays 40 and 1002,
// which gives 10101, pays none.
const char* kStages = R"([
 {"id":"stage1","taskGroupItem":"10102:1|30101:1","taskList":[
   {"taskId":"1001","characterImage":"r1","demandItem":"10401:2|10701:1","rewardItem":"30101:2","taskTalk":"t1"},
   {"taskId":"1002","characterImage":"r2","demandItem":"10601:1","rewardItem":"10101:3","taskTalk":"t2"},
   {"taskId":"1003","characterImage":"r3","demandItem":"10402:1","rewardItem":"30101:1","taskTalk":"t3"}]},
 {"id":"stage2","taskGroupItem":"30101:2","taskList":[
   {"taskId":"2001","characterImage":"r1","demandItem":"10601:1","rewardItem":"30101:1","taskTalk":"t4"},
   {"taskId":"2002","characterImage":"r1","demandItem":"10402:1","rewardItem":"30101:1","taskTalk":"t4"}]},
 {"id":"stage3","taskGroupItem":"30101:1","taskList":[
   {"taskId":"3001","characterImage":"r1","demandItem":"10601:1","rewardItem":"30101:1","taskTalk":"t4"},
   {"taskId":"3002","characterImage":"r1","demandItem":"10601:1","rewardItem":"30101:1","taskTalk":"t4"},
   {"taskId":"3003","characterImage":"r1","demandItem":"10601:1","rewardItem":"30101:1","taskTalk":"t4"},
   {"taskId":"3004","characterImage":"r1","demandItem":"10601:1","rewardItem":"30101:1","taskTalk":"t4"},
   {"taskId":"3005","characterImage":"r1","demandItem":"10601:1","rewardItem":"30101:1","taskTalk":"t4"}]}
])";

// Opened as binary because pictures are read with it too. A missing file gives an empty string,
// which then fails in the JSON parser for templates.
std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Fixture that joins the shipped panel templates to real game data in one ShellWorld. Put() and
// SellData() change the board, StartOrders() loads the stages, and Strip() and OpenOrders() bring
// up the two panels. Time moves on only when world.frame() or Settle() runs, so checks made
// straight after a call see its immediate effect.
class OrderPanelsTest : public ::testing::Test {
 protected:
  std::unique_ptr<GlobalData> data;  // outlives the world's components
  ShellWorld world{"orders_ui"};
  UIMgr* ui = nullptr;
  TaskMgr* tasks = nullptr;
  OrderGamePanels forwarder;
  int tutorEvents = 0;

  void SetUp() override {
    RegisterPanels();
    fs::path src = fs::path(PETALUNE_SOURCE_DIR) / "assets";
    for (const char* n : {"MiniTaskPanel", "TaskPanel", "CategoryPanel", "ChestPanel"})
      world.addTemplate(n, nlohmann::json::parse(readFile(src / "Prefebs/UI" / (std::string(n) + ".json"))));
    // Every icon the catalogue names, and the question mark, as real pictures.
    std::string png = readFile(src / "Icons/questionMark.png");
    // The icons share the bytes of the question mark but lie under their own paths, and the tests
    // compare picture handles, so they still count as different pictures.
    for (const char* n : {"questionMark", "a1", "a2", "a3", "a4", "a5", "a6", "a7", "a8", "a9", "b1", "b2", "c1", "d1",
                          "p1", "q1", "e1"})
      shell_test::writeFile(world.resDir() / "Icons" / (std::string(n) + ".png"), png);
    // The flying star's template, for the deliveries' stars.
    shell_test::writeFile(world.resDir() / "Prefebs/Effect/FlyObject.json", readFile(src / "Prefebs/Effect/FlyObject.json"));
    ui = world.makeUIMgr();

    data = std::make_unique<GlobalData>();
    // The rules come first, since the board and the player data are built from them. The player
    // data and the board are then linked by plain pointers, so data has to keep these objects
    // alive together.
    data->ItemRules = std::make_shared<ItemRules>(kCatalogue);
    data->CellItemDatas = std::make_shared<CellDataMgr>(*data->ItemRules, "{}");
    data->PlayerData = std::make_shared<PlayerData>(data->ItemRules.get(), std::string("[]"));
    data->CellItemDatas->SetPlayerData(data->PlayerData.get());
    SetCurrentGameData(data.get());
    GamePanels::Set(&forwarder);
    eng::Node* game = world.addRoot("game");
    game->addComponent<ClientTimer>();
    game->createChild("board")->addComponent<MergeGameManager>();
    tasks = game->createChild("orders")->addComponent<TaskMgr>();
    world.frame(0.02f);
    // Registered after the first frame, so events from the start of the world are not counted.
    EventDispatcher::Register(EventName::TutorEvent, this, &OrderPanelsTest::OnTutor);
  }

  // Takes back what was registered outside the fixture. The dispatcher and GamePanels were given
  // pointers to this object and its forwarder, and a hook may hold a lambda over a test's local
  // variables.
  void TearDown() override {
    EventDispatcher::CleanUp();
    GamePanels::Set(nullptr);
    OrderPanelHooks::Reset();
  }

  void OnTutor() { ++tutorEvents; }
  void StartOrders() { tasks->InitData(std::string(kStages)); }
  CellDataMgr* cells() { return data->CellItemDatas.get(); }
  // A failed ASSERT ends this helper, not the test that called it.
  void Put(Index i, int32_t id) { ASSERT_TRUE(cells()->AddData(id, i)); }
  // Many short frames instead of one long one, so delays and animations pass through their steps;
  // 0.1 s is about five frames.
  void Settle(float seconds) {
    for (float t = 0; t < seconds; t += 0.02f) world.frame(0.02f);
  }

  MiniTaskPanel* Strip() {
    auto* strip = dynamic_cast<MiniTaskPanel*>(ui->getPanel("MiniTaskPanel"));
    ui->ShowPanel(strip);
    strip->InitData();
    return strip;
  }
  // Opens the panel the way a tap on the strip does. The 0.3 s cover the opening and also the
  // first 0.05 s in which new cards ignore their buttons. The result is null when no TaskPanel
  // came up.
  TaskPanel* OpenOrders(MiniTaskPanel* strip) {
    strip->OnClickBtnCallback();
    Settle(0.3f);
    return dynamic_cast<TaskPanel*>(UIPanelMgr::Instance().getPanel("TaskPanel"));
  }
  // False for a missing node, a node without a Button and one that is hidden, also by a parent.
  // True means that the button took the click, not that it had an effect: a card drawn just now
  // takes it and does nothing.
  static bool Press(eng::Node* n) {
    auto* b = n ? n->getComponent<eng::Button>() : nullptr;
    return b && n->activeInHierarchy() && b->click();
  }
  static std::string TextOf(eng::Node* n) {
    auto* t = n ? n->getComponent<eng::Text>() : nullptr;
    return t ? t->text() : "<none>";
  }
  std::vector<std::string> StripIds(MiniTaskPanel* s) {
    std::vector<std::string> out;
    for (int i = 0; i < 3; ++i)
      if (UIOrderItem* o = s->OrderItemAt(i)) out.push_back(o->taskData->taskId);
    return out;
  }
};

TEST_F(OrderPanelsTest, DeliveringThroughTheCardButtonRemovesTheItemsPaysAndFillsTheBarWhenTheStarLands) {
  StartOrders();
  Put({0, 0}, 10401);
  Put({0, 1}, 10401);
  Put({0, 2}, 10701);
  MiniTaskPanel* strip = Strip();
  TaskPanel* panel = OpenOrders(strip);
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(panel->show);
  EXPECT_EQ(TextOf(panel->Find("Window/ProgressArea/Bar/Label")), "0/3");

  UITaskPanelCell* first = panel->CellAt(0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->info.taskData->taskId, "1001");
  EXPECT_TRUE(first->CanDeliver());
  EXPECT_FALSE(panel->CellAt(1)->CanDeliver());

  // The missing-items button of the next card only explains.
  std::vector<std::string> tips;
  // Replaces the notice with a list, so a press can be counted without a PopPanel template.
  OrderPanelHooks::ShowPopTips = [&](const std::string& t) { tips.push_back(t); };
  EXPECT_TRUE(Press(panel->CellAt(1)->node()->findPath("UnCompletedBtn")));
  EXPECT_EQ(tips.size(), 1u);

  ASSERT_TRUE(Press(first->CompletedTrans()));
  // The delivery takes effect inside the click: no frame has passed when the board, the gold and
  // the saved state are checked.
  EXPECT_TRUE(cells()->IsNullData({0, 0}) && cells()->IsNullData({0, 1}) && cells()->IsNullData({0, 2}));
  EXPECT_EQ(data->PlayerData->GoldNum(), 40);
  EXPECT_EQ(PlayerSaving::getInteger("1001_CompletedState"), 1);
  // The cards and the strip follow at once; the bar waits for the star.
  EXPECT_EQ(panel->taskPanelDatas.size(), 2u);
  // The card paths name the cards on screen, not a hidden row the shorter list keeps for reuse.
  for (auto [path, id] : {std::pair{"Window/List/Content/TaskPanelCell1", "1002"},
                          {"Window/List/Content/TaskPanelCell2", "1003"}}) {
    eng::Node* card = panel->Find(path);
    ASSERT_TRUE(card && card->activeInHierarchy()) << path;
    EXPECT_EQ(card->getComponent<UITaskPanelCell>()->info.taskData->taskId, id);
  }
  EXPECT_EQ(StripIds(strip), (std::vector<std::string>{"1002", "1003"}));
  EXPECT_EQ(FlyObject::InFlight(), 1);
  EXPECT_TRUE(panel->isPlayFlying);
  // Still 0 although the order is counted as done; the width grows only after the star has landed.
  EXPECT_FLOAT_EQ(panel->ProgressWidth(), 0);
  // The star is the game's flying object, leaving its sparkle trail behind.
  eng::Node* star = ui->MainCanvasRect->find("FlyObject");
  ASSERT_NE(star, nullptr);
  EXPECT_TRUE(star->find("coinTrail")->activeSelf());
  Settle(0.1f);
  EXPECT_NE(ui->MainCanvasRect->find("sparkle"), nullptr);
  // About 0.75 s after the press the star has landed and the bar can start to fill, which the next
  // 0.55 s let it finish.
  Settle(0.65f);
  EXPECT_EQ(FlyObject::InFlight(), 0);
  EXPECT_FALSE(panel->isPlayFlying);
  Settle(0.55f);
  // One of three orders fills a third of the full width of 710, about 236.7.
  EXPECT_NEAR(panel->ProgressWidth(), 710.f / 3, 0.5f);
  EXPECT_EQ(TextOf(panel->Find("Window/ProgressArea/Bar/Label")), "1/3");
}

TEST_F(OrderPanelsTest, TheMissingItemsNoticeShowsItsTextOnTheShippedNotice) {
  fs::path src = fs::path(PETALUNE_SOURCE_DIR);
  world.addTemplate("PopPanel", nlohmann::json::parse(readFile(src / "assets/Prefebs/UI/PopPanel.json")));
  auto* lang = world.addRoot("LanaguageManager")->addComponent<LanaguageManager>();
  lang->ParsingContent(readFile(src / "content/json/English.json"));
  const std::string expected = lang->GetLocalizedValue("UI_ButtonDesTips_010");
  // An empty text here would let a notice without text pass the comparison below.
  ASSERT_FALSE(expected.empty());
  StartOrders();
  Put({0, 0}, 10401);
  TaskPanel* panel = OpenOrders(Strip());
  ASSERT_NE(panel, nullptr);
  // Both missing-items buttons, a card's and the panel's, through the game's own hook.
  struct Case {
    const char* what;
    eng::Node* button;
  };
  for (const Case& c : {Case{"card", panel->CellAt(1)->node()->findPath("UnCompletedBtn")},
                        Case{"panel", panel->Find("Window/RewardArea/UnCompletedBtn")}}) {
    auto* old = dynamic_cast<PopPanel*>(UIPanelMgr::Instance().getPanel("PopPanel"));
    // Removes the notice of the previous turn, so the second button cannot pass on a notice the
    // first one opened. The short wait after it lets the panel go.
    if (old) old->DestroyPanel();
    Settle(0.04f);
    ASSERT_TRUE(Press(c.button)) << c.what;
    auto* pop = dynamic_cast<PopPanel*>(UIPanelMgr::Instance().getPanel("PopPanel"));
    ASSERT_NE(pop, nullptr) << c.what;
    EXPECT_TRUE(pop->show) << c.what;
    ASSERT_NE(pop->content, nullptr) << c.what;
    EXPECT_EQ(pop->content->text(), expected) << c.what;
  }
}

TEST_F(OrderPanelsTest, ACardJustDrawnIgnoresItsButtonsAndAShortBoardDeliversNothing) {
  StartOrders();
  Put({0, 0}, 10601);
  TaskPanel* panel = OpenOrders(Strip());
  UITaskPanelCell* ready = panel->CellAt(0);
  ASSERT_EQ(ready->info.taskData->taskId, "1002");
  panel->InitPanelList();  // drawn again just now
  ready = panel->CellAt(0);
  EXPECT_TRUE(Press(ready->CompletedTrans()));
  EXPECT_EQ(cells()->GetDatasNum(10601), 1) << "inert for the first 0.05 s";
  Settle(0.06f);
  // The board loses the item after the card was drawn: the rules refuse, nothing changes.
  cells()->SellData({0, 0});
  // The card still offers its button although the item is gone, so the delivery has to check the
  // board itself.
  EXPECT_TRUE(Press(ready->CompletedTrans()));
  EXPECT_EQ(PlayerSaving::getInteger("1002_CompletedState"), 0);
  EXPECT_EQ(FlyObject::InFlight(), 0);
}

TEST_F(OrderPanelsTest, TheStripFollowsTheBoard) {
  StartOrders();
  MiniTaskPanel* strip = Strip();
  EXPECT_TRUE(strip->OrderTrans()->activeInHierarchy());
  EXPECT_EQ(StripIds(strip), (std::vector<std::string>{"1001", "1002", "1003"}));
  EXPECT_FALSE(strip->AttentionShown());
  // 2 + 1 + 1 demanded entries reach the scrolling threshold, but only after settling.
  EXPECT_FALSE(strip->ScrollAllowed());
  Settle(0.2f);
  EXPECT_TRUE(strip->ScrollAllowed());

  PlayerSaving::setInteger("TutorIndex", 12);
  // The strip is compared without a frame in between, so it has to follow the board inside
  // AddData().
  Put({0, 0}, 10601);
  EXPECT_EQ(StripIds(strip), (std::vector<std::string>{"1002", "1001", "1003"}));
  EXPECT_TRUE(strip->AttentionShown());
  EXPECT_TRUE(strip->TutorHandShown()) << "stage1 with the guide past step 11";
  UITaskItem* item = strip->OrderItemAt(0)->items.at(0);
  EXPECT_EQ(item->NumberText(), "1/1");
  EXPECT_TRUE(item->finished);
  Put({1, 0}, 10401);
  UITaskItem* partial = strip->OrderItemAt(1)->items.at(0);
  EXPECT_EQ(partial->NumberText(), "1/2");
  EXPECT_FALSE(partial->finished);
  // More on the board than the order asks for: the row shows what it needs, never more.
  Put({2, 0}, 10401);
  Put({3, 0}, 10401);
  Put({4, 0}, 10401);
  // Order 1001 still lacks its 10701 and is not ready, but the check does not depend on its place:
  // it takes whichever of the first two orders begins with 10401.
  partial = strip->OrderItemAt(0)->items.at(0)->info.itemID == 10401 ? strip->OrderItemAt(0)->items.at(0)
                                                                     : strip->OrderItemAt(1)->items.at(0);
  ASSERT_EQ(partial->info.itemID, 10401);
  EXPECT_EQ(partial->NumberText(), "2/2") << "4 held, 2 needed";
  EXPECT_TRUE(partial->finished);
  for (Index at : {Index{2, 0}, Index{3, 0}, Index{4, 0}}) cells()->SellData(at);

  cells()->SellData({0, 0});
  EXPECT_FALSE(strip->AttentionShown());
  EXPECT_FALSE(strip->TutorHandShown());
  PlayerSaving::setInteger("TutorIndex", 11);
  Put({0, 0}, 10601);
  EXPECT_TRUE(strip->AttentionShown());
  EXPECT_FALSE(strip->TutorHandShown());

  // After the last stage nothing is shown.
  PlayerSaving::setInteger("currentTaskStage", 9);
  // InitData() reads the saved stage, and 9 lies beyond the three stages of kStages.
  tasks->InitData(std::string(kStages));
  strip->Refresh();
  EXPECT_FALSE(strip->OrderTrans()->activeInHierarchy());
}

TEST_F(OrderPanelsTest, AFingerOnTheStripReachesItsListAndATapStillOpensTheOrders) {
  StartOrders();
  MiniTaskPanel* strip = Strip();
  Settle(0.2f);
  ASSERT_TRUE(strip->ScrollAllowed());
  // Where the cards are, a drag must find the list (the strip's own button takes only taps).
  eng::Node* card = strip->OrderItemAt(1)->node();
  eng::Vec2 at = eng::topLeftToCanvas(eng::nodeCenterTopLeft(*card, *ui->canvas()), *ui->canvas());
  eng::UiHit hit = eng::hitTest(*ui->canvas(), at);
  ASSERT_TRUE(hit);
  // One hit node has two answers: the search for a drag handler ends at the list, the search for a
  // tap handler at the strip's button. A button that took drags as well would stop the list from
  // scrolling.
  EXPECT_EQ(eng::Input::findHandler(hit.node, eng::PointerEventType::DragBegin), strip->list);
  EXPECT_EQ(eng::Input::findHandler(hit.node, eng::PointerEventType::Tap),
            strip->OrderTrans()->getComponent<eng::Button>());
}

TEST_F(OrderPanelsTest, TheStripScrollsOnlyFromFourDemandedEntries) {
  PlayerSaving::setInteger("currentTaskStage", 2);  // 1 + 1 entries
  StartOrders();
  MiniTaskPanel* strip = Strip();
  Settle(0.2f);
  EXPECT_EQ(StripIds(strip).size(), 2u);
  EXPECT_FALSE(strip->ScrollAllowed());
}

TEST_F(OrderPanelsTest, ProgressAndScrollingFollowTheDeliveredOrders) {
  struct Case {
    int stage;
    std::vector<std::string> delivered;
    std::string label;
    float width;
    bool scrolls;
  };
  // The width is 710 times delivered over total: 3 of 5 gives 426, 2 of 5 gives 284. Scrolling
  // depends on the cards left: three scroll, two do not.
  for (const Case& c : std::vector<Case>{{3, {"3001", "3002", "3003"}, "3/5", 426, false},
                                         {3, {"3001", "3002"}, "2/5", 284, true},
                                         {1, {}, "0/3", 0, true},
                                         {2, {}, "0/2", 0, false}}) {
    SCOPED_TRACE(c.label);
    // Drops the delivered marks of the turn before, which would otherwise count in the next one.
    world.settings().clear();
    // At 22 the guide does not keep the panel open, so it can be closed at the end of the turn.
    PlayerSaving::setInteger("TutorIndex", 22);
    PlayerSaving::setInteger("currentTaskStage", c.stage);
    for (const auto& id : c.delivered) PlayerSaving::setInteger(id + "_CompletedState", 1);
    StartOrders();
    TaskPanel* panel = OpenOrders(Strip());
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(TextOf(panel->Find("Window/ProgressArea/Bar/Label")), c.label);
    EXPECT_FLOAT_EQ(panel->ProgressWidth(), c.width);
    EXPECT_EQ(panel->ListScrolls(), c.scrolls);
    EXPECT_TRUE(panel->Find("Window/RewardArea/UnCompletedBtn")->activeSelf());
    EXPECT_FALSE(panel->GetCompletedBtnForTutor()->activeSelf());
    panel->OnClickBtnCloseCallback();
    Settle(0.3f);
    ASSERT_FALSE(UIPanelMgr::Instance().HasPanel("TaskPanel")) << "destroyed once hidden";
  }
}

TEST_F(OrderPanelsTest, TheCloseRuleKeepsTheListOpenOnlyWhileTheGuideWaitsForTheStageReward) {
  struct Case {
    int tutor;
    bool allDelivered;
    bool closes;
    int events;
  };
  // The list stays open in one case alone: step 15 with both orders delivered. At step 15 with
  // orders open it closes quietly, and closing at 14 sends one guide event.
  for (const Case& c : std::vector<Case>{{15, true, false, 0}, {15, false, true, 0}, {14, false, true, 1},
                                         {22, true, true, 0}, {22, false, true, 0}}) {
    SCOPED_TRACE(testing::Message() << "tutor " << c.tutor << (c.allDelivered ? " all delivered" : " open"));
    world.settings().clear();
    PlayerSaving::setInteger("currentTaskStage", 2);  // not "stage1": opening sends no guide event
    if (c.allDelivered)
      for (const char* id : {"2001", "2002"}) PlayerSaving::setInteger(std::string(id) + "_CompletedState", 1);
    StartOrders();
    TaskPanel* panel = OpenOrders(Strip());
    ASSERT_NE(panel, nullptr);
    // Set after the panel is open, so the step affects the close and not the opening; the counter
    // is cleared for the same reason.
    PlayerSaving::setInteger("TutorIndex", c.tutor);
    tutorEvents = 0;
    ASSERT_TRUE(Press(panel->CloseBtn()));
    Settle(0.3f);
    EXPECT_EQ(!UIPanelMgr::Instance().HasPanel("TaskPanel"), c.closes);
    EXPECT_EQ(tutorEvents, c.events);
    // Removes the panel of the case that stays open, or the next turn would start with it.
    if (TaskPanel* still = dynamic_cast<TaskPanel*>(UIPanelMgr::Instance().getPanel("TaskPanel"))) still->DestroyPanel();
    world.frame(0.02f);
  }
}

TEST_F(OrderPanelsTest, ClaimingTheStageRewardMovesOnAndClosesTheList) {
  // Marks the whole stage as delivered before it is loaded, so the strip starts with nothing left
  // but the claim.
  for (const char* id : {"1001", "1002", "1003"}) PlayerSaving::setInteger(std::string(id) + "_CompletedState", 1);
  PlayerSaving::setInteger("TutorIndex", 22);
  StartOrders();
  MiniTaskPanel* strip = Strip();
  // Every order delivered, the reward not claimed yet: the strip stays, badge on, to reach the claim.
  EXPECT_TRUE(strip->OrderTrans()->activeInHierarchy());
  EXPECT_TRUE(strip->Find("TopBand/OrderTrans/ReadyAnim")->activeSelf());
  ASSERT_TRUE(Press(strip->OrderTrans()));
  Settle(0.3f);
  auto* panel = dynamic_cast<TaskPanel*>(UIPanelMgr::Instance().getPanel("TaskPanel"));
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(tutorEvents, 1) << "stage1 finished: the guide hears of it on opening";
  EXPECT_TRUE(panel->Find("Window/FinishedView")->activeSelf());
  EXPECT_FALSE(panel->Find("Window/List")->activeSelf());
  ASSERT_TRUE(panel->GetCompletedBtnForTutor()->activeInHierarchy());
  ASSERT_TRUE(Press(panel->GetCompletedBtnForTutor()));
  EXPECT_EQ(PlayerSaving::getInteger("currentTaskStage"), 2);
  ASSERT_EQ(forwarder.rewardLists.size(), 1u);
  // The stage's taskGroupItem, split into its two entries, goes to the forwarder in the order it
  // was written.
  EXPECT_EQ(forwarder.rewardLists[0], (std::vector<SimpleItemData>{{10102, 1}, {30101, 1}}));
  Settle(0.3f);
  EXPECT_FALSE(UIPanelMgr::Instance().HasPanel("TaskPanel"));
  EXPECT_EQ(StripIds(strip), (std::vector<std::string>{"2001", "2002"}));
}

TEST_F(OrderPanelsTest, ClosingWhileTwoStarsFlyRemovesTheLaterOne) {
  StartOrders();
  Put({0, 0}, 10601);
  Put({0, 1}, 10402);
  TaskPanel* panel = OpenOrders(Strip());
  ASSERT_TRUE(Press(panel->CellAt(0)->CompletedTrans()));
  // Long enough for the redrawn cards to react, past their 0.05 s, and short enough for the first
  // star to be still in the air.
  Settle(0.1f);
  // The list has closed up, so the card at 0 is now 1003.
  ASSERT_TRUE(Press(panel->CellAt(0)->CompletedTrans()));
  EXPECT_EQ(FlyObject::InFlight(), 2);
  panel->OnClickBtnCloseCallback();
  Settle(0.2f);
  EXPECT_FALSE(UIPanelMgr::Instance().HasPanel("TaskPanel"));
  EXPECT_EQ(FlyObject::InFlight(), 1);
  Settle(0.8f);  // the earlier star lands with no panel to fill
  EXPECT_EQ(FlyObject::InFlight(), 0);
  // 1003 pays one 30101, worth 20; 1002 gives items and no gold. The amount is whole although the
  // later star was removed, so the payment does not wait for a star to land.
  EXPECT_EQ(data->PlayerData->GoldNum(), 20);
}

TEST_F(OrderPanelsTest, TheCategoryPanelShowsTheFamilyTheProducersAndTheChosenItem) {
  // Placing an item on the board is what makes it count as obtained here: 10101 and 10103 are, the
  // other levels are not.
  Put({0, 0}, 10101);
  Put({0, 1}, 10103);
  StartOrders();
  auto* panel = dynamic_cast<CategoryPanel*>(ui->getPanel("CategoryPanel"));
  ui->ShowPanel(panel);
  panel->InitState(10102);
  // This list hides the cells() helper of the fixture. It has to be fetched again after
  // InitState(), which refills the panel.
  auto cells = panel->Cells();
  ASSERT_EQ(cells.size(), 9u);
  std::vector<bool> arrows;
  for (auto* c : cells) arrows.push_back(c->nextImg->activeSelf());
  // Rows hold four cells. An arrow leads to the next cell in the row, so the fourth and eighth
  // have none, and the ninth has none as the last of the family.
  EXPECT_EQ(arrows, (std::vector<bool>{true, true, true, false, true, true, true, false, false}));
  auto question = orderui::Picture("Icons/questionMark");
  ASSERT_NE(question, nullptr);
  // Background 0 is an obtained item, 1 one not obtained, and 2 the chosen one whether obtained or
  // not.
  EXPECT_EQ(cells[0]->bgIndex, 0);
  EXPECT_NE(cells[0]->showsp->picture(), question);
  EXPECT_EQ(cells[1]->bgIndex, 2) << "the chosen item, not obtained";
  EXPECT_EQ(cells[1]->showsp->picture(), question);
  EXPECT_EQ(cells[3]->bgIndex, 1);
  panel->InitState(10103);
  EXPECT_EQ(panel->Cells()[2]->bgIndex, 2) << "the chosen item, obtained";
  EXPECT_EQ(panel->Cells().size(), 9u) << "refilled, not added to";

  panel->InitState(10101);
  auto producers = panel->Producers();
  ASSERT_EQ(producers.size(), 2u);
  EXPECT_TRUE(producers[0]->tips->activeSelf());
  EXPECT_FALSE(producers[1]->tips->activeSelf()) << "a chest has no tips";

  // A producer cell opens its own family on the panel on screen, playing its show again.
  Settle(0.4f);
  producers[0]->ClickOn();
  EXPECT_EQ(panel->itemid, 20101);
  EXPECT_EQ(panel->Cells().size(), 1u);
  // Read before a frame passes, while the scale is still at the beginning of the animation.
  EXPECT_LT(panel->moveParent->localScale.x, 1.f) << "the show animation starts again";
  Settle(0.4f);
  EXPECT_FLOAT_EQ(panel->moveParent->localScale.x, 1.f);

  // "Comes from" follows what the producers yield, not the catalogue's own list: 10102 names
  // none, yet both make the level it is merged from.
  panel->InitState(10102);
  EXPECT_EQ(panel->CategoryIDS, (std::vector<int32_t>{20101, 30100}));
  EXPECT_EQ(panel->Producers().size(), 2u);
}

TEST_F(OrderPanelsTest, TheChestPanelShowsEverythingTheChestGives) {
  StartOrders();
  auto* category = dynamic_cast<CategoryPanel*>(ui->getPanel("CategoryPanel"));
  ui->ShowPanel(category);
  category->InitState(10101);
  // The second producer is the chest 30100; where a plain producer changes the family on the same
  // panel, a chest opens a panel of its own.
  category->Producers().at(1)->ClickOn();  // the chest
  auto* chest = dynamic_cast<ChestPanel*>(UIPanelMgr::Instance().getPanel("ChestPanel"));
  ASSERT_NE(chest, nullptr);
  EXPECT_TRUE(chest->show);
  EXPECT_EQ(chest->chestID, 30100);
  ASSERT_NE(chest->chest, nullptr);
  EXPECT_EQ(chest->chest->itemid, 30100);
  auto cells = chest->Cells();
  // The production text 10101:5|10401:5 names two items, shown in that order; the numbers after
  // the colon add no cells.
  ASSERT_EQ(cells.size(), 2u);
  auto question = orderui::Picture("Icons/questionMark");
  for (auto* c : cells) {
    EXPECT_NE(c->showsp->picture(), question) << c->itemid << " never obtained, still shown";
    // Unlike in the category panel, an item not yet obtained gets background 0 and its own
    // picture.
    EXPECT_EQ(c->bgIndex, 0);
  }
  EXPECT_EQ(cells[0]->itemid, 10101);
  EXPECT_EQ(cells[1]->itemid, 10401);
}

}  // namespace
