#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

class PlayerData;

// What the game reports to the gift bags, as "ConditionType" of "nidora_gift_rule1.0.json".
enum class GiftBagCondition : int32_t {
  EnergyRanOut = 1,     // energy reached 0
  LevelReached = 2,     // a level claimed
  ProducerEmptied = 3,  // a producer gave its last unit and rests
  DayPlayed = 4,        // the first start of a game-clock day
};

// One item of a gift bag: a catalogue item id (or "GoldCoins" / "Diamonds" / "Energy") and a count.
struct GiftBagItem {
  std::string ItemName;
  int32_t ItemNum = 0;
};

// One row of "nidora_gift1.0.json".
struct GiftBagRule {
  bool IsSafeguard = false;
  int32_t GiftBagId = 0;
  int32_t GiftBagBuyType = 0;
  int32_t GiftBagCostNum = 0;
  std::string GiftBagTitle;
  std::string GiftBagDes;
  int32_t GiftBagTime = 0;  // minutes
  std::vector<GiftBagItem> GiftBagItems;
};

// One row of "nidora_gift_rule1.0.json".
struct GiftBagConditionRule {
  bool IsSafeguard = false;
  int32_t ConditionType = 0;
  int32_t ConditionId = 0;
  int32_t ConditionNum = 0;
  int32_t ConditionTime = 0;  // minutes
};

// A behaviour that switches a bag on once reported ConditionNum times. The count lives in
// memory only; the key marks the condition used up by a purchase.
class GiftBagConditionData {
 public:
  explicit GiftBagConditionData(GiftBagConditionRule r);
  GiftBagConditionRule rule;
  int32_t playerNum = 0;
  std::string key;  // "GiftBagCondition-{type}-{id}"

  bool IsTrigger() const;
  bool IsSatisfyCondition() const { return playerNum >= rule.ConditionNum; }
  int64_t CoolingTime() const { return int64_t(rule.ConditionTime) * 60000; }
};

// One time-limited bag and its saved state (all keys start with its title and id).
class GiftBagData {
 public:
  explicit GiftBagData(const GiftBagRule& r);
  ~GiftBagData();
  GiftBagData(const GiftBagData&) = delete;
  GiftBagData& operator=(const GiftBagData&) = delete;

  int32_t Id = 0;
  int32_t Type = 0;
  int32_t CostNum = 0;
  std::string Title;
  std::string Des;
  std::vector<GiftBagItem> Items;
  bool IsSafeguard = false;
  int64_t RuleTime = 0;  // milliseconds the offer stays on
  GiftBagConditionData* condition = nullptr;

  std::string _buyKey, _ruleTimeKey, _countDownName, _triggerKey, _tgaEventKey;

  bool IsBuy() const;
  bool IsTrigger() const;
  // End time of the running countdown, or 0.
  int64_t RuleTimeKey() const;
  // The remaining time as last stepped ("00:29:59"); nothing shows it yet.
  const std::string& RemainingText() const { return remaining_; }

  void StartCountDown();
  void EndCountDown();
  void BuyFinish();
  void SetConditionData(GiftBagConditionData* data) { condition = data; }

 private:
  void OnCountDownFinish();
  std::string remaining_;
};

// The time-limited gift bags: switched on by reported behaviour, on for a while, bought once
// (or again, for safeguard bags).
class TimeGiftBagData {
 public:
  static constexpr const char* kBagFile = "nidora_gift1.0.json";
  static constexpr const char* kConditionFile = "nidora_gift_rule1.0.json";
  static constexpr const char* kNextCheckKey = "TimeGiftBag_NextCheckTriggerTimeStamp";

  // Loads both rule files (from the "json" package, or the given texts) and resumes a bag
  // that was on when the game last stopped.
  explicit TimeGiftBagData(std::optional<std::string> bagsText = std::nullopt,
                           std::optional<std::string> conditionsText = std::nullopt);

  std::vector<std::unique_ptr<::GiftBagData>> bags;  // ascending id
  std::map<int32_t, std::vector<std::unique_ptr<GiftBagConditionData>>> conditions;  // by type, ascending id

  // The service of this run; made at start-up once the client timers run.
  static std::unique_ptr<TimeGiftBagData> inst;

  // One report of behaviour of the given kind.
  void CheckTrigger(int32_t conditionType);
  void CheckTrigger(GiftBagCondition c) { CheckTrigger(static_cast<int32_t>(c)); }

  // The bag on offer now (switched on, not bought), or nullptr.
  ::GiftBagData* OfferedBag() const;
  // Milliseconds the offered bag stays on; 0 without one.
  int64_t OfferedMillisLeft() const;

  enum class BuyResult { Bought, NotEnoughDiamonds, NotOffered };
  // Buys the offered bag with "GiftBagCostNum" diamonds: the price, the contents and the bag's
  // bought state are written in the same frame, so they are committed together.
  BuyResult BuyOffered(PlayerData& player);
  // The current bag, or nullptr.
  ::GiftBagData* GiftBagData() const { return current_; }

  static std::optional<std::vector<GiftBagRule>> ParseBags(const std::string& text);
  static std::optional<std::vector<GiftBagConditionRule>> ParseConditions(const std::string& text);
  static std::optional<std::vector<GiftBagRule>> ReadBags(const nlohmann::ordered_json& rows);
  static std::optional<std::vector<GiftBagConditionRule>> ReadConditions(const nlohmann::ordered_json& rows);

 private:
  ::GiftBagData* firstNotBought() const;
  GiftBagConditionData* firstUnused(int32_t type) const;
  ::GiftBagData* current_ = nullptr;
};
