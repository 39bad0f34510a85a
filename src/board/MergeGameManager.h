#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "board/IBoardView.h"
#include "board/Index.h"
#include "common/SimpleItemData.h"
#include "engine/scene/Node.h"

class ItemRules;
class CellDataMgr;
class PlayerData;
struct CellData;
class GlobalData;

// The board's rules in the main scene: taps and drops reported by the board view (events
// "OnClick_CellItem" and "CellItem_Drag_End") become moves, merges, push-asides, products,
// uses, unlocks, sales, speed-ups and skips on the board model, paid through the player
// data, and then animations asked of the view (IBoardView).
//
// Without a screen the same rules run through the operations below (TapCell, DragCell,
// PlaceNextGift, the tips-bar actions): a tool or test can play the game with no view.
class MergeGameManager : public eng::Component {
 public:
  static MergeGameManager* Instance;
  static constexpr const char* numKey = "GuideFixedProductionIdNum";
  // Products that replace the first draws of a new player, by "GuideFixedProductionIdNum".
  static constexpr int32_t kGuideFixedProducts[4] = {10401, 10401, 10701, 10401};

  // The game data; taken from MainGameLogic's GlobalData at start unless set before.
  ItemRules* itemRules = nullptr;
  CellDataMgr* cellDataMgr = nullptr;
  PlayerData* playerData = nullptr;

  // The board view; a RecordingBoardView until the screen sets its own.
  IBoardView& View() const { return *view_; }
  void SetView(IBoardView* view);  // nullptr: back to the recording view
  RecordingBoardView& Recorder() { return recorder_; }

  const std::vector<Index>& Guide() const { return _guide; }
  void AddGuide(Index index) { _guide.push_back(index); }
  Index TempDrop() const { return _tempDrop; }

  void awake() override;
  void start() override;
  void update(float dt) override;
  void onDestroy() override;

  // --- event handlers
  void OnClickCellItem(const Index& index);
  void CellItemDragEnd(const Index& start, const Index& end);
  void WriteCellData();
  void CheckMergeTitp();
  void ShowMergeNewContainerPanel(const int32_t& id);
  void DragingMergeTitpShow(const Index& start, const Index& drop);
  void DragingMergeTitpClose(const bool& flag);
  void EnableDarg();

  // --- operations for other parts
  // Places a pending gift on the last free cell (scan order). False when the board is full.
  bool ItemSend(int32_t id);
  // Removes an order's items (id → count) from the board; false (nothing removed) when any
  // is short.
  bool TaskComplete(const TaskItemMap& dic);
  void RefrshFinishStateManual();
  // Fills the tips bar for the cell.
  void OnClickSendMainScebeTipsPanel(const CellData* curData, Index index);
  // Tips-bar actions. Each returns whether it changed anything.
  bool Unlock(int32_t unlockcost, Index index);
  bool FreeSpeedUp(Index index);
  bool SkillRecover(int32_t skipCost, const CellData& data, Index index);
  bool Sell(const std::string& sellPrice, Index index);
  // The gold section's refill: a resting producer (drained, its cooldown running) wakes at once,
  // as a skip for diamonds does, for `price` gold. False (nothing changes) otherwise or without
  // the gold.
  bool RefillForGold(Index index, int32_t price);
  static bool IsResting(const CellData& d);
  // Diamonds a refill costs now: the rule's skipcost for the share of the cooldown left
  // (whole seconds, rounded up). 0 once the cooldown is over.
  static int32_t SkipCost(int64_t endMs, int32_t totalSeconds, int32_t skipcost, int64_t now);
  // A drained producer came back: a bar still describing it shows it again.
  void ProducerBack(const Index& index);

  // --- what the board view does around its events, for play without a screen
  // A tap on the cell as CellItem's tap does it: "OnClick_CellItem", then the selection and
  // the tips bar. Boxes do not react. False when nothing reacted.
  bool TapCell(Index index);
  // A drag released over `end` as CellItem's drag does it: free, draggable items only; a drop
  // outside the board or on its own cell sends the item back. False when the item cannot be
  // dragged.
  bool DragCell(Index start, Index end);
  // The HUD gift button without its guide event: takes the newest pending gift and places
  // it. False when no gift is pending or the board is full (the gift stays pending).
  bool PlaceNextGift();
  // The producers' recovery step over the whole board, as the item views run it each frame.
  // Runs from update() when the view does not run it itself.
  void RecoverStep();

 private:
  void TakeGameData();
  void Produce(Index index, CellData& data);
  void CheckOpenBox(Index index);
  void ClearTips();
  void SendTutorIf(int32_t maxIndex);

  RecordingBoardView recorder_;
  IBoardView* view_ = &recorder_;
  std::vector<Index> _guide;
  Index _tempDrop = Index::None();
  bool subscribed_ = false;
};
