#pragma once
// The economy simulator: a player model that plays the game's real rules (board model, merge
// rules, orders, player data, energy and its countdown) headless, with no view, from a new
// player's board through every stage, and counts per stage where the time and the energy went.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "board/Index.h"
#include "common/SimpleItemData.h"

class CellDataMgr;
class MergeGameManager;
class PlayerData;
class TaskMgr;
class ItemRules;
struct CellData;

namespace economysim {

// The rule files a run plays, by file name ("mergeitemdata.json" ...), as texts.
struct Content {
  std::map<std::string, std::string> texts;
  // Reads the game's rule files from the folder; false (with `error`) when one is missing.
  bool Load(const std::string& folder, std::string* error);
};

// How a player plays.
enum class PlayerKind {
  Plain,    // taps what the orders need, waits when energy is out
  Keeper,   // the same, but never takes a recovering producer's last unit (no long cooldown)
  Buyer,    // buys energy with diamonds when it runs out (while the diamonds last)
  Watcher,  // watches every video offered: energy, producer speed-ups, doubled rewards
};
const char* KindName(PlayerKind k);
// False for an unknown name.
bool KindFromName(const std::string& name, PlayerKind* out);

// Seconds of the player's own time that each kind of action takes (thinking included).
struct Pace {
  double select = 1.0;   // a first tap that only selects
  double produce = 2.0;  // a producer tap
  double merge = 2.5;    // a drag
  double use = 1.5;      // using a consumable (after selecting it)
  double sell = 2.5;
  double gift = 1.5;     // the gift button
  double deliver = 4.0;  // opening the order and delivering it
  double claim = 6.0;    // a stage or level reward, with its panel
  double video = 30.0;   // one rewarded video
  double buy = 4.0;      // buying energy in its panel
};

class SimWorld;

// Something the player spends gold on (decorating a flat, gold offers of a shop). Between two
// moves the player offers every sink in turn a moment: a sink that wants to buy pays through
// `world.Player().ReduceMonetart` (and may change the board or grant items through the
// world) and returns the gold it spent; 0 means it bought nothing this time. The simulator
// counts the gold per stage and the time as `timeSeconds` of play per purchase.
class GoldSink {
 public:
  virtual ~GoldSink() = default;
  virtual std::string Name() const = 0;
  virtual int32_t Offer(SimWorld& world) = 0;
  double timeSeconds = 5.0;
};

struct SimOptions {
  PlayerKind kind = PlayerKind::Plain;
  uint32_t seed = 1;
  // 0: the player stays and waits whenever energy or producers run out. N > 0: the player
  // comes N times a day (evenly from 08:00 to 22:00) and leaves when energy runs out.
  int sessionsPerDay = 0;
  // A session lasts until energy runs out; waiting on producers in between, the player
  // gives up and leaves only after this long.
  double sessionIdleLimit = 3 * 3600;
  // The run stops after this much game time or this many stages.
  double maxDays = 120;
  int maxStages = 1 << 20;
  // A run with no delivery for this long is stuck (the content cannot be finished).
  double stuckSeconds = 5 * 86400.0;
  Pace pace;
  std::vector<GoldSink*> goldSinks;
};

// What happened while one stage was current.
struct StageStats {
  int stage = 0;
  bool complete = true;      // false: the run stopped inside this stage
  int orders = 0;            // orders delivered
  int moves = 0;             // every action the player took
  int producerTaps = 0;      // products taken (recovering, one-shot producers and chests)
  int chestTaps = 0;
  int merges = 0;
  int energySpent = 0;
  int energyBought = 0;      // energy from diamonds
  int videos = 0;
  double playSeconds = 0;          // active play
  double energyWaitSeconds = 0;    // in the game, waiting for energy
  double producerWaitSeconds = 0;  // in the game, energy left, waiting for producers
  double awaySeconds = 0;          // between sessions
  double startSeconds = 0, endSeconds = 0;  // game time since the first start
  int32_t gold = 0, diamonds = 0, level = 0;  // at the stage's end
  int32_t goldEarned = 0, goldSpent = 0, diamondsSpent = 0;
  int boardFull = 0;  // the player needed a free cell and found none
  int chestsOnBoard = 0;  // chests that stood unopened through the whole stage
  int sold = 0;
  // Per order family, in level-1 items' worth (a level-L item is worth 2^(L-1)): what the
  // producers made and what the stage's orders ask for.
  std::map<int32_t, double> produced, demanded;
  double soldWorth = 0;
  // Per order of the stage: its worth in level-1 items and the producer taps that worth takes
  // at the rate this player made its families in this stage.
  std::vector<std::pair<std::string, double>> orderTaps;

  double WaitSeconds() const { return energyWaitSeconds + producerWaitSeconds; }
  // Production the stage's orders do not ask for, over what was made (0 when nothing was).
  double SurplusShare() const;
};

struct RunResult {
  PlayerKind kind = PlayerKind::Plain;
  uint32_t seed = 0;
  int sessionsPerDay = 0;
  std::vector<StageStats> stages;
  bool finished = false;   // every stage claimed
  std::string stopReason;  // why an unfinished run stopped
  // Game time from the first start until energy first reached 0 (the first session: play
  // and waiting in the game).
  double firstEnergyOutSeconds = -1;
  double totalSeconds = 0;
  int32_t levelReached = 0;
  int32_t levelRows = 0;       // rows of the level table
  int chestsLeft = 0;    // chests still on the board at the end
  int chestsOpened = 0;  // chests emptied (and so gone from the board)
  int sessions = 0;
};

// Plays one player from a new game through the content.
RunResult Run(const Content& content, const SimOptions& options);

// The running game of one simulated player: the real game objects, a clock the player moves.
class SimWorld {
 public:
  explicit SimWorld(const Content& content, uint32_t seed);
  ~SimWorld();
  SimWorld(const SimWorld&) = delete;
  SimWorld& operator=(const SimWorld&) = delete;

  CellDataMgr& Cells();
  PlayerData& Player();
  TaskMgr& Orders();
  MergeGameManager& Merge();
  ItemRules& Rules();
  // Game time since the first start, in seconds.
  double Now() const;
  // Moves the clock on and lets energy and producers recover as the frames would.
  void Advance(double seconds);
  // Reward lists opened in a panel since the last call (stage rewards).
  std::vector<std::vector<SimpleItemData>> TakeRewardPanels();
  // The energy panel was opened by a tap since the last call.
  bool TakeEnergyPanel();

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace economysim
