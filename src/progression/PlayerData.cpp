/*
 * Holds the player's balances, energy, level and pending gifts, and keeps them in PlayerSaving.
 * The PlayerData constructor loads each part or gives it starting values, then pays rewards still
 * owed from an earlier run. Later changes go through the parts' own methods, which update the
 * value, save it and send an event for the screens. Energy also keeps a list of times at which
 * points come back; a ClientTimer countdown waits for the first of them, and times that passed
 * while the game was closed are credited at start.
 */
#include "progression/PlayerData.h"

#include <spdlog/spdlog.h>

#include <algorithm>

#include "analytics/VantAnalytics.h"
#include "catalogue/ItemRules.h"
#include "common/ClientTimer.h"
#include "common/EventDispatcher.h"
#include "common/GlobalData.h"
#include "common/JsonRead.h"
#include "common/RuleRecords.h"
#include "engine/core/JsonDepth.h"

// ---------------------------------------------------------------- PlayerMonetaryData

void PlayerMonetaryData::AddGold(int32_t n) {
  // The sum stops at the int32_t limit instead of wrapping to a negative balance.
  GoldNum = jsonread::saturatingAdd(GoldNum, n);
  spdlog::info("增加金币到：{}", GoldNum);
  // The event goes out before SetData, so the new balance is in the event and in GoldNum but not
  // yet in storage.
  EventDispatcher::Send(EventName::Monetary_Gold_Refresh, GoldNum);
  SetData();
}

// Does not check the balance: the caller must know that n is covered, as ReduceMonetart does
// through IsEnoughMonetary.
void PlayerMonetaryData::ReduceGold(int32_t n) {
  GoldNum -= n;
  spdlog::info("减少金币到：{}", GoldNum);
  EventDispatcher::Send(EventName::Monetary_Gold_Refresh, GoldNum);
  SetData();
}

void PlayerMonetaryData::AddDiamonds(int32_t n) {
  DiamondsNum = jsonread::saturatingAdd(DiamondsNum, n);
  spdlog::info("增加钻石到：{}", DiamondsNum);
  EventDispatcher::Send(EventName::Monetary_Diamonds_Refresh, DiamondsNum);
  SetData();
}

// As with ReduceGold, the caller must have checked that the diamonds suffice.
void PlayerMonetaryData::ReduceDiamonds(int32_t n) {
  DiamondsNum -= n;
  spdlog::info("减少钻石到：{}", DiamondsNum);
  EventDispatcher::Send(EventName::Monetary_Diamonds_Refresh, DiamondsNum);
  SetData();
}

void PlayerMonetaryData::SetData() {
  spdlog::info("保存货币数据到本地,金币：{0}---钻石:{1}", GoldNum, DiamondsNum);
  // Both balances share one list and are told apart by position only: gold first, diamonds second.
  // GetData relies on this order.
  PlayerSaving::setList<int32_t>(_playerMonetaryKey, {GoldNum, DiamondsNum});
}

// False means that no list could be read, and the constructor then sets the starting balances. A
// short list still counts as read: [250] gives 250 gold and 100 diamonds.
bool PlayerMonetaryData::GetData() {
  auto list = PlayerSaving::getList<int32_t>(_playerMonetaryKey);
  if (!list) return false;
  if (list->size() < 2) {
    // Keep what is there; a missing balance falls back to what a new player has.
    spdlog::error("_playerMonetaryData holds {} of 2 balances", list->size());
  }
  GoldNum = list->size() > 0 ? (*list)[0] : 0;
  DiamondsNum = list->size() > 1 ? (*list)[1] : 100;
  spdlog::info("获取玩家货币数据：金币:{0}---钻石:{1}", GoldNum, DiamondsNum);
  return true;
}

// ---------------------------------------------------------------- PlayerStrengthData

void PlayerStrengthData::SaveCount() {
  spdlog::info("保存玩家体力数据到本地：{}", StrengthNum);
  PlayerSaving::setInteger(_playerStrengthKey, StrengthNum);
}

void PlayerStrengthData::SaveList() { PlayerSaving::setList<int64_t>(_playerRecoverTimeNodeKey, _recoverTimeNode); }

// Loads the energy and its pending times, credits the times already past, then starts the
// countdown for the next one. The due times must leave the list first, since the countdown waits
// for its front.
void PlayerStrengthData::Init() {
  spdlog::info("初始化玩家体力数据...");
  if (PlayerSaving::hasKey(_playerStrengthKey)) {
    spdlog::info("初始化玩家体力数据通过本地数据...");
    StrengthNum = PlayerSaving::getInteger(_playerStrengthKey, 0);
    spdlog::info("获取玩家体力值：{}", StrengthNum);
    _recoverTimeNode = PlayerSaving::getList<int64_t>(_playerRecoverTimeNodeKey, {});
    // One pending time per missing point: more than the maximum never came from this game.
    if (_recoverTimeNode.size() > size_t(StrengthMax)) {
      spdlog::error("_playerRecoverTimeNode holds {} times; the first {} are kept", _recoverTimeNode.size(), StrengthMax);
      _recoverTimeNode.resize(StrengthMax);
      SaveList();
    }
    std::string times;
    for (int64_t t : _recoverTimeNode) times += std::to_string(t) + ",";
    spdlog::info("获取玩家体力恢复节点:{0}", times);
  } else {
    spdlog::info("初始化玩家体力数据通过规则...");
    // Without a saved count the player starts with full energy and nothing pending.
    StrengthNum = StrengthMax;
    _recoverTimeNode.clear();
    SaveCount();
    SaveList();
  }
  int64_t now = ClientTimer::CurTimeStamp();
  // Every point that fell due while the game was closed, in one go and one save.
  const auto firstPending = std::find_if(_recoverTimeNode.begin(), _recoverTimeNode.end(),
                                         [now](int64_t t) { return t > now; });
  // The times are in ascending order, so the due ones form the head of the list. With now at 1000
  // and times 400, 1000 and 1600, due is 2 and only 1600 stays; a time equal to now counts as due.
  const auto due = static_cast<int32_t>(firstPending - _recoverTimeNode.begin());
  if (due > 0) {
    _recoverTimeNode.erase(_recoverTimeNode.begin(), firstPending);
    SaveList();
  }
  recoveredAtStart = due;
  // Runs with 0 as well, so the refresh event goes out at each Init.
  RecoverAddStrength(due);
  if (StrengthNum < StrengthMax) {
    spdlog::error("体力不满启动计时器...");
    StartStrengthRecoverCountDown();
  }
}

void PlayerStrengthData::ReduceStrength(int32_t num) {
  if (StrengthNum <= 0) return;
  StrengthNum -= num;
  if (StrengthNum == 0) VantEventObject(VantEventType::Task, "gameindex", "energy_empty", "content").SentEvent();
  spdlog::info("减少体力值到：{}", StrengthNum);
  SaveCount();
  EventDispatcher::Send(EventName::PlayerStrength_Refresh, StrengthNum);
  if (!_recoverTimeNode.empty()) {
    // The new time is chained to the last one, so that points return one after another. With an
    // offset of 120, a list of [1120] becomes [1120, 1240]. The countdown already waits for the
    // front and needs no restart.
    _recoverTimeNode.push_back(_recoverTimeNode.back() + _playerRecoverOffset);
    SaveList();
  } else {
    // Nothing was pending, so no countdown is running: the wait is counted from now and a
    // countdown has to be started.
    _recoverTimeNode.push_back(ClientTimer::CurTimeStamp() + _playerRecoverOffset);
    SaveList();
    StartStrengthRecoverCountDown();
  }
}

void PlayerStrengthData::AddStrength(int32_t num) {
  StrengthNum = jsonread::saturatingAdd(StrengthNum, num);
  spdlog::info("增加体力值到：{}", StrengthNum);
  SaveCount();
  EventDispatcher::Send(EventName::PlayerStrength_Refresh, StrengthNum);
  if (StrengthNum < StrengthMax) {
    if (!_recoverTimeNode.empty()) {
      // Removes the latest time, not the first, so that the running countdown keeps its target
      // while others are pending.
      _recoverTimeNode.pop_back();
      SaveList();
      if (_recoverTimeNode.empty()) {
        // The countdown was waiting for the time just cancelled: stop it, or it would pay
        // that point back anyway.
        if (ClientTimer::instance) ClientTimer::instance->RemoveCountDown(ClientTimerName::Player_StrengthRecover);
        EventDispatcher::Send(EventName::PlayerStrength_RecoverCountDownOver);
      }
    }
  } else if (!_recoverTimeNode.empty()) {
    // At the maximum nothing is left to recover, so the countdown and the whole list go.
    EventDispatcher::Send(EventName::PlayerStrength_RecoverCountDownOver);
    if (ClientTimer::instance) ClientTimer::instance->RemoveCountDown(ClientTimerName::Player_StrengthRecover);
    _recoverTimeNode.clear();
    SaveList();
  }
}

// Unlike AddStrength, this leaves the pending times alone: Init and OnRecoverCountDownFinish
// remove the times they credit themselves.
void PlayerStrengthData::RecoverAddStrength(int32_t num) {
  StrengthNum = jsonread::saturatingAdd(StrengthNum, num);
  SaveCount();
  EventDispatcher::Send(EventName::PlayerStrength_Refresh, StrengthNum);
}

// Counts down to the front of the list only; OnRecoverCountDownFinish calls it again for the next
// time. An empty list is reported as the end of recovery.
void PlayerStrengthData::StartStrengthRecoverCountDown() {
  if (_recoverTimeNode.empty()) {
    EventDispatcher::Send(EventName::PlayerStrength_RecoverCountDownOver);
    return;
  }
  // The pending times stay in the saved list, so the next Init can still credit them.
  if (!ClientTimer::instance) {
    spdlog::error("PlayerStrengthData: no ClientTimer, energy recovery waits for the next start");
    return;
  }
  ClientTimer::instance->AddCountDown(
      ClientTimerName::Player_StrengthRecover, _recoverTimeNode.front(), 0.1f,
      [](int64_t left) {
        EventDispatcher::Send(EventName::PlayerStrength_RecoverCountDown, ClientTimer::GetMinuterSecond(left));
      },
      [this, alive = std::weak_ptr<int>(alive_)] {
        // The timer may still hold this callback after the object is gone. The weak pointer
        // expires together with alive_, so this is not touched then.
        if (!alive.expired()) OnRecoverCountDownFinish();
      });
}

void PlayerStrengthData::OnRecoverCountDownFinish() {
  if (_recoverTimeNode.empty()) {
    EventDispatcher::Send(EventName::PlayerStrength_RecoverCountDownOver);
    return;
  }
  RecoverAddStrength(1);
  // Must happen before the restart below, which reads the front again: otherwise the same time
  // would pay a second point.
  _recoverTimeNode.erase(_recoverTimeNode.begin());
  SaveList();
  StartStrengthRecoverCountDown();
}

// ---------------------------------------------------------------- PlayerLevel

void PlayerLevel::InitRule(std::optional<std::string> text) {
  // Cleared before reading, so a table that fails to parse leaves no rules; GetLvUpNeedExp then
  // finds no row and no level-up is possible.
  _rules.clear();
  // A text passed in takes precedence. Without one, a document already parsed by GlobalData is
  // used before the file content is fetched and parsed.
  if (auto doc = text ? nullptr : GlobalData::keptCommonJsonDoc("playerLv.json")) {
    ReadRules(*doc);
    return;
  }
  std::string t = text ? *text : GlobalData::getCommonJsonContent("playerLv.json");
  auto j = eng::parseOutsideJson<jsonread::Json>(t, "playerLv.json");
  if (j.is_discarded() || !j.is_array()) {
    spdlog::error("玩家等级规则初始化失败");
    return;
  }
  ReadRules(j);
}

void PlayerLevel::ReadRules(const jsonread::Json& rows) {
  using rulerecords::kLevel;
  const char* level = kLevel.text("level").name;
  const char* exp = kLevel.integer("exp").name;
  const char* reward = kLevel.text("rewarditem").name;
  for (const auto& row : rows) {
    if (!row.is_object()) continue;
    PlayerLvRule r;
    // Levels are kept as text, and a number is turned into its digits: both 5 and "5" become "5",
    // which is what the lookups build with std::to_string.
    if (auto it = row.find(level); it != row.end())
      r.level = it->is_string() ? it->get<std::string>() : it->dump();
    if (auto it = row.find(exp); it != row.end() && !it->is_null())
      r.exp = jsonread::checked<int32_t>(*it, r.exp, "playerLv.json: exp of level " + r.level);
    if (auto it = row.find(reward); it != row.end() && it->is_string()) r.rewarditem = it->get<std::string>();
    _rules.push_back(std::move(r));
  }
}

// A missing key means a new player, whose level 1 with 0 experience is saved at once. A short list
// is filled up in memory: [7] gives level 7 with 0 experience.
void PlayerLevel::InitPlayerLevel() {
  if (!PlayerSaving::hasKey(_key)) {
    _curLevel = 1;
    _curExp = 0;
    SetData();
    return;
  }
  auto list = PlayerSaving::getList<int32_t>(_key);
  if (!list || list->size() < 2) spdlog::error("_playerLevelInfo unreadable or short; missing values start afresh");
  _curLevel = list && list->size() > 0 ? (*list)[0] : 1;
  _curExp = list && list->size() > 1 ? (*list)[1] : 0;
}

// Returns the experience of the first row with this level. nullopt means that the table has no
// such row, which makes it the end of levelling.
std::optional<int32_t> PlayerLevel::GetLvUpNeedExp(int32_t level) const {
  std::string t = std::to_string(level);
  for (const auto& r : _rules)
    if (r.level == t) return r.exp;
  return std::nullopt;
}

std::vector<SimpleItemData> PlayerLevel::GetCurLvRewardItemIds(int32_t level) const {
  std::string t = std::to_string(level);
  // A reward text that does not parse gives an empty list, the same as a level without a row.
  for (const auto& r : _rules)
    if (r.level == t) return ParseItemList("current level ==>" + t, r.rewarditem).value_or(std::vector<SimpleItemData>{});
  return {};
}

bool PlayerLevel::CanLvUp() const {
  auto need = GetLvUpNeedExp(_curLevel);
  return need && _curExp >= *need;
}

// Only adds experience and does not raise the level; that takes a separate call to LvUp.
void PlayerLevel::AddExp(int32_t value) {
  _curExp = jsonread::saturatingAdd(_curExp, value);
  EventDispatcher::Send(EventName::PlayerLvExp_Refresh, _curLevel, _curExp);
  SetData();
}

// Checks that the level has a row but not that the experience suffices, so ask CanLvUp first. The
// surplus carries over: with 130 experience and 100 needed, the next level starts at 30, which may
// be enough to rise again.
bool PlayerLevel::LvUp() {
  auto need = GetLvUpNeedExp(_curLevel);
  if (!need) {
    spdlog::error("level {} has no row in playerLv.json; no level-up", _curLevel);
    return false;
  }
  _curLevel = jsonread::saturatingAdd(_curLevel, 1);
  _curExp -= *need;
  EventDispatcher::Send(EventName::PlayerLvExp_Refresh, _curLevel, _curExp);
  SetData();
  return true;
}

void PlayerLevel::SetData() {
  // InitPlayerLevel reads these by position, level first.
  PlayerSaving::setList<int32_t>(_key, {_curLevel, _curExp});
  VantUserObject(UserLogType::Update, "player_lv").addInt(_curLevel).SentEvent();
}

// ---------------------------------------------------------------- PlayerData

PlayerData::PlayerData(ItemRules* rules, std::optional<std::string> levelTableText) : rules_(rules) {
  // The order matters at the end: PayOwedRewards may change balances, energy, level and gifts, so
  // all of them must be loaded before it runs.
  spdlog::info("开始初始化玩家数据...");
  spdlog::info("初始化用户货币数据...");
  if (!PlayerSaving::hasKey(PlayerMonetaryData::_playerMonetaryKey)) {
    spdlog::info("初始化用户货币数据通过配置表...");
    _playerMonetaryData.GoldNum = 0;
    _playerMonetaryData.DiamondsNum = 100;
    _playerMonetaryData.SetData();
  } else {
    spdlog::info("初始化用户货币数据通过本地...");
    if (!_playerMonetaryData.GetData()) {
      spdlog::error("_playerMonetaryData unreadable; balances start as for a new player");
      _playerMonetaryData.GoldNum = 0;
      _playerMonetaryData.DiamondsNum = 100;
      _playerMonetaryData.SetData();
    }
  }
  _playerStrengthData.Init();
  _playerLevel.InitRule(std::move(levelTableText));
  _playerLevel.InitPlayerLevel();
  // A saved empty list stays empty; the three starting gifts appear only when no list could be
  // read. As getFirGiftID takes from the back, both 10101 come out before 10102.
  auto gifts = PlayerSaving::getList<DispatchItem>(kGiftKey);
  if (gifts)
    giftList = std::move(*gifts);
  else
    giftList = {DispatchItem{10102}, DispatchItem{10101}, DispatchItem{10101}};
  PayOwedRewards();
}

// Records rewards that are granted but not yet collected, as text that PayOwedRewards can parse:
// two of 10101 and one of 10102 become "10101:2|10102:1". A new call replaces the earlier record,
// and SettleOwedRewards removes it once the rewards are paid.
void PlayerData::OweRewardItems(const std::vector<SimpleItemData>& rewards) {
  std::string text;
  for (const auto& r : rewards) {
    if (!text.empty()) text += "|";
    text += std::to_string(r.itemID) + ":" + std::to_string(r.count);
  }
  PlayerSaving::setString(kOwedRewardKey, text);
}

void PlayerData::SettleOwedRewards() { PlayerSaving::deleteKey(kOwedRewardKey); }

void PlayerData::PayOwedRewards() {
  if (!PlayerSaving::hasKey(kOwedRewardKey)) return;
  std::string text = PlayerSaving::getString(kOwedRewardKey, "");
  auto rewards = ParseItemList(kOwedRewardKey, text);
  if (rewards && !rewards->empty()) {
    spdlog::warn("rewards left uncollected when the game ended are paid now: {}", text);
    GrantRewardItems(*rewards, 1);
  }
  // Also reached when the text is empty or does not parse, so that such a record is not tried
  // again at each start.
  SettleOwedRewards();
}

// Looks only at the currencies that type names and ignores the other amount. A price equal to the
// balance is enough.
bool PlayerData::IsEnoughMonetary(MoneyType type, int32_t gold, int32_t diamonds) const {
  switch (type) {
    case MoneyType::goldCoinsMoney: return GoldNum() - gold >= 0;
    case MoneyType::diamondsMoney: return DiamondsNum() - diamonds >= 0;
    case MoneyType::GoldAndDiamonds: return GoldNum() - gold >= 0 && DiamondsNum() - diamonds >= 0;
  }
  return false;
}

bool PlayerData::ReduceMonetart(MoneyType type, int32_t gold, int32_t diamonds) {
  // Checked for both currencies before either is taken. With 500 gold and 3 diamonds, a price of
  // 200 and 5 returns false and leaves both balances as they were.
  if (!IsEnoughMonetary(type, gold, diamonds)) return false;
  if (type == MoneyType::goldCoinsMoney || type == MoneyType::GoldAndDiamonds) _playerMonetaryData.ReduceGold(gold);
  if (type == MoneyType::diamondsMoney || type == MoneyType::GoldAndDiamonds) _playerMonetaryData.ReduceDiamonds(diamonds);
  // Both events go out whichever currency was paid, so listeners hear of a reduced balance twice:
  // from the reduction itself and from here.
  EventDispatcher::Send(EventName::Monetary_Gold_Refresh, GoldNum());
  EventDispatcher::Send(EventName::Monetary_Diamonds_Refresh, DiamondsNum());
  return true;
}

void PlayerData::AddMonetart(MoneyType type, int32_t gold, int32_t diamonds, bool refresh) {
  if (type == MoneyType::goldCoinsMoney || type == MoneyType::GoldAndDiamonds) _playerMonetaryData.AddGold(gold);
  if (type == MoneyType::diamondsMoney || type == MoneyType::GoldAndDiamonds) _playerMonetaryData.AddDiamonds(diamonds);
  // AddGold and AddDiamonds have already sent their own events; refresh adds a round for both
  // currencies.
  if (refresh) {
    EventDispatcher::Send(EventName::Monetary_Gold_Refresh, GoldNum());
    EventDispatcher::Send(EventName::Monetary_Diamonds_Refresh, DiamondsNum());
  }
}

void PlayerData::AddUseEffest(int32_t itemId, int32_t multiple) {
  if (!rules_) {
    spdlog::error("PlayerData: no item catalogue for the use effect of {}", itemId);
    return;
  }
  // One item may have several effects, and each goes to the part of the player data that saves and
  // announces it.
  for (const auto& [kind, amount] : rules_->GetUseEffect(itemId)) {
    // Multiplied in 64 bits and then limited: 2000000 times 2000 would overflow int32_t and
    // becomes 2147483647.
    const auto v = static_cast<int32_t>(std::clamp<int64_t>(int64_t(multiple) * amount, INT32_MIN, INT32_MAX));
    switch (kind) {
      case UseEffectType::Exp: _playerLevel.AddExp(v); break;
      case UseEffectType::Strength: _playerStrengthData.AddStrength(v); break;
      case UseEffectType::Coin: _playerMonetaryData.AddGold(v); break;
      case UseEffectType::Diamonds: _playerMonetaryData.AddDiamonds(v); break;
    }
  }
}

void PlayerData::SaveGifts() { PlayerSaving::setList<DispatchItem>(kGiftKey, giftList); }

void PlayerData::AddGift(DispatchItem item) {
  giftList.push_back(item);
  SaveGifts();
  EventDispatcher::Send(EventName::GiftItem_Change);
}

// Takes the gift added last, despite the name, and removes it from the saved list. The caller must
// handle -1, which means that no gift is pending.
int32_t PlayerData::getFirGiftID() {
  if (giftList.empty()) {
    spdlog::error("getFirGiftID: no pending gift");
    return -1;
  }
  int32_t id = giftList.back().id;
  giftList.pop_back();
  SaveGifts();
  EventDispatcher::Send(EventName::GiftItem_Change);
  return id;
}

// Items that can be used take effect at once; others join the gift list, one entry per piece. A
// count of 3 with mul 2 gives an effect multiplied by 6, or six gifts.
void PlayerData::GrantRewardItems(const std::vector<SimpleItemData>& rewards, int32_t mul) {
  bool gifted = false;
  for (const auto& r : rewards) {
    const ItemRule* rule = rules_ ? rules_->GetItemRule(r.itemID) : nullptr;
    if (!rule) {
      // A gift that the board could never place would block the gift button for good.
      spdlog::error("reward item {} is not in the catalogue; skipped", r.itemID);
      continue;
    }
    int64_t wide = int64_t(mul) * r.count;
    const auto n = static_cast<int32_t>(std::clamp<int64_t>(wide, INT32_MIN, INT32_MAX));
    if (rule->canuse) {
      AddUseEffest(r.itemID, n);
    } else if (n > 0) {
      // One action, one save: the whole list is written once however many items it brings.
      giftList.insert(giftList.end(), size_t(n), DispatchItem{r.itemID});
      gifted = true;
    }
  }
  // Usable items have been saved by their own effects, so only new gifts need this write.
  if (gifted) {
    SaveGifts();
    EventDispatcher::Send(EventName::GiftItem_Change);
  }
}
