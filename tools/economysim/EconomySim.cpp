#include "EconomySim.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>

#include <spdlog/spdlog.h>

#include "board/CellDataMgr.h"
#include "board/GameDataInit.h"
#include "board/IBoardView.h"
#include "board/IGamePanels.h"
#include "board/MergeGameManager.h"
#include "catalogue/ItemRules.h"
#include "common/ClientTimer.h"
#include "common/GameData.h"
#include "common/GlobalData.h"
#include "common/PlayerSaving.h"
#include "engine/core/Clock.h"
#include "engine/core/Services.h"
#include "engine/platform/SettingsStore.h"
#include "engine/scene/Node.h"
#include "orders/TaskMgr.h"
#include "progression/PlayerData.h"

namespace economysim {

namespace {

// Content::Load needs all four of these, and SimWorld hands them to the game under the same names
// with "json/" in front.
const char* const kRuleFiles[] = {"mergeitemdata.json", "originalitem.json", "playerLv.json", "taskGroup.json"};
// The game's first start, 08:00 local on a Monday (the clock's zone is fixed at UTC).
constexpr int64_t kStartUtcMs = 1767254400000;  // 2026-01-01 08:00 UTC
// A buyer pays 10 diamonds for 100 energy; a watcher gets 50 energy for one video.
constexpr int32_t kEnergyPrice = 10, kEnergyBought = 100, kEnergyPerVideo = 50;

// The panels the rules open, as far as the player model reacts to them.
class SimPanels : public IGamePanels {
 public:
  // Reward lists pile up here in the order shown until TakeRewardPanels empties them; nothing is
  // granted by the panel itself.
  std::vector<std::vector<SimpleItemData>> rewardLists;
  bool energyPanel = false;
  void TipsInitWindow(int32_t, bool, bool, std::function<void(int32_t)>, std::function<void(int32_t)>,
                      std::function<void()>, std::function<void()>) override {}
  void ShowTaskCompleteWindow(const TaskData&) override {}
  void ShowMergeNewContainerPanel(int32_t) override {}
  void ShowMoreEnergyPanel() override { energyPanel = true; }
  void ShowRewardPanel(const std::vector<SimpleItemData>& r) override { rewardLists.push_back(r); }
  void CloseTaskPanel() override {}
  void PlaySoundByName(const std::string&) override {}
};

// The board view keeps the selection; the simulator also wants to know where products land.
class SimView : public RecordingBoardView {
 public:
  // This only grows by itself, so TapProducer clears it before a tap to see that tap's products
  // alone.
  std::vector<Index> landed;
  void AddItem(Index index, Index newIndex) override {
    landed.push_back(newIndex);
    RecordingBoardView::AddItem(index, newIndex);
  }
};

// Worth of an item counted in level-1 items, doubling with each level because two equal items
// merge into one: level 1 is 1, level 2 is 2, level 4 is 8. Levels below 1 count as 1.
double Worth(int32_t level) { return std::ldexp(1.0, std::max(0, level - 1)); }

}  // namespace

const char* KindName(PlayerKind k) {
  switch (k) {
    case PlayerKind::Plain: return "plain";
    case PlayerKind::Keeper: return "keeper";
    case PlayerKind::Buyer: return "buyer";
    case PlayerKind::Watcher: return "watcher";
  }
  return "?";
}

// On an unknown name `out` keeps its old value, so a caller can preset a default.
bool KindFromName(const std::string& name, PlayerKind* out) {
  for (PlayerKind k : {PlayerKind::Plain, PlayerKind::Keeper, PlayerKind::Buyer, PlayerKind::Watcher})
    if (name == KindName(k)) {
      *out = k;
      return true;
    }
  return false;
}

// Stops at the first file that cannot be opened; the texts read before it stay in `texts`. `error`
// may be null.
bool Content::Load(const std::string& folder, std::string* error) {
  for (const char* name : kRuleFiles) {
    std::ifstream in(folder + "/" + name, std::ios::binary);
    if (!in) {
      if (error) *error = folder + "/" + name + " cannot be read";
      return false;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    texts[name] = ss.str();
  }
  return true;
}

// Surplus is counted family by family, so a shortage in one does not hide an excess in another.
// With 10 made against 6 demanded and 4 made against none, 8 of 14 is surplus, about 0.57. The
// share is 0 when nothing was made.
double StageStats::SurplusShare() const {
  double made = 0, over = 0;
  for (const auto& [family, worth] : produced) {
    made += worth;
    auto d = demanded.find(family);
    over += std::max(0.0, worth - (d == demanded.end() ? 0.0 : d->second));
  }
  return made > 0 ? over / made : 0;
}

// ------------------------------------------------------------------------------ SimWorld

struct SimWorld::Impl {
  // Replaces the settings service while the world lives, so a run neither reads nor writes the
  // settings of the store that was there before.
  eng::MemorySettingsStore store;
  eng::SettingsStore* previousStore = nullptr;
  std::shared_ptr<eng::ManualClock> clock = std::make_shared<eng::ManualClock>(kStartUtcMs);
  SimPanels panels;
  SimView view;
  GlobalData data;
  eng::Node root{"EconomySim"};
  ClientTimer* timer = nullptr;
  TaskMgr* orders = nullptr;
  MergeGameManager* merge = nullptr;
  // Seconds since the world was built; stage times and day limits use this, while recovery times
  // use the clock's milliseconds.
  double elapsed = 0;

  // Lets the energy countdown and the producers' recovery catch up with the clock, as frames
  // would (a frame recovers at most one unit of a producer, a countdown ends once a frame).
  void CatchUp(float dt) {
    // The clock stands still during the loop, so one reading serves all passes. A long jump can
    // make many units due at once, and each pass works off at most one per producer.
    const int64_t now = ClientTimer::CurTimeStamp();
    // The bound ends the loop even if something stays due, for instance when a due unit is not
    // taken off its list.
    for (int guard = 0; guard < 100000; ++guard) {
      bool due = false;
      const auto& nodes = data.PlayerData->_playerStrengthData._recoverTimeNode;
      if (!nodes.empty() && nodes.front() <= now && timer->GetTimer(ClientTimerName::Player_StrengthRecover)) due = true;
      for (const auto& c : data.CellItemDatas->Datas()) {
        if (!c || !c->IsFreeContainer()) continue;
        if (c->CurStock == 0 && c->RecoverAllTimeNode <= now) due = true;
        if (c->CurStock > 0 && c->CurStock < c->MaxStock && c->RecoverTimeNode && !c->RecoverTimeNode->empty() &&
            c->RecoverTimeNode->front() <= now)
          due = true;
      }
      // `due` was judged before this tick, so the loop ends only after a full pass that began with
      // nothing left to recover.
      timer->Tick(dt);
      merge->RecoverStep();
      if (!due) break;
      // The elapsed time goes into the first pass only; handing it over again would count it
      // several times.
      dt = 0;
    }
  }
};

// The order matters: store, clock and rule texts are in place before InitGameData builds the data,
// and the data exists before the components receive raw pointers into it.
SimWorld::SimWorld(const Content& content, uint32_t seed) : impl_(std::make_unique<Impl>()) {
  Impl& w = *impl_;
  w.previousStore = eng::services().settings;
  eng::services().settings = &w.store;
  eng::setClock(w.clock);
  w.clock->setLocalOffsetSeconds(0);
  GlobalData::commonJson.clear();
  for (const auto& [name, text] : content.texts) GlobalData::commonJson["json/" + name] = text;
  GamePanels::Set(&w.panels);
  // The guide is over: its fixed products still come first, as for every new player.
  PlayerSaving::setInteger("TutorIndex", 22);
  w.timer = w.root.addComponent<ClientTimer>();
  InitGameData(w.data);
  w.data.ItemRules->Seed(seed);
  w.orders = w.root.addComponent<TaskMgr>();
  w.orders->cells = w.data.CellItemDatas.get();
  w.orders->player = w.data.PlayerData.get();
  w.orders->InitData();
  w.merge = w.root.addComponent<MergeGameManager>();
  w.merge->itemRules = w.data.ItemRules.get();
  w.merge->cellDataMgr = w.data.CellItemDatas.get();
  w.merge->playerData = w.data.PlayerData.get();
  w.merge->SetView(&w.view);
  w.merge->start();
  // The energy countdown of a player who starts below full (never for a new one).
  w.data.PlayerData->_playerStrengthData.StartStrengthRecoverCountDown();
}

// Components go first, in reverse order of creation, because they point into the data. The global
// pointers are then cleared or put back, since the data, panels and store they refer to die with
// impl_.
SimWorld::~SimWorld() {
  Impl& w = *impl_;
  w.root.removeComponent(w.merge);
  w.root.removeComponent(w.orders);
  w.root.removeComponent(w.timer);
  SetCurrentGameData(nullptr);
  GamePanels::Set(nullptr);
  eng::services().settings = w.previousStore;
}

CellDataMgr& SimWorld::Cells() { return *impl_->data.CellItemDatas; }
PlayerData& SimWorld::Player() { return *impl_->data.PlayerData; }
TaskMgr& SimWorld::Orders() { return *impl_->orders; }
MergeGameManager& SimWorld::Merge() { return *impl_->merge; }
ItemRules& SimWorld::Rules() { return *impl_->data.ItemRules; }
double SimWorld::Now() const { return impl_->elapsed; }

// Zero or negative time is ignored. The clock moves before CatchUp, which compares recovery times
// with it. Only the tick's float argument is capped at a million seconds; the clock gets the whole
// span.
void SimWorld::Advance(double seconds) {
  if (seconds <= 0) return;
  impl_->clock->advance(seconds);
  impl_->elapsed += seconds;
  impl_->CatchUp(static_cast<float>(std::min(seconds, 1e6)));
}

// Reading also empties the list, so no reward list can be granted twice.
std::vector<std::vector<SimpleItemData>> SimWorld::TakeRewardPanels() { return std::exchange(impl_->panels.rewardLists, {}); }
bool SimWorld::TakeEnergyPanel() { return std::exchange(impl_->panels.energyPanel, false); }

// ------------------------------------------------------------------------------ the player

namespace {

// `d` points at the board's own data and is not owned. After a move that changes the board it may
// no longer hold, so collect the cells again and copy `at` beforehand.
struct Cell {
  Index at;
  const CellData* d;
};

class Player {
 public:
  Player(const Content& content, const SimOptions& o)
      : o_(o), world_(content, o.seed), cells_(world_.Cells()), player_(world_.Player()), orders_(world_.Orders()),
        merge_(world_.Merge()), rules_(world_.Rules()), view_(static_cast<RecordingBoardView&>(merge_.View())) {
    result_.kind = o.kind;
    result_.seed = o.seed;
    result_.sessionsPerDay = o.sessionsPerDay;
    result_.levelRows = static_cast<int32_t>(player_._playerLevel._rules.size());
  }

  // One Step per pass, with the limits checked in between, so a long wait can carry the time
  // somewhat past maxDays. The log level is lowered for the run unless ECONOMYSIM_LOG is set, and
  // put back at the end.
  RunResult Play() {
    spdlog::level::level_enum previous = spdlog::get_level();
    if (!std::getenv("ECONOMYSIM_LOG")) spdlog::set_level(spdlog::level::off);
    BeginStage();
    lastDelivery_ = world_.Now();
    sessionStart_ = world_.Now();
    result_.sessions = 1;
    while (true) {
      if (!orders_.CurrentGroupData()) {
        result_.finished = true;
        break;
      }
      if (world_.Now() > o_.maxDays * 86400.0) {
        result_.stopReason = "out of time after " + std::to_string(int(o_.maxDays)) + " days";
        break;
      }
      // Counts stages already closed; the one just begun is left out of the result in this case.
      if (int(result_.stages.size()) >= o_.maxStages) {
        result_.stopReason = "stage limit";
        break;
      }
      if (world_.Now() - lastDelivery_ > o_.stuckSeconds) {
        result_.stopReason = "stuck in " + Stage().stageName + ": " + StuckWhy();
        break;
      }
      if (!Step()) break;
    }
    // A stage cut short is still recorded, marked incomplete. After a finished game or the stage
    // limit, ClaimStage has already closed the last stage and the current one is empty.
    if (!result_.finished && result_.stopReason != "stage limit") {
      cur_.s.complete = false;
      EndStage();
    }
    result_.totalSeconds = world_.Now();
    result_.levelReached = player_.CurLevle();
    for (const auto& c : cells_.Datas())
      if (c && c->DataType == DataType::Container_Chest) ++result_.chestsLeft;
    spdlog::set_level(previous);
    return result_;
  }

 private:
  struct Current {
    StageStats s;
    std::string stageName;
    std::map<int32_t, int> tapsByFamily;
  };

  Current& Stage() { return cur_; }

  // --------------------------------------------------------------- bookkeeping
  void BeginStage() {
    // Demand is booked for the whole group at once, as level-1 worth per family. An id is the
    // family times 100 plus the level, so two of item 1203 add 2 x 4 = 8 to family 12.
    cur_ = Current{};
    cur_.s.stage = orders_.CurrentStage();
    cur_.s.startSeconds = world_.Now();
    goldAtStart_ = player_.GoldNum();
    if (const TaskGroupData* g = orders_.CurrentGroupData()) {
      cur_.stageName = g->id;
      for (const TaskData& t : g->taskList)
        for (auto [id, n] : Demand(t)) cur_.s.demanded[id / 100] += n * Worth(id % 100);
    }
  }

  // ClaimStage calls this after granting the stage's reward, so gold, diamonds and level include
  // it.
  void EndStage() {
    StageStats& s = cur_.s;
    s.endSeconds = world_.Now();
    s.gold = player_.GoldNum();
    s.diamonds = player_.DiamondsNum();
    s.level = player_.CurLevle();
    // Chests that stood on the board through the whole stage: there when it began, and no
    // chest on their cell was tapped since.
    std::set<std::pair<int32_t, int32_t>> chests;
    for (const Cell& c : All())
      if (c.d->DataType == DataType::Container_Chest && c.d->ShowType != ShowType::BoxUnlock) {
        // X times the number of rows plus Y gives each cell its own number, as Y stays below
        // kRows. TapProducer must use the same formula for its tapped cells to match.
        int32_t cell = c.at.X * CellDataMgr::kRows + c.at.Y;
        chests.insert({cell, c.d->Id});
        // A chest counts only if the same id stood on the same cell at the last stage end. The
        // first stage therefore counts none.
        s.chestsOnBoard += chestsAtLastEnd_.count({cell, c.d->Id}) > 0 && !chestCellsTapped_.count(cell);
      }
    // Replaced only after the loop has compared against the old set; the tapped cells start afresh
    // for the next stage.
    chestsAtLastEnd_ = std::move(chests);
    chestCellsTapped_.clear();
    // Spent gold is added back to the balance change: from 100 to 130 with 50 spent means 80
    // earned.
    s.goldEarned = player_.GoldNum() - goldAtStart_ + s.goldSpent;
    // The taps an order takes at the rate its families were made in this stage.
    auto group = orders_.taskGroupData.find(cur_.stageName);
    // The group is looked up by the name kept at the stage's start, because its reward has been
    // taken by now and the current group may be another.
    if (group != orders_.taskGroupData.end()) {
      const TaskGroupData* g = &group->second;
      for (const TaskData& t : g->taskList) {
        double taps = 0;
        for (auto [id, n] : Demand(t)) {
          int32_t f = id / 100;
          auto made = s.produced.find(f);
          auto tapped = cur_.tapsByFamily.find(f);
          // Worth made per tap. If 8 taps made 12, the rate is 1.5, and an order for two level-3
          // items, worth 8, takes about 5.3 taps. A family never tapped in this stage has rate 0
          // and adds nothing.
          double rate = (made != s.produced.end() && tapped != cur_.tapsByFamily.end() && tapped->second > 0)
                            ? made->second / tapped->second
                            : 0;
          taps += rate > 0 ? n * Worth(id % 100) / rate : 0;
        }
        s.orderTaps.emplace_back(t.taskId, taps);
      }
    }
    result_.stages.push_back(s);
  }

  // The order's demand, read without touching the order manager's state.
  static TaskItemMap Demand(const TaskData& t) {
    // An order whose demand text cannot be converted yields an empty list, so it counts as asking
    // for nothing.
    TaskItemMap m;
    for (const auto& e : TaskMgr::ConvertTaskItemToList(t.taskId, t.demandItem).value_or(std::vector<SimpleItemData>{}))
      m.emplace_back(e.itemID, e.count);
    return m;
  }

  // Books a move that achieved something: it resets the session's idle time, which waiting builds
  // up, and counts as play time.
  void Spend(double seconds) {
    idleInSession_ = 0;
    world_.Advance(seconds);
    cur_.s.playSeconds += seconds;
    ++cur_.s.moves;
  }

  // --------------------------------------------------------------- what the board holds
  std::vector<Cell> All() {
    // Cells come column by column and empty ones are left out. The scans below keep the first of
    // equal candidates, so this order also settles ties.
    std::vector<Cell> v;
    for (int32_t x = 0; x < CellDataMgr::kColumns; ++x)
      for (int32_t y = 0; y < CellDataMgr::kRows; ++y)
        if (const CellData* d = cells_.GetCellData({x, y})) v.push_back({{x, y}, d});
    return v;
  }
  bool HasFreeCell() {
    for (const auto& c : cells_.Datas())
      if (!c) return true;
    return false;
  }
  // Demanded ids of the open orders with the count still missing on the board.
  std::map<int32_t, int32_t> Missing() {
    // Demands are summed over all open orders before the board is counted. If one order wants one
    // of an item and another two, and two stand on the board, one is missing.
    std::map<int32_t, int32_t> want, miss;
    for (const TaskData* t : orders_.CurrentDatas())
      for (auto [id, n] : Demand(*t)) want[id] += n;
    for (auto [id, n] : want) {
      int32_t have = cells_.GetDatasNum(id);
      if (have < n) miss[id] = n - have;
    }
    return miss;
  }
  // Demanded ids of the open orders with the counts they ask for together.
  std::map<int32_t, int32_t> Wanted() {
    std::map<int32_t, int32_t> ids;
    for (const TaskData* t : orders_.CurrentDatas())
      for (auto [id, n] : Demand(*t)) ids[id] += n;
    return ids;
  }
  // A family whose higher levels are producers (the market basket's chain).
  bool LeadsToProducer(int32_t species) {
    const auto* fam = rules_.GetSpecies(species);
    if (!fam) return false;
    for (const ItemRule& r : *fam)
      if (r.iscontainer && !r.ischest && !r.isdisposable) return true;
    return false;
  }
  // Level-1 worth still missing per family: missing items minus what lower levels on the
  // board can be merged into.
  std::map<int32_t, double> NeedByFamily(const std::map<int32_t, int32_t>& miss) {
    // One missing level-4 item is worth 8; two free level-2 items of its family take off 2 each
    // and leave 4 to be made.
    std::map<int32_t, double> need;
    std::map<int32_t, int32_t> topMissing;
    for (auto [id, n] : miss) {
      need[id / 100] += n * Worth(id % 100);
      topMissing[id / 100] = std::max(topMissing[id / 100], id % 100);
    }
    const auto wanted = Wanted();
    for (const Cell& c : All()) {
      // Only free items count: two locked twins cannot be merged with each other.
      if (c.d->DataType != DataType::Normal || c.d->ShowType != ShowType::Normal) continue;
      auto it = need.find(c.d->Species);
      // Items at or above the highest missing level cannot be merged into it, so they do not
      // reduce the need.
      if (it == need.end() || c.d->Level >= topMissing[c.d->Species]) continue;
      if (wanted.count(c.d->Id) && !miss.count(c.d->Id)) continue;  // kept for its own order
      it->second -= Worth(c.d->Level);
    }
    // Families that merging alone can cover are dropped, so no energy is aimed at them. An empty
    // result tells ProduceOrWait that there is nothing to produce.
    for (auto it = need.begin(); it != need.end();) it = it->second > 0 ? std::next(it) : need.erase(it);
    return need;
  }

  // --------------------------------------------------------------- one step
  bool Step() {
    // The first action that succeeds ends the step, so the order is the player's policy. Claims,
    // deliveries, gifts and merges come before anything that costs energy, and each move is
    // followed by a fresh look at the board.
    if (ClaimLevel() || ClaimStage() || Deliver() || PlaceGift() || MergeSomething() || UseConsumable() ||
        SpendGold())
      return true;
    // Opening a chest takes energy like any producer tap, yet it comes ahead of the choice among
    // producers.
    if (UnlockChest() || OpenChest()) return true;
    return ProduceOrWait();
  }

  bool ClaimLevel() {
    if (!player_._playerLevel.CanLvUp()) return false;
    // Read before LvUP, because the rewards belong to the level being left.
    std::vector<SimpleItemData> rewards = player_.GetCurLvRewardItemIds(player_.CurLevle());
    if (!player_.LvUP()) return false;
    GrantPanel(rewards);
    Spend(o_.pace.claim);
    return true;
  }

  void GrantPanel(const std::vector<SimpleItemData>& rewards) {
    // A watcher doubles every reward list that is not empty, at the cost of one video.
    int mul = 1;
    if (o_.kind == PlayerKind::Watcher && !rewards.empty()) {
      mul = 2;
      WatchVideo();
    }
    player_.GrantRewardItems(rewards, mul);
  }

  // Adds play time but neither counts a move nor resets the idle time; callers that treat the
  // video as a move count it themselves.
  void WatchVideo() {
    ++cur_.s.videos;
    world_.Advance(o_.pace.video);
    cur_.s.playSeconds += o_.pace.video;
  }

  bool ClaimStage() {
    const TaskGroupData* g = orders_.CurrentGroupData();
    // An empty list of open orders within a current group means that all its orders are delivered.
    if (!g || !orders_.CurrentDatas().empty()) return false;
    // Id and stage are copied first, since taking the reward can move the order manager on to
    // another group.
    std::string id = g->id;
    int32_t stage = orders_.CurrentStage();
    if (!orders_.GetGroupReward(id, stage)) {
      result_.stopReason = id + "'s reward cannot be taken";
      return false;
    }
    for (const auto& list : world_.TakeRewardPanels()) GrantPanel(list);
    Spend(o_.pace.claim);
    // Closed after the rewards and the claim time are booked, so both fall into the finished stage
    // rather than the next one.
    EndStage();
    BeginStage();
    lastDelivery_ = world_.Now();
    return true;
  }

  bool Deliver() {
    for (const TaskData* t : orders_.ReadyDatas()) {
      // A copy, because DoTask may change the orders that `t` points into. For the same reason the
      // method returns after one delivery.
      std::string id = t->taskId;
      if (orders_.DoTask(id)) {
        ++cur_.s.orders;
        lastDelivery_ = world_.Now();
        Spend(o_.pace.deliver);
        return true;
      }
    }
    return false;
  }

  bool PlaceGift() {
    // With a full board the gift stays in the queue, and a later step takes it once a cell is
    // free.
    if (player_.getGiftCount() <= 0 || !HasFreeCell()) return false;
    int32_t id = player_.giftList.back().id;
    if (!merge_.PlaceNextGift()) return false;
    Spend(o_.pace.gift);
    return true;
  }

  bool MergeSomething() {
    const auto miss = Missing();
    std::map<int32_t, int32_t> topMissing;
    for (auto [id, n] : miss) topMissing[id / 100] = std::max(topMissing[id / 100], id % 100);
    const auto wanted = Wanted();
    const std::vector<Cell> all = All();
    for (size_t i = 0; i < all.size(); ++i) {
      const CellData& a = *all[i].d;
      if (a.ShowType != ShowType::Normal || a.Level >= a.MaxLevel) continue;
      if (a.DataType == DataType::Container_Chest || a.DataType == DataType::Container_Disposable) continue;
      // Effects, containers and families that lead to a producer are merged whenever a twin
      // exists. Plain items are merged only towards a higher level that an order still lacks.
      bool worth = a.DataType == DataType::Effect || a.DataType == DataType::Container || LeadsToProducer(a.Species);
      bool orderItem = !worth && a.DataType == DataType::Normal;
      if (orderItem) {
        auto t = topMissing.find(a.Species);
        worth = t != topMissing.end() && t->second > a.Level;
      }
      if (!worth) continue;
      // Onto a locked twin first: the merge frees it as well.
      const Cell* target = nullptr;
      for (size_t j = 0; j < all.size(); ++j) {
        // Only the same id can be a target, and boxed items are passed over; a locked one is
        // allowed.
        if (j == i || all[j].d->Id != a.Id || all[j].d->ShowType == ShowType::BoxUnlock) continue;
        if (!target || (all[j].d->ShowType == ShowType::Unlock && target->d->ShowType != ShowType::Unlock))
          target = &all[j];
      }
      if (!target) continue;
      if (orderItem) {
        // Items an order wants as they are stay, unless more stand than the orders take.
        auto w = wanted.find(a.Id);
        // With three standing and two wanted, one is spare. That is enough to merge onto a locked
        // twin, which uses up one free item, but not onto a free twin, which uses up two.
        int32_t spare = cells_.GetDatasNum(a.Id) - (w == wanted.end() ? 0 : w->second);
        if (spare < (target->d->ShowType == ShowType::Unlock ? 1 : 2)) continue;
      }
      if (!view_.CanDrag(all[i].at)) continue;
      // Growth of the guide list is the sign that the drag did something; if its size is
      // unchanged, the next candidate is tried and no time is booked.
      size_t guide = merge_.Guide().size();
      merge_.DragCell(all[i].at, target->at);
      if (merge_.Guide().size() == guide) continue;
      ++cur_.s.merges;
      Spend(o_.pace.merge);
      return true;
    }
    return false;
  }

  bool UseConsumable() {
    for (const Cell& c : All()) {
      if (c.d->DataType != DataType::Effect || c.d->ShowType != ShowType::Normal) continue;
      Index at = c.at;
      // The first tap only selects the cell and the second uses the item, so the selecting tap is
      // left out when the cell is already selected.
      if (!view_.IsSelected(at)) merge_.TapCell(at);
      merge_.TapCell(at);
      Spend(o_.pace.use);
      return true;
    }
    return false;
  }

  // Sinks are asked in list order, and the first that reports gold spent ends the step. The sink
  // acts on the world itself; only the amount and its time are booked here.
  bool SpendGold() {
    for (GoldSink* sink : o_.goldSinks) {
      int32_t spent = sink->Offer(world_);
      if (spent > 0) {
        cur_.s.goldSpent += spent;
        Spend(sink->timeSeconds);
        return true;
      }
    }
    return false;
  }

  // A tap on a selected producer; false when nothing came of it.
  bool TapProducer(Index at, bool chest) {
    const CellData* d = cells_.GetCellData(at);
    if (!d) return false;
    // Selecting takes time but is not a move. Energy is read after it, since time passing may add
    // some and would blur the comparison below.
    if (!view_.IsSelected(at)) {
      merge_.TapCell(at);
      world_.Advance(o_.pace.select);
      cur_.s.playSeconds += o_.pace.select;
    }
    // The cast holds because SimWorld installs a SimView as the board view.
    auto& landed = static_cast<SimView&>(merge_.View()).landed;
    landed.clear();
    int32_t energy = player_.StrengthNum();
    merge_.TapCell(at);
    // A tap counts only if energy went down and a product landed; otherwise nothing is booked and
    // the caller falls back to another step or a wait.
    if (player_.StrengthNum() >= energy || landed.empty()) return false;
    ++cur_.s.producerTaps;
    ++cur_.s.energySpent;
    if (chest) {
      ++cur_.s.chestTaps;
      chestCellsTapped_.insert(at.X * CellDataMgr::kRows + at.Y);
    }
    // Energy of 1 before a successful tap means it has just run out. The time is kept once, as a
    // negative value marks it as not yet set.
    if (energy == 1 && result_.firstEnergyOutSeconds < 0) result_.firstEnergyOutSeconds = world_.Now();
    // An empty cell after the tap means that the chest has given its last item and vanished.
    if (chest && !cells_.GetCellData(at)) ++result_.chestsOpened;
    if (const CellData* p = cells_.GetCellData(landed.back())) {
      // Only plain items that serve orders count as produced; producer parts and effects would
      // distort the surplus and the taps per order.
      if (p->DataType == DataType::Normal && !LeadsToProducer(p->Species)) {
        cur_.s.produced[p->Species] += Worth(p->Level);
        ++cur_.tapsByFamily[p->Species];
      }
    }
    Spend(o_.pace.produce);
    return true;
  }

  // A locked chest is worth its few diamonds: it pays out more than that.
  bool UnlockChest() {
    for (const Cell& c : All()) {
      if (c.d->DataType != DataType::Container_Chest || c.d->ShowType != ShowType::Unlock) continue;
      const ItemRule* r = rules_.GetItemRule(c.d->Id);
      if (!r || r->unlockcost <= 0 || player_.DiamondsNum() < r->unlockcost) continue;
      Index at = c.at;
      // When the rules refuse the unlock, nothing is booked and the next locked chest is tried.
      if (!merge_.Unlock(r->unlockcost, at)) continue;
      cur_.s.diamondsSpent += r->unlockcost;
      Spend(o_.pace.sell);
      return true;
    }
    return false;
  }

  bool OpenChest() {
    if (player_.StrengthNum() <= 0 || !HasFreeCell()) return false;
    for (const Cell& c : All())
      if (c.d->DataType == DataType::Container_Chest && c.d->ShowType == ShowType::Normal && c.d->CurStock > 0)
        return TapProducer(c.at, true);
    return false;
  }

  // What one tap of the producer is worth to the families still needed.
  double TapValue(const CellData& d, const std::map<int32_t, double>& need) {
    // Weighted average worth of one tap, counting only needed families. For "1201:3|1302:1" with
    // just family 13 needed it is 1 x 2 / 4 = 0.5; with both needed it is 1.25. An entry without a
    // colon weighs 1.
    const ItemRule* r = rules_.GetItemRule(d.Id);
    if (!r) return 0;
    double sum = 0, value = 0;
    std::stringstream ss(r->production);
    std::string entry;
    while (std::getline(ss, entry, '|')) {
      auto colon = entry.find(':');
      int32_t id = std::atoi(entry.substr(0, colon).c_str());
      double w = colon == std::string::npos ? 1.0 : std::atof(entry.c_str() + colon + 1);
      sum += w;
      if (need.count(id / 100)) value += w * Worth(id % 100);
    }
    return sum > 0 ? value / sum : 0;
  }

  bool Usable(const CellData& d) {
    if (d.ShowType != ShowType::Normal || !d.IsProducer() || d.CurStock <= 0) return false;
    if (d.DataType == DataType::Container_Chest) return false;
    // An empty container recovers by its single full-recovery time instead of unit by unit, so a
    // keeper leaves the last unit in.
    if (o_.kind == PlayerKind::Keeper && d.DataType == DataType::Container && d.CurStock <= 1) return false;
    return true;
  }

  // Sells what no open order needs, to make room; unlocks a locked item for diamonds when
  // nothing can be sold. False when the board stays full.
  bool MakeRoom() {
    // Counts each attempt to make room, whether or not it succeeds.
    ++cur_.s.boardFull;
    const std::vector<Cell> board = All();
    const auto wanted = Wanted();
    const auto miss = Missing();
    std::map<int32_t, int32_t> topMissing;
    for (auto [id, n] : miss) topMissing[id / 100] = std::max(topMissing[id / 100], id % 100);
    const Cell* best = nullptr;
    double bestWorth = 0;
    for (const Cell& c : board) {
      const CellData& d = *c.d;
      if (d.ShowType != ShowType::Normal || d.DataType != DataType::Normal || LeadsToProducer(d.Species)) continue;
      // A negative price marks an item that cannot be sold.
      if (rules_.GetSellPrice(d.Id) < 0) continue;
      bool needed = wanted.count(d.Id) > 0 || (topMissing.count(d.Species) && topMissing[d.Species] > d.Level);
      // The added million puts needed items behind all spare ones. This holds while worth stays
      // below a million, that is up to level 20, worth 524288.
      double w = Worth(d.Level) + (needed ? 1e6 : 0);
      if (!best || w < bestWorth) best = &c, bestWorth = w;
    }
    if (best && bestWorth < 1e6) {
      SellAt(*best);
      return true;
    }
    // Locked items hold cells too: free the cheapest for diamonds.
    const Cell* lock = nullptr;
    int32_t cost = 0;
    for (const Cell& c : board) {
      if (c.d->ShowType != ShowType::Unlock) continue;
      const ItemRule* r = rules_.GetItemRule(c.d->Id);
      // Picks the lowest unlock cost; items without a cost cannot be freed this way.
      if (r && r->unlockcost > 0 && (!lock || r->unlockcost < cost)) lock = &c, cost = r->unlockcost;
    }
    if (lock && player_.DiamondsNum() >= cost) {
      if (merge_.Unlock(cost, lock->at)) {
        cur_.s.diamondsSpent += cost;
        Spend(o_.pace.sell);
        return true;
      }
    }
    if (best) {  // at last something an order needs
      SellAt(*best);
      return true;
    }
    return false;
  }

  void SellAt(const Cell& c) {
    const ItemRule* r = rules_.GetItemRule(c.d->Id);
    // Cell and level are read before the sale, because `c.d` points at the item that Sell takes
    // off the board.
    Index at = c.at;
    cur_.s.soldWorth += Worth(c.d->Level);
    ++cur_.s.sold;
    merge_.Sell(r->sellprice, at);
    Spend(o_.pace.sell);
  }

  // Energy is out: the kind decides. False when the player waits (or leaves).
  bool GetEnergy() {
    // The energy is added only if the diamonds were really taken. A watcher, by contrast, always
    // gets energy here and so never waits for it.
    if (o_.kind == PlayerKind::Buyer && player_.DiamondsNum() >= kEnergyPrice &&
        player_.ReduceMonetart(MoneyType::diamondsMoney, 0, kEnergyPrice)) {
      player_.AddStrength(kEnergyBought);
      cur_.s.energyBought += kEnergyBought;
      cur_.s.diamondsSpent += kEnergyPrice;
      Spend(o_.pace.buy);
      return true;
    }
    if (o_.kind == PlayerKind::Watcher) {
      WatchVideo();
      player_.AddStrength(kEnergyPerVideo);
      ++cur_.s.moves;
      return true;
    }
    return false;
  }

  // Time of the next unit any producer gets back; infinity when none will.
  double NextProducerEvent() {
    // A drained producer is judged by its full-recovery time, a partly used one by the first of
    // its unit times.
    int64_t now = ClientTimer::CurTimeStamp(), next = std::numeric_limits<int64_t>::max();
    for (const Cell& c : All()) {
      const CellData& d = *c.d;
      if (!d.IsFreeContainer()) continue;
      if (d.CurStock == 0) next = std::min(next, d.RecoverAllTimeNode);
      else if (d.CurStock < d.MaxStock && d.RecoverTimeNode && !d.RecoverTimeNode->empty())
        next = std::min(next, d.RecoverTimeNode->front());
    }
    if (next == std::numeric_limits<int64_t>::max()) return std::numeric_limits<double>::infinity();
    // The extra millisecond carries the clock past the due time: 1500 ms ahead gives 1.501 s. For
    // a time already past it keeps the wait above zero, which Advance would ignore.
    return std::max<int64_t>(0, next - now) / 1000.0 + 0.001;
  }
  double NextEnergy() {
    const auto& nodes = player_._playerStrengthData._recoverTimeNode;
    if (nodes.empty()) return std::numeric_limits<double>::infinity();
    return std::max<int64_t>(0, nodes.front() - ClientTimer::CurTimeStamp()) / 1000.0 + 0.001;
  }

  // Between sessions: to the next visit.
  void LeaveUntilNextSession() {
    // Visits are spread over the 14 hours from the start of each simulated day, 08:00 to 22:00.
    // Three a day fall at 0, 7 and 14 hours: from hour 8 the next is hour 14, from hour 15 it is
    // hour 24. With one visit a day the player returns at the next day's start.
    double day = 86400, now = world_.Now();
    double step = o_.sessionsPerDay > 1 ? (14.0 * 3600) / (o_.sessionsPerDay - 1) : day;
    double dayStart = std::floor(now / day) * day;
    double next = dayStart;
    while (next <= now + 1) {
      next += step;
      if (next - dayStart > 14.0 * 3600 + 1) {
        dayStart += day;
        next = dayStart;
        if (next > now + 1) break;
      }
    }
    cur_.s.awaySeconds += next - now;
    world_.Advance(next - now);
    ++result_.sessions;
    sessionStart_ = world_.Now();
    idleInSession_ = 0;
  }

  // Waiting counts neither as play time nor as a move; it is booked under what the player waited
  // for.
  void Wait(double seconds, bool onEnergy) {
    world_.Advance(seconds);
    (onEnergy ? cur_.s.energyWaitSeconds : cur_.s.producerWaitSeconds) += seconds;
  }

  bool ProduceOrWait() {
    const auto need = NeedByFamily(Missing());
    const std::vector<Cell> board = All();
    // The best producer for what is still missing.
    const Cell* best = nullptr;
    double bestValue = 0;
    bool anyMaker = false;
    for (const Cell& c : board) {
      if (!c.d->IsProducer() || c.d->DataType == DataType::Container_Chest || c.d->ShowType != ShowType::Normal) continue;
      double v = TapValue(*c.d, need);
      if (v <= 0) continue;
      // Set before Usable is asked, so that makers which are merely empty lead to a wait for them,
      // while having no maker at all is reported as such.
      anyMaker = true;
      if (Usable(*c.d) && v > bestValue) best = &c, bestValue = v;
    }
    if (need.empty()) {
      // Everything missing is a merge away that cannot happen, or nothing is missing but an
      // order is not ready: the orders ask for more than the board can make.
      return WaitForAnything("nothing left to make for the open orders");
    }
    if (!anyMaker) return WaitForAnything("no producer on the board makes what the open orders need");
    if (!best) return WaitOnProducers();
    // Energy is checked before room, so nothing is sold for a tap that could not follow.
    if (player_.IsZeroStrength()) {
      if (GetEnergy()) return true;
      return WaitOnEnergy();
    }
    if (!HasFreeCell()) {
      // Selling or unlocking changes the board, so the producer is chosen anew in the next step
      // instead of being tapped now.
      if (MakeRoom()) return true;
      return WaitForAnything("the board is full of items the orders need");
    }
    if (TapProducer(best->at, false)) return true;
    return WaitForAnything("a producer tap did nothing");
  }

  bool WaitOnEnergy() {
    // A player with sessions leaves when energy is out; one without waits on the spot for the next
    // unit.
    if (o_.sessionsPerDay > 0) {
      LeaveUntilNextSession();
      return true;
    }
    double t = NextEnergy();
    if (!std::isfinite(t)) {
      stuck_ = "energy is 0 and none is coming back";
      return false;
    }
    Wait(t, true);
    return true;
  }

  bool WaitOnProducers() {
    if (o_.kind == PlayerKind::Watcher) {
      // A video takes a drained producer's cooldown down by its speed-up.
      for (const Cell& c : All())
        if (c.d->IsFreeContainer() && c.d->CurStock == 0 && c.d->SpeedUp > 0 &&
            c.d->RecoverAllTimeNode > ClientTimer::CurTimeStamp()) {
          Index at = c.at;
          WatchVideo();
          merge_.FreeSpeedUp(at);
          ++cur_.s.moves;
          return true;
        }
    }
    double t = NextProducerEvent();
    if (!std::isfinite(t)) {
      stuck_ = "every producer that makes what the orders need is used up";
      return false;
    }
    // Idle time adds up until a move resets it. With a limit of 300 s and 200 s already waited, a
    // further 150 s makes the player leave instead.
    if (o_.sessionsPerDay > 0 && idleInSession_ + t > o_.sessionIdleLimit) {
      LeaveUntilNextSession();
      return true;
    }
    idleInSession_ += t;
    Wait(t, false);
    return true;
  }

  bool WaitForAnything(const std::string& why) {
    if (std::getenv("ECONOMYSIM_DEBUG")) {
      std::string board;
      // In the debug line a plain id is a free item, "L" marks a locked one and "B" one in any
      // other state.
      for (const Cell& c : All())
        board += " " + std::to_string(c.d->Id) + (c.d->ShowType == ShowType::Normal ? "" : c.d->ShowType == ShowType::Unlock ? "L" : "B");
      std::string miss;
      for (auto [id, n] : Missing()) miss += " " + std::to_string(id) + "x" + std::to_string(n);
      std::fprintf(stderr, "%s: %s; missing%s; board%s\n", cur_.stageName.c_str(), why.c_str(), miss.c_str(), board.c_str());
    }
    // Waits for the sooner of producer stock and energy; full energy has no next unit to wait for.
    double t = std::min(NextProducerEvent(), player_.IsFullStrength() ? std::numeric_limits<double>::infinity() : NextEnergy());
    // Kept even when the wait goes on, so that Play can give this reason if it finds the delivery
    // limit passed.
    stuck_ = why;
    if (!std::isfinite(t) || world_.Now() - lastDelivery_ > o_.stuckSeconds) {
      result_.stopReason = "stuck in " + cur_.stageName + ": " + why;
      return false;
    }
    Wait(t, false);
    return true;
  }

  std::string StuckWhy() { return stuck_.empty() ? "no delivery for days" : stuck_; }

  SimOptions o_;
  // The references below are bound to objects inside this world, and members are initialised in
  // the order declared, so it must stay above them and below the options it is built from.
  SimWorld world_;
  CellDataMgr& cells_;
  PlayerData& player_;
  TaskMgr& orders_;
  MergeGameManager& merge_;
  ItemRules& rules_;
  RecordingBoardView& view_;
  RunResult result_;
  Current cur_;
  int32_t goldAtStart_ = 0;
  // The delivery time is also renewed by claiming a stage, so the stuck limit measures time
  // without either.
  double lastDelivery_ = 0, sessionStart_ = 0;
  std::string stuck_;
  double idleInSession_ = 0;
  std::set<std::pair<int32_t, int32_t>> chestsAtLastEnd_;  // (cell, id) of the chests when the last stage ended
  std::set<int32_t> chestCellsTapped_;                     // cells of the chests tapped in this stage
};

}  // namespace

// The world lives only for this call, so runs made one after another each start from a new board
// with their own seed.
RunResult Run(const Content& content, const SimOptions& options) {
  Player p(content, options);
  return p.Play();
}

}  // namespace economysim
