#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "board/Index.h"

class CellDataMgr;

// What the merge rules ask of the on-screen board (anchors and item views). The screen
// implements it; without one, calls go to RecordingBoardView.
class IBoardView {
 public:
  virtual ~IBoardView() = default;

  // Build the anchors and one item view per occupied cell. The screen runs the producers'
  // recovery step on the model, hence the mutable model.
  virtual void Init(CellDataMgr& model) = 0;
  // True when the view runs the producers' per-frame recovery step itself.
  virtual bool RunsRecovery() const = 0;

  virtual void MoveItem(Index start, Index end) = 0;
  virtual void MoveItem(Index start, Index end, Index newIndex) = 0;
  virtual void ResetPos(Index index) = 0;
  virtual void AddItem2(Index start, Index end) = 0;
  virtual void PlayMergeSpine(Index index) = 0;
  // A product or bonus item slides from `index` to `newIndex`.
  virtual void AddItem(Index index, Index newIndex) = 0;
  // A gift flies in from the child "Image" of the main HUD's gift button.
  virtual void AddGiftItem(Index newIndex) = 0;
  virtual void ReduceCurStock(Index index) = 0;
  virtual void UseEffestItem(int32_t id, Index index) = 0;
  virtual void SellItem(Index index) = 0;
  virtual void UpdateItemShowType(Index index) = 0;
  virtual void FreeSpeedUpItem(Index index) = 0;
  virtual void SkipRecoverItem(Index index) = 0;
  virtual void TaskCompleteDeletItem(const std::vector<Index>& list) = 0;
  virtual void SwitchSelectedState(Index index) = 0;
  virtual void CloseAllSelectedState() = 0;
  // The selected flag of the item view at index (false for an empty cell).
  virtual bool IsSelected(Index index) const = 0;
  // The selected cell, or (-1, -1).
  virtual Index SelectedIndex() const = 0;
  // The drag switch of the item view at index.
  virtual void SetCanDrag(Index index, bool canDrag) = 0;
  virtual bool CanDrag(Index index) const = 0;
  virtual void PlayMergeAni(Index index1, Index index2) = 0;
  virtual void KillMergeAni() = 0;
  virtual void ShowSpine1(Index start, Index drop) = 0;
  virtual void HideSpine1() = 0;
  virtual void RefrshItemFinishState() = 0;
};

// Records every call ("MoveItem [3,4] [4,4]") and keeps only the state a view owns: the
// selection and the drag switches. Used by tests and by headless play without a screen.
class RecordingBoardView : public IBoardView {
 public:
  std::vector<std::string> calls;
  // Last selected cell, (-1, -1) when none.
  Index selected = Index::None();
  std::vector<Index> dragLocked;

  void Init(CellDataMgr& model) override;
  bool RunsRecovery() const override { return false; }
  void MoveItem(Index start, Index end) override;
  void MoveItem(Index start, Index end, Index newIndex) override;
  void ResetPos(Index index) override;
  void AddItem2(Index start, Index end) override;
  void PlayMergeSpine(Index index) override;
  void AddItem(Index index, Index newIndex) override;
  void AddGiftItem(Index newIndex) override;
  void ReduceCurStock(Index index) override;
  void UseEffestItem(int32_t id, Index index) override;
  void SellItem(Index index) override;
  void UpdateItemShowType(Index index) override;
  void FreeSpeedUpItem(Index index) override;
  void SkipRecoverItem(Index index) override;
  void TaskCompleteDeletItem(const std::vector<Index>& list) override;
  void SwitchSelectedState(Index index) override;
  void CloseAllSelectedState() override;
  bool IsSelected(Index index) const override { return !selected.IsNone() && selected == index; }
  Index SelectedIndex() const override { return selected; }
  void SetCanDrag(Index index, bool canDrag) override;
  bool CanDrag(Index index) const override;
  void PlayMergeAni(Index index1, Index index2) override;
  void KillMergeAni() override;
  void ShowSpine1(Index start, Index drop) override;
  void HideSpine1() override;
  void RefrshItemFinishState() override;

  bool Called(const std::string& call) const;
  size_t CountPrefix(const std::string& prefix) const;

 private:
  void rec(std::string s);
  // Views move with their items; the selection and drag locks follow.
  void follow(Index from, Index to);
};

std::string ToString(Index i);
