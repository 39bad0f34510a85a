/*
 * Offers one gift bag at a time for a limited period, sold for diamonds. CheckTrigger counts
 * events against a condition; when that is satisfied, the first unbought bag starts its countdown,
 * and it ends by purchase or by running out. What a bag has been through lives in PlayerSaving
 * keys, so the constructor can resume a running bag at the next start. The shared kNextCheckKey
 * time holds back counting while a bag runs and during the cooling time after a purchase.
 */
#include "monetisation/TimeGiftBagData.h"

#include <spdlog/spdlog.h>

#include <algorithm>

#include "analytics/VantAnalytics.h"
#include "common/ClientTimer.h"
#include "common/GlobalData.h"
#include "common/JsonRead.h"
#include "common/RuleRecords.h"
#include "common/PlayerSaving.h"
#include "engine/core/JsonDepth.h"
#include "monetisation/ShopContent.h"
#include "progression/PlayerData.h"

namespace {

using jsonread::Json;

constexpr float kStepInterval = 0.2f;

// A JSON array of rows; a row that does not read is left out (logged). Nothing when the text
// is not an array.
template <class Row, class Read>
std::optional<std::vector<Row>> rowsOf(const Json& j, const char* file, Read read) {
  // Nullopt means the file is unusable, while an empty array is a valid file without rows; the
  // constructor treats the two differently.
  if (j.is_discarded() || !j.is_array()) return std::nullopt;
  std::vector<Row> out;
  for (size_t i = 0; i < j.size(); ++i) {
    const std::string where = std::string(file) + " row " + std::to_string(i);
    if (!j[i].is_object()) {
      spdlog::error("{} is not an object, left out", where);
      continue;
    }
    if (auto r = read(j[i], where)) out.push_back(std::move(*r));
    else spdlog::error("{} is left out", where);
  }
  return out;
}

}  // namespace

// ---- conditions ---------------------------------------------------------------------------

GiftBagConditionData::GiftBagConditionData(GiftBagConditionRule r)
    : rule(r), key("GiftBagCondition-" + std::to_string(r.ConditionType) + "-" + std::to_string(r.ConditionId)) {}

// True once the condition is used up: BuyFinish writes the key for a condition without
// IsSafeguard, and firstUnused then passes over it. The key's presence counts, not its text.
bool GiftBagConditionData::IsTrigger() const { return PlayerSaving::hasKey(key); }

// ---- one bag ------------------------------------------------------------------------------

GiftBagData::GiftBagData(const GiftBagRule& r)
    : Id(r.GiftBagId),
      Type(r.GiftBagBuyType),
      CostNum(r.GiftBagCostNum),
      Title(r.GiftBagTitle),
      Des(r.GiftBagDes),
      Items(r.GiftBagItems),
      IsSafeguard(r.IsSafeguard),
      RuleTime(int64_t(r.GiftBagTime) * 60000) {
  // The keys are built from title and id, so Title "Bag" with Id 3 gives "Bag3Buy" and "Bag3Time".
  // Changing either in the rules makes the bag forget what was saved for it. RuleTime above is
  // minutes turned into milliseconds, widened first because 40,000 minutes already exceed int32_t.
  const std::string base = Title + std::to_string(Id);
  _buyKey = base + "Buy";
  _ruleTimeKey = base + "Time";
  _countDownName = base + "CountDown";
  _triggerKey = base + "Trigger";
  _tgaEventKey = base + "TGAEventObject";
}

GiftBagData::~GiftBagData() {
  // The countdown calls back into this bag; its end time stays saved for the next service.
  if (auto* t = ClientTimer::Instance()) t->RemoveCountDown(_countDownName);
}

bool GiftBagData::IsBuy() const { return PlayerSaving::hasKey(_buyKey); }
bool GiftBagData::IsTrigger() const { return PlayerSaving::hasKey(_triggerKey); }
// 0 when no end is saved, which OfferedBag takes as an end long past.
int64_t GiftBagData::RuleTimeKey() const { return PlayerSaving::getLong(_ruleTimeKey, 0); }

// Serves both a new offer and one resumed after a restart. A new one fixes its end once: started
// at 1,000,000 with 30 minutes, it ends at 2,800,000. Resumed at 2,000,000, it keeps that end and
// has 800,000 ms left, so restarting the game does not extend the offer.
void GiftBagData::StartCountDown() {
  PlayerSaving::setString(_triggerKey, "Triggering");
  int64_t end = 0;
  if (PlayerSaving::hasKey(_ruleTimeKey)) {
    end = PlayerSaving::getLong(_ruleTimeKey, 0);
  } else {
    end = ClientTimer::CurTimeStamp() + RuleTime;
    PlayerSaving::setLong(_ruleTimeKey, end);
  }
  // Keeps CheckTrigger from counting, and so from starting another bag, until this one's end.
  PlayerSaving::setLong(TimeGiftBagData::kNextCheckKey, end);
  spdlog::error("触发下次的时间点：{}", end);
  // The key remembers that the event was sent, so resuming the same offer does not report it
  // again.
  if (!PlayerSaving::hasKey(_tgaEventKey)) {
    PlayerSaving::setString(_tgaEventKey, "TGAEvent");
    TGAEventObject("level_gift_show").addInt("id", Id).SentEvent();
  }
  // The state is saved by now, so a missing timer costs the running display but not the offer:
  // OfferedBag works from the saved end.
  auto* timer = ClientTimer::Instance();
  if (!timer) {
    spdlog::error("gift bag {}: no client timer; the countdown resumes at the next start", Id);
    return;
  }
  timer->AddCountDown(
      _countDownName, end, kStepInterval, [this](int64_t left) { remaining_ = ClientTimer::GetHourMinuterSecond(left); },
      [this] { OnCountDownFinish(); });
}

// The offer ran out unsold. Its keys go and the condition counts from 0 again, while the bag stays
// unbought and the condition unused, so the same pair can come up later with a full new period.
void GiftBagData::OnCountDownFinish() {
  if (condition) condition->playerNum = 0;
  PlayerSaving::deleteKey(_ruleTimeKey);
  PlayerSaving::deleteKey(_triggerKey);
  PlayerSaving::deleteKey(_tgaEventKey);
  remaining_.clear();
}

// Stops the timer and clears the text but leaves the saved keys alone; those are up to the caller.
void GiftBagData::EndCountDown() {
  if (auto* t = ClientTimer::Instance()) t->RemoveCountDown(_countDownName);
  remaining_.clear();
}

// Two separate IsSafeguard flags decide what may come back. The condition's flag keeps the
// condition usable instead of marking it "finish"; the bag's flag wipes its end, trigger and
// bought keys so that it can be offered again. Without the bag's flag the bought key stays, and
// firstNotBought moves on to the next bag.
void GiftBagData::BuyFinish() {
  if (condition) {
    if (condition->rule.IsSafeguard) PlayerSaving::deleteKey(condition->key);
    else PlayerSaving::setString(condition->key, "finish");
    // Replaces the end time StartCountDown wrote here, so after a purchase the wait is the cooling
    // time from now and not the rest of the offer.
    PlayerSaving::setLong(TimeGiftBagData::kNextCheckKey, ClientTimer::CurTimeStamp() + condition->CoolingTime());
  }
  if (IsSafeguard) {
    if (condition) condition->playerNum = 0;
    PlayerSaving::deleteKey(_ruleTimeKey);
    PlayerSaving::deleteKey(_triggerKey);
    PlayerSaving::deleteKey(_buyKey);
  } else {
    PlayerSaving::setString(_buyKey, "BuyFinish");
  }
  EndCountDown();
}

// ---- the service --------------------------------------------------------------------------

std::optional<std::vector<GiftBagRule>> TimeGiftBagData::ParseBags(const std::string& text) {
  return ReadBags(eng::parseOutsideJson<Json>(text, kBagFile));
}

std::optional<std::vector<GiftBagRule>> TimeGiftBagData::ReadBags(const Json& rows) {
  using rulerecords::kGiftBag;
  using rulerecords::kGiftBagItem;
  return rowsOf<GiftBagRule>(rows, kBagFile, [](const Json& j, const std::string& where) -> std::optional<GiftBagRule> {
    GiftBagRule r;
    const char* id = kGiftBag.integer("GiftBagId").name;
    if (!j.contains(id) || !jsonread::member(j, id, r.GiftBagId, where)) return std::nullopt;
    jsonread::member(j, kGiftBag.boolean("IsSafeguard").name, r.IsSafeguard, where);
    jsonread::member(j, kGiftBag.integer("GiftBagBuyType").name, r.GiftBagBuyType, where);
    jsonread::member(j, kGiftBag.integer("GiftBagCostNum").name, r.GiftBagCostNum, where);
    jsonread::member(j, kGiftBag.text("GiftBagTitle").name, r.GiftBagTitle, where);
    jsonread::member(j, kGiftBag.text("GiftBagDes").name, r.GiftBagDes, where);
    // A negative time would put the end before the start; 0 is accepted and gives an offer that is
    // over at once.
    if (!jsonread::member(j, kGiftBag.integer("GiftBagTime").name, r.GiftBagTime, where) || r.GiftBagTime < 0)
      return std::nullopt;
    if (auto it = j.find(kGiftBag.list("GiftBagItems").name); it != j.end() && it->is_array()) {
      for (const auto& e : *it) {
        GiftBagItem item;
        // A faulty item is skipped and the bag stays. The number's range is not checked here, but
        // ShopGrant::Apply ignores counts of 0 or less.
        if (!e.is_object() || !jsonread::member(e, kGiftBagItem.text("ItemName").name, item.ItemName, where) ||
            !jsonread::member(e, kGiftBagItem.integer("ItemNum").name, item.ItemNum, where))
          continue;
        r.GiftBagItems.push_back(std::move(item));
      }
    }
    return r;
  });
}

std::optional<std::vector<GiftBagConditionRule>> TimeGiftBagData::ParseConditions(const std::string& text) {
  return ReadConditions(eng::parseOutsideJson<Json>(text, kConditionFile));
}

std::optional<std::vector<GiftBagConditionRule>> TimeGiftBagData::ReadConditions(const Json& rows) {
  using rulerecords::kGiftCondition;
  return rowsOf<GiftBagConditionRule>(
      rows, kConditionFile, [](const Json& j, const std::string& where) -> std::optional<GiftBagConditionRule> {
        GiftBagConditionRule r;
        const char* type = kGiftCondition.integer("ConditionType").name;
        const char* id = kGiftCondition.integer("ConditionId").name;
        const char* num = kGiftCondition.integer("ConditionNum").name;
        // Type, id and number must all be present, since they select, order and measure the
        // condition.
        if (!j.contains(type) || !j.contains(id) || !j.contains(num)) return std::nullopt;
        if (!jsonread::member(j, type, r.ConditionType, where) || !jsonread::member(j, id, r.ConditionId, where) ||
            !jsonread::member(j, num, r.ConditionNum, where) ||
            !jsonread::member(j, kGiftCondition.integer("ConditionTime").name, r.ConditionTime, where) ||
            r.ConditionTime < 0)
          return std::nullopt;
        jsonread::member(j, kGiftCondition.boolean("IsSafeguard").name, r.IsSafeguard, where);
        return r;
      });
}

TimeGiftBagData::TimeGiftBagData(std::optional<std::string> bagsText, std::optional<std::string> conditionsText) {
  spdlog::info("初始化限时礼包规则...");
  // A text passed in wins over the kept document, and that over the package content; the
  // conditions below follow the same order.
  auto bagDoc = bagsText ? nullptr : GlobalData::keptCommonJsonDoc(kBagFile);
  auto bagRules = bagDoc ? ReadBags(*bagDoc) : ParseBags(bagsText ? *bagsText : GlobalData::getCommonJsonContent(kBagFile));
  if (!bagRules) {
    spdlog::error("限时礼包初始化规则失败...请检查远端url或者本地文件是否存在");
    // Without bags there is nothing to offer, so the conditions are not even read.
    return;
  }
  spdlog::info("限时礼包规则初始化成功...");
  spdlog::info("初始化限时礼包条件规则...");
  auto conditionDoc = conditionsText ? nullptr : GlobalData::keptCommonJsonDoc(kConditionFile);
  auto conditionRules =
      conditionDoc ? ReadConditions(*conditionDoc)
                   : ParseConditions(conditionsText ? *conditionsText : GlobalData::getCommonJsonContent(kConditionFile));
  if (!conditionRules) {
    // Bags without conditions: a running bag still resumes, nothing new switches on.
    spdlog::error("限时礼包初始化规则失败...请检查远端url或者本地文件是否存在");
  } else {
    spdlog::info("限时礼包条件规则初始化成功...");
    // Held by unique_ptr, so the bare pointers that bags keep to their condition stay valid while
    // the lists are sorted.
    for (const auto& r : *conditionRules) conditions[r.ConditionType].push_back(std::make_unique<GiftBagConditionData>(r));
    // Sorting by id decides which condition firstUnused picks; equal ids keep their file order.
    for (auto& [type, list] : conditions)
      std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a->rule.ConditionId < b->rule.ConditionId; });
  }
  for (const auto& r : *bagRules) bags.push_back(std::make_unique<::GiftBagData>(r));
  // Likewise the lowest id is offered first, through firstNotBought.
  std::stable_sort(bags.begin(), bags.end(), [](const auto& a, const auto& b) { return a->Id < b->Id; });

  current_ = firstNotBought();
  // The trigger key was saved by an earlier run, so that offer goes on here with its saved end.
  if (current_ && current_->IsTrigger()) {
    current_->StartCountDown();
    current_->SetConditionData(firstUnused(current_->Type));
  }
}

::GiftBagData* TimeGiftBagData::firstNotBought() const {
  for (const auto& b : bags)
    if (!b->IsBuy()) return b.get();
  return nullptr;
}

GiftBagConditionData* TimeGiftBagData::firstUnused(int32_t type) const {
  auto it = conditions.find(type);
  if (it == conditions.end()) return nullptr;
  for (const auto& c : it->second)
    if (!c->IsTrigger()) return c.get();
  return nullptr;
}

// One call stands for one event of the given type. It counts towards the lowest-id unused
// condition of that type alone; later conditions wait until that one is used up.
void TimeGiftBagData::CheckTrigger(int32_t conditionType) {
  // Events before this time are dropped, not saved up. With an end of 2,800,000, a call at
  // 2,799,999 is ignored and one at 2,800,000 counts, the same moment at which OfferedBag stops
  // offering the bag.
  if (ClientTimer::CurTimeStamp() < PlayerSaving::getLong(kNextCheckKey, 0)) return;
  GiftBagConditionData* c = firstUnused(conditionType);
  if (!c) return;
  // Saturates, so a count that keeps growing, for instance when no unbought bag is left, cannot
  // overflow.
  c->playerNum = jsonread::saturatingAdd<int32_t>(c->playerNum, 1);
  if (!c->IsSatisfyCondition()) return;
  current_ = firstNotBought();
  if (!current_) return;
  // Attached before the countdown starts, so that its end can reset this condition's count.
  current_->SetConditionData(c);
  current_->StartCountDown();
}

std::unique_ptr<TimeGiftBagData> TimeGiftBagData::inst;

::GiftBagData* TimeGiftBagData::OfferedBag() const {
  if (!current_ || current_->IsBuy() || !current_->IsTrigger()) return nullptr;
  // A bag whose end has passed is over even before its countdown's last step has run.
  return current_->RuleTimeKey() > ClientTimer::CurTimeStamp() ? current_ : nullptr;
}

int64_t TimeGiftBagData::OfferedMillisLeft() const {
  const ::GiftBagData* b = OfferedBag();
  // OfferedBag and this line read the clock separately, so the end may pass in between; the max
  // keeps the result from going negative.
  return b ? std::max<int64_t>(0, b->RuleTimeKey() - ClientTimer::CurTimeStamp()) : 0;
}

// Payment comes first, and a refused one leaves the bag on offer with its countdown running. After
// it the items are granted, and BuyFinish comes last because it closes the offer and sets the next
// check time.
TimeGiftBagData::BuyResult TimeGiftBagData::BuyOffered(PlayerData& player) {
  ::GiftBagData* bag = OfferedBag();
  if (!bag) return BuyResult::NotOffered;
  // A negative cost in the rules counts as free, so it can never turn into a payout of diamonds.
  const int32_t cost = std::max(0, bag->CostNum);
  if (!player.ReduceMonetart(MoneyType::diamondsMoney, 0, cost)) return BuyResult::NotEnoughDiamonds;
  std::vector<ShopGrantItem> items;
  // Bag items use the names ShopGrant knows, such as "GoldCoins" or an item id in text; a name it
  // does not know grants nothing.
  for (const auto& i : bag->Items) items.push_back({i.ItemName, i.ItemNum});
  ShopGrant::Apply(player, items);
  spdlog::info("gift bag {} bought for {} diamonds", bag->Id, cost);
  TGAEventObject("level_gift_buy").addInt("id", bag->Id).SentEvent();
  bag->BuyFinish();
  return BuyResult::Bought;
}
