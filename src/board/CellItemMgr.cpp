/*
 * Mirrors changes in the board model onto item views held in a fixed array with one slot per cell.
 * Calls that place or redraw an item read the model as it stands, so the model must hold the new
 * state before they run. They first rewrite the slots, then redraw from the model, then slide or
 * fly the view to its place. A removed view leaves its slot and goes to an inactive pool, from
 * which later items are taken. Selection, marks and hints walk the slots, so they do not reach a
 * view flying off the board. Init must run first, because it creates the anchors, the item parent
 * and the pool.
 */
#include "board/CellItemMgr.h"

#include <spdlog/spdlog.h>

#include "board/CellDataMgr.h"
#include "board/CellItem.h"
#include "board/IGamePanels.h"
#include "board/MergeGameManager.h"
#include "catalogue/ItemRules.h"
#include "common/ClientTimer.h"
#include "common/EventDispatcher.h"
#include "common/EventName.h"
#include "content/CommonUtil.h"
#include "engine/core/Services.h"
#include "engine/platform/Resources.h"
#include "engine/scene/Camera.h"
#include "engine/ui/WorldView.h"

CellItemMgr* CellItemMgr::Instance = nullptr;

namespace {
// Column by column: {3, 0} gives 24 and {6, 7} gives 55, the last of the 56 slots. A negative
// coordinate would turn into a huge size_t, so callers check onBoard first.
size_t slot(Index i) { return static_cast<size_t>(i.X) * 8 + static_cast<size_t>(i.Y); }
bool onBoard(Index i) { return CellDataMgr::IsRange(i); }
void clearTips() { GamePanels::Get().TipsInitWindow(-1, true, false, {}, {}, {}, {}); }
}  // namespace

const char* CellItemMgr::EffectTarget(int32_t useEffectType) {
  switch (static_cast<UseEffectType>(useEffectType)) {
    case UseEffectType::Exp:
      return "MoveParent/level/bg";
    case UseEffectType::Strength:
      return "MoveParent/strength/bg";
    case UseEffectType::Coin:
      return "MoveParent/coin/bg";
    case UseEffectType::Diamonds:
      return "MoveParent/diamond/bg";
  }
  return "";
}

void CellItemMgr::awake() { Instance = this; }

// The controller's view pointer is cleared only while it still points here, so destroying an old
// board does not detach a newer one. The same check guards Instance.
void CellItemMgr::onDestroy() {
  if (MergeGameManager::Instance && &MergeGameManager::Instance->View() == this) MergeGameManager::Instance->SetView(nullptr);
  if (Instance == this) Instance = nullptr;
}

// ---------------------------------------------------------------- building

void CellItemMgr::buildBacking() {
  // The board's tray with its cells, drawn under the anchors and items.
  eng::Node* back = _boardParent->createChild("BoardBack");
  back->localPosition = {0, kYOffset, 0};
  auto* sr = back->addComponent<eng::SpriteRenderer>();
  if (auto* res = eng::services().resources) sr->picture = res->loadPicture("UI/Board/board_back");
  sr->pixelsPerUnit = 100;
  sr->sortingOrder = -10;
}

void CellItemMgr::Init(CellDataMgr& model) {
  model_ = &model;
  // A repeated Init drops the whole old board, with its views and pool. The slots are cleared
  // right after, since they would otherwise point at views of the destroyed tree.
  if (_boardParent) _boardParent->destroy();
  _items.fill(nullptr);
  _boardParent = node()->createChild("Board");
  // The board sits lower on wider screens, where the camera shows less height.
  float r = CommonUtil::screenRation();
  // A ratio of 0.5 puts the board at -7 and a ratio of 2 at -1.75. A ratio of zero or less counts
  // as 1, which avoids the division by zero and gives -3.5.
  _boardParent->localPosition = {0, -3.5f / (r > 0 ? r : 1.f), 0};
  buildBacking();
  eng::Node* anchors = _boardParent->createChild("CellPos");
  posMgr_ = std::make_unique<CellPosMgr>(Index{CellDataMgr::kColumns, CellDataMgr::kRows}, kSpacing, kYOffset, nullptr,
                                         anchors);
  _parent = _boardParent->createChild("Items");
  _pool = _boardParent->createChild("Pool");
  // Idle views are parked as children of this inactive node, so the pool's child list is itself
  // the list of free views.
  _pool->setActive(false);
  for (int32_t x = 0; x < CellDataMgr::kColumns; ++x)
    for (int32_t y = 0; y < CellDataMgr::kRows; ++y) {
      const CellData* d = model.GetCellData({x, y});
      // An empty cell gets no view; its slot stays null until an item arrives there.
      if (!d) continue;
      CellItem* item = takeFromPool();
      item->SetData(*d, {x, y});
      item->node()->setWorldPosition(posMgr_->GetPos({x, y}));
      setSlot({x, y}, item);
    }
  RefrshItemFinishState();
}

// Reuses the last child of the pool, or builds a new view when the pool is empty. The caller must
// put the view in a slot and give it data.
CellItem* CellItemMgr::takeFromPool() {
  CellItem* item = nullptr;
  if (_pool && _pool->childCount() > 0) {
    eng::Node* n = _pool->child(_pool->childCount() - 1);
    item = n->getComponent<CellItem>();
    n->setParent(_parent);
    // Strips every trailing "Pool", so "item3PoolPool" becomes "item3" again and names do not grow
    // with reuse. A name that is just "Pool" is kept, as it would end up empty.
    std::string name = n->name();
    while (name.size() > 4 && name.ends_with("Pool")) name.resize(name.size() - 4);
    n->setName(name);
    n->setActive(true);
  }
  if (!item) {
    item = CellItem::Create(*_parent, *this);
    item->node()->setName("item" + std::to_string(serial_++));
  }
  return item;
}

// Expects a cell on the board: setSlot ignores any other index, which would leave a view taken
// from the pool without a slot.
CellItem* CellItemMgr::itemOrNew(Index index) {
  CellItem* item = GetCellItem(index);
  if (!item) {
    item = takeFromPool();
    setSlot(index, item);
  }
  return item;
}

// Does not touch the slots. Callers clear the slot with DeleteItem first, or the cell would still
// refer to a view that can be handed out again.
void CellItemMgr::toPool(CellItem* item) {
  if (!item) return;
  item->SetToPool(_pool);
}

size_t CellItemMgr::PoolSize() const { return _pool ? _pool->childCount() : 0; }

// Keeps the view's own index equal to its slot, which selection relies on. A null item empties the
// cell. The slot the view came from is not cleared here.
void CellItemMgr::setSlot(Index index, CellItem* item) {
  if (!onBoard(index)) return;
  _items[slot(index)] = item;
  if (item) item->SetIndex(index);
}

CellItem* CellItemMgr::GetCellItem(Index index) const { return onBoard(index) ? _items[slot(index)] : nullptr; }

// Forgets the view without pooling it, so a caller that still needs the view must fetch its
// pointer beforehand.
void CellItemMgr::DeleteItem(Index index) {
  if (onBoard(index)) _items[slot(index)] = nullptr;
}

// Does nothing unless the cell has both a view and model data, so an emptied cell keeps its old
// picture until its view is removed.
void CellItemMgr::showModel(Index index) {
  CellItem* item = GetCellItem(index);
  const CellData* d = model_ ? model_->GetCellData(index) : nullptr;
  if (item && d) item->SetData(*d, index);
}

void CellItemMgr::CheckMergeTitp() { EventDispatcher::Send(EventName::Check_Merge_Titp); }

// ---------------------------------------------------------------- places

eng::Camera* CellItemMgr::BoardCamera() const { return eng::Camera::main(); }

eng::Vec3 CellItemMgr::ScreenToWorld(eng::Vec2 screen) const {
  eng::Camera* cam = BoardCamera();
  return cam ? cam->screenToWorld(screen) : eng::Vec3{};
}

std::optional<Index> CellItemMgr::HitCell(eng::Vec2 screen) const {
  eng::Camera* cam = BoardCamera();
  if (!cam || !_boardParent) return std::nullopt;
  eng::Node* hit = eng::hitTestWorld(*_boardParent, *cam, screen, CellPosMgr::kTag);
  if (!hit) return std::nullopt;
  if (auto* pos = hit->getComponent<CellPos>()) return pos->index;
  return std::nullopt;
}

std::optional<eng::Vec2> CellItemMgr::CellScreenCenter(Index index) const {
  eng::Camera* cam = BoardCamera();
  if (!cam || !posMgr_ || !posMgr_->getCellTrans(index)) return std::nullopt;
  return cam->worldToScreen(posMgr_->GetPos(index));
}

std::optional<eng::Vec2> CellItemMgr::CellCanvasCenter(Index index) const {
  if (!BoardCamera() || !posMgr_ || !posMgr_->getCellTrans(index)) return std::nullopt;
  eng::Vec3 ui = posMgr_->GetUIPos(index);
  eng::Vec2 size = CommonUtil::canvasSize();
  // Moves the origin from the canvas centre with y up to the top-left corner with y down. On a
  // 1000 by 2000 canvas, (100, 200) becomes (600, 800).
  return eng::Vec2{ui.x + size.x * 0.5f, size.y * 0.5f - ui.y};
}

// ---------------------------------------------------------------- moves

void CellItemMgr::MoveItem(Index start, Index end) {
  if (!onBoard(start) || !onBoard(end) || !posMgr_) return;
  CellItem* a = GetCellItem(start);
  CellItem* b = GetCellItem(end);
  // Both slots are written before the loop, which looks views up by their new cells. When the end
  // cell was empty, b is null and the start slot is simply cleared.
  setSlot(end, a);
  setSlot(start, b);
  for (Index i : {end, start}) {
    CellItem* item = GetCellItem(i);
    if (!item) continue;
    showModel(i);
    item->SlideTo(posMgr_->GetPos(i));
  }
}

void CellItemMgr::MoveItem(Index start, Index end, Index newIndex) {
  if (!onBoard(start) || !onBoard(end) || !onBoard(newIndex) || !posMgr_) return;
  // All three views are read before any slot is written, since each write overwrites one of them.
  // The dragged view goes to end, the displaced one to newIndex, and whatever stood in newIndex
  // goes to start; if that was empty, start becomes empty.
  CellItem* dragged = GetCellItem(start);
  CellItem* displaced = GetCellItem(end);
  CellItem* third = GetCellItem(newIndex);
  setSlot(end, dragged);
  setSlot(newIndex, displaced);
  setSlot(start, third);
  for (Index i : {end, newIndex, start}) {
    CellItem* item = GetCellItem(i);
    if (!item) continue;
    showModel(i);
    item->SlideTo(posMgr_->GetPos(i));
  }
  if (dragged) dragged->SetSelected(true);
}

void CellItemMgr::ResetPos(Index index) {
  CellItem* item = GetCellItem(index);
  if (item && posMgr_) item->SlideTo(posMgr_->GetPos(index));
}

// ---------------------------------------------------------------- merges, products, gifts

void CellItemMgr::AddItem2(Index start, Index end) {
  CellItem* from = GetCellItem(start);
  // The source view is released before the target is looked up, so it can serve again at once if
  // the end cell has no view.
  DeleteItem(start);
  toPool(from);
  CellItem* to = itemOrNew(end);
  showModel(end);
  if (posMgr_) to->node()->setWorldPosition(posMgr_->GetPos(end));
  to->SetLayer(false);
  SwitchSelectedState(end);
  // Marks are read from the data the views hold, so this has to follow showModel.
  RefrshItemFinishState();
  CheckMergeTitp();
}

void CellItemMgr::PlayMergeSpine(Index index) {
  if (CellItem* item = GetCellItem(index)) item->PlaySpine("animation");
}

void CellItemMgr::AddItem(Index index, Index newIndex) {
  if (!posMgr_ || !onBoard(newIndex)) return;
  CellItem* item = itemOrNew(newIndex);
  showModel(newIndex);
  // The view starts on the source cell and slides to its own. An off-board source starts it on the
  // target, leaving no distance to slide.
  item->node()->setWorldPosition(posMgr_->GetPos(onBoard(index) ? index : newIndex));
  item->SlideTo(posMgr_->GetPos(newIndex));
  RefrshItemFinishState();
  CheckMergeTitp();
}

void CellItemMgr::AddItem(eng::Vec3 startPos, Index newIndex) {
  if (!posMgr_ || !onBoard(newIndex)) return;
  // The slot is taken at take-off, so the cell already counts as occupied during the flight. The
  // default layer, the merge hint and the order marks follow on landing.
  CellItem* item = itemOrNew(newIndex);
  showModel(newIndex);
  item->SetLayer(true);
  eng::Vec3 end = posMgr_->GetPos(newIndex);
  CommonUtil::FlyBezierMove(
      item->node(), startPos, end, kGiftFlight,
      [this, item] {
        item->SetLayer(false);
        CheckMergeTitp();
        RefrshItemFinishState();
      },
      false);
}

void CellItemMgr::AddGiftItem(Index newIndex) {
  // From the HUD's gift button; without a HUD, from just above the board.
  std::optional<eng::Vec2> screen = hooks.uiScreenPos ? hooks.uiScreenPos("MainScenePanel", "giftBtn/Image") : std::nullopt;
  // Without a screen position the start is one spacing, 1.46 units, above cell {3, 0}. The zero
  // vector is never flown from, because AddItem returns early when there are no anchors.
  eng::Vec3 start = screen ? ScreenToWorld(*screen) : posMgr_ ? posMgr_->GetPos({3, 0}) + eng::Vec3{0, kSpacing, 0}
                                                               : eng::Vec3{};
  AddItem(start, newIndex);
}

void CellItemMgr::ReduceCurStock(Index index) {
  CellItem* item = GetCellItem(index);
  if (!item) return;
  // When the model has emptied the cell, the view goes to the pool; otherwise it is redrawn with
  // what is left.
  if (!model_ || model_->IsNullData(index)) {
    DeleteItem(index);
    toPool(item);
    return;
  }
  showModel(index);
}

void CellItemMgr::UseEffestItem(int32_t id, Index index) {
  CellItem* item = GetCellItem(index);
  if (!item) return;
  // The cell is freed before the flight, so a new item can take it while the old view is still in
  // the air.
  DeleteItem(index);
  int32_t kind = -1;
  if (model_) {
    auto effects = model_->Rules().GetUseEffect(id);
    // With several effects, the first one decides the target. With none, kind stays -1, the screen
    // is not asked, and the view flies 12 units straight up.
    if (!effects.empty()) kind = static_cast<int32_t>(effects.begin()->first);
  }
  std::optional<eng::Vec2> screen =
      hooks.uiScreenPos && kind >= 0 ? hooks.uiScreenPos("MainScenePanel", EffectTarget(kind)) : std::nullopt;
  eng::Vec3 from = item->node()->worldPosition();
  eng::Vec3 to = screen ? ScreenToWorld(*screen) : from + eng::Vec3{0, 12.f, 0};
  // Deselected by hand, because the view has left the slots and the selection loops no longer
  // reach it.
  item->SetSelected(false);
  item->SetFlying(true);
  item->SetLayer(true);
  // Counted before the flight starts, so the decrement on arrival cannot take the unsigned counter
  // below zero.
  ++inFlight_;
  CommonUtil::FlyBezierMove(
      item->node(), from, to, kUseFlight,
      [this, item] {
        --inFlight_;
        toPool(item);
        CheckMergeTitp();
      },
      true);
}

// An empty cell is harmless: toPool ignores null, and the merge hint is still requested.
void CellItemMgr::SellItem(Index index) {
  CellItem* item = GetCellItem(index);
  DeleteItem(index);
  toPool(item);
  CheckMergeTitp();
}

void CellItemMgr::TaskCompleteDeletItem(const std::vector<Index>& list) {
  for (Index i : list) {
    CellItem* item = GetCellItem(i);
    // Also covers an index listed twice, since the first pass has already emptied its slot.
    if (!item) continue;
    // Checked before pooling, which clears the selection and would leave the tips bar showing a
    // removed item.
    if (item->IsSelected) {
      spdlog::info("刚好删除了选择的物品...[{0},{1}]", i.X, i.Y);
      clearTips();
    }
    DeleteItem(i);
    toPool(item);
  }
  CheckMergeTitp();
}

void CellItemMgr::UpdateItemShowType(Index index) { showModel(index); }
void CellItemMgr::SkipRecoverItem(Index index) { showModel(index); }

void CellItemMgr::FreeSpeedUpItem(Index index) {
  showModel(index);
  // The dial is set after the redraw, so it starts from the new cooldown and the current client
  // time.
  if (CellItem* item = GetCellItem(index)) item->SetDial(ClientTimer::CurTimeStamp());
}

// ---------------------------------------------------------------- selection and hints

void CellItemMgr::SwitchSelectedState(Index index) {
  for (CellItem* item : _items)
    if (item) item->SetSelected(item->GetIndex() == index);
}

void CellItemMgr::CloseAllSelectedState() {
  for (CellItem* item : _items)
    if (item) item->SetSelected(false);
}

bool CellItemMgr::IsSelected(Index index) const {
  CellItem* item = GetCellItem(index);
  return item && item->IsSelected;
}

Index CellItemMgr::SelectedIndex() const {
  for (CellItem* item : _items)
    if (item && item->IsSelected) return item->GetIndex();
  return Index::None();
}

void CellItemMgr::SetCanDrag(Index index, bool canDrag) {
  if (CellItem* item = GetCellItem(index)) item->CanDrag = canDrag;
}

// An empty cell answers false, the same as one with dragging switched off.
bool CellItemMgr::CanDrag(Index index) const {
  CellItem* item = GetCellItem(index);
  return item && item->CanDrag;
}

void CellItemMgr::PlayMergeAni(Index index1, Index index2) {
  for (Index i : {index1, index2})
    if (CellItem* item = GetCellItem(i)) item->PlayMergeHint();
}

void CellItemMgr::KillMergeAni() {
  for (CellItem* item : _items)
    if (item) item->KillMergeHint();
}

void CellItemMgr::ShowSpine1(Index start, Index drop) {
  const CellData* a = model_ ? model_->GetCellData(start) : nullptr;
  const CellData* b = model_ ? model_->GetCellData(drop) : nullptr;
  CellItem* target = GetCellItem(drop);
  // A cell is not compared with itself, because an item would match its own species and level.
  if (!a || !b || !target || start == drop) return;
  // Two level 3 items of one species qualify when the top level is 5, but not when it is 3.
  // Containers of the two named types and a target still in its box are refused.
  bool canMerge = a->Species == b->Species && a->Level == b->Level && a->Level != a->MaxLevel &&
                  a->DataType != DataType::Container_Disposable && a->DataType != DataType::Container_Chest &&
                  b->ShowType != ShowType::BoxUnlock;
  // This only switches the hint on; hints on cells passed earlier stay until HideSpine1 runs.
  if (canMerge) target->ShowDragHint(true);
}

void CellItemMgr::HideSpine1() {
  for (CellItem* item : _items)
    if (item) item->ShowDragHint(false);
}

void CellItemMgr::RefrshItemFinishState() {
  for (CellItem* item : _items) {
    if (!item || !item->Data()) continue;
    const CellData& d = *item->Data();
    // Without the orderNeeds hook each mark is switched off, and so is the mark of an item that is
    // not in the Normal state.
    item->SetFinishMark(d.ShowType == ShowType::Normal && hooks.orderNeeds && hooks.orderNeeds(d.Id));
  }
}

void CellItemMgr::AfterTap(Index index) {
  // The model is read again because the tap may have used up the item. An empty cell then clears
  // the tips bar and the selection instead of showing old data.
  const CellData* d = model_ ? model_->GetCellData(index) : nullptr;
  if (!d) {
    clearTips();
    CloseAllSelectedState();
    return;
  }
  SwitchSelectedState(index);
  if (MergeGameManager::Instance) MergeGameManager::Instance->OnClickSendMainScebeTipsPanel(d, index);
}
