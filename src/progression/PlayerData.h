#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "common/PlayerSaving.h"
#include "common/SimpleItemData.h"

class ItemRules;

enum class MoneyType : int32_t { goldCoinsMoney = 0, diamondsMoney = 1, GoldAndDiamonds = 2 };

// A pending gift: an item earned but not yet placed on the board.
struct DispatchItem {
  int32_t id = 0;
};
PETALUNE_SAVE_RECORD(DispatchItem, id)

// Gold and diamonds, saved as [gold, diamonds] under "_playerMonetaryData".
class PlayerMonetaryData {
 public:
  static constexpr const char* _playerMonetaryKey = "_playerMonetaryData";
  int32_t GoldNum = 0;
  int32_t DiamondsNum = 0;

  void AddGold(int32_t n);
  void ReduceGold(int32_t n);
  void AddDiamonds(int32_t n);
  void ReduceDiamonds(int32_t n);
  void SetData();
  // False when nothing (or nothing readable) is saved.
  bool GetData();
};

// Energy: one point per product, one point back per minute, also while the game is closed.
class PlayerStrengthData {
 public:
  static constexpr int32_t StrengthMax = 100;
  static constexpr int64_t _playerRecoverOffset = 60000;
  static constexpr const char* _playerStrengthKey = "_playerStrengthData";
  static constexpr const char* _playerRecoverTimeNodeKey = "_playerRecoverTimeNode";

  int32_t StrengthNum = 0;
  std::vector<int64_t> _recoverTimeNode;
  // Points that came back while the game was closed (caught up by Init), for the welcome back.
  int32_t recoveredAtStart = 0;

  bool IsFullStrength() const { return StrengthNum >= StrengthMax; }
  bool IsZeroStrength() const { return StrengthNum == 0; }

  void Init();
  void ReduceStrength(int32_t num);
  void AddStrength(int32_t num);
  void RecoverAddStrength(int32_t num);
  void StartStrengthRecoverCountDown();
  // The countdown's end: one point back, next due time.
  void OnRecoverCountDownFinish();

  PlayerStrengthData() = default;
  PlayerStrengthData(const PlayerStrengthData&) = delete;
  PlayerStrengthData& operator=(const PlayerStrengthData&) = delete;

 private:
  // The countdown's callbacks hold a weak reference, so a countdown outliving this object
  // does nothing.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  void SaveCount();
  void SaveList();
};

// Level and experience, saved as [level, exp] under "_playerLevelInfo".
struct PlayerLvRule {
  std::string level;
  int32_t exp = 0;
  std::string rewarditem;
};

class PlayerLevel {
 public:
  static constexpr const char* _key = "_playerLevelInfo";
  std::vector<PlayerLvRule> _rules;
  int32_t _curLevel = 1;
  int32_t _curExp = 0;

  int32_t CurLevel() const { return _curLevel; }
  int32_t CurExp() const { return _curExp; }

  // Loads "playerLv.json" (or the given text).
  void InitRule(std::optional<std::string> text = std::nullopt);
  void InitPlayerLevel();
  // The experience needed to rise from the level; nullopt for a level without a row.
  std::optional<int32_t> GetLvUpNeedExp(int32_t level) const;
  // The level's rewards; empty for a level without a row or rewards.
  std::vector<SimpleItemData> GetCurLvRewardItemIds(int32_t level) const;
  void AddExp(int32_t value);
  // Rises one level. Refused (false, logged) for a level without a row: it has no requirement.
  bool LvUp();
  // Experience reached the current level's requirement.
  bool CanLvUp() const;

 private:
  void SetData();
  void ReadRules(const nlohmann::ordered_json& rows);
};

// The player's progress outside the board.
class PlayerData {
 public:
  static constexpr const char* kGiftKey = "curDispathGift";

  // Loads balances, energy, level and gifts. `rules` is the catalogue the use effects come
  // from; `levelTableText` replaces "playerLv.json" when given (tests, tools).
  explicit PlayerData(ItemRules* rules, std::optional<std::string> levelTableText = std::nullopt);

  PlayerMonetaryData _playerMonetaryData;
  PlayerStrengthData _playerStrengthData;
  PlayerLevel _playerLevel;
  std::vector<DispatchItem> giftList;

  int32_t GoldNum() const { return _playerMonetaryData.GoldNum; }
  int32_t DiamondsNum() const { return _playerMonetaryData.DiamondsNum; }
  int32_t StrengthNum() const { return _playerStrengthData.StrengthNum; }
  int32_t StrengthMax() const { return PlayerStrengthData::StrengthMax; }
  bool IsFullStrength() const { return _playerStrengthData.IsFullStrength(); }
  bool IsZeroStrength() const { return _playerStrengthData.IsZeroStrength(); }
  int32_t CurLevle() const { return _playerLevel.CurLevel(); }
  int32_t CurExp() const { return _playerLevel.CurExp(); }

  bool IsEnoughMonetary(MoneyType type, int32_t gold, int32_t diamonds) const;
  bool ReduceMonetart(MoneyType type, int32_t gold, int32_t diamonds);
  void AddMonetart(MoneyType type, int32_t gold, int32_t diamonds, bool refresh);
  void AddUseEffest(int32_t itemId, int32_t multiple);

  void AddStrength(int32_t n) { _playerStrengthData.AddStrength(n); }
  void ReduceStrength(int32_t n) { _playerStrengthData.ReduceStrength(n); }
  void AddExp(int32_t n) { _playerLevel.AddExp(n); }
  bool LvUP() { return _playerLevel.LvUp(); }
  std::optional<int32_t> GetCurLvNeedExp(int32_t level) const { return _playerLevel.GetLvUpNeedExp(level); }
  std::vector<SimpleItemData> GetCurLvRewardItemIds(int32_t level) const { return _playerLevel.GetCurLvRewardItemIds(level); }

  void AddGift(DispatchItem item);
  int32_t getGiftCount() const { return static_cast<int32_t>(giftList.size()); }
  // Takes the most recently added gift; -1 (logged) when there is none.
  int32_t getFirGiftID();

  // Grants reward items: consumables apply their effect mul × count times, other items become
  // mul × count pending gifts. What the reward panel does when the player collects.
  void GrantRewardItems(const std::vector<SimpleItemData>& rewards, int32_t mul);

  // Rewards shown for collection are owed from the frame that earned them (a stage claim, a
  // level-up) until the player collects them: a game ended in between pays them once, at the
  // next start, instead of keeping the claim and losing its reward.
  static constexpr const char* kOwedRewardKey = "owedRewardItems";
  void OweRewardItems(const std::vector<SimpleItemData>& rewards);
  // The owed rewards were collected (granted by the caller in the same frame).
  void SettleOwedRewards();

 private:
  ItemRules* rules_;
  void SaveGifts();
  void PayOwedRewards();
};
