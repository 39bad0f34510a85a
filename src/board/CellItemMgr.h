#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "board/CellPosMgr.h"
#include "board/IBoardView.h"
#include "engine/core/Math.h"
#include "engine/scene/Node.h"

class CellItem;
class CellDataMgr;
namespace eng {
class Camera;
}

// The board on screen: the cell anchors and one item view per occupied cell, kept in step with
// the board model, with a pool of idle views. The merge controller drives it through
// IBoardView; the item views report taps and drops back through the event bus.
//
// Its node is the board's root; Init builds under it the board's parent "Board" (placed by the
// screen ratio) holding the backing, the anchors, the item views and the pool.
class CellItemMgr : public eng::Component, public IBoardView {
 public:
  static CellItemMgr* Instance;

  // Layout of the anchors, in world units.
  static constexpr float kSpacing = 1.46f;
  static constexpr float kYOffset = -3.44f;
  // Slides move at this many world units a second; gifts fly in 0.5 s, used items in 0.3 s.
  static constexpr float kSlideSpeed = 25.f;
  static constexpr float kGiftFlight = 0.5f;
  static constexpr float kUseFlight = 0.3f;

  // What the board asks of the screens around it; unset: no order marks, flights to and from
  // the top of the screen.
  struct Hooks {
    // TaskMgr.CheckItem: whether an order needs the item.
    std::function<bool(int32_t id)> orderNeeds;
    // Screen pixels of a shown panel's node ("MainScenePanel", "MoveParent/coin/bg").
    std::function<std::optional<eng::Vec2>(const std::string& panel, const std::string& path)> uiScreenPos;
    // An item dropped off the board at a screen point: true when something took it (the
    // bag); the view of the cell may then be gone.
    std::function<bool(Index from, eng::Vec2 screen)> droppedOff;
  };
  Hooks hooks;

  // The HUD elements a used consumable flies to, by UseEffectType (Exp, Strength, Coin, Diamonds).
  static const char* EffectTarget(int32_t useEffectType);

  void awake() override;
  void onDestroy() override;

  // --- IBoardView
  void Init(CellDataMgr& model) override;
  bool RunsRecovery() const override { return true; }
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
  bool IsSelected(Index index) const override;
  Index SelectedIndex() const override;
  void SetCanDrag(Index index, bool canDrag) override;
  bool CanDrag(Index index) const override;
  void PlayMergeAni(Index index1, Index index2) override;
  void KillMergeAni() override;
  void ShowSpine1(Index start, Index drop) override;
  void HideSpine1() override;
  void RefrshItemFinishState() override;

  // --- views and places
  CellItem* GetCellItem(Index index) const;
  void DeleteItem(Index index);
  // AddItem(startPos, newIndex): a view from the pool flies from a world position to the cell.
  void AddItem(eng::Vec3 startPos, Index newIndex);
  CellPosMgr* PosMgr() const { return posMgr_.get(); }
  CellDataMgr* Model() const { return model_; }
  eng::Node* BoardParent() const { return _boardParent; }
  eng::Node* ItemParent() const { return _parent; }
  eng::Node* Pool() const { return _pool; }
  size_t PoolSize() const;
  // Views flying off the board (used consumables) that have not reached the pool yet.
  size_t InFlight() const { return inFlight_; }

  // The cell under a screen point: the first hit area tagged "pos" through the main camera.
  std::optional<Index> HitCell(eng::Vec2 screen) const;
  // A cell's centre in screen pixels, and in canvas units from the top-left corner.
  std::optional<eng::Vec2> CellScreenCenter(Index index) const;
  std::optional<eng::Vec2> CellCanvasCenter(Index index) const;
  eng::Camera* BoardCamera() const;
  // World position of a screen pixel on the board's plane.
  eng::Vec3 ScreenToWorld(eng::Vec2 screen) const;

  // Sends "Check_Merge_Titp" (the controller re-runs the merge hint).
  static void CheckMergeTitp();
  // Order marks, selection, the tips bar: what a tap does after the controller handled it.
  void AfterTap(Index index);

 private:
  CellItem* takeFromPool();
  // The view in the cell, or one from the pool put there.
  CellItem* itemOrNew(Index index);
  void toPool(CellItem* item);
  void setSlot(Index index, CellItem* item);
  void showModel(Index index);
  void buildBacking();

  CellDataMgr* model_ = nullptr;
  std::unique_ptr<CellPosMgr> posMgr_;
  eng::Node* _boardParent = nullptr;
  eng::Node* _pool = nullptr;
  eng::Node* _parent = nullptr;
  std::array<CellItem*, 7 * 8> _items{};
  size_t inFlight_ = 0;
  int serial_ = 0;
};
