/*
 * Keeps the current stage's orders in three lists by comparing each order's demand with board
 * counts, and carries out deliveries and stage claims. InitData must run first: it reads the
 * stages, picks the saved one and subscribes to item changes, after which each change moves orders
 * between the lists and saves their displayed order. DoTask takes the items off the board, then
 * OnTaskCompletedCallback pays and drops the order; once none is open, GetGroupReward pays for the
 * stage and loads the next. The lists hold pointers into taskGroupData, so its entries must
 * outlive them.
 */
#include "orders/TaskMgr.h"

#include <spdlog/spdlog.h>

#include <algorithm>

#include "analytics/VantAnalytics.h"
#include "board/CellDataMgr.h"
#include "board/IGamePanels.h"
#include "board/MergeGameManager.h"
#include "catalogue/ItemRules.h"
#include "common/EventDispatcher.h"
#include "common/GameData.h"
#include "common/GlobalData.h"
#include "common/JsonRead.h"
#include "common/PlayerSaving.h"
#include "common/RuleRecords.h"
#include "common/PrefsKey.h"
#include "progression/PlayerData.h"
#include "engine/core/JsonDepth.h"

TaskMgr* TaskMgr::Instance = nullptr;

namespace {

std::string completedKey(const std::string& taskId) { return PrefsKey::format(PrefsKey::TaskCompletedState, taskId); }
// One string serves two purposes: it is the stage's id in taskGroupData and the saved key of its
// displayed order. Stage 4 gives "stage4" for both.
std::string stageKey(int32_t stage) { return "stage" + std::to_string(stage); }

bool isCompleted(const std::string& taskId) { return PlayerSaving::getInteger(completedKey(taskId), 0) == 1; }

// A missing or null member reads as empty text, and a value that is not a string is returned as
// its JSON text, so the number 12 becomes "12". Ids may therefore be written either way in the
// file.
std::string readStr(const jsonread::Json& j, rulerecords::Member<rulerecords::Kind::Text> k) {
  auto it = j.find(k.name);
  if (it == j.end() || it->is_null()) return {};
  return it->is_string() ? it->get<std::string>() : it->dump();
}

}  // namespace

void TaskMgr::awake() {
  if (!Instance) Instance = this;
}

// Unregisters only if InitData subscribed, so the dispatcher keeps no handler on a destroyed
// object. Instance is cleared only by its holder; a second manager going away leaves the first one
// in place.
void TaskMgr::onDestroy() {
  if (subscribed_) {
    EventDispatcher::UnRegister(EventName::CellItem_Change, this, &TaskMgr::OnItemChangeCallback);
    subscribed_ = false;
  }
  if (Instance == this) Instance = nullptr;
}

// A pointer set on the manager wins over the current game data. The result is null when neither
// exists, and callers have to check for it.
CellDataMgr* TaskMgr::Cells() const {
  if (cells) return cells;
  auto* g = CurrentGameData();
  return g ? g->CellItemDatas.get() : nullptr;
}

PlayerData* TaskMgr::Player() const {
  if (player) return player;
  auto* g = CurrentGameData();
  return g ? g->PlayerData.get() : nullptr;
}

// Without a board the count is 0, so any demand for a positive number is unmet.
int32_t TaskMgr::Count(int32_t id) const {
  CellDataMgr* c = Cells();
  return c ? c->GetDatasNum(id) : 0;
}

void TaskMgr::InitData(std::optional<std::string> taskGroupText) {
  // A given text bypasses the kept document. If nothing usable is read, loading still finishes:
  // loaded_ becomes true and the stage lookup below can come back empty, so Loaded() does not
  // prove that any stage exists.
  std::shared_ptr<const jsonread::Json> doc = taskGroupText ? nullptr : GlobalData::keptCommonJsonDoc("taskGroup.json");
  if (doc) {
    ReadStages(*doc);
  } else {
    std::string text = taskGroupText ? *taskGroupText : GlobalData::getCommonJsonContent("taskGroup.json");
    auto j = eng::parseOutsideJson<jsonread::Json>(text, "taskGroup.json");
    if (!j.is_discarded() && j.is_array())
      ReadStages(j);
    else if (!text.empty())
      spdlog::error("taskGroup.json is not a JSON array of stages");
  }
  loaded_ = true;
  currentStage_ = PlayerSaving::getInteger(PrefsKey::CurrentTaskStage, 1);
  GetGroupDataByID(stageKey(currentStage_));
  // InitData may run more than once; the flag prevents a second registration, which onDestroy
  // would not match with a second removal.
  if (!subscribed_) {
    EventDispatcher::Register(EventName::CellItem_Change, this, &TaskMgr::OnItemChangeCallback);
    subscribed_ = true;
  }
}

void TaskMgr::ReadStages(const jsonread::Json& stages) {
  using rulerecords::kOrder;
  using rulerecords::kStage;
  if (!stages.is_array()) return;
  for (const auto& s : stages) {
    if (!s.is_object()) continue;
    TaskGroupData g;
    g.id = readStr(s, kStage.text("id"));
    g.taskGroupItem = readStr(s, kStage.text("taskGroupItem"));
    if (auto it = s.find(kStage.list("taskList").name); it != s.end() && it->is_array()) {
      for (const auto& t : *it) {
        if (!t.is_object()) continue;
        g.taskList.push_back(TaskData{readStr(t, kOrder.text("taskId")), readStr(t, kOrder.text("characterImage")),
                                      readStr(t, kOrder.text("demandItem")), readStr(t, kOrder.text("rewardItem")),
                                      readStr(t, kOrder.text("taskTalk"))});
      }
    }
    // Existing entries are never replaced, even when InitData runs again. That keeps the TaskData
    // pointers held by the lists valid, since map nodes do not move when others are added.
    if (!taskGroupData.count(g.id)) taskGroupData.emplace(g.id, std::move(g));
  }
}

// For an unknown id everything derived from the previous stage is cleared too, so no list keeps
// orders of a stage that is no longer current.
const TaskGroupData* TaskMgr::GetGroupDataByID(const std::string& id) {
  auto it = taskGroupData.find(id);
  if (it == taskGroupData.end()) {
    _currentGroupData = nullptr;
    readyDatas.clear();
    doingDatas.clear();
    needDoDatas.clear();
    taskNeedItemDict.clear();
    currentDataDict.clear();
    RebuildDisplayed();
    return nullptr;
  }
  _currentGroupData = &it->second;
  GetTaskList();
  return _currentGroupData;
}

// Besides parsing, this records each demanded id in taskNeedItemDict, which CheckItem reads. For a
// repeated id the first count stays: entries 101:2 and 101:5 give just 101 with 2.
std::optional<TaskItemMap> TaskMgr::ConvertTaskItem(const std::string& id, const std::string& text) {
  auto list = ParseItemList(id, text);
  if (!list) return std::nullopt;
  TaskItemMap m;
  for (const auto& e : *list) {
    const int32_t item = e.itemID;
    if (std::none_of(m.begin(), m.end(), [&](auto& p) { return p.first == item; })) m.emplace_back(item, e.count);
    taskNeedItemDict[item] = 1;
  }
  return m;
}

std::optional<std::vector<SimpleItemData>> TaskMgr::ConvertTaskItemToList(const std::string& id, const std::string& text) {
  return ParseItemList(id, text);
}

bool TaskMgr::IsCanCompleted(const std::optional<TaskItemMap>& map) const {
  // An empty demand must be refused here, because the loop below would find nothing lacking and
  // call the order ready.
  if (!map || map->empty()) return false;
  for (const auto& [id, count] : *map)
    if (Count(id) < count) return false;
  return true;
}

// One item in full is enough. With a demand of two 101 and one 102, a board holding two 101
// passes, while a board holding a single 101 does not.
bool TaskMgr::IsPartlyDone(const std::optional<TaskItemMap>& map) const {
  if (!map) return false;
  for (const auto& [id, count] : *map)
    if (Count(id) >= count) return true;
  return false;
}

bool TaskMgr::Contains(const std::vector<const TaskData*>& v, const TaskData* t) {
  return std::find(v.begin(), v.end(), t) != v.end();
}

void TaskMgr::Classify(const TaskData* t) {
  auto demand = ConvertTaskItem(t->taskId, t->demandItem);
  if (IsCanCompleted(demand))
    readyDatas.push_back(t);
  else if (IsPartlyDone(demand))
    doingDatas.push_back(t);
  else
    needDoDatas.push_back(t);
}

// The display order is ready, doing, to-do, with each list's own order kept. It has to be called
// after any change to the three lists, as _currentDatas is a copy.
void TaskMgr::RebuildDisplayed() {
  _currentDatas.clear();
  _currentDatas.insert(_currentDatas.end(), readyDatas.begin(), readyDatas.end());
  _currentDatas.insert(_currentDatas.end(), doingDatas.begin(), doingDatas.end());
  _currentDatas.insert(_currentDatas.end(), needDoDatas.begin(), needDoDatas.end());
}

void TaskMgr::SaveDisplayedOrder() {
  std::string ids;
  for (size_t i = 0; i < _currentDatas.size(); ++i) {
    if (i) ids += "|";
    ids += _currentDatas[i]->taskId;
  }
  PlayerSaving::setString(stageKey(currentStage_), ids);
}

// Needs a non-null _currentGroupData. Without a saved order the file's order is used; otherwise
// the saved ids are replayed through Classify, which sorts them by the board as it is now. Saved
// ids that are delivered, unknown or repeated are skipped.
void TaskMgr::GetTaskList() {
  readyDatas.clear();
  doingDatas.clear();
  needDoDatas.clear();
  taskNeedItemDict.clear();
  currentDataDict.clear();
  std::string saved = PlayerSaving::getString(stageKey(currentStage_), "");
  if (saved.empty()) {
    for (const auto& t : _currentGroupData->taskList) {
      if (isCompleted(t.taskId)) continue;
      currentDataDict[t.taskId] = &t;
      Classify(&t);
    }
  } else {
    for (const auto& t : _currentGroupData->taskList)
      if (!isCompleted(t.taskId)) currentDataDict[t.taskId] = &t;
    std::vector<const TaskData*> seen;
    for (const auto& id : SplitText(saved, '|')) {
      auto it = currentDataDict.find(id);
      if (it == currentDataDict.end() || Contains(seen, it->second)) continue;
      seen.push_back(it->second);
      Classify(it->second);
    }
  }
  RebuildDisplayed();
}

// Demotes ready orders the board no longer covers: to the front of doing if one item is still
// complete, else to the end of to-do. Walking backwards keeps the remaining indices right after an
// erase.
void TaskMgr::ReadyPass() {
  for (int i = static_cast<int>(readyDatas.size()) - 1; i >= 0; --i) {
    const TaskData* t = readyDatas[i];
    auto demand = ConvertTaskItem(t->taskId, t->demandItem);
    if (IsCanCompleted(demand)) continue;
    readyDatas.erase(readyDatas.begin() + i);
    if (IsPartlyDone(demand)) {
      if (!Contains(doingDatas, t)) doingDatas.insert(doingDatas.begin(), t);
    } else if (!Contains(needDoDatas, t)) {
      needDoDatas.push_back(t);
    }
  }
}

void TaskMgr::OnItemChangeCallback() {
  if (!_currentGroupData) {
    if (OnItemChangeCallbackEvent) OnItemChangeCallbackEvent();
    return;
  }
  ReadyPass();
  bool becameReady = false;
  for (int i = static_cast<int>(doingDatas.size()) - 1; i >= 0; --i) {
    const TaskData* t = doingDatas[i];
    auto demand = ConvertTaskItem(t->taskId, t->demandItem);
    if (IsCanCompleted(demand)) {
      if (!Contains(readyDatas, t)) readyDatas.insert(readyDatas.begin(), t);
      doingDatas.erase(doingDatas.begin() + i);
      becameReady = true;
    } else if (!IsPartlyDone(demand)) {
      doingDatas.erase(doingDatas.begin() + i);
      needDoDatas.push_back(t);
    }
  }
  // Walking backwards while inserting at the front preserves relative order: if A and B both
  // become ready, B goes in first and A then lands before it.
  for (int i = static_cast<int>(needDoDatas.size()) - 1; i >= 0; --i) {
    const TaskData* t = needDoDatas[i];
    auto demand = ConvertTaskItem(t->taskId, t->demandItem);
    if (IsCanCompleted(demand)) {
      readyDatas.insert(readyDatas.begin(), t);
      needDoDatas.erase(needDoDatas.begin() + i);
      becameReady = true;
    } else if (IsPartlyDone(demand)) {
      doingDatas.insert(doingDatas.begin(), t);
      needDoDatas.erase(needDoDatas.begin() + i);
    }
  }
  // At most one window opens per change, for the front ready order, even if several became ready
  // together.
  if (becameReady && !readyDatas.empty()) GamePanels::Get().ShowTaskCompleteWindow(*readyDatas.front());
  RebuildDisplayed();
  SaveDisplayedOrder();
  if (OnItemChangeCallbackEvent) OnItemChangeCallbackEvent();
}

bool TaskMgr::DoTask(const std::string& taskId) {
  auto it = currentDataDict.find(taskId);
  if (it == currentDataDict.end()) {
    spdlog::error("DoTask: order {} is not open in the current stage", taskId);
    return false;
  }
  auto demand = ConvertTaskItem(taskId, it->second->demandItem);
  if (!demand) return false;
  return DoTask(taskId, *demand);
}

bool TaskMgr::DoTask(const std::string& taskId, const TaskItemMap& demand, const std::function<void()>& callback) {
  // Checked before anything leaves the board: an order that cannot be completed must not eat
  // the player's items.
  auto it = currentDataDict.find(taskId);
  if (it == currentDataDict.end()) {
    spdlog::error("DoTask: order {} is not open in the current stage", taskId);
    return false;
  }
  // The reward is parsed before TaskComplete, since GetReward refuses an empty list and by then
  // the items would already be gone.
  auto reward = ConvertTaskItemToList(taskId, it->second->rewardItem);
  if (!reward || reward->empty()) {
    spdlog::error("DoTask: order {} has no reward entries; not delivered", taskId);
    return false;
  }
  MergeGameManager* mgm = MergeGameManager::Instance;
  if (!mgm || !mgm->TaskComplete(demand)) {
    spdlog::info("任务未完成，弹提示框");
    return false;
  }
  int32_t tutor = PlayerSaving::getInteger("TutorIndex", 1);
  spdlog::info("DoTask ==>{}", tutor);
  if (tutor == 13) EventDispatcher::Send(EventName::TutorEvent);
  OnTaskCompletedCallback(taskId);
  int32_t idNum = 0;
  // A non-numeric id is only logged; the delivery stands and the analytics events are still sent.
  if (!ParseInt32(taskId, idNum)) spdlog::error("order id {} is not a number", taskId);
  VantEventObject(VantEventType::Task, "stagepage", "task_complete", "content").addInt("id", idNum).SentEvent();
  VantUserObject(UserLogType::Add, "task_count").addInt(1).SentEvent();
  if (callback) callback();
  return true;
}

void TaskMgr::OnTaskCompletedCallback(const std::string& taskId) {
  auto it = currentDataDict.find(taskId);
  if (it == currentDataDict.end()) return;
  const TaskData* t = it->second;
  // Payment comes before the completed mark, so when GetReward fails the order stays open and
  // unmarked.
  if (!GetReward(taskId, t->rewardItem, 0)) return;
  auto demand = ConvertTaskItem(taskId, t->demandItem);
  // This precedes ReadyPass, which parses the remaining ready orders again and so puts back ids
  // they share with the delivered one.
  if (demand)
    for (const auto& [id, count] : *demand) taskNeedItemDict.erase(id);
  PlayerSaving::setInteger(completedKey(taskId), 1);
  std::erase(readyDatas, t);
  // A delivered order leaves the display wherever it stood.
  std::erase(doingDatas, t);
  std::erase(needDoDatas, t);
  // The delivery may have used items another ready order counted on. If two orders each need two
  // 101 and the board had three, one is left and the second order drops to to-do.
  ReadyPass();
  currentDataDict.erase(it);
  RebuildDisplayed();
  if (OnTaskCompletedCallbackEvent) OnTaskCompletedCallbackEvent();
  if (OnItemChangeCallbackEvent) OnItemChangeCallbackEvent();
  if (MergeGameManager::Instance) MergeGameManager::Instance->RefrshFinishStateManual();
}

// For kind 0, true means the items were granted to the player; for other kinds it means only that
// the panel was asked to show them.
bool TaskMgr::GetReward(const std::string& id, const std::string& text, int32_t kind) {
  auto list = ConvertTaskItemToList(id, text);
  if (!list || list->empty()) return false;
  if (kind == 0) {
    PlayerData* p = Player();
    if (!p) {
      spdlog::error("GetReward {}: no player data", id);
      return false;
    }
    p->GrantRewardItems(*list, 1);
  } else {
    GamePanels::Get().ShowRewardPanel(*list);
  }
  return true;
}

bool TaskMgr::GetGroupReward(const std::string& id, int32_t stage) {
  auto it = taskGroupData.find(id);
  if (it == taskGroupData.end()) return false;
  // Only the current stage, once every order is delivered: anything else would pay twice or
  // skip orders.
  if (&it->second != _currentGroupData || stage != currentStage_ || !currentDataDict.empty()) {
    spdlog::error("GetGroupReward {}: not the current stage or orders still open", id);
    return false;
  }
  EventDispatcher::Send(EventName::TutorEvent);
  // A reward that cannot be paid stops the claim before the stage number moves, so it can be tried
  // again.
  if (!GetReward(id, it->second.taskGroupItem, 1)) return false;
  VantEventObject(VantEventType::Task, "stagepage", "stage_complete", "content").addInt("sequence", stage).SentEvent();
  VantUserObject(UserLogType::Update, "stage_count").addString("stage" + std::to_string(stage)).SentEvent();
  currentStage_ = jsonread::saturatingAdd(stage, 1);
  PlayerSaving::setInteger(PrefsKey::CurrentTaskStage, currentStage_);
  // Runs after currentStage_ is updated, because GetTaskList reads the saved order by that number.
  // Past the last stage the lookup leaves no current group, and further claims are refused.
  GetGroupDataByID(stageKey(currentStage_));
  GamePanels::Get().CloseTaskPanel();
  if (OnItemChangeCallbackEvent) OnItemChangeCallbackEvent();
  return true;
}

bool InitTaskMgrData() {
  if (!TaskMgr::Instance) {
    spdlog::error("TaskMgr.InitData: no TaskMgr was created");
    return false;
  }
  TaskMgr::Instance->InitData();
  return true;
}
