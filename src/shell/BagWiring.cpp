/*
 * Owns the one StorageBag and carries items between it and the board. A move in either direction
 * changes the model first, and only when that succeeds does it touch the board view, play the
 * sound, clear the last notice and refresh the screens. The panel, the shop and the dump all reach
 * the bag through Bag(), which replaces it when the board data changes, so a pointer from it must
 * not be kept across a boot.
 */
#include "shell/BagWiring.h"

#include <spdlog/spdlog.h>

#include <memory>

#include "board/CellDataMgr.h"
#include "board/CellItemMgr.h"
#include "board/IGamePanels.h"
#include "board/MergeGameManager.h"
#include "board/StorageBag.h"
#include "common/GameData.h"
#include "common/GlobalData.h"
#include "engine/ui/Canvas.h"
#include "shell/MainSceneState.h"
#include "ui/BagPanel.h"
#include "ui/MainScenePanel.h"
#include "ui/ShopPanel.h"
#include "ui/UIMgr.h"

using nlohmann::ordered_json;

namespace {

// The bag and the board it was made for: a new game data (a second boot in the same process)
// reads its own store.
std::unique_ptr<StorageBag> gBag;
// Compared by address only, to tell whether gBag still belongs to the current board.
const CellDataMgr* gBagBoard = nullptr;

// Null both when the panel does not exist and when it is of another type, so callers must test it.
MainScenePanel* hud() { return dynamic_cast<MainScenePanel*>(UIPanelMgr::Instance().getPanel("MainScenePanel")); }

// The node's rectangle in screen pixels holds the point.
bool screenInside(eng::Node* n, eng::Vec2 screen) {
  eng::Canvas* canvas = UIMgr::Instance ? UIMgr::Instance->canvas() : nullptr;
  if (!n || !canvas || !n->activeInHierarchy()) return false;
  eng::Rect r = n->localRect();
  auto m = canvas->nodeToCanvas(*n);
  eng::Vec2 a = canvas->canvasToScreen(m.apply({r.x, r.y}));
  // Two opposite corners are converted, and the test below sorts them, because the conversion may
  // flip an axis. If the corners land at y 900 and 700, a point at y 800 is inside only once 700
  // is taken as the lower bound.
  eng::Vec2 b = canvas->canvasToScreen(m.apply({r.x + r.w, r.y + r.h}));
  return screen.x >= std::min(a.x, b.x) && screen.x <= std::max(a.x, b.x) && screen.y >= std::min(a.y, b.y) &&
         screen.y <= std::max(a.y, b.y);
}

std::optional<eng::Vec2> screenCentre(eng::Node* n) {
  eng::Canvas* canvas = UIMgr::Instance ? UIMgr::Instance->canvas() : nullptr;
  if (!n || !canvas || !n->activeInHierarchy()) return std::nullopt;
  eng::Rect r = n->localRect();
  return canvas->canvasToScreen(canvas->nodeToCanvas(*n).apply({r.x + r.w * 0.5f, r.y + r.h * 0.5f}));
}

// The bag panel is redrawn only while it is open; the HUD shows the bag button's state all the
// time, so it is refreshed whenever it exists.
void refreshScreens() {
  if (BagPanel* p = BagPanel::Get(); p && p->show) p->Refresh();
  if (MainScenePanel* h = hud()) h->refreshBag();
}

// Board -> bag, from a drop at a screen point over the bag button or the open row.
bool dropOnBag(CellItemMgr& view, Index from, eng::Vec2 screen) {
  MainScenePanel* h = hud();
  BagPanel* panel = BagPanel::Get();
  const bool onButton = h && screenInside(h->bagButton(), screen);
  const bool onRow = panel && panel->show && screenInside(panel->Window(), screen);
  // False means that nothing was stored, whether the drop missed the bag or was refused further
  // down; true comes only after the item has left the board.
  if (!onButton && !onRow) return false;
  StorageBag* bag = BagWiring::Bag();
  if (!bag || MainSceneState::GuideHasScreen()) return false;
  // CanPut is asked first so that each refusal can give its own notice before anything changes. An
  // empty cell is refused without a notice.
  switch (bag->CanPut(from)) {
    case StorageBag::Put::Full:
      BagPanel::Notice("UI_Bag_Full");
      return false;
    case StorageBag::Put::NotFree:
      BagPanel::Notice("UI_Bag_NotFree");
      return false;
    case StorageBag::Put::Empty:
      return false;
    case StorageBag::Put::Stored:
      break;
  }
  MergeGameManager* game = MergeGameManager::Instance;
  // Read before the move, while the selection still refers to the stored item; the tips window is
  // reset only if that item was the selected one.
  const bool wasSelected = game && game->View().SelectedIndex() == from;
  // The model has the last word: if it refuses here, the view keeps its item and the two stay in
  // step.
  if (bag->PutFromBoard(from) != StorageBag::Put::Stored) return false;
  view.SellItem(from);  // the view goes back to the pool; the model already moved
  if (wasSelected) GamePanels::Get().TipsInitWindow(-1, true, false, {}, {}, {}, {});
  GamePanels::Get().PlaySoundByName("effect_PutDown");
  BagPanel::lastNotice.clear();
  refreshScreens();
  return true;
}

// Bag -> board: the free cell nearest to where the slot sits under the board.
void takeBack(int32_t slot) {
  StorageBag* bag = BagWiring::Bag();
  CellItemMgr* view = CellItemMgr::Instance;
  if (!bag || !view || slot < 0 || slot >= bag->Slots() || !bag->Item(slot)) return;
  // Spreads the slots over the board's width: slot 0 maps to column 0 and the last slot to
  // kColumns - 1. With 5 slots, slot 2 gives 2 * (kColumns - 1) / 4, rounded down. Multiplying
  // before dividing keeps the integer result from collapsing to 0, and a single slot takes column
  // 3 because the divisor would be zero.
  const int32_t column = bag->Slots() > 1 ? slot * (CellDataMgr::kColumns - 1) / (bag->Slots() - 1) : 3;
  Index cell = bag->TakeToBoard(slot, {column, CellDataMgr::kRows - 1});
  // Must return before AddItem, as there is no cell to put a view in.
  if (cell.IsNone()) {
    BagPanel::lastNotice = "UI_Board_Full";
    GamePanels::Get().ShowBoardFull();
    return;
  }
  BagPanel* panel = BagPanel::Get();
  eng::Node* from = panel ? panel->Find("TopBand/window/row/slot" + std::to_string(slot)) : nullptr;
  auto at = screenCentre(from);
  // The item's view starts where the slot is on screen; if the slot's node is missing or hidden,
  // it starts at the cell's own position instead.
  view->AddItem(at ? view->ScreenToWorld(*at) : view->PosMgr()->GetPos(cell), cell);
  GamePanels::Get().PlaySoundByName("effect_PutDown");
  BagPanel::lastNotice.clear();
  refreshScreens();
}

}  // namespace

namespace BagWiring {

void Connect() {
  BagPanel::bagSource = Bag;
  BagPanel::takeBack = takeBack;
  // The shop's storage slot: paid there, added here in the same frame.
  ShopPanel::storageSlotSeller = [](int32_t slots) {
    // The result tells the shop whether the slots were really added; without a bag it is false.
    StorageBag* bag = Bag();
    const bool added = bag && bag->AddSlots(slots);
    if (added) refreshScreens();
    return added;
  };
  // One slot at a time, at the bag's own gold price, so the shop is never cheaper.
  ShopPanel::storageSlotPrice = []() -> std::optional<int32_t> {
    StorageBag* bag = Bag();
    auto price = bag ? bag->NextPrice() : std::nullopt;
    return price ? std::optional<int32_t>(price->gold) : std::nullopt;
  };
}

void ConnectView(CellItemMgr& view) {
  // The lambda holds the view by reference and is stored in that same view, so a copy of the hook
  // kept elsewhere must not outlive it.
  view.hooks.droppedOff = [&view](Index from, eng::Vec2 screen) { return dropOnBag(view, from, screen); };
}

StorageBag* Bag() {
  const GlobalData* data = CurrentGameData();
  CellDataMgr* board = data ? data->CellItemDatas.get() : nullptr;
  if (!board) return nullptr;
  if (gBag && gBagBoard == board) return gBag.get();
  // The old bag is destroyed before the new one is built; assigning straight from make_unique
  // would have both alive at once.
  gBag.reset();
  gBagBoard = board;
  BagRules rules;
  std::string why;
  // When the file does not parse, the default rules stay in place and a bag is still made. As that
  // bag is then cached, the error is logged once per board and not at every call.
  if (auto parsed = BagRules::Parse(GlobalData::getCommonJsonContent(BagRules::kFile), &why))
    rules = std::move(*parsed);
  else
    spdlog::error("{}: {}; the bag has {} slots and sells none", BagRules::kFile, why, rules.startSlots);
  gBag = std::make_unique<StorageBag>(*board, std::move(rules));
  return gBag.get();
}

ordered_json Dump() {
  // Goes through Bag(), so a dump can be what first creates the bag.
  StorageBag* bag = Bag();
  if (!bag) return nullptr;
  ordered_json items = ordered_json::array();
  for (int32_t i = 0; i < bag->Slots(); ++i) {
    const auto& c = bag->Item(i);
    // Empty slots are written as null instead of skipped, so an entry's position in the array is
    // its slot number.
    if (!c)
      items.push_back(nullptr);
    else
      items.push_back(ordered_json{{"id", c->Id},
                                   {"showType", static_cast<int32_t>(c->ShowType)},
                                   {"dataType", static_cast<int32_t>(c->DataType)},
                                   {"curStock", c->CurStock}});
  }
  auto price = bag->NextPrice();
  BagPanel* panel = BagPanel::Get();
  return ordered_json{{"slots", bag->Slots()},
                      {"used", bag->Used()},
                      {"items", std::move(items)},
                      {"open", panel && panel->show},
                      {"offering", panel && panel->show && panel->Offering()},
                      {"nextPrice", price ? ordered_json{{"gold", price->gold}, {"diamonds", price->diamonds}}
                                          : ordered_json(nullptr)},
                      {"notice", BagPanel::lastNotice.empty() ? ordered_json(nullptr) : ordered_json(BagPanel::lastNotice)}};
}

}  // namespace BagWiring
