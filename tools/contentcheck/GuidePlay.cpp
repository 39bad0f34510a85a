/*
 * Plays the new-player guide, steps 1 to 21, against the loaded content by driving the board,
 * order and player rules directly, and adds a Problem to the content where a step cannot work.
 * Each step stores its index, performs its action and then compares board, panels or event counts
 * with what the guide needs. A failure skips the remaining steps, because each builds on the state
 * the one before left. Before scripted merges and producer taps, other drags and taps within reach
 * are tried on throwaway board copies. The services, panels, dispatcher and current game data are
 * shared globals, so their swapping and restoring order matters.
 */
#include "GuidePlay.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <utility>

#include <spdlog/spdlog.h>

#include "board/CellDataMgr.h"
#include "board/GameDataInit.h"
#include "board/IGamePanels.h"
#include "board/MergeGameManager.h"
#include "catalogue/ItemRules.h"
#include "common/EventDispatcher.h"
#include "common/GameData.h"
#include "common/GlobalData.h"
#include "common/PlayerSaving.h"
#include "engine/core/Clock.h"
#include "engine/core/Services.h"
#include "engine/platform/SettingsStore.h"
#include "engine/scene/Node.h"
#include "orders/TaskMgr.h"
#include "progression/PlayerData.h"

namespace contentcheck {

namespace {

// Settings key for the guide's position; it holds the number of the step after the one being
// shown, so showing step 7 stores 8.
constexpr const char* kTutorIndex = "TutorIndex";

// The panels the rules open during the guide: only what the guide needs to see.
class GuidePanels : public IGamePanels {
 public:
  // Step 7 searches this list for the item made by step 6; an id missing here means the panel that
  // step waits for never opened.
  std::vector<int32_t> newProducers;
  // Step 15 expects exactly one new list here, and step 16 grants the last one, so lists are
  // appended and never cleared during a play.
  std::vector<std::vector<SimpleItemData>> rewardLists;

  // The callbacks are dropped without being called, so an action that waits for a confirmation in
  // this window goes no further during the play.
  void TipsInitWindow(int32_t, bool, bool, std::function<void(int32_t)>, std::function<void(int32_t)>,
                      std::function<void()>, std::function<void()>) override {}
  void ShowTaskCompleteWindow(const TaskData&) override {}
  void ShowMergeNewContainerPanel(int32_t id) override { newProducers.push_back(id); }
  void ShowMoreEnergyPanel() override {}
  void ShowRewardPanel(const std::vector<SimpleItemData>& rewards) override { rewardLists.push_back(rewards); }
  void CloseTaskPanel() override {}
  void PlaySoundByName(const std::string&) override {}
};

// Steps compare the count before and after an action, which tells apart no event, one event and
// several. The board copies send through the same dispatcher, so their events land here too and
// probeOpening puts the count back afterwards.
struct TutorCounter {
  int count = 0;
  void OnTutorEvent() { ++count; }
};

std::string CellName(Index i) { return "[" + std::to_string(i.X) + "," + std::to_string(i.Y) + "]"; }

std::string Describe(const CellDataMgr& cells, Index i) {
  const CellData* d = cells.GetCellData(i);
  if (!d) return CellName(i) + " is empty";
  const char* show = d->ShowType == ShowType::BoxUnlock ? "in a box" : d->ShowType == ShowType::Unlock ? "locked" : "free";
  return CellName(i) + " holds " + std::to_string(d->Id) + " (" + show + ")";
}

// "the 10101 (locked) at [2,5]"
std::string ItemAt(const CellDataMgr& cells, Index i) {
  const CellData* d = cells.GetCellData(i);
  if (!d) return "the empty cell " + CellName(i);
  const char* show = d->ShowType == ShowType::BoxUnlock ? "in a box" : d->ShowType == ShowType::Unlock ? "locked" : "free";
  return "the " + std::to_string(d->Id) + " (" + show + ") at " + CellName(i);
}

// Counts filled cells whatever their state, so boxed and locked items are included; a successful
// tap on a producer must raise this by exactly one.
int Occupied(const CellDataMgr& cells) {
  int n = 0;
  for (const auto& c : cells.Datas()) n += c.has_value();
  return n;
}

// Writes the same "id:count|id:count" form the content files use, such as "10101:2|10203:1"; an
// empty list gives an empty text.
std::string ItemListText(const std::vector<SimpleItemData>& list) {
  std::string s;
  for (const auto& e : list) s += (s.empty() ? "" : "|") + std::to_string(e.itemID) + ":" + std::to_string(e.count);
  return s;
}



// The experience an item gives when used; 0 for anything else.
int32_t ExpOf(const ItemRules& rules, int32_t id) {
  const ItemRule* r = rules.GetItemRule(id);
  // rfind with position 0 is a prefix test, so "exp:25" passes and the number is read from offset
  // 4, giving 25. An unknown id, an item that cannot be used and any other effect all give 0.
  if (!r || !r->canuse || r->useeffect.rfind("exp:", 0) != 0) return 0;
  return std::atoi(r->useeffect.c_str() + 4);
}

// The most experience a set of experience items gives: pairs merge upwards while the merged
// item gives more than the two.
int32_t MostExp(const ItemRules& rules, std::map<int32_t, int32_t> counts) {
  // The map is taken by value because it is used up. Ids are handled in ascending order, so merged
  // items added under id + 1 are still ahead and can merge again.
  int32_t total = 0;
  while (!counts.empty()) {
    // The pair is copied out, not referenced, so it stays valid after the entry is erased on the
    // next line.
    auto [id, n] = *counts.begin();
    counts.erase(counts.begin());
    int32_t own = ExpOf(rules, id), next = ExpOf(rules, id + 1);
    // With five items worth 1, a next item worth 3 and one after that worth 7: 3 > 2, so two
    // merged items go up and one stays, adding 1; then 7 > 6, so the two become one worth 7, for 8
    // in all. An id + 1 without experience counts as 0 and stops the merging.
    if (n >= 2 && next > 2 * own) {
      counts[id + 1] += n / 2;
      n %= 2;
    }
    total += n * own;
  }
  return total;
}

// The guide's openings over the board, in canvas units: the board's cells are 146 apart, and
// the opening is centred on its target cell.
constexpr int kCellSize = 146;
// The size is in canvas units while the centre is a cell index; CellsUnder converts between the
// two.
struct Opening {
  Index centre;
  int width = 0, height = 0;
};

// A touch reaches the board when it lands inside the opening, and an item takes touches on its
// whole cell: every cell whose square overlaps the opening can be pressed.
std::vector<Index> CellsUnder(const Opening& o) {
  std::vector<Index> out;
  for (int32_t x = 0; x < CellDataMgr::kColumns; ++x)
    for (int32_t y = 0; y < CellDataMgr::kRows; ++y) {
      int dx = std::abs(x - o.centre.X) * kCellSize, dy = std::abs(y - o.centre.Y) * kCellSize;
      // Half a cell is 73, so the 900 by 560 opening reaches cells whose centres are under 523
      // across and 353 down: three columns and two rows each way. A 150 by 150 opening reaches
      // centres under 148 away, which takes in the direct neighbours at 146 and so a block of
      // three by three, cut off at the board's edge.
      if (dx - kCellSize / 2 < o.width / 2 && dy - kCellSize / 2 < o.height / 2) out.push_back({x, y});
    }
  return out;
}

// The rules of a copy of the board: the game restored from a copy of the store, as a restart
// restores it, with the view state a restart would lose (selection, drag switches, merge
// cells) carried over. Only board rules: the actions tried here are drags and taps.
class BoardCopy {
 public:
  BoardCopy(const eng::MemorySettingsStore& store, ItemRules& rules, MergeGameManager& live)
      : store_(store), root_("ContentCheckCopy") {
    // The global settings must point at the private copy before the managers below are built and
    // started, otherwise they would work on the live play's store. The destructor puts the
    // previous store back, so copies must end in the reverse order of their creation.
    previous_ = eng::services().settings;
    eng::services().settings = &store_;
    GamePanels::Set(&panels_);
    cells_ = std::make_unique<CellDataMgr>(rules);
    player_ = std::make_unique<PlayerData>(&rules);
    cells_->SetPlayerData(player_.get());
    merge_ = root_.addComponent<MergeGameManager>();
    merge_->itemRules = &rules;
    merge_->cellDataMgr = cells_.get();
    merge_->playerData = player_.get();
    // The three pointers have to be set before start. The guide cells, selection and drag locks
    // are copied in after it, so that nothing start does can overwrite them.
    merge_->start();
    for (Index g : live.Guide()) merge_->AddGuide(g);
    merge_->Recorder().selected = live.Recorder().selected;
    merge_->Recorder().dragLocked = live.Recorder().dragLocked;
  }
  ~BoardCopy() {
    // The component holds raw pointers to cells_ and player_, so it is removed here, before the
    // members are destroyed. The panels are not put back by this class; probeOpening does that
    // once after its last copy.
    root_.removeComponent(merge_);
    eng::services().settings = previous_;
  }
  MergeGameManager& Merge() { return *merge_; }
  CellDataMgr& Cells() { return *cells_; }

 private:
  // Held by value, so whatever a tried action saves ends with this copy and the next one starts
  // from the same snapshot.
  eng::MemorySettingsStore store_;
  eng::SettingsStore* previous_ = nullptr;
  GuidePanels panels_;
  eng::Node root_;
  std::unique_ptr<CellDataMgr> cells_;
  std::unique_ptr<PlayerData> player_;
  MergeGameManager* merge_ = nullptr;
};

}  // namespace

// Problems are appended to c.problems, and log may be null when no transcript is wanted. The set
// reversed names merge steps to drag from the second cell to the first; a play with a non-empty
// set skips the opening probes and the early experience check, which are done by the plain play.
void PlayGuide(Content& c, std::vector<std::string>* log, const std::set<int>& reversed) {
  // A new player: an empty store, the content's texts, a fixed clock.
  auto store = std::make_unique<eng::MemorySettingsStore>();
  eng::SettingsStore* previousStore = eng::services().settings;
  eng::services().settings = store.get();
  eng::setClock(std::make_shared<eng::ManualClock>());
  auto previousLevel = spdlog::get_level();
  // Logging is silenced for the whole play, including the many rejected drags of the probes, and
  // the earlier level returns at the end.
  spdlog::set_level(spdlog::level::off);
  GlobalData::commonJson.clear();
  // The rules find their texts under the package path, so "playerLv.json" is stored as
  // "json/playerLv.json". Clearing first keeps texts of an earlier play out.
  for (const auto& [name, text] : c.texts) GlobalData::commonJson["json/" + name] = text;

  GuidePanels panels;
  GamePanels::Set(&panels);
  TutorCounter tutor;
  EventDispatcher::Register(EventName::TutorEvent, &tutor, &TutorCounter::OnTutorEvent);

  GlobalData data;
  InitGameData(data);
  CellDataMgr& cells = *data.CellItemDatas;
  PlayerData& player = *data.PlayerData;

  eng::Node root("ContentCheck");
  auto* orders = root.addComponent<TaskMgr>();
  orders->cells = &cells;
  orders->player = &player;
  orders->InitData();
  auto* merge = root.addComponent<MergeGameManager>();
  merge->itemRules = data.ItemRules.get();
  merge->cellDataMgr = &cells;
  merge->playerData = &player;
  merge->start();

  int step = 0;
  bool failed = false;
  std::string variant;
  // With steps 3 and 5 reversed this builds " (the merges of steps 3, 5 dragged the other way
  // round)", which is added to the entry of each failure so the maker can tell which play broke.
  for (int n : reversed) variant += (variant.empty() ? " (the merges of steps " : ", ") + std::to_string(n);
  if (!variant.empty()) variant += " dragged the other way round)";
  // Recording a failure also stops the guide, since every later step tests this flag. The lambda
  // returns nothing, which lets the step lambdas leave with "return fail(...)".
  auto fail = [&](const std::string& file, const std::string& what) {
    c.problems.push_back({file, "guide step " + std::to_string(step) + variant, what});
    failed = true;
  };
  auto done = [&](const std::string& what) {
    if (log) log->push_back("step " + std::to_string(step) + ": " + what);
  };
  // Showing step N stores N + 1; the action's sender then fires "TutorEvent".
  auto show = [&](int n) {
    step = n;
    PlayerSaving::setInteger(kTutorIndex, n + 1);
  };
  // What a screen sends itself (gift button, order strip and panel, reward and level panels).
  auto screenSends = [&] { EventDispatcher::Send(EventName::TutorEvent); };

  auto gift = [&](int n) {
    show(n);
    // This check must come before giftList.back(), which is undefined on an empty list.
    if (player.getGiftCount() <= 0) return fail("originalitem.json", "no gift is pending for the gift button");
    int32_t next = player.giftList.back().id;
    screenSends();
    // The free cell is read before the gift is placed, because afterwards it is taken and could no
    // longer be named in the log.
    Index to = cells.GetFreeIndex();
    if (to.IsNone() || !merge->PlaceNextGift())
      return fail("originalitem.json", "the gift " + std::to_string(next) + " finds no free cell");
    done("gift " + std::to_string(next) + " lands at " + CellName(to));
  };
  // Inside a step's opening the player can press any item whose cell the opening overlaps and
  // drop it on any cell. Every such tap and drag is tried on a copy of the board: one that
  // fires "TutorEvent" other than the step's own action moves the guide on without its result.
  auto probeOpening = [&](int n, const Opening& o, Index a, Index b, bool tap) {
    const std::string expected = tap ? "a tap on " + CellName(a) : CellName(a) + " onto " + CellName(b);
    // The hint pair is read from the live board before any copy exists; isHint accepts it in
    // either order, since the player may drag either item of the pair.
    const std::vector<Index> hint = cells.GetMergeTitpIndex();
    auto isHint = [&](Index p, Index q) {
      return hint.size() == 2 && ((hint[0] == p && hint[1] == q) || (hint[0] == q && hint[1] == p));
    };
    auto leak = [&](const std::string& action) {
      c.problems.push_back({"originalitem.json", "guide step " + std::to_string(n),
                            "inside the opening over " + CellName(o.centre) + ", " + action +
                                " also fires the guide's event; the step expects " + expected});
    };
    // The copies restore from the store, not from memory, so the current board has to be written
    // out before the snapshot is taken.
    cells.WriteData();
    const eng::MemorySettingsStore snapshot = *store;
    // The live game hears nothing of the copies.
    const Index selected = merge->Recorder().selected;
    const std::vector<Index> locks = merge->Recorder().dragLocked;
    const int events = tutor.count;
    // The dispatcher is global, so events sent by a copy would otherwise reach the live managers
    // too. The live merge manager is shut down and the orders' item listener removed for the
    // length of the probe; both must come back below or later steps would run without them.
    merge->onDestroy();
    EventDispatcher::UnRegister(EventName::CellItem_Change, orders, &TaskMgr::OnItemChangeCallback);

    for (Index from : CellsUnder(o)) {
      const CellData* d = cells.GetCellData(from);
      // Boxed items are left out altogether. Locked ones are tapped but, by the ShowType test
      // further down, not dragged.
      if (!d || d->ShowType == ShowType::BoxUnlock) continue;
      {
        // Twice: the first tap only selects an item that is not selected yet.
        BoardCopy copy(snapshot, *data.ItemRules, *merge);
        // Counted after the copy is built, so events sent while restoring the board are not blamed
        // on the tap.
        int before = tutor.count;
        copy.Merge().TapCell(from);
        if (tutor.count == before) copy.Merge().TapCell(from);
        // In a tap step the scripted cell may fire the event; in a merge step no tap may.
        if (tutor.count != before && !(tap && from == a)) leak("tapping " + ItemAt(cells, from));
      }
      if (d->ShowType != ShowType::Normal) continue;
      for (int32_t x = 0; x < CellDataMgr::kColumns; ++x)
        for (int32_t y = 0; y < CellDataMgr::kRows; ++y) {
          Index to{x, y};
          if (to == from) continue;
          // Every drag gets a fresh copy, because a merge or move would change the board for the
          // next attempt.
          BoardCopy copy(snapshot, *data.ItemRules, *merge);
          int before = tutor.count;
          copy.Merge().DragCell(from, to);
          // Both directions of the scripted pair are allowed, since the opening accepts either.
          // For a tap step no drag is scripted, so one that fires the event is reported.
          bool scripted = !tap && ((from == a && to == b) || (from == b && to == a));
          if (tutor.count != before && !scripted)
            leak("dragging " + ItemAt(cells, from) + " onto " + ItemAt(cells, to) +
                 (isHint(from, to) ? " (the merge hint points at this pair)" : ""));
        }
    }

    // Undoes the probe. Panels, settings and the manager instance must point at the live objects
    // before start runs again, and selection and drag locks are written after it, as in BoardCopy.
    tutor.count = events;
    GamePanels::Set(&panels);
    eng::services().settings = store.get();
    MergeGameManager::Instance = merge;
    merge->start();
    merge->Recorder().selected = selected;
    merge->Recorder().dragLocked = locks;
    EventDispatcher::Register(EventName::CellItem_Change, orders, &TaskMgr::OnItemChangeCallback);
  };
  const Opening boardOpening{{3, 4}, 900, 560};

  // Reversing step 3 drags [4,4] onto [3,4], leaving the result on [3,4]. Later steps that start
  // from Guide().back() follow it there.
  auto mergeDrag = [&](int n, Index from, Index to, const std::string& file) {
    show(n);
    // The openings take either direction of the scripted pair; the other way round leaves the
    // result on the other cell, which a variant of the play follows.
    if (reversed.count(n)) std::swap(from, to);
    if (reversed.empty()) probeOpening(n, boardOpening, from, to, false);
    // Described before the drag, because a move or swap would already have changed both cells by
    // the time a failure is reported.
    std::string before = Describe(cells, from) + " and " + Describe(cells, to);
    size_t guideBefore = merge->Guide().size();
    int events = tutor.count;
    if (!merge->DragCell(from, to)) return fail(file, "the item at " + CellName(from) + " cannot be dragged: " + before);
    // A drag can succeed as a plain move or swap. Only a merge adds its target cell to the guide
    // list, so one more entry ending in that target is the proof.
    if (merge->Guide().size() != guideBefore + 1 || merge->Guide().back() != to)
      return fail(file, "dragging " + CellName(from) + " onto " + CellName(to) + " is not a merge: " + before);
    if (tutor.count != events + 1) return fail(file, "the merge onto " + CellName(to) + " does not advance the guide");
    done("merge " + CellName(from) + " onto " + CellName(to) + " makes " + std::to_string(cells.GetCellData(to)->Id));
  };
  auto produce = [&](int n) {
    show(n);
    // The producer is wherever the last merge left its result, not a fixed cell, and an empty
    // guide list gives no cell at all.
    Index at = merge->Guide().empty() ? Index::None() : merge->Guide().back();
    const CellData* p = cells.GetCellData(at);
    if (!p || p->DataType != DataType::Container)
      return fail("mergeitemdata.json", "the last merge result at " + CellName(at) + " is not a recovering producer: " +
                                            Describe(cells, at));
    if (reversed.empty()) probeOpening(n, {at, 150, 150}, at, at, true);
    int events = tutor.count, before = Occupied(cells), energy = player.StrengthNum();
    // Datas() is ordered column by column, so cell {4,5} sits at 4 * kRows + 5; the search for the
    // new product below uses the same formula.
    std::vector<bool> wasEmpty;
    for (const auto& d : cells.Datas()) wasEmpty.push_back(!d.has_value());
    merge->TapCell(at);
    if (tutor.count != events + 1) return fail("mergeitemdata.json", "tapping the producer at " + CellName(at) + " does not produce");
    // One tap must add one item and cost one energy. The event alone does not show that a product
    // found room.
    if (Occupied(cells) != before + 1 || player.StrengthNum() != energy - 1)
      return fail("originalitem.json", "the producer at " + CellName(at) + " has no free cell for its product");
    std::string where;
    for (int32_t x = 0; x < CellDataMgr::kColumns; ++x)
      for (int32_t y = 0; y < CellDataMgr::kRows; ++y)
        if (wasEmpty[x * CellDataMgr::kRows + y] && cells.GetCellData({x, y}))
          where = std::to_string(cells.GetCellData({x, y})->Id) + " at " + CellName({x, y});
    done("tap " + CellName(at) + " produces " + where);
  };

  for (int n : {1, 2}) {
    if (!failed) gift(n);
  }
  if (!failed) mergeDrag(3, {3, 4}, {4, 4}, "originalitem.json");
  if (!failed) gift(4);
  if (!failed) mergeDrag(5, {3, 4}, {4, 4}, "originalitem.json");
  // The source is the result cell of step 5, which depends on the direction that merge was dragged
  // in.
  if (!failed) mergeDrag(6, merge->Guide().back(), {4, 5}, "originalitem.json");
  const Index guideProducer{4, 5};
  if (!failed) {
    show(7);
    int32_t made = cells.GetCellData({4, 5})->Id;
    // The game shows this panel only for a producer the player has not made before, so content
    // that makes something else here leaves the guide waiting.
    if (std::find(panels.newProducers.begin(), panels.newProducers.end(), made) == panels.newProducers.end())
      fail("mergeitemdata.json", "the merge of step 6 makes " + std::to_string(made) +
                                     ", which is no new producer: the new-producer panel whose closing ends this step does not open");
    else {
      screenSends();
      done("the new-producer panel shows " + std::to_string(made));
    }
  }
  if (!failed) produce(8);
  if (!failed) produce(9);
  if (!failed) mergeDrag(10, {3, 4}, {3, 3}, "originalitem.json");
  if (!failed) {
    show(11);
    // Step 12 takes the front of this list, so it must not be empty from here on.
    if (!orders->CurrentGroupData() || orders->CurrentDatas().empty())
      fail("taskGroup.json", "the orders strip has no order to show");
    else {
      screenSends();
      done("the orders strip opens the order list");
    }
  }
  if (!failed) {
    show(12);
    const TaskData* first = orders->CurrentDatas().front();
    int events = tutor.count;
    // Readiness is tested apart from delivery, so the maker learns whether the board lacks the
    // demanded item or the order itself is refused.
    if (!orders->IsCanCompleted(orders->ConvertTaskItem(first->taskId, first->demandItem)))
      fail("taskGroup.json", "order " + first->taskId + " demands " + first->demandItem +
                                 ", which the board does not hold free after step 10");
    else if (!orders->DoTask(first->taskId))
      fail("taskGroup.json", "order " + first->taskId + " cannot be delivered");
    else if (tutor.count != events + 1)
      fail("taskGroup.json", "delivering order " + first->taskId + " does not advance the guide");
    else
      done("order " + first->taskId + " delivered");
  }
  if (!failed) {
    show(13);
    screenSends();
    done("the order list closes");
  }
  // Step 14 shows nothing: the player finishes the rest of stage 1 on their own, and the
  // order list's progress bar, full at last, fires the guide's event. Played greedily: deliver
  // what is ready, merge towards what is demanded, otherwise tap the guide's producer.
  if (!failed) {
    show(14);
    // Step 14 leaves the screen free until stage1's reward. A level-1 bar filled before it
    // lets the player open or claim the level panel early, and steps 15 and 17 then wait for
    // what has already happened. Count what the player can turn into experience by then,
    // leaving out what recovering producers draw by chance: experience held, every experience
    // item on the board (boxes open through merges, locks for diamonds) merged as far as it
    // pays, the most the board's chests and one-shot producers can hold, and the rewards of
    // the open stage1 orders.
    std::map<int32_t, int32_t> expItems;
    // An upper estimate: held experience, then board items, chests and open order rewards are
    // added to it below.
    int32_t most = player.CurExp();
    for (const auto& d : cells.Datas()) {
      if (!d) continue;
      if (ExpOf(*data.ItemRules, d->Id) > 0) ++expItems[d->Id];
      if (d->DataType == DataType::Container_Chest || d->DataType == DataType::Container_Disposable) {
        // Each draw left in stock is counted as the best item the producer can give: with a best
        // of 10 and a stock of 3 this adds 30.
        int32_t best = 0;
        for (int32_t id : data.ItemRules->GetItemProductionIds(d->Id).value_or(std::vector<int32_t>{}))
          best = std::max(best, ExpOf(*data.ItemRules, id));
        most += best * d->CurStock;
      }
    }
    for (const TaskData* t : orders->CurrentDatas())
      for (const auto& e : TaskMgr::ConvertTaskItemToList(t->taskId, t->rewardItem).value_or(std::vector<SimpleItemData>{}))
        most += ExpOf(*data.ItemRules, e.itemID) * e.count;
    most += MostExp(*data.ItemRules, expItems);
    auto need = player.GetCurLvNeedExp(1);
    // Reaching the need exactly also fills the bar. The problem is added directly and not through
    // fail, so the play goes on and can still find faults in later steps.
    if (reversed.empty() && need && most >= *need)
      c.problems.push_back({"playerLv.json", "guide step 14",
                            "before the stage1 reward the player can reach " + std::to_string(most) +
                                " experience (board, chests and stage1 order rewards), which fills the level 1 bar of " +
                                std::to_string(*need) + ": the level panel opens before the guide asks for it"});
    int events = tutor.count, actions = 0, delivered = 0;
    // An id is the species times 100 plus the level, so a demand for 10104 means species 101 at
    // level 4. An item of that species at level 2 is worth merging, while one at level 4 is not,
    // which keeps a demanded item from being merged away.
    auto demandedAbove = [&](const CellData& d) {
      for (const TaskData* t : orders->CurrentDatas())
        for (auto& [id, n] : orders->ConvertTaskItem(t->taskId, t->demandItem).value_or(TaskItemMap{}))
          if (id / 100 == d.Species && id % 100 > d.Level) return true;
      return false;
    };
    // Cells are numbered x * kRows + y and b starts after a, so each pair is looked at once. Only
    // free, ordinary items with the same id below their top level are merged, and the first
    // fitting pair ends the search.
    auto mergeTowardsDemand = [&] {
      for (int32_t a = 0; a < CellDataMgr::kColumns * CellDataMgr::kRows; ++a)
        for (int32_t b = a + 1; b < CellDataMgr::kColumns * CellDataMgr::kRows; ++b) {
          Index ia{a / CellDataMgr::kRows, a % CellDataMgr::kRows}, ib{b / CellDataMgr::kRows, b % CellDataMgr::kRows};
          const CellData* da = cells.GetCellData(ia);
          const CellData* db = cells.GetCellData(ib);
          if (!da || !db || da->Id != db->Id || da->ShowType != ShowType::Normal || db->ShowType != ShowType::Normal) continue;
          if (da->DataType != DataType::Normal || da->Level >= da->MaxLevel || !demandedAbove(*da)) continue;
          return merge->DragCell(ia, ib);
        }
      return false;
    };
    // Each pass is one delivery, one merge or one tap, and the limit of 40 ends the play when the
    // orders cannot be finished.
    while (!failed && !orders->CurrentDatas().empty() && actions < 40) {
      ++actions;
      const TaskData* ready = nullptr;
      for (const TaskData* t : orders->CurrentDatas())
        if (orders->IsCanCompleted(orders->ConvertTaskItem(t->taskId, t->demandItem))) ready = t;
      if (ready) {
        // The id is copied because ready points at an open order, and delivering changes the open
        // orders.
        std::string id = ready->taskId;
        if (!orders->DoTask(id)) fail("taskGroup.json", "order " + id + " is ready but cannot be delivered");
        ++delivered;
        continue;
      }
      if (mergeTowardsDemand()) continue;
      const CellData* p = cells.GetCellData(guideProducer);
      if (!p || p->DataType != DataType::Container) {
        fail("taskGroup.json", "stage1 still has open orders and the guide's producer is gone");
        break;
      }
      int before = Occupied(cells);
      // The first tap on an unselected producer only selects it, so a tap without a product counts
      // as a failure only if the producer was selected before.
      bool selected = merge->View().IsSelected(guideProducer);
      merge->TapCell(guideProducer);
      if (selected && Occupied(cells) != before + 1) {
        fail("taskGroup.json", "the open stage1 orders cannot be finished: the producer at " + CellName(guideProducer) +
                                   " stops producing (stock " + std::to_string(p->CurStock) + ", energy " +
                                   std::to_string(player.StrengthNum()) + ")");
        break;
      }
    }
    // The group must still be stage1 with no open orders, since step 15 takes its reward. The
    // empty branch keeps an earlier failure from being reported twice.
    const TaskGroupData* g = orders->CurrentGroupData();
    if (failed) {
    } else if (!g || g->id != "stage1" || !orders->CurrentDatas().empty()) {
      std::string open;
      for (const TaskData* t : orders->CurrentDatas()) open += " " + t->taskId;
      fail("taskGroup.json", "stage1 still has open orders after 40 moves of free play:" + open);
    } else if (tutor.count != events) {
      fail("taskGroup.json", "finishing stage1 by free play fires the guide's event before the stage is complete");
    } else {
      screenSends();
      done("free play: " + std::to_string(delivered) + " more order(s) delivered in " + std::to_string(actions) +
           " moves; stage1 is complete");
    }
  }
  if (!failed) {
    show(15);
    // Taking the reward must open exactly one reward panel and fire the event at least once; the
    // list that panel received is what step 16 grants.
    int events = tutor.count;
    size_t lists = panels.rewardLists.size();
    if (!orders->GetGroupReward("stage1", 1) || panels.rewardLists.size() != lists + 1)
      fail("taskGroup.json", "the stage1 reward cannot be taken");
    else if (tutor.count < events + 1)
      fail("taskGroup.json", "taking the stage1 reward does not advance the guide");
    else
      done("stage1 reward " + ItemListText(panels.rewardLists.back()) + " offered");
  }
  if (!failed) {
    show(16);
    screenSends();
    player.GrantRewardItems(panels.rewardLists.back(), 1);
    done("stage1 reward collected");
  }
  if (!failed) {
    show(17);
    // A missing level row gives no value, so it is tested before being read and is named in the
    // message.
    auto need = player.GetCurLvNeedExp(1);
    if (player.CurLevle() != 1 || !need || player.CurExp() < *need)
      fail("playerLv.json", "the experience bar is not full at level 1: " + std::to_string(player.CurExp()) + " of " +
                                (need ? std::to_string(*need) : std::string("(no row for level 1)")) +
                                " after the stage1 reward");
    else {
      screenSends();
      done("level 1 experience bar full (" + std::to_string(player.CurExp()) + "/" + std::to_string(*need) + ")");
    }
  }
  if (!failed) {
    show(18);
    auto rewards = player.GetCurLvRewardItemIds(1);
    // The comma expression sends the event first and then claims the level, and neither happens
    // when the reward list is empty. The list was read before the claim and is granted after it.
    if (rewards.empty())
      fail("playerLv.json", "level 1 has no reward to take");
    else if (screenSends(), !player.LvUP())
      fail("playerLv.json", "level 1 cannot be claimed");
    else {
      player.GrantRewardItems(rewards, 1);
      done("level 1 reward " + ItemListText(rewards) + " taken, now level " + std::to_string(player.CurLevle()));
    }
  }
  if (!failed) {
    show(19);
    screenSends();
    done("the level panel closes");
  }
  if (!failed) {
    show(20);
    // The gift comes from the level 1 reward granted in step 18, which is why an empty gift list
    // is blamed on playerLv.json here and not on the starting items.
    if (player.getGiftCount() <= 0)
      fail("playerLv.json", "no gift is pending for the gift button: the level 1 reward needs an item that is not a consumable");
    else {
      int32_t next = player.giftList.back().id;
      screenSends();
      Index to = cells.GetFreeIndex();
      if (to.IsNone() || !merge->PlaceNextGift())
        fail("originalitem.json", "the gift " + std::to_string(next) + " finds no free cell");
      else
        done("gift " + std::to_string(next) + " lands at " + CellName(to));
    }
  }
  if (!failed) {
    // The last step only stores its index, 22, and waits for no event.
    show(21);
    done("guide finished");
  }

  // Reached after a failure as well, since the steps leave only their own lambdas. The counter,
  // panels and game data are locals, so every global reference to them is dropped here. The
  // components go while the board and player they point at still exist, and the caller's store
  // returns last.
  EventDispatcher::UnRegister(EventName::TutorEvent, &tutor, &TutorCounter::OnTutorEvent);
  root.removeComponent(merge);
  root.removeComponent(orders);
  SetCurrentGameData(nullptr);
  GamePanels::Set(nullptr);
  spdlog::set_level(previousLevel);
  eng::services().settings = previousStore;
}

}  // namespace contentcheck
