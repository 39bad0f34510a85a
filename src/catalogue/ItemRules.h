#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/SimpleItemData.h"

// The game's own limits for numbers that rule files and saves carry. Beyond them a value is
// taken as unreadable: a producer of 10^8 units would fill memory with pending times, and
// products of these values must stay within 64 bits.
namespace limits {
inline constexpr int32_t kMaxStock = 999;                    // units a producer holds or yields
inline constexpr int32_t kMaxSeconds = 7 * 24 * 3600;        // recovery, speed-up and cooldown steps
inline constexpr int32_t kMaxItemCount = 999;                // one entry of an item-list text
inline constexpr int64_t kMaxTimeMs = 253402300799999;       // 9999-12-31 23:59:59.999 UTC
}  // namespace limits

// What a consumable gives.
enum class UseEffectType : int32_t { Exp = 0, Strength = 1, Coin = 2, Diamonds = 3 };

// One catalogue row of "mergeitemdata.json"; member names are the JSON keys.
struct ItemRule {
  int32_t id = 0;
  int32_t species = 0;
  int32_t level = 0;
  std::string name;
  std::string info;
  std::string icon;
  bool iscontainer = false;
  bool canuse = false;
  std::string useeffect;
  int32_t maxstock = 0;
  int32_t recoverspeed = 0;
  bool isdisposable = false;
  int32_t disposableitem = 0;
  bool cansell = false;
  std::string sellprice;
  bool ischest = false;
  std::string production;
  std::string parents;
  int32_t unlockcost = 0;
  int32_t speedup = 0;
  int32_t skipcost = 0;
  int32_t mergecreatitem = -1;
};

// Lenient reader: missing members keep their defaults, booleans may be 0/1, numbers may be text.
void from_json(const nlohmann::json& j, ItemRule& r);
void from_json(const nlohmann::ordered_json& j, ItemRule& r);
void to_json(nlohmann::json& j, const ItemRule& r);

// The item catalogue: read once from "mergeitemdata.json", read-only afterwards.
class ItemRules {
 public:
  // Loads the catalogue from GlobalData's JSON content map.
  ItemRules();
  // Loads from the given catalogue text (tests, tools).
  explicit ItemRules(const std::string& catalogueText);

  bool Loaded() const { return loaded_; }

  const ItemRule* GetItemRule(int32_t id) const;
  std::optional<std::vector<int32_t>> GetItemParentIds(int32_t id) const;
  std::optional<std::vector<int32_t>> GetItemProductionIds(int32_t id) const;
  // The producers an item comes from, read from what they actually yield: every producer whose
  // production holds a member of the item's family at the item's level or below (merged up
  // from there). Catalogue order; nullopt for an unknown id.
  std::optional<std::vector<int32_t>> GetItemSourceIds(int32_t id) const;
  // One product drawn by weight; -1 for an unknown id or an empty production.
  int32_t GetRandomProductionId(int32_t id);
  // Highest level among the family's items; 0 for an unknown family.
  int32_t GetSpeciesMaxLevel(int32_t species) const;
  // -1 when the item cannot be sold (or is unknown), else the gold paid.
  int32_t GetSellPrice(int32_t id) const;
  // At most one entry; empty for an unknown keyword.
  std::map<UseEffectType, int32_t> GetUseEffect(int32_t id) const;

  // Rules by id, and by family in catalogue order (families in order of first appearance).
  const std::map<int32_t, ItemRule>& ItemRulesMap() const { return _itemRules; }
  const std::vector<std::pair<int32_t, std::vector<ItemRule>>>& SpeciesRules() const { return _speciesRules; }
  const std::vector<ItemRule>* GetSpecies(int32_t species) const;

  // The random draw r in [0, sum]; replaceable so that tests can pin it.
  std::function<int32_t(int32_t sum)> drawInclusive;
  void Seed(uint32_t seed) { rng_.seed(seed); }

 private:
  void Load(const std::string& text);
  void LoadRows(const nlohmann::ordered_json& rows);

  bool loaded_ = false;
  std::map<int32_t, ItemRule> _itemRules;
  std::vector<std::pair<int32_t, std::vector<ItemRule>>> _speciesRules;
  std::map<int32_t, size_t> speciesPos_;
  std::map<int32_t, int32_t> speciesMax_;
  std::mt19937 rng_{std::random_device{}()};
};

// "a|b|c" split; "" gives one empty entry (callers skip what they must).
std::vector<std::string> SplitText(const std::string& s, char sep);
// Whole-text decimal parse; false when the text is not an integer.
bool ParseInt32(const std::string& s, int32_t& out);
// The entries of an item-list text ("id:count|id:count"), in text order. An entry that is not
// two numbers, or whose count lies outside 0 to limits::kMaxItemCount, is skipped (logged with `owner`, the order or level it belongs to); an empty text
// gives nothing (logged).
std::optional<std::vector<SimpleItemData>> ParseItemList(const std::string& owner, const std::string& text);
