/*
 * Plays the order rules from a first stage to the last with no screen: items go onto the board,
 * orders move between to-do, doing and ready, deliveries turn items into rewards, and claiming a
 * finished stage opens the next. The order manager follows board changes by itself, so a test puts
 * or sells an item and then reads the lists. Results are checked in the display order, the saved
 * keys, the recorded panels and the analytics lines.
 */
#include "tests/rules/RulesFixture.h"

namespace {

// Item texts are id:count pairs joined by a bar. Order 1003 names 10103 without a count, and the
// last entry repeats the id stage1 with no orders.
const char* kStages = R"([
 {"id":"stage1","taskGroupItem":"10102:1|30101:1","taskList":[
   {"taskId":"1001","characterImage":"r1","demandItem":"10401:2|10701:1","rewardItem":"30101:2","taskTalk":"t1"},
   {"taskId":"1002","characterImage":"r2","demandItem":"10601:1","rewardItem":"10101:3","taskTalk":"t2"},
   {"taskId":"1003","characterImage":"r3","demandItem":"10402:1|10103","rewardItem":"30104:1","taskTalk":"t3"}]},
 {"id":"stage2","taskGroupItem":"30104:2","taskList":[
   {"taskId":"2001","characterImage":"r1","demandItem":"10105:1","rewardItem":"30101:1","taskTalk":"t4"}]},
 {"id":"stage1","taskGroupItem":"","taskList":[]}
])";

class Orders : public RulesTest {
 protected:
  void SetUp() override {
    RulesTest::SetUp();
    // Has to come before StartOrders: it creates the game data whose cells and player are handed
    // to the order manager.
    StartBoard();
    StartOrders(kStages);
  }
  std::vector<std::string> Ids(const std::vector<const TaskData*>& v) {
    std::vector<std::string> out;
    for (auto* t : v) out.push_back(t->taskId);
    return out;
  }
  std::vector<std::string> Displayed() { return Ids(tasks->CurrentDatas()); }
};

TEST_F(Orders, NewStageShowsFileOrderThenTheSavedOrder) {
  EXPECT_EQ(Displayed(), (std::vector<std::string>{"1001", "1002", "1003"}));
  EXPECT_FALSE(store->hasKey("stage1"));
  EXPECT_TRUE(tasks->CheckItem(10401));
  EXPECT_FALSE(tasks->CheckItem(10103)) << "an entry without a count is skipped";

  Put({0, 0}, 10601);  // 1002 becomes ready: to the front, with the banner
  EXPECT_EQ(Displayed(), (std::vector<std::string>{"1002", "1001", "1003"}));
  EXPECT_EQ(Ids(tasks->ReadyDatas()), std::vector<std::string>{"1002"});
  EXPECT_EQ(panels().bannerTaskIds, std::vector<std::string>{"1002"});
  EXPECT_EQ(store->getString("stage1"), "1002|1001|1003");

  cells()->SellData({0, 0});
  // Selling the 10601 takes away what 1002 needs. It joins the end of to-do instead of its old
  // place, so the file order does not come back.
  EXPECT_EQ(Displayed(), (std::vector<std::string>{"1001", "1003", "1002"})) << "no longer ready: appended to to-do";
  // A second start keeps the saved order.
  auto* again = root->createChild("orders2")->addComponent<TaskMgr>();
  // This manager shares the store with the first one, so the saved order must win over the file
  // order.
  again->cells = cells();
  again->InitData(kStages);
  EXPECT_EQ(Ids(again->CurrentDatas()), (std::vector<std::string>{"1001", "1003", "1002"}));
}

TEST_F(Orders, PartlyDoneOrdersAreDoing) {
  Put({0, 0}, 10401);
  Put({0, 1}, 10401);
  // An order is doing once one demanded item is fully covered while another is not. A partial
  // count, such as 1 of 2, leaves it in to-do.
  EXPECT_EQ(Ids(tasks->doingDatas), std::vector<std::string>{"1001"}) << "2 of 2 A, no B";
  cells()->SellData({0, 1});
  EXPECT_TRUE(tasks->doingDatas.empty()) << "1 of 2 A, no B: to-do";
  EXPECT_EQ(tasks->needDoDatas.size(), 3u);
  Put({1, 0}, 10402);  // 1003 needs only the valid entry
  EXPECT_EQ(Ids(tasks->ReadyDatas()), std::vector<std::string>{"1003"});
  Put({0, 1}, 10401);
  Put({2, 0}, 10701);
  EXPECT_EQ(Ids(tasks->ReadyDatas()), (std::vector<std::string>{"1001", "1003"})) << "newly ready goes first";
  EXPECT_EQ(panels().bannerTaskIds.back(), "1001");
}

TEST_F(Orders, DeliveryPaysRemovesAndIsReported) {
  EXPECT_FALSE(tasks->DoTask("1001")) << "nothing on the board";
  Put({0, 0}, 10401);
  Put({0, 1}, 10401);
  Put({0, 2}, 10701);
  Put({3, 3}, 10601);
  int rewardRedraws = 0;
  tasks->OnTaskCompletedCallbackEvent = [&] { ++rewardRedraws; };
  bool flew = false;
  // The pairs repeat the demand of 1001. Later calls leave out both them and the callback, so a
  // delivery works without either.
  ASSERT_TRUE(tasks->DoTask("1001", {{10401, 2}, {10701, 1}}, [&] { flew = true; }));
  EXPECT_TRUE(flew);
  EXPECT_EQ(rewardRedraws, 1);
  EXPECT_EQ(player()->GoldNum(), 40) << "two coin:20 consumables pay at once";
  EXPECT_TRUE(cells()->IsNullData({0, 0}) && cells()->IsNullData({0, 1}) && cells()->IsNullData({0, 2}));
  EXPECT_EQ(store->getInt("1001_CompletedState"), 1);
  EXPECT_EQ(Displayed(), (std::vector<std::string>{"1002", "1003"}));
  EXPECT_FALSE(tasks->DoTask("1001")) << "a delivered order never reopens";

  // 10101 has no use effect, so the reward 10101:3 adds three gifts, one per unit.
  const int giftsBefore = player()->getGiftCount();
  ASSERT_TRUE(tasks->DoTask("1002"));
  EXPECT_EQ(player()->getGiftCount(), giftsBefore + 3) << "non-consumable rewards become pending gifts";

  auto done = AnalyticsCalls("logTaskEventWithPage", "task_complete");
  // Two deliveries succeeded and two were refused, so a refusal must not write a report.
  ASSERT_EQ(done.size(), 2u);
  // The last argument is JSON text inside the JSON line, and the id in it is a number although the
  // table holds text.
  EXPECT_EQ(done[0]["args"], nlohmann::json::parse(R"(["stagepage","content","task_complete",true,"[{\"id\":1001}]"])"));
  auto counts = AnalyticsCalls("addUserProperty");
  ASSERT_EQ(counts.size(), 2u);
  EXPECT_EQ(counts[0]["args"][0], R"({"task_count":1})");
}

TEST_F(Orders, AnOrderWithoutRewardEntriesKeepsTheItems) {
  const char* stages = R"([{"id":"stage1","taskGroupItem":"30101:1","taskList":[
     {"taskId":"7","demandItem":"10401:1","rewardItem":"x:y"}]}])";
  auto* other = root->createChild("o")->addComponent<TaskMgr>();
  other->cells = cells();
  other->player = player();
  other->InitData(stages);
  Put({0, 0}, 10401);
  // The demand of one 10401 is met, so the refusal comes from the unreadable reward. It has to
  // come before the removal, or the item would be lost for nothing.
  EXPECT_FALSE(other->DoTask("7"));
  EXPECT_EQ(IdAt({0, 0}), 10401);
}

TEST_F(Orders, ClaimingTheStageMovesToTheNext) {
  EXPECT_FALSE(tasks->GetGroupReward("stage1", 1)) << "orders still open";
  for (auto [cell, id] : std::vector<std::pair<Index, int32_t>>{
           {{0, 0}, 10401}, {{0, 1}, 10401}, {{0, 2}, 10701}, {{1, 0}, 10601}, {{1, 1}, 10402}})
    Put(cell, id);
  ASSERT_TRUE(tasks->DoTask("1001"));
  ASSERT_TRUE(tasks->DoTask("1002"));
  // The index and the listener are set after two deliveries, so the counter sees the third one
  // alone.
  store->setInt("TutorIndex", 13);
  int tutor = 0;
  EventDispatcher::Register(EventName::TutorEvent, this, [&] { ++tutor; });
  ASSERT_TRUE(tasks->DoTask("1003"));
  EXPECT_EQ(tutor, 1) << "delivering at guide index 13 advances the guide";
  // Delivering the last order does not bring up the orders of stage2; that waits for the claim.
  EXPECT_TRUE(Displayed().empty());

  int redraws = 0;
  tasks->OnItemChangeCallbackEvent = [&] { ++redraws; };
  ASSERT_TRUE(tasks->GetGroupReward("stage1", 1));
  EXPECT_EQ(tutor, 2);
  EXPECT_EQ(redraws, 1);
  EXPECT_EQ(store->getInt("currentTaskStage"), 2);
  ASSERT_NE(tasks->CurrentGroupData(), nullptr);
  EXPECT_EQ(tasks->CurrentGroupData()->id, "stage2");
  EXPECT_EQ(Displayed(), std::vector<std::string>{"2001"});
  ASSERT_EQ(panels().rewardLists.size(), 1u);
  EXPECT_EQ(panels().rewardLists[0], (std::vector<SimpleItemData>{{10102, 1}, {30101, 1}}));
  EXPECT_TRUE(panels().Called("CloseTaskPanel"));
  EXPECT_FALSE(tasks->GetGroupReward("stage1", 1)) << "a claimed stage pays once";

  auto stage = AnalyticsCalls("logTaskEventWithPage", "stage_complete");
  ASSERT_EQ(stage.size(), 1u);
  EXPECT_EQ(stage[0]["args"][4], R"([{"sequence":1}])");
  EXPECT_FALSE(AnalyticsCalls("setUserProperty", R"({"stage_count":"stage1"})").empty());

  // After the last stage there is no current stage and nothing is shown.
  Put({2, 2}, 10105);
  ASSERT_TRUE(tasks->DoTask("2001"));
  ASSERT_TRUE(tasks->GetGroupReward("stage2", 2));
  // The third table entry repeats the id stage1 and does not become a third stage.
  EXPECT_EQ(tasks->CurrentGroupData(), nullptr);
  EXPECT_TRUE(Displayed().empty());
  Put({3, 3}, 10401);  // board changes keep working without a stage
}

TEST_F(Orders, ItemListParsing) {
  // 10401 keeps 2 because the 5 is a repeat. 10701:x is skipped without taking the id, so the
  // later 10701:1 still counts, and 10601:1:3 has one part too many.
  auto m = tasks->ConvertTaskItem("9", "10401:2||10401:5|bad|10701:x|10601:1:3|10701:1");
  ASSERT_TRUE(m.has_value());
  EXPECT_EQ(*m, (TaskItemMap{{10401, 2}, {10701, 1}})) << "repeats keep the first count; malformed entries skipped";
  // Empty text gives no map at all, not an empty one, so test the result before reading it.
  EXPECT_FALSE(tasks->ConvertTaskItem("9", "").has_value());
  auto list = TaskMgr::ConvertTaskItemToList("9", "1:1|1:2|2:3");
  ASSERT_TRUE(list.has_value());
  EXPECT_EQ(list->size(), 3u) << "the list form keeps repeats";
}

}  // namespace
