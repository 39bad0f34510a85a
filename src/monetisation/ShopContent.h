#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/DateTime.h"

class PlayerData;

// One thing a purchase or a gift hands over: "GoldCoins", "Diamonds", "Energy" or a catalogue
// item id (as text), and how many.
struct ShopGrantItem {
  std::string name;
  int32_t count = 0;

  bool IsGold() const { return name == "GoldCoins"; }
  bool IsDiamonds() const { return name == "Diamonds"; }
  bool IsEnergy() const { return name == "Energy"; }
  // The catalogue id, or 0 for a currency or energy.
  int32_t ItemId() const;
};

namespace ShopGrant {
// Whether the name is one the grant understands (a currency, energy or a positive item id).
bool KnownName(const std::string& name);
// Gold and diamonds to the purse, energy to the energy count, items as pending gifts (they come
// out of the HUD's gift button, so a full board loses nothing). Nothing is saved at once: the
// settings store commits the frame's writes together, with whatever the caller marked.
void Apply(PlayerData& player, const std::vector<ShopGrantItem>& items);
}  // namespace ShopGrant

// What the gold section sells.
enum class GoldGoodKind { Energy, Refill, Item, StorageSlot };
const char* GoldGoodKindName(GoldGoodKind k);

struct GoldGood {
  std::string id;
  GoldGoodKind kind = GoldGoodKind::Energy;
  int32_t price = 0;   // gold
  int32_t amount = 0;  // energy points, item count, slots; 1 for a refill
  int32_t itemId = 0;  // Item only
};

// "goldShop.json": {"goods": [{"id", "kind": "energy|refill|item|storage", "price", "amount",
// "item"}]}. An entry that is not sound is left out with a logged reason.
class GoldShopRule {
 public:
  static constexpr const char* kFile = "goldShop.json";
  std::vector<GoldGood> goods;

  // From the "json" package, or the given text. False (no goods) when the file is unusable.
  bool Load(std::optional<std::string> text = std::nullopt);
  static std::optional<std::vector<GoldGood>> Parse(const std::string& text, std::string* why);
  const GoldGood* Find(const std::string& id) const;
  // Energy or items for gold: the price and the grant in the same frame. False (nothing
  // changes) without the gold, or for a good that needs more than the purse (a refill, slots).
  static bool BuyForGold(const GoldGood& good, PlayerData& player);
};

// "dailyGift.json": {"days": [{"items": [{"name", "count"}]}, ...]}: the gift of the n-th
// collected day is days[n % size], so the cycle starts again after the last.
class DailyGiftRule {
 public:
  static constexpr const char* kFile = "dailyGift.json";
  std::vector<std::vector<ShopGrantItem>> days;

  bool Load(std::optional<std::string> text = std::nullopt);
  static std::optional<std::vector<std::vector<ShopGrantItem>>> Parse(const std::string& text, std::string* why);
};

// Once per game-clock day the player collects a small gift, from the day after the first day
// played on: the first day belongs to the guide, the gift welcomes a player who comes back.
class DailyGift {
 public:
  static constexpr const char* kFirstDayKey = "DailyGift_FirstDay";  // the first day played
  static constexpr const char* kDayKey = "DailyGift_LastDay";        // the day of the last gift
  static constexpr const char* kCountKey = "DailyGift_Collected";    // gifts collected so far

  // Remembers `today` as the first day played, unless a first day is known.
  static void NoteFirstDay(eng::DateTime today);
  // Whether a gift is owed for `today` (the game clock's date): a day after the first one
  // whose gift has not been collected.
  static bool IsDue(eng::DateTime today);
  // The gift that collecting now gives; empty without days.
  static const std::vector<ShopGrantItem>& Next(const DailyGiftRule& rule);
  // Collects today's gift: the grant and the two keys in the same frame. False (nothing
  // changes) when it is not due or there is no gift.
  static bool Collect(PlayerData& player, const DailyGiftRule& rule, eng::DateTime today);
  // Days collected, for the panel's "day N".
  static int32_t Collected();
};
