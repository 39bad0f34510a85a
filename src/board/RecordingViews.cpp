/*
 * Implements the board view and the panels without a screen by writing calls down as lines of text
 * that a test can search. The board view also keeps the selection and the cells barred from
 * dragging, and updates them as items move or vanish, because the board rules read both back to
 * decide what a tap or drag does. The panels keep the latest tips bar with its callbacks, so a
 * test can press its buttons. At the end, a process-wide pointer chooses between panels set from
 * outside and the recording ones.
 */
#include <algorithm>

#include "board/CellDataMgr.h"
#include "board/IBoardView.h"
#include "board/IGamePanels.h"
#include "common/TaskData.h"

namespace {
// A long headless run must not grow the history without bound: keep the recent part.
constexpr size_t kKeep = 4096;
template <class V>
void trim(V& v) {
  // Cuts back to 4096 entries only once there are more than 8192, so the cost of shifting the
  // vector is paid rarely. Positions in the history change when that happens.
  if (v.size() > 2 * kKeep) v.erase(v.begin(), v.end() - kKeep);
}
}  // namespace

// The form "[3,4]" is part of the recorded lines, so changing it breaks exact searches through
// Called.
std::string ToString(Index i) { return "[" + std::to_string(i.X) + "," + std::to_string(i.Y) + "]"; }

// ---------------------------------------------------------------- RecordingBoardView

void RecordingBoardView::rec(std::string s) {
  calls.push_back(std::move(s));
  trim(calls);
}

void RecordingBoardView::follow(Index from, Index to) {
  for (auto& l : dragLocked)
    if (l == from) l = to;
}

// Matches a whole line, arguments included, and finds only what trim has kept.
bool RecordingBoardView::Called(const std::string& call) const {
  return std::find(calls.begin(), calls.end(), call) != calls.end();
}

size_t RecordingBoardView::CountPrefix(const std::string& prefix) const {
  // rfind with position 0 tests the start of the line alone. The prefix "AddItem" also counts
  // AddItem2 lines; "AddItem " with the space does not.
  return std::count_if(calls.begin(), calls.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; });
}

// Forgets the selection and the drag locks but keeps the recorded calls.
void RecordingBoardView::Init(CellDataMgr&) {
  rec("Init");
  selected = Index::None();
  dragLocked.clear();
}

void RecordingBoardView::MoveItem(Index start, Index end) {
  rec("MoveItem " + ToString(start) + " " + ToString(end));
  // Locks belong to items, so they travel with them, and the two cells swap. Comparing with the
  // values from before the move keeps a lock that went from start to end from being sent back.
  std::vector<Index> locks = dragLocked;
  for (size_t i = 0; i < locks.size(); ++i) {
    if (locks[i] == start) dragLocked[i] = end;
    else if (locks[i] == end) dragLocked[i] = start;
  }
  if (selected == start) selected = end;
  else if (selected == end) selected = start;
}

void RecordingBoardView::MoveItem(Index start, Index end, Index newIndex) {
  rec("MoveItem " + ToString(start) + " " + ToString(end) + " " + ToString(newIndex));
  // The dragged item goes from start to end and the pushed one from end to newIndex; the third
  // case completes the rotation. The selection ends on the dragged item whatever it was before.
  std::vector<Index> locks = dragLocked;
  for (size_t i = 0; i < locks.size(); ++i) {
    if (locks[i] == start) dragLocked[i] = end;
    else if (locks[i] == end) dragLocked[i] = newIndex;
    else if (locks[i] == newIndex) dragLocked[i] = start;
  }
  selected = end;
}

void RecordingBoardView::ResetPos(Index index) { rec("ResetPos " + ToString(index)); }

void RecordingBoardView::AddItem2(Index start, Index end) {
  rec("AddItem2 " + ToString(start) + " " + ToString(end));
  // The dragged item is used up by the merge and its lock goes with it, while a lock on the target
  // cell stays. The selection is set here because CellItemDragEnd does not set it after a merge.
  std::erase(dragLocked, start);
  selected = end;
}

void RecordingBoardView::PlayMergeSpine(Index index) { rec("PlayMergeSpine " + ToString(index)); }
void RecordingBoardView::AddItem(Index index, Index newIndex) {
  rec("AddItem " + ToString(index) + " " + ToString(newIndex));
}
void RecordingBoardView::AddGiftItem(Index newIndex) { rec("AddGiftItem " + ToString(newIndex)); }

void RecordingBoardView::ReduceCurStock(Index index) { rec("ReduceCurStock " + ToString(index)); }

void RecordingBoardView::UseEffestItem(int32_t id, Index index) {
  rec("UseEffestItem " + std::to_string(id) + " " + ToString(index));
  // Without this the next item placed in the cell would inherit the lock.
  std::erase(dragLocked, index);
  if (selected == index) selected = Index::None();
}

void RecordingBoardView::SellItem(Index index) {
  rec("SellItem " + ToString(index));
  std::erase(dragLocked, index);
  if (selected == index) selected = Index::None();
}

void RecordingBoardView::UpdateItemShowType(Index index) { rec("UpdateItemShowType " + ToString(index)); }
void RecordingBoardView::FreeSpeedUpItem(Index index) { rec("FreeSpeedUpItem " + ToString(index)); }
void RecordingBoardView::SkipRecoverItem(Index index) { rec("SkipRecoverItem " + ToString(index)); }

void RecordingBoardView::TaskCompleteDeletItem(const std::vector<Index>& list) {
  std::string s = "TaskCompleteDeletItem";
  for (auto i : list) {
    // The whole order becomes one line, such as "TaskCompleteDeletItem [1,2] [3,4]", with the
    // cells in the order they were given.
    s += " " + ToString(i);
    std::erase(dragLocked, i);
    if (selected == i) selected = Index::None();
  }
  rec(std::move(s));
}

// Sets the selection and does not toggle it: a second tap leaves the cell selected, which
// OnClickCellItem relies on to act on it.
void RecordingBoardView::SwitchSelectedState(Index index) {
  rec("SwitchSelectedState " + ToString(index));
  selected = index;
}

void RecordingBoardView::CloseAllSelectedState() {
  rec("CloseAllSelectedState");
  selected = Index::None();
}

void RecordingBoardView::SetCanDrag(Index index, bool canDrag) {
  rec(std::string("SetCanDrag ") + ToString(index) + (canDrag ? " true" : " false"));
  // Removing the cell first keeps it from being listed twice, so one later call with true is
  // enough to lift the lock.
  std::erase(dragLocked, index);
  if (!canDrag) dragLocked.push_back(index);
}

// The list holds the exceptions: a cell not in it can be dragged from, as far as the view is
// concerned.
bool RecordingBoardView::CanDrag(Index index) const {
  return std::find(dragLocked.begin(), dragLocked.end(), index) == dragLocked.end();
}

void RecordingBoardView::PlayMergeAni(Index a, Index b) { rec("PlayMergeAni " + ToString(a) + " " + ToString(b)); }
void RecordingBoardView::KillMergeAni() { rec("KillMergeAni"); }
void RecordingBoardView::ShowSpine1(Index a, Index b) { rec("ShowSpine1 " + ToString(a) + " " + ToString(b)); }
void RecordingBoardView::HideSpine1() { rec("HideSpine1"); }
void RecordingBoardView::RefrshItemFinishState() { rec("RefrshItemFinishState"); }

// ---------------------------------------------------------------- RecordingGamePanels

void RecordingGamePanels::TipsInitWindow(int32_t itemid, bool unlock, bool isEmpty,
                                         std::function<void(int32_t)> unlockAction,
                                         std::function<void(int32_t)> sellAction, std::function<void()> freeBtnAction,
                                         std::function<void()> skipAction) {
  // The line carries the id and the two flags but not the callbacks; a cleared bar reads
  // "TipsInitWindow -1 true false".
  calls.push_back("TipsInitWindow " + std::to_string(itemid) + (unlock ? " true" : " false") +
                  (isEmpty ? " true" : " false"));
  trim(calls);
  // The bar keeps callbacks it is not given, as the real one does.
  tips.itemid = itemid;
  tips.unlock = unlock;
  tips.isEmpty = isEmpty;
  // Both flags true replaces the speed-up and skip callbacks. Otherwise a real item replaces one
  // callback, sell when unlocked or unlock when locked, and id -1 replaces none. A test should
  // therefore look at itemid and the flags before pressing a button, since older callbacks may
  // still be held.
  if (unlock && isEmpty) {
    tips.freeBtnAction = std::move(freeBtnAction);
    tips.skipAction = std::move(skipAction);
  } else if (itemid != -1) {
    if (unlock)
      tips.sellAction = std::move(sellAction);
    else
      tips.unlockAction = std::move(unlockAction);
  }
}

void RecordingGamePanels::TipsResting(int64_t endMs, int32_t totalSeconds, int32_t skipcost) {
  // These fields keep their values through later TipsInitWindow calls, so they can describe an
  // earlier item. The end time is stored here but left out of the recorded line.
  tips.restEndMs = endMs;
  tips.restTotalSeconds = totalSeconds;
  tips.skipcost = skipcost;
  calls.push_back("TipsResting " + std::to_string(totalSeconds) + " " + std::to_string(skipcost));
  trim(calls);
}

void RecordingGamePanels::ShowDiamondsShort(int32_t need, int32_t have) {
  // The price comes first, then what the player has: "ShowDiamondsShort 20 5".
  calls.push_back("ShowDiamondsShort " + std::to_string(need) + " " + std::to_string(have));
  trim(calls);
}

void RecordingGamePanels::ShowBoardFull() {
  calls.push_back("ShowBoardFull");
  trim(calls);
}

void RecordingGamePanels::ShowTaskCompleteWindow(const TaskData& data) {
  calls.push_back("ShowTaskCompleteWindow " + data.taskId);
  bannerTaskIds.push_back(data.taskId);
  trim(calls);
  trim(bannerTaskIds);
}

void RecordingGamePanels::ShowMergeNewContainerPanel(int32_t id) {
  calls.push_back("ShowMergeNewContainerPanel " + std::to_string(id));
}

void RecordingGamePanels::ShowMoreEnergyPanel() { calls.push_back("ShowMoreEnergyPanel"); }

void RecordingGamePanels::ShowRewardPanel(const std::vector<SimpleItemData>& rewards) {
  std::string s = "ShowRewardPanel";
  // Rewards are written as id:count, so two of item 10401 read " 10401:2"; the full list is kept
  // in rewardLists as well.
  for (auto& r : rewards) s += " " + std::to_string(r.itemID) + ":" + std::to_string(r.count);
  calls.push_back(std::move(s));
  rewardLists.push_back(rewards);
  trim(calls);
  trim(rewardLists);
}

void RecordingGamePanels::CloseTaskPanel() { calls.push_back("CloseTaskPanel"); }

void RecordingGamePanels::PlaySoundByName(const std::string& name) {
  // Sounds have their own history, so Called does not find them.
  sounds.push_back(name);
  trim(sounds);
}

bool RecordingGamePanels::Called(const std::string& call) const {
  return std::find(calls.begin(), calls.end(), call) != calls.end();
}

void RecordingGamePanels::Clear() {
  calls.clear();
  sounds.clear();
  // Also drops the held callbacks, which may refer to a manager that is about to go away.
  tips = Tips{};
  rewardLists.clear();
  bannerTaskIds.clear();
}

namespace GamePanels {
namespace {
// Null selects the recording panels. The pointer does not own its target, so panels must be unset
// with Set(nullptr) before they are destroyed.
IGamePanels* current = nullptr;
}
RecordingGamePanels& Recorder() {
  // Created on first use, so Get has something to return even when Set has not been called.
  static RecordingGamePanels r;
  return r;
}
IGamePanels& Get() { return current ? *current : Recorder(); }
void Set(IGamePanels* panels) { current = panels; }
}  // namespace GamePanels
