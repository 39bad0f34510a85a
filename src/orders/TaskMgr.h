#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "common/SimpleItemData.h"
#include "common/TaskData.h"
#include "engine/scene/Node.h"

class CellDataMgr;
class PlayerData;

// The orders of the current stage, sorted by how close the board is to fulfilling them:
// ready (every demanded item stands free on the board), doing (some item in full), to-do.
// Persistent manager; the first instance keeps `Instance`.
//
// Saved: "currentTaskStage" (stage number, default 1), "stage<N>" (displayed order ids joined
// by "|"), "<orderId>_CompletedState" (1 once delivered).
class TaskMgr : public eng::Component {
 public:
  static TaskMgr* Instance;

  std::map<std::string, TaskGroupData> taskGroupData;
  std::map<std::string, const TaskData*> currentDataDict;
  std::vector<const TaskData*> readyDatas, doingDatas, needDoDatas;
  std::vector<const TaskData*> _currentDatas;
  std::map<int32_t, int32_t> taskNeedItemDict;

  std::function<void()> OnItemChangeCallbackEvent;
  std::function<void()> OnTaskCompletedCallbackEvent;
  std::function<void()> OnTaskDestroyCallbackEvent;

  // Where board counts and rewards go; by default the game data of MainGameLogic.
  CellDataMgr* cells = nullptr;
  PlayerData* player = nullptr;

  const TaskGroupData* CurrentGroupData() const { return _currentGroupData; }
  const std::vector<const TaskData*>& CurrentDatas() const { return _currentDatas; }
  const std::vector<const TaskData*>& ReadyDatas() const { return readyDatas; }
  // The saved stage number in force.
  int32_t CurrentStage() const { return currentStage_; }
  // InitData has run.
  bool Loaded() const { return loaded_; }

  void awake() override;
  void onDestroy() override;

  // Loads the stages ("taskGroup.json", or the given text), selects the current stage and
  // subscribes to "CellItem_Change".
  void InitData(std::optional<std::string> taskGroupText = std::nullopt);
  // Makes the stage current and rebuilds its lists; nullptr (no orders) when there is none.
  const TaskGroupData* GetGroupDataByID(const std::string& id);
  bool IsCanCompleted(const std::optional<TaskItemMap>& map) const;
  bool IsPartlyDone(const std::optional<TaskItemMap>& map) const;
  bool CheckItem(int32_t id) const { return taskNeedItemDict.count(id) > 0; }

  // Delivers an order: removes its items from the board, pays its reward, marks it done.
  // False (nothing changes) when the board lacks the items, or the order is not open in the
  // current stage, or its reward text yields nothing.
  bool DoTask(const std::string& taskId, const TaskItemMap& demand, const std::function<void()>& callback = {});
  // The same with the order's own demand.
  bool DoTask(const std::string& taskId);
  // Claims the current stage's reward once no order is open, and moves to the next stage.
  bool GetGroupReward(const std::string& id, int32_t stage);
  // Pays an item list: kind 0 at once, any other kind through "RewardPanel".
  bool GetReward(const std::string& id, const std::string& text, int32_t kind);

  // "id:count|id:count" parsers; nullopt for an empty text.
  std::optional<TaskItemMap> ConvertTaskItem(const std::string& id, const std::string& text);
  static std::optional<std::vector<SimpleItemData>> ConvertTaskItemToList(const std::string& id, const std::string& text);

  // Handlers.
  void OnItemChangeCallback();
  void OnTaskCompletedCallback(const std::string& taskId);

 private:
  // The stages of a read "taskGroup.json"; the first stage of an id stays.
  void ReadStages(const nlohmann::ordered_json& stages);
  void GetTaskList();
  void Classify(const TaskData* t);
  void ReadyPass();
  void RebuildDisplayed();
  void SaveDisplayedOrder();
  static bool Contains(const std::vector<const TaskData*>& v, const TaskData* t);
  CellDataMgr* Cells() const;
  PlayerData* Player() const;
  int32_t Count(int32_t id) const;

  const TaskGroupData* _currentGroupData = nullptr;
  int32_t currentStage_ = 1;
  bool subscribed_ = false;
  bool loaded_ = false;
};

// The boot's order step once the "json" package is in: TaskMgr.InitData on the instance.
// False (logged) when there is no TaskMgr.
bool InitTaskMgrData();
