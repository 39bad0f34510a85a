/*
 * Turns two content files into goods sold for gold and a repeating cycle of daily gifts, and hands
 * the results to the player. Both loaders check the text's depth, parse it without exceptions and
 * drop unsound entries with a log line while keeping the rest. A gold purchase and a collected
 * gift both end in ShopGrant::Apply, which routes by name to the purse, the energy count or the
 * pending gifts. The daily gift keeps its state in PlayerSaving under three keys, and NoteFirstDay
 * has to run before IsDue can answer yes.
 */
#include "monetisation/ShopContent.h"

#include <spdlog/spdlog.h>

#include <charconv>

#include "common/GlobalData.h"
#include "common/JsonRead.h"
#include "common/PlayerSaving.h"
#include "engine/core/JsonDepth.h"
#include "progression/PlayerData.h"

using jsonread::Json;

namespace {

// Game-set limits on what one entry may hand over: a content file cannot overflow a purse.
constexpr int32_t kMaxCount = 1'000'000;

// The whole name must be one positive number: "12" gives 12, while "12a", "-5", "" and a number
// too large for int32_t all give 0.
int32_t parseItemId(const std::string& name) {
  int32_t id = 0;
  auto [p, ec] = std::from_chars(name.data(), name.data() + name.size(), id);
  return ec == std::errc() && p == name.data() + name.size() && id > 0 ? id : 0;
}

// {"name", "count"} with a known name and 1..kMaxCount; nullopt (logged) otherwise.
std::optional<ShopGrantItem> readGrant(const Json& j, const std::string& where) {
  ShopGrantItem g;
  if (!j.is_object() || !jsonread::member(j, "name", g.name, where) || !jsonread::member(j, "count", g.count, where)) {
    // The doubled braces are fmt escapes and print as single ones.
    spdlog::error("{}: a gift entry is not {{\"name\", \"count\"}}", where);
    return std::nullopt;
  }
  // The defaults of a fresh entry, an empty name and count 0, fail here too, so a field that was
  // never filled cannot pass.
  if (!ShopGrant::KnownName(g.name) || g.count < 1 || g.count > kMaxCount) {
    spdlog::error("{}: \"{}\" x{} is not something a gift can hold", where, g.name, g.count);
    return std::nullopt;
  }
  return g;
}

}  // namespace

int32_t ShopGrantItem::ItemId() const { return parseItemId(name); }

bool ShopGrant::KnownName(const std::string& name) {
  return name == "GoldCoins" || name == "Diamonds" || name == "Energy" || parseItemId(name) > 0;
}

// Energy and items are handed over as the loop meets them; gold and diamonds are summed first and
// reach the purse in one AddMonetart call. Gold 50, gold 70 and diamonds 5 become a single call
// with 120 and 5. An item is added one unit at a time, so "12" x3 makes three pending gifts. Names
// that are no currency, energy or positive id fall through and give nothing.
void ShopGrant::Apply(PlayerData& player, const std::vector<ShopGrantItem>& items) {
  // Summed in 64 bits because several entries may share a name: two of 1,500,000,000 make
  // 3,000,000,000, which is capped at INT32_MAX below instead of wrapping negative.
  int64_t gold = 0, diamonds = 0;
  for (const auto& g : items) {
    if (g.count <= 0) continue;
    if (g.IsGold()) gold += g.count;
    else if (g.IsDiamonds()) diamonds += g.count;
    else if (g.IsEnergy()) player.AddStrength(g.count);
    else if (int32_t id = g.ItemId(); id > 0)
      for (int32_t i = 0; i < g.count; ++i) player.AddGift(DispatchItem{id});
  }
  if (gold > 0 || diamonds > 0)
    player.AddMonetart(MoneyType::GoldAndDiamonds, static_cast<int32_t>(std::min<int64_t>(gold, INT32_MAX)),
                       static_cast<int32_t>(std::min<int64_t>(diamonds, INT32_MAX)), true);
}

// ---------------------------------------------------------------- gold goods

const char* GoldGoodKindName(GoldGoodKind k) {
  switch (k) {
    case GoldGoodKind::Energy:
      return "energy";
    case GoldGoodKind::Refill:
      return "refill";
    case GoldGoodKind::Item:
      return "item";
    case GoldGoodKind::StorageSlot:
      return "storage";
  }
  return "energy";
}

// Returns nullopt when the document as a whole is unusable. Faulty entries are skipped one by one,
// so a "goods" array with nothing sound in it still yields an empty list, not a failure.
std::optional<std::vector<GoldGood>> GoldShopRule::Parse(const std::string& text, std::string* why) {
  if (eng::jsonTooDeep(text)) {
    if (why) *why = eng::tooDeepReason();
    return std::nullopt;
  }
  // With exceptions turned off, broken text comes back as a discarded value, which the next test
  // catches.
  Json j = Json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object() || !j.contains("goods") || !j["goods"].is_array()) {
    if (why) *why = text.empty() ? "empty" : "not an object with a \"goods\" array";
    return std::nullopt;
  }
  std::vector<GoldGood> out;
  for (size_t i = 0; i < j["goods"].size(); ++i) {
    const Json& e = j["goods"][i];
    const std::string where = std::string(kFile) + " entry " + std::to_string(i);
    GoldGood g;
    std::string kind;
    if (!e.is_object() || !jsonread::member(e, "id", g.id, where) || g.id.empty() ||
        !jsonread::member(e, "kind", kind, where) || !jsonread::member(e, "price", g.price, where) ||
        !jsonread::member(e, "amount", g.amount, where) || !jsonread::member(e, "item", g.itemId, where)) {
      spdlog::error("{}: not a good, left out", where);
      continue;
    }
    if (kind == "energy") g.kind = GoldGoodKind::Energy;
    else if (kind == "refill") g.kind = GoldGoodKind::Refill;
    else if (kind == "item") g.kind = GoldGoodKind::Item;
    else if (kind == "storage") g.kind = GoldGoodKind::StorageSlot;
    else {
      spdlog::error("{}: kind \"{}\" is not energy, refill, item or storage; left out", where, kind);
      continue;
    }
    // Set before the range check, so a refill passes it whatever amount the file gives.
    if (g.kind == GoldGoodKind::Refill) g.amount = 1;
    // A good given away, or one that pays the player to take it, is a content fault.
    if (g.price < 1 || g.amount < 1 || g.amount > kMaxCount || (g.kind == GoldGoodKind::Item && g.itemId <= 0)) {
      spdlog::error("{}: price {} amount {} item {} is not sound; left out", where, g.price, g.amount, g.itemId);
      continue;
    }
    // Compared with the goods already accepted: the first sound entry keeps the id, and an entry
    // rejected earlier does not reserve it.
    bool twice = false;
    for (const auto& o : out) twice = twice || o.id == g.id;
    if (twice) {
      spdlog::error("{}: id {} appears twice; left out", where, g.id);
      continue;
    }
    out.push_back(std::move(g));
  }
  return out;
}

bool GoldShopRule::Load(std::optional<std::string> text) {
  // Cleared first, so a failed load leaves nothing for sale rather than the previous list.
  goods.clear();
  const std::string content = text ? *text : GlobalData::getCommonJsonContent(kFile);
  std::string why;
  auto parsed = Parse(content, &why);
  if (!parsed) {
    spdlog::error("{}: {}; the gold section sells nothing", kFile, why);
    return false;
  }
  goods = std::move(*parsed);
  return true;
}

// The pointer goes into goods and is no longer valid once Load runs again.
const GoldGood* GoldShopRule::Find(const std::string& id) const {
  for (const auto& g : goods)
    if (g.id == id) return &g;
  return nullptr;
}

bool GoldShopRule::BuyForGold(const GoldGood& good, PlayerData& player) {
  // Refused before any gold is taken, since the two remaining kinds have no grant here.
  if (good.kind != GoldGoodKind::Energy && good.kind != GoldGoodKind::Item) return false;
  if (!player.ReduceMonetart(MoneyType::goldCoinsMoney, good.price, 0)) return false;
  if (good.kind == GoldGoodKind::Energy) ShopGrant::Apply(player, {{"Energy", good.amount}});
  else ShopGrant::Apply(player, {{std::to_string(good.itemId), good.amount}});
  spdlog::info("gold shop: {} bought for {} gold", good.id, good.price);
  return true;
}

// ---------------------------------------------------------------- daily gift

std::optional<std::vector<std::vector<ShopGrantItem>>> DailyGiftRule::Parse(const std::string& text,
                                                                          std::string* why) {
  if (eng::jsonTooDeep(text)) {
    if (why) *why = eng::tooDeepReason();
    return std::nullopt;
  }
  Json j = Json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object() || !j.contains("days") || !j["days"].is_array()) {
    if (why) *why = text.empty() ? "empty" : "not an object with a \"days\" array";
    return std::nullopt;
  }
  std::vector<std::vector<ShopGrantItem>> out;
  for (size_t i = 0; i < j["days"].size(); ++i) {
    const Json& d = j["days"][i];
    const std::string where = std::string(kFile) + " day " + std::to_string(i + 1);
    std::vector<ShopGrantItem> items;
    if (d.is_object() && d.contains("items") && d["items"].is_array())
      for (const auto& e : d["items"])
        if (auto g = readGrant(e, where)) items.push_back(std::move(*g));
    // A day that gives nothing would break the promise of a gift a day: it is left out.
    if (items.empty()) {
      spdlog::error("{}: no gift, left out", where);
      continue;
    }
    out.push_back(std::move(items));
  }
  if (out.empty()) {
    if (why) *why = "no day with a gift";
    return std::nullopt;
  }
  return out;
}

bool DailyGiftRule::Load(std::optional<std::string> text) {
  days.clear();
  const std::string content = text ? *text : GlobalData::getCommonJsonContent(kFile);
  std::string why;
  auto parsed = Parse(content, &why);
  if (!parsed) {
    spdlog::error("{}: {}; no daily gift", kFile, why);
    return false;
  }
  days = std::move(*parsed);
  return true;
}

void DailyGift::NoteFirstDay(eng::DateTime today) {
  if (!PlayerSaving::hasKey(kFirstDayKey)) PlayerSaving::setString(kFirstDayKey, eng::formatDateTime(eng::dateOnly(today)));
}

// With the first day on 5 May, 5 May gives false and 6 May gives true. Once that gift is collected
// the stored day is 6 May, so the answer is false until 7 May. A clock set back to before the
// stored day gives false as well.
bool DailyGift::IsDue(eng::DateTime today) {
  const eng::DateTime date = eng::dateOnly(today);
  if (!PlayerSaving::hasKey(kFirstDayKey)) return false;
  // An unreadable day gives the gift rather than withholding it for good.
  auto first = eng::parseDateTime(PlayerSaving::getString(kFirstDayKey, ""));
  if (first && eng::dateOnly(*first) >= date) return false;
  if (!PlayerSaving::hasKey(kDayKey)) return true;
  auto last = eng::parseDateTime(PlayerSaving::getString(kDayKey, ""));
  return !last || eng::dateOnly(*last) < date;
}

// A negative stored count is raised to 0, because Next casts the result to an unsigned index.
int32_t DailyGift::Collected() { return std::max(0, PlayerSaving::getInteger(kCountKey, 0)); }

const std::vector<ShopGrantItem>& DailyGift::Next(const DailyGiftRule& rule) {
  // Static, so that the returned reference stays valid when there are no days.
  static const std::vector<ShopGrantItem> none;
  if (rule.days.empty()) return none;
  // The position follows gifts collected, not calendar days, so a missed day skips no gift. With 3
  // days and 7 collected, 7 % 3 = 1 picks the second day.
  return rule.days[static_cast<size_t>(Collected()) % rule.days.size()];
}

bool DailyGift::Collect(PlayerData& player, const DailyGiftRule& rule, eng::DateTime today) {
  if (!IsDue(today) || rule.days.empty()) return false;
  // Picked before the count goes up; after that, Next would already answer with the following
  // gift.
  const auto items = Next(rule);
  ShopGrant::Apply(player, items);
  PlayerSaving::setString(kDayKey, eng::formatDateTime(eng::dateOnly(today)));
  PlayerSaving::setInteger(kCountKey, Collected() + 1);
  spdlog::info("daily gift {} collected", Collected());
  return true;
}
