/*
 * Turns board events into changes on the cell model and then into matching calls on the board
 * view. An operation tests its conditions first, takes payment where there is a price, changes the
 * model, and tells the view last, so a refused action leaves the board as it was. Most actions end
 * by filling the tips bar again, and the bar's buttons call back into the unlock, sell, speed-up
 * and skip operations here. start() must run, or the data pointers must be set by hand, before
 * these operations do anything: they return early while the model is null.
 */
#include "board/MergeGameManager.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>

#include "analytics/VantAnalytics.h"
#include "board/CellDataMgr.h"
#include "board/IGamePanels.h"
#include "catalogue/ItemRules.h"
#include "common/ClientTimer.h"
#include "common/EventDispatcher.h"
#include "common/GameData.h"
#include "common/GlobalData.h"
#include "common/PlayerSaving.h"
#include "progression/PlayerData.h"

MergeGameManager* MergeGameManager::Instance = nullptr;

namespace {
constexpr const char* kTutorIndex = "TutorIndex";
IGamePanels& panels() { return GamePanels::Get(); }
}  // namespace

// Null selects the built-in recorder, so view_ is never null and the other methods use it without
// a check.
void MergeGameManager::SetView(IBoardView* view) { view_ = view ? view : &recorder_; }

void MergeGameManager::awake() {
  Instance = this;
  // Seeds the counter only when it is absent, so a restart keeps a player's place in the fixed
  // products.
  if (!PlayerSaving::hasKey(numKey)) PlayerSaving::setInteger(numKey, 0);
}

// Each pointer is filled separately and only while null, so a test can set one itself and still
// get the other two from the global data.
void MergeGameManager::TakeGameData() {
  GlobalData* g = CurrentGameData();
  if (g) {
    if (!itemRules) itemRules = g->ItemRules.get();
    if (!cellDataMgr) cellDataMgr = g->CellItemDatas.get();
    if (!playerData) playerData = g->PlayerData.get();
  }
  if (!itemRules || !cellDataMgr || !playerData) spdlog::error("MergeGameManager: the game data is not created yet");
}

void MergeGameManager::start() {
  // The flag pairs start with onDestroy: a second start registers nothing again, and onDestroy
  // unregisters only what a start has registered.
  if (!subscribed_) {
    EventDispatcher::Register(EventName::OnClick_CellItem, this, &MergeGameManager::OnClickCellItem);
    EventDispatcher::Register(EventName::CellItem_Drag_End, this, &MergeGameManager::CellItemDragEnd);
    EventDispatcher::Register(EventName::WriteCellData, this, &MergeGameManager::WriteCellData);
    EventDispatcher::Register(EventName::Check_Merge_Titp, this, &MergeGameManager::CheckMergeTitp);
    EventDispatcher::Register(EventName::Merge_New_Container, this, &MergeGameManager::ShowMergeNewContainerPanel);
    EventDispatcher::Register(EventName::Draging_Merge_Titp_Show, this, &MergeGameManager::DragingMergeTitpShow);
    EventDispatcher::Register(EventName::Draging_Merge_Titp_Close, this, &MergeGameManager::DragingMergeTitpClose);
    EventDispatcher::Register(EventName::TutorEvent, this, &MergeGameManager::EnableDarg);
    EventDispatcher::Register(EventName::Producer_Back, this, &MergeGameManager::ProducerBack);
    subscribed_ = true;
  }
  // Must come before Init, which needs the cell model. The direct CheckMergeTitp call then shows a
  // first hint without waiting for its event.
  TakeGameData();
  if (cellDataMgr) {
    view_->Init(*cellDataMgr);
    CheckMergeTitp();
  }
}

void MergeGameManager::onDestroy() {
  // Every registration in start needs its match here, otherwise the dispatcher would keep a
  // handler bound to a destroyed component.
  if (subscribed_) {
    EventDispatcher::UnRegister(EventName::OnClick_CellItem, this, &MergeGameManager::OnClickCellItem);
    EventDispatcher::UnRegister(EventName::CellItem_Drag_End, this, &MergeGameManager::CellItemDragEnd);
    EventDispatcher::UnRegister(EventName::WriteCellData, this, &MergeGameManager::WriteCellData);
    EventDispatcher::UnRegister(EventName::Check_Merge_Titp, this, &MergeGameManager::CheckMergeTitp);
    EventDispatcher::UnRegister(EventName::Merge_New_Container, this, &MergeGameManager::ShowMergeNewContainerPanel);
    EventDispatcher::UnRegister(EventName::Draging_Merge_Titp_Show, this, &MergeGameManager::DragingMergeTitpShow);
    EventDispatcher::UnRegister(EventName::Draging_Merge_Titp_Close, this, &MergeGameManager::DragingMergeTitpClose);
    EventDispatcher::UnRegister(EventName::TutorEvent, this, &MergeGameManager::EnableDarg);
    EventDispatcher::UnRegister(EventName::Producer_Back, this, &MergeGameManager::ProducerBack);
    subscribed_ = false;
  }
  // Another manager may have woken since and taken Instance; its pointer must survive this one's
  // destruction.
  if (Instance == this) Instance = nullptr;
}

// Either the view or this method runs the recovery, not both. The frame time is ignored here.
void MergeGameManager::update(float) {
  if (!view_->RunsRecovery()) RecoverStep();
}

void MergeGameManager::RecoverStep() {
  if (!cellDataMgr) return;
  for (int32_t x = 0; x < CellDataMgr::kColumns; ++x)
    for (int32_t y = 0; y < CellDataMgr::kRows; ++y) {
      const CellData* d = cellDataMgr->GetCellData({x, y});
      if (!d || !d->IsFreeContainer()) continue;
      // Read before the step, because d points at the live cell and the old stock is gone
      // afterwards. Stock going from 0 to 3 sends Producer_Back; going from 2 to 3 only asks for a
      // save.
      const bool drained = d->CurStock == 0;
      if (!cellDataMgr->RecoverStep({x, y})) continue;
      EventDispatcher::Send(EventName::WriteCellData);
      if (drained && d->CurStock > 0) EventDispatcher::Send(EventName::Producer_Back, Index{x, y});
    }
}

// Id -1 means no item. With these flags the recording panels leave the callbacks they hold
// untouched.
void MergeGameManager::ClearTips() { panels().TipsInitWindow(-1, true, false, {}, {}, {}, {}); }

// A missing index counts as 1, so a new player passes the test. With maxIndex 10, a saved index of
// 10 still sends the event and 11 does not; EnableDarg is the handler registered for it here.
void MergeGameManager::SendTutorIf(int32_t maxIndex) {
  if (PlayerSaving::getInteger(kTutorIndex, 1) <= maxIndex) EventDispatcher::Send(EventName::TutorEvent);
}

// ---------------------------------------------------------------- tap

void MergeGameManager::OnClickCellItem(const Index& index) {
  if (!cellDataMgr || !playerData) return;
  CellData* d = cellDataMgr->GetCellData(index);
  if (!d) {
    spdlog::error("Id: none at [{},{}]", index.X, index.Y);
    return;
  }
  spdlog::error("Id:{}", d->Id);
  // Acting on an item takes a cell that is already selected: the first tap selects, the next one
  // produces or consumes.
  if (view_->IsSelected(index)) {
    if (d->IsProducer()) {
      // Energy is tested before stock and lock state, so with no strength left even an empty or
      // locked producer brings up the energy panel.
      if (playerData->IsZeroStrength()) {
        panels().ShowMoreEnergyPanel();
      } else if (d->CurStock != 0 && d->ShowType == ShowType::Normal) {
        Produce(index, *d);
      }
    } else if (d->DataType == DataType::Effect && d->ShowType == ShowType::Normal) {
      // A locked consumable must be unlocked first; using it would skip the unlock cost.
      panels().PlaySoundByName("effect_Coins");
      // Copied out because d points into the model and the item may be gone after UseEffestData,
      // while the view and the player data still need the id.
      int32_t id = d->Id;
      cellDataMgr->UseEffestData(index);
      view_->UseEffestItem(id, index);
      ClearTips();
      playerData->AddUseEffest(id, 1);
    }
  }
  view_->SwitchSelectedState(index);
}

// Everything that can refuse (no free cell, product not in the catalogue) is tested before the
// stock is reduced.
void MergeGameManager::Produce(Index index, CellData& data) {
  spdlog::info("产出...");
  SendTutorIf(10);
  Index cell = cellDataMgr->GetFreeIndex(index);
  if (cell.IsNone()) {
    // The stock and the energy stay; the player is told why nothing came out.
    panels().ShowBoardFull();
    return;
  }
  int32_t producerId = data.Id;
  int32_t product = itemRules->GetRandomProductionId(producerId);
  int32_t fixedCount = PlayerSaving::getInteger(numKey, 0);
  // Counter values 0 to 3 index the four guide products and replace the random draw: at 2 the
  // product is 10701. After the fourth the counter stands at 4 and the random product is kept.
  bool fixed = fixedCount >= 0 && fixedCount <= 3;
  if (fixed) product = kGuideFixedProducts[fixedCount];
  if (!itemRules->GetItemRule(product)) {
    // Nothing to place: keep the stock and the energy.
    spdlog::error("producer {} yields {}, which is not in the catalogue; nothing produced", producerId, product);
    return;
  }
  // Advances only once the product is known to be placeable, so a refused attempt gets the same
  // fixed product next time.
  if (fixed) PlayerSaving::setInteger(numKey, fixedCount + 1);
  panels().PlaySoundByName("effect_BoxExtract");
  cellDataMgr->ReduceCurStock(index);
  view_->ReduceCurStock(index);
  cellDataMgr->AddData(product, cell);
  view_->AddItem(index, cell);
}

// ---------------------------------------------------------------- drop

void MergeGameManager::CellItemDragEnd(const Index& start, const Index& endIn) {
  if (!cellDataMgr || !itemRules) return;
  // A copy, because a refused push-aside sets it back to start, and the selection and tips bar at
  // the bottom must then follow the item home.
  Index end = endIn;
  CellData* a = cellDataMgr->GetCellData(start);
  if (!a || !CellDataMgr::IsRange(end)) {
    view_->ResetPos(start);
    return;
  }
  CellData* b = cellDataMgr->GetCellData(end);
  // An empty target is a plain move, which shares the selection and tips steps at the end with the
  // push-aside.
  if (!b) {
    cellDataMgr->MoveData(start, end);
    view_->MoveItem(start, end);
  } else if (b->ShowType == ShowType::BoxUnlock) {
    view_->ResetPos(start);
    return;
  } else if (a->Species == b->Species && a->Level == b->Level && a->Level != a->MaxLevel &&
             a->DataType != DataType::Container_Disposable && a->DataType != DataType::Container_Chest &&
             itemRules->GetItemRule(b->Id + 1)) {
    // Merging needs equal species and level, a level below the maximum, a dragged item that is
    // neither a one-shot producer nor a chest, and a catalogue entry for the next id: a target
    // 10401 needs 10402. This test stands before the locked-target test below, which is what lets
    // a visible but locked item be merged into.
    spdlog::info("合成");
    AddGuide(end);
    SendTutorIf(11);
    panels().PlaySoundByName("effect_Magre");
    // The two-cell form of AddData puts the merged item at end. The pointers a and b are not used
    // after it; the result is fetched anew.
    cellDataMgr->AddData(start, end);
    view_->AddItem2(start, end);
    view_->PlayMergeSpine(end);
    const CellData* result = cellDataMgr->GetCellData(end);
    if (result->Level > 4)
      VantEventObject(VantEventType::Task, "gameindex", "merge_item_lv5", "content").addInt("id", result->Id).SentEvent();
    OnClickSendMainScebeTipsPanel(result, end);
    const ItemRule* rule = itemRules->GetItemRule(result->Id);
    // A result without a rule is treated like a rule without a bonus: both give -1.
    int32_t bonus = rule ? rule->mergecreatitem : -1;
    Index cell = cellDataMgr->GetFreeIndex(end);
    // The merge stands even when the board is full; just the bonus item is dropped.
    if (cell.IsNone()) {
      spdlog::error("没有空格子...");
    } else if (bonus == -1) {
      spdlog::info("没有额外奖励...");
    } else if (cellDataMgr->AddData(bonus, cell)) {
      view_->AddItem(end, cell);
    }
    // Returns without the shared ending below: the tips bar is already filled for the result, and
    // the recording view's AddItem2 has selected it.
    CheckOpenBox(end);
    return;
  } else {
    spdlog::info("挤走");
    // A locked item cannot be pushed away, so the dragged one goes back.
    if (b->ShowType == ShowType::Unlock) {
      view_->ResetPos(start);
      end = start;
    } else {
      // The occupant needs a cell of its own. With one free, the dragged item takes end and the
      // occupant goes to that cell; with none, the drag is undone.
      Index cell = cellDataMgr->GetFreeIndex(end);
      if (cell.IsNone()) {
        view_->ResetPos(start);
        end = start;
      } else {
        cellDataMgr->MoveData(start, end, cell);
        view_->MoveItem(start, end, cell);
      }
    }
  }
  view_->SwitchSelectedState(end);
  OnClickSendMainScebeTipsPanel(cellDataMgr->GetCellData(end), end);
}

void MergeGameManager::CheckOpenBox(Index index) {
  // Up, down, left and right, no diagonals. For a corner such as [0,0] this includes [0,-1] and
  // [-1,0], so GetCellData has to answer null for cells off the board.
  const Index around[4] = {{index.X, index.Y - 1}, {index.X, index.Y + 1}, {index.X - 1, index.Y}, {index.X + 1, index.Y}};
  for (Index n : around) {
    const CellData* d = cellDataMgr->GetCellData(n);
    if (d && d->ShowType == ShowType::BoxUnlock) {
      // The box becomes visible but still locked, and the opening does not spread to that cell's
      // own neighbours.
      cellDataMgr->UpdatDataShowType(n, ShowType::Unlock);
      view_->UpdateItemShowType(n);
    }
  }
}

// ---------------------------------------------------------------- tips bar and its actions

void MergeGameManager::OnClickSendMainScebeTipsPanel(const CellData* curData, Index index) {
  if (!curData || !itemRules) {
    ClearTips();
    return;
  }
  const ItemRule* rule = itemRules->GetItemRule(curData->Id);
  if (!rule) {
    spdlog::error("非法id:{0},规则中不存在此id", curData->Id);
    ClearTips();
    return;
  }
  int32_t id = rule->id;
  // Chooses one of three bars: unlock for an item that is not free, speed-up and skip for a
  // drained container or chest, sell for the rest. The callbacks hold this, the index and the
  // prices by value, so they may run long after curData is gone, but not after the manager is.
  if (curData->ShowType != ShowType::Normal) {
    int32_t cost = rule->unlockcost;
    panels().TipsInitWindow(id, false, false, [this, cost, index](int32_t) { Unlock(cost, index); }, {}, {}, {});
  } else if ((curData->DataType == DataType::Container || curData->DataType == DataType::Container_Chest) &&
             curData->CurStock == 0) {
    int32_t skip = rule->skipcost;
    panels().TipsInitWindow(
        id, true, true, {}, {}, [this, index] { FreeSpeedUp(index); },
        [this, skip, index, id] {
          // The cell's state at the moment of the press.
          const CellData* now = cellDataMgr ? cellDataMgr->GetCellData(index) : nullptr;
          // The item may have moved, merged or been sold since the bar was filled. Comparing ids
          // keeps the press from charging for a different item in the same cell.
          if (now && now->Id == id) SkillRecover(skip, *now, index);
        });
    // The full cooldown is the stock size times the seconds per unit: 10 units at 30 seconds make
    // 300. A drained chest gets the buttons but no countdown.
    if (curData->DataType == DataType::Container)
      panels().TipsResting(curData->RecoverAllTimeNode, curData->MaxStock * curData->RecoverSpeed, skip);
  } else {
    std::string price = rule->sellprice;
    panels().TipsInitWindow(id, true, false, {}, [this, price, index](int32_t) { Sell(price, index); }, {}, {});
  }
}

bool MergeGameManager::Unlock(int32_t unlockcost, Index index) {
  spdlog::info("解锁");
  // A price of zero or less is taken as a configuration error, so it cannot unlock the cell for
  // free.
  if (unlockcost <= 0) {
    spdlog::error("解锁花费<=0,请检查配表");
    return false;
  }
  const CellData* d = cellDataMgr ? cellDataMgr->GetCellData(index) : nullptr;
  // Covers a press on an outdated bar: an empty or already free cell is refused before any
  // diamonds are taken.
  if (!d || d->ShowType == ShowType::Normal || !playerData) return false;
  // The payment is the last step that can fail. The second argument is the gold amount and the
  // third the diamonds.
  if (!playerData->ReduceMonetart(MoneyType::diamondsMoney, 0, unlockcost)) {
    spdlog::error("解锁失败,钻石不足...");
    panels().ShowDiamondsShort(unlockcost, playerData->DiamondsNum());
    return false;
  }
  spdlog::info("解锁成功...");
  cellDataMgr->UpdatDataShowType(index, ShowType::Normal);
  view_->UpdateItemShowType(index);
  OnClickSendMainScebeTipsPanel(cellDataMgr->GetCellData(index), index);
  // A paid unlock opens the neighbouring boxes just as a merge does.
  CheckOpenBox(index);
  return true;
}

// Charges nothing. The cell is read again for the bar, so a producer that has stock by then is
// offered for sale instead of for speed-up.
bool MergeGameManager::FreeSpeedUp(Index index) {
  const CellData* d = cellDataMgr ? cellDataMgr->GetCellData(index) : nullptr;
  if (!d) return false;
  cellDataMgr->FreeSpeedUpData(index);
  view_->FreeSpeedUpItem(index);
  OnClickSendMainScebeTipsPanel(cellDataMgr->GetCellData(index), index);
  return true;
}

bool MergeGameManager::SkillRecover(int32_t skipCost, const CellData& data, Index index) {
  spdlog::info("跳过恢复");
  if (!cellDataMgr || !playerData || cellDataMgr->IsNullData(index)) return false;
  // Taken once, so the cooldown test and the price refer to the same instant.
  const int64_t now = ClientTimer::CurTimeStamp();
  // Only a drained producer whose cooldown still runs has anything to skip: otherwise the
  // price would come out zero or negative and the refill (and the report) would be free.
  if (data.CurStock != 0 || data.RecoverAllTimeNode <= now) {
    spdlog::error("跳过恢复: cell [{},{}] is not cooling down", index.X, index.Y);
    return false;
  }
  // In seconds, whereas RecoverAllTimeNode and now are in milliseconds; SkipCost does the
  // conversion.
  const int32_t all = data.MaxStock * data.RecoverSpeed;
  if (all <= 0) {
    spdlog::error("跳过恢复: cell [{},{}] has no cooldown", index.X, index.Y);
    return false;
  }
  const int32_t cost = SkipCost(data.RecoverAllTimeNode, all, skipCost, now);
  spdlog::info("所有时间:{0}-剩余时间:{1}-规则花费:{2}-实际花费:{3}", all,
               std::ceil(static_cast<float>(data.RecoverAllTimeNode - now) / 1000.0f), skipCost, cost);
  if (!playerData->ReduceMonetart(MoneyType::diamondsMoney, 0, cost)) {
    panels().ShowDiamondsShort(cost, playerData->DiamondsNum());
    return false;
  }
  cellDataMgr->SkipRecoverData(index);
  view_->SkipRecoverItem(index);
  VantEventObject(VantEventType::Task, "gameindex", "cdclear_get", "content").addInt("type", cost).SentEvent();
  OnClickSendMainScebeTipsPanel(cellDataMgr->GetCellData(index), index);
  return true;
}

// Unlike the diamond skip, the price comes from the caller and does not shrink with the time left.
// The gold is taken after all other tests, so a refusal costs nothing.
bool MergeGameManager::RefillForGold(Index index, int32_t price) {
  const CellData* d = cellDataMgr ? cellDataMgr->GetCellData(index) : nullptr;
  if (!d || !playerData || !IsResting(*d) || price < 1) return false;
  if (!playerData->ReduceMonetart(MoneyType::goldCoinsMoney, price, 0)) return false;
  cellDataMgr->SkipRecoverData(index);
  view_->SkipRecoverItem(index);
  OnClickSendMainScebeTipsPanel(cellDataMgr->GetCellData(index), index);
  return true;
}

// An end time equal to the current one counts as over.
bool MergeGameManager::IsResting(const CellData& d) {
  return d.IsFreeContainer() && d.CurStock == 0 && d.RecoverAllTimeNode > ClientTimer::CurTimeStamp();
}

int32_t MergeGameManager::SkipCost(int64_t endMs, int32_t totalSeconds, int32_t skipcost, int64_t now) {
  if (totalSeconds <= 0 || endMs <= now) return 0;
  float all = static_cast<float>(totalSeconds);
  // Rounds up twice, first to whole seconds and then to whole diamonds. With 95500 ms left of 300
  // s and a skipcost of 10, left is 96, the share gives 3.2 and the cost is 4. With 1 ms left it
  // is still 1.
  float left = std::ceil(static_cast<float>(endMs - now) / 1000.0f);
  int32_t cost = static_cast<int32_t>(std::ceil(left / all * static_cast<float>(skipcost)));
  return std::max(cost, 0);  // a negative skipcost in the rules must not pay the player
}

void MergeGameManager::ProducerBack(const Index& index) {
  // The selection tells which cell the bar describes, so a producer coming back elsewhere leaves
  // the bar alone.
  if (!cellDataMgr || !view_->IsSelected(index)) return;
  const CellData* d = cellDataMgr->GetCellData(index);
  if (d) OnClickSendMainScebeTipsPanel(d, index);
}

bool MergeGameManager::Sell(const std::string& sellPrice, Index index) {
  spdlog::info("售卖...");
  if (!cellDataMgr || !playerData || cellDataMgr->IsNullData(index)) return false;
  // The gold amount is the second field of a colon-separated text: "1:25" pays 25. It is parsed
  // before the item is removed, so a malformed price leaves the item on the board.
  auto f = SplitText(sellPrice, ':');
  int32_t gold = 0;
  if (f.size() < 2 || !ParseInt32(f[1], gold)) {
    spdlog::error("sellprice \"{}\" has no gold amount; nothing sold", sellPrice);
    return false;
  }
  cellDataMgr->SellData(index);
  view_->SellItem(index);
  ClearTips();
  playerData->AddMonetart(MoneyType::goldCoinsMoney, gold, 0, true);
  return true;
}

// ---------------------------------------------------------------- hints, gifts, orders

void MergeGameManager::CheckMergeTitp() {
  if (!cellDataMgr) return;
  const auto& list = cellDataMgr->GetMergeTitpIndex();
  spdlog::error("list.Count:{}", list.size());
  // Stops the previous hint first, so a board without a pair ends up with no hint instead of an
  // outdated one.
  view_->KillMergeAni();
  if (list.size() == 2) view_->PlayMergeAni(list[0], list[1]);
}

void MergeGameManager::ShowMergeNewContainerPanel(const int32_t& id) { panels().ShowMergeNewContainerPanel(id); }

void MergeGameManager::DragingMergeTitpShow(const Index& start, const Index& drop) {
  _tempDrop = drop;
  view_->ShowSpine1(start, drop);
}

// The flag is part of the event's signature and has no effect.
void MergeGameManager::DragingMergeTitpClose(const bool&) {
  _tempDrop = Index::None();
  view_->HideSpine1();
}

// Saved index 7 to 9 pins the item at [4,5], 10 and 11 release it, and other values leave its
// state as it is.
void MergeGameManager::EnableDarg() {
  int32_t n = PlayerSaving::getInteger(kTutorIndex, 0);
  if (n > 11) return;
  if (n == 7 || n == 8 || n == 9)
    view_->SetCanDrag({4, 5}, false);
  else if (n == 10 || n == 11)
    view_->SetCanDrag({4, 5}, true);
}

void MergeGameManager::WriteCellData() {
  if (cellDataMgr) cellDataMgr->WriteData();
}

bool MergeGameManager::ItemSend(int32_t id) {
  if (!cellDataMgr) return false;
  Index cell = cellDataMgr->GetFreeIndex();
  if (cell.IsNone()) {
    spdlog::error("棋盘是没有空位置");
    return false;
  }
  // The view hears of the gift only after the model has accepted it, so a rejected id animates
  // nothing.
  if (!cellDataMgr->AddData(id, cell)) return false;
  view_->AddGiftItem(cell);
  return true;
}

// Works in two passes: the cells for all entries are collected first and deleted together, so a
// shortage in the last entry still removes nothing. An empty order returns false.
bool MergeGameManager::TaskComplete(const TaskItemMap& dic) {
  if (!cellDataMgr) return false;
  std::vector<Index> all;
  for (const auto& [id, count] : dic) {
    auto cells = cellDataMgr->GetTaskCompleteIndex(id, count);
    if (cells.empty()) return false;
    all.insert(all.end(), cells.begin(), cells.end());
  }
  if (all.empty()) return false;
  // Must run before the view deletes the items, since the recording view drops its selection there
  // and the bar would keep describing a removed item.
  for (Index i : all)
    if (view_->IsSelected(i)) {
      ClearTips();
      break;
    }
  cellDataMgr->TaskCompleteDeletData(all);
  view_->TaskCompleteDeletItem(all);
  return true;
}

void MergeGameManager::RefrshFinishStateManual() { view_->RefrshItemFinishState(); }

// ---------------------------------------------------------------- play without a screen

bool MergeGameManager::TapCell(Index index) {
  if (!cellDataMgr) return false;
  const CellData* d = cellDataMgr->GetCellData(index);
  if (!d) {
    ClearTips();
    view_->CloseAllSelectedState();
    return false;
  }
  if (d->ShowType == ShowType::BoxUnlock) return false;
  EventDispatcher::Send(EventName::OnClick_CellItem, index);
  // Looked up again because the event may have used up the item. If it is still there, the cell
  // stays selected, so a second TapCell on a producer makes it produce.
  const CellData* after = cellDataMgr->GetCellData(index);
  if (!after) {
    ClearTips();
    view_->CloseAllSelectedState();
  } else {
    view_->SwitchSelectedState(index);
    OnClickSendMainScebeTipsPanel(after, index);
  }
  return true;
}

bool MergeGameManager::DragCell(Index start, Index end) {
  if (!cellDataMgr) return false;
  const CellData* d = cellDataMgr->GetCellData(start);
  if (!d || d->ShowType != ShowType::Normal || !view_->CanDrag(start)) return false;
  // A drop on its own cell must stop here: in CellItemDragEnd the item would be compared with
  // itself and could pass the merge test.
  if (!CellDataMgr::IsRange(end) || end == start) {
    view_->ResetPos(start);
    return true;
  }
  EventDispatcher::Send(EventName::CellItem_Drag_End, start, end);
  return true;
}

bool MergeGameManager::PlaceNextGift() {
  if (!cellDataMgr || !playerData || playerData->getGiftCount() <= 0) return false;
  // The free cell is checked before the gift is taken from the player data, so a full board leaves
  // the gift pending. ItemSend then searches for the cell itself.
  Index cell = cellDataMgr->GetFreeIndex();
  if (cell.IsNone()) return false;
  return ItemSend(playerData->getFirGiftID());
}
