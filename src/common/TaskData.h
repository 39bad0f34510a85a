#pragma once
#include <string>
#include <vector>

// One order; member names are the JSON names of "taskGroup.json".
struct TaskData {
  std::string taskId;
  std::string characterImage;
  std::string demandItem;
  std::string rewardItem;
  std::string taskTalk;
};

// One stage: a fixed set of orders and a stage reward.
struct TaskGroupData {
  std::string id;  // "stage" + number
  std::string taskGroupItem;
  std::vector<TaskData> taskList;
};
