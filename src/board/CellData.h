#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "board/Index.h"

struct ItemRule;

// One item on the board. Member names are the saved JSON names, in saved order.
struct CellData {
  int32_t Id = 0;
  int32_t Species = 0;
  int32_t Level = 0;
  int32_t MaxLevel = 0;
  std::string Icon;
  ::ShowType ShowType = ::ShowType::Normal;
  ::DataType DataType = ::DataType::Normal;
  int32_t CurStock = 0;
  int32_t MaxStock = 0;
  int32_t RecoverSpeed = 0;
  int32_t SpeedUp = 0;
  // Ascending due times (UTC ms) of pending single-unit recoveries; Container only.
  std::optional<std::vector<int64_t>> RecoverTimeNode;
  // Cooldown end (UTC ms) while a Container is drained; 0 otherwise.
  int64_t RecoverAllTimeNode = 0;
  // Catalogue use effect; Effect only.
  std::optional<std::string> UseEffect;

  bool IsProducer() const { return static_cast<int32_t>(DataType) < 3; }
  bool IsFreeContainer() const { return DataType == ::DataType::Container && ShowType == ::ShowType::Normal; }

  // Recovery bookkeeping of a recovering producer; `now` in UTC ms.
  void InitRecoverStockTimeNode(int64_t now);
  void AddTimeNode(int64_t now);
  void RemoveAllTimeNode();
  // One unit out of a free producer. True when a unit was taken (energy is then due).
  bool ReduceCurStock(int64_t now);
  void RecoverOneCurStock();
  void EnterVacantState(int64_t now);
  void OverVacantState(int64_t now);
  void SkipVacantState(int64_t now);
  void FreeSpeedUp();

  // One frame of the recovery step for a free Container. True when the state changed
  // (at most one unit per call).
  bool RecoverStep(int64_t now);

  // A new state of the catalogue item; `startStock` 0 means "the default".
  static CellData New(const ItemRule& rule, int32_t maxLevel, ::ShowType show, int32_t startStock, int64_t now);
};

void to_json(nlohmann::ordered_json& j, const CellData& d);
// False (and a logged error) when the object is not a cell state.
bool ReadCellData(const nlohmann::json& j, CellData& out);
