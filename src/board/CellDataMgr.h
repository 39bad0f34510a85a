#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "board/CellData.h"
#include "board/Index.h"

class ItemRules;
class PlayerData;

// The board's data: 7 columns × 8 rows of cells, each empty or holding one item. Saved as one
// JSON text under "_isReadConfig" after every change; the collection book (items ever
// obtained, per family) under "_collectKey".
class CellDataMgr {
 public:
  static constexpr int32_t kColumns = 7;
  static constexpr int32_t kRows = 8;
  using Grid = std::array<std::optional<CellData>, kColumns * kRows>;
  // Family id → (item id → obtained), both in insertion order.
  using CollectBook = std::vector<std::pair<int32_t, std::vector<std::pair<int32_t, bool>>>>;

  static constexpr const char* _isReadConfig = "_isReadConfig";
  static constexpr const char* _collectKey = "_collectKey";

  // Restores the saved board and book, or builds them from "originalitem.json" and the
  // catalogue. `layoutText` replaces the content file when given (tests, tools).
  explicit CellDataMgr(ItemRules& rules, std::optional<std::string> layoutText = std::nullopt);

  // Who pays the energy of a production. Set by InitGameData once the player data exists.
  void SetPlayerData(PlayerData* player) { player_ = player; }
  ItemRules& Rules() const { return rules_; }

  static bool IsRange(Index i) { return i.X >= 0 && i.X < kColumns && i.Y >= 0 && i.Y < kRows; }

  // Called after a recovering producer gave its last unit and started to rest.
  static inline std::function<void(Index)> onProducerEmptied;

  // --- questions
  const Grid& Datas() const { return _datas; }
  CellData* GetCellData(Index i);
  const CellData* GetCellData(Index i) const;
  bool IsNullData(Index i) const { return GetCellData(i) == nullptr; }
  int32_t GetDatasNum(int32_t id) const;
  bool IsExist(int32_t id) const { return GetDatasNum(id) > 0; }
  // The family's obtained flags, or nullptr for a family the book does not know.
  const std::vector<std::pair<int32_t, bool>>* GetCollectDatas(int32_t species) const;
  bool IsCollected(int32_t species, int32_t id) const;
  const CollectBook& CollectDatas() const { return _collectDatas; }
  // The last empty cell in scan order, or (-1, -1) (with the board-full sound).
  Index GetFreeIndex();
  // The empty cell nearest to origin, or (-1, -1).
  Index GetFreeIndex(Index origin);
  // Two cells that could merge (the scanned one first), or an empty list.
  const std::vector<Index>& GetMergeTitpIndex();
  // The first `count` free cells holding id, or an empty list when fewer stand on the board.
  std::vector<Index> GetTaskCompleteIndex(int32_t id, int32_t count) const;

  // --- changes
  void MoveData(Index start, Index end);
  void MoveData(Index start, Index end, Index newIndex);
  // A new free item in the cell. False (nothing changes) for an id missing from the catalogue.
  bool AddData(int32_t id, Index index);
  // The merge of start into end: the item of id + 1 at end. False (nothing changes) when the
  // catalogue has no next item.
  bool AddData(Index start, Index end);
  void DeleteData(Index index, bool announce);
  // The cell's item as it is, taken off the board (saved), or nullopt for an empty cell.
  std::optional<CellData> TakeData(Index index);
  // An item as it was put into the empty cell (saved), e.g. back from the bag.
  bool PlaceData(Index index, CellData data);
  void ReduceCurStock(Index index);
  void UseEffestData(Index index) { DeleteData(index, true); WriteData(); }
  void SellData(Index index) { DeleteData(index, true); WriteData(); }
  void UpdatDataShowType(Index index, ShowType show);
  void FreeSpeedUpData(Index index);
  void SkipRecoverData(Index index);
  void TaskCompleteDeletData(const std::vector<Index>& list);
  void UpdateCollectDatas(int32_t species, int32_t id);
  void WriteData();
  void WriteCollectData();
  // Rebuilds the free-item counts; sends "CellItem_Change" when announce is set.
  void SetDatasNum(bool announce = true);
  // Sends "Merge_New_Container" when the producer id has never been obtained.
  void SendMergeNewContainer(int32_t species, int32_t id);

  // One frame of the recovery step for the cell's item (free Containers only). True when the
  // state changed; the caller then saves ("WriteCellData").
  bool RecoverStep(Index index);

  // The compact JSON saved under "_isReadConfig".
  std::string BoardText() const;

 private:
  static size_t slot(Index i) { return static_cast<size_t>(i.X) * kRows + static_cast<size_t>(i.Y); }
  void Init(const std::optional<std::string>& layoutText);
  bool ReadBoard(const std::string& text);
  // False when the layout is unusable or a cell of it could not be placed.
  bool BuildFirstBoard(const std::string& layout);
  bool LayFirstBoard(const nlohmann::json& layout);
  // False (logged once) while the rules this board was made from did not load.
  bool MaySave(const char* what);
  std::string rulesFailed_;  // which rules did not load; empty when all did
  bool refusalLogged_ = false;
  bool ReadCollect(const std::string& text);
  void BuildCollect();
  std::optional<CellData> NewCellData(int32_t id, ShowType show, int32_t startStock);
  void SetCollected(int32_t species, int32_t id, bool flag);

  ItemRules& rules_;
  PlayerData* player_ = nullptr;
  Grid _datas;
  std::map<int32_t, int32_t> _datasNum;
  CollectBook _collectDatas;
  std::vector<Index> _mergeTitps;
};
