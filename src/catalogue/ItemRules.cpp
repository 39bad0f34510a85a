/*
 * Turns catalogue rows into lookup tables by id and by family, then answers questions about items
 * from them. Both constructors end in LoadRows, which fills the id map, the family list, the
 * family positions and the highest levels together; the lookups rely on these agreeing. Lists such
 * as productions and parents stay as text in each rule and are split with SplitText and ParseInt32
 * on every call. Bad data is mostly logged and skipped, and unknown ids give null, nullopt, -1 or
 * an empty map.
 */
#include "catalogue/ItemRules.h"

#include <spdlog/spdlog.h>

#include <charconv>
#include <type_traits>

#include "common/GlobalData.h"
#include "common/JsonRead.h"
#include "common/RuleRecords.h"
#include "engine/core/JsonDepth.h"

namespace {

using rulerecords::kItem;
using rulerecords::Kind;
using rulerecords::Member;

using jsonread::Json;

// Through the one checked conversion: a fraction, a text that is no number or a value beyond
// [lo, hi] is the field's default, logged.
int32_t readInt(jsonread::Members& row, Member<Kind::Int> key, int32_t def, int32_t lo = INT32_MIN,
                int32_t hi = INT32_MAX) {
  const Json* v = row.find(key.name);
  if (!v || v->is_null()) return def;
  // Booleans become 0 or 1 here and skip the range test below.
  if (v->is_boolean()) return v->get<bool>() ? 1 : 0;
  // Read first, so that the name for the log is only made for a value that is not taken.
  auto c = jsonread::Convert<int32_t>::from(*v);
  if (c && *c >= lo && *c <= hi) return *c;
  return jsonread::checkedIn<int32_t>(*v, lo, hi, def, std::string("mergeitemdata: field ") + key.name);
}

// Any nonzero number is true, but only three spellings of text are: "TRUE" or "yes" reads as
// false, as does an array or object.
bool readBool(jsonread::Members& row, Member<Kind::Bool> key) {
  const Json* v = row.find(key.name);
  if (!v || v->is_null()) return false;
  if (v->is_boolean()) return v->get<bool>();
  if (v->is_number()) return v->get<double>() != 0;
  if (v->is_string()) {
    const auto& s = v->get_ref<const std::string&>();
    return s == "true" || s == "True" || s == "1";
  }
  return false;
}

std::string readString(jsonread::Members& row, Member<Kind::Text> key) {
  const Json* v = row.find(key.name);
  if (!v || v->is_null()) return {};
  if (v->is_string()) return v->get<std::string>();
  // A value that is not text is kept as its JSON text, so a production given as the bare number
  // 1001 becomes "1001" and still parses as an id.
  return v->dump();
}

// Assigns every member of ItemRule, so a reused rule keeps nothing from an earlier row.
void readRule(const Json& json, ItemRule& r) {
  jsonread::Members j(json);
  r.id = readInt(j, kItem.integer("id"), 0);
  r.species = readInt(j, kItem.integer("species"), 0);
  r.level = readInt(j, kItem.integer("level"), 0);
  r.name = readString(j, kItem.text("name"));
  r.info = readString(j, kItem.text("info"));
  r.icon = readString(j, kItem.text("icon"));
  r.iscontainer = readBool(j, kItem.boolean("iscontainer"));
  r.canuse = readBool(j, kItem.boolean("canuse"));
  r.useeffect = readString(j, kItem.text("useeffect"));
  r.maxstock = readInt(j, kItem.integer("maxstock"), 0, 0, limits::kMaxStock);
  r.recoverspeed = readInt(j, kItem.integer("recoverspeed"), 0, 0, limits::kMaxSeconds);
  r.isdisposable = readBool(j, kItem.boolean("isdisposable"));
  r.disposableitem = readInt(j, kItem.integer("disposableitem"), 0);
  r.cansell = readBool(j, kItem.boolean("cansell"));
  r.sellprice = readString(j, kItem.text("sellprice"));
  r.ischest = readBool(j, kItem.boolean("ischest"));
  r.production = readString(j, kItem.text("production"));
  r.parents = readString(j, kItem.text("parents"));
  r.unlockcost = readInt(j, kItem.integer("unlockcost"), 0);
  r.speedup = readInt(j, kItem.integer("speedup"), 0, 0, limits::kMaxSeconds);
  r.skipcost = readInt(j, kItem.integer("skipcost"), 0);
  r.mergecreatitem = readInt(j, kItem.integer("mergecreatitem"), -1);
}

}  // namespace

// The result always holds at least one entry, which is why callers may take [0] unchecked. Empty
// pieces are kept: "a||b|" gives "a", "", "b" and "".
std::vector<std::string> SplitText(const std::string& s, char sep) {
  std::vector<std::string> out;
  size_t start = 0;
  while (true) {
    size_t p = s.find(sep, start);
    if (p == std::string::npos) {
      out.push_back(s.substr(start));
      break;
    }
    out.push_back(s.substr(start, p - start));
    start = p + 1;
  }
  return out;
}

// Writes `out` only on success, so a caller's preset value survives a failed parse. Surrounding
// white space is ignored.
bool ParseInt32(const std::string& s, int32_t& out) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  // Blank text must leave here, because the next step reads the first character.
  if (b == e) return false;
  const char* first = s.data() + b;
  // std::from_chars takes a minus sign but no plus sign, so a leading plus is stepped over.
  if (*first == '+') ++first;
  int32_t v = 0;
  auto [ptr, ec] = std::from_chars(first, s.data() + e, v);
  // Both tests are needed: "12x" converts but stops before the end, while "3000000000" is read to
  // the end but does not fit 32 bits.
  if (ec != std::errc() || ptr != s.data() + e) return false;
  out = v;
  return true;
}

// Nullopt means there was no text at all; text without a usable entry gives an empty list instead.
// For example, "1001:2|1002:x||1003:1000" yields just item 1001 with count 2: x is no number, the
// blank entry is passed over and 1000 is above the limit of 999.
std::optional<std::vector<SimpleItemData>> ParseItemList(const std::string& owner, const std::string& text) {
  if (text.empty()) {
    spdlog::info("current info isNull , taskID ==>{}", owner);
    return std::nullopt;
  }
  std::vector<SimpleItemData> list;
  for (const auto& e : SplitText(text, '|')) {
    if (e.empty()) continue;
    auto f = SplitText(e, ':');
    if (f.size() != 2) continue;
    int32_t item, count;
    if (!ParseInt32(f[0], item) || !ParseInt32(f[1], count)) {
      spdlog::info("current value is invalid, taskID ==>{}", owner);
      continue;
    }
    if (count < 0 || count > limits::kMaxItemCount) {
      spdlog::error("{}: count {} of item {} is outside 0 to {}; entry skipped", owner, count, item,
                    limits::kMaxItemCount);
      continue;
    }
    list.push_back({item, count});
  }
  return list;
}

// Converted to the ordered type so that both overloads share one reader.
void from_json(const nlohmann::json& j, ItemRule& r) { readRule(Json(j), r); }
void from_json(const nlohmann::ordered_json& j, ItemRule& r) { readRule(j, r); }

// Uses the same keys as readRule; a member added to ItemRule needs a line in both.
void to_json(nlohmann::json& j, const ItemRule& r) {
  j = nlohmann::ordered_json{{"id", r.id},
                             {"species", r.species},
                             {"level", r.level},
                             {"name", r.name},
                             {"info", r.info},
                             {"icon", r.icon},
                             {"iscontainer", r.iscontainer},
                             {"canuse", r.canuse},
                             {"useeffect", r.useeffect},
                             {"maxstock", r.maxstock},
                             {"recoverspeed", r.recoverspeed},
                             {"isdisposable", r.isdisposable},
                             {"disposableitem", r.disposableitem},
                             {"cansell", r.cansell},
                             {"sellprice", r.sellprice},
                             {"ischest", r.ischest},
                             {"production", r.production},
                             {"parents", r.parents},
                             {"unlockcost", r.unlockcost},
                             {"speedup", r.speedup},
                             {"skipcost", r.skipcost},
                             {"mergecreatitem", r.mergecreatitem}};
}

ItemRules::ItemRules() {
  // A document that is already parsed goes straight to LoadRows; otherwise the text is fetched and
  // parsed.
  if (auto doc = GlobalData::keptCommonJsonDoc("mergeitemdata.json")) {
    spdlog::info("初始化Items规则");
    LoadRows(*doc);
  } else {
    Load(GlobalData::getCommonJsonContent("mergeitemdata.json"));
  }
}

ItemRules::ItemRules(const std::string& catalogueText) { Load(catalogueText); }

void ItemRules::Load(const std::string& text) {
  spdlog::info("初始化Items规则");
  // Starts as JSON null, so empty text fails the array test in LoadRows and the catalogue stays
  // unloaded.
  jsonread::Json arr;
  if (!text.empty()) {
    arr = eng::parseOutsideJson<jsonread::Json>(text, "mergeitemdata.json");
    if (arr.is_discarded()) spdlog::error("mergeitemdata.json is not valid JSON");
  }
  LoadRows(arr);
}

void ItemRules::LoadRows(const jsonread::Json& arr) {
  // "[]" is a catalogue without items, not a missing one.
  if (!arr.is_array()) {
    spdlog::error("初始化Items规则失败,请检查文件或路径是否存在");
    // Leaves loaded_ false, which is how Loaded() tells a failed load from an empty catalogue.
    return;
  }
  for (const auto& row : arr) {
    if (!row.is_object()) {
      spdlog::error("mergeitemdata.json: skipped a row that is not an object: {}", eng::logExcerpt(row.dump()));
      continue;
    }
    ItemRule r = row.get<ItemRule>();
    // A row without a readable id gets id 0, so the second such row is dropped here as a repeat.
    if (_itemRules.count(r.id)) {
      // A repeated id would make the board and the book disagree; the first row wins.
      spdlog::error("mergeitemdata.json: repeated id {}, later row ignored", r.id);
      continue;
    }
    // Stores a copy, because the rule itself is moved into its family further down. Each rule
    // therefore exists twice, and GetItemRule and GetSpecies point to different copies.
    _itemRules.emplace(r.id, r);
    auto pos = speciesPos_.find(r.species);
    if (pos == speciesPos_.end()) {
      // Keeps an index rather than a pointer, since _speciesRules may move its elements as it
      // grows.
      pos = speciesPos_.emplace(r.species, _speciesRules.size()).first;
      _speciesRules.emplace_back(r.species, std::vector<ItemRule>{});
    }
    auto& mx = speciesMax_[r.species];
    auto& family = _speciesRules[pos->second].second;
    // operator[] has just made a missing maximum 0, so the empty test lets the first member set it
    // even with a negative level. The level must be read before the rule is moved away on the next
    // step.
    if (family.empty() || r.level > mx) mx = r.level;
    family.push_back(std::move(r));
  }
  // Set even when rows were skipped or the array was empty.
  loaded_ = true;
  spdlog::info("Items规则初始化成功,items数量{0}", _itemRules.size());
}

// The pointer refers into the map, whose nodes do not move, so it stays good for the life of this
// object. Null for an unknown id.
const ItemRule* ItemRules::GetItemRule(int32_t id) const {
  auto it = _itemRules.find(id);
  return it == _itemRules.end() ? nullptr : &it->second;
}

const std::vector<ItemRule>* ItemRules::GetSpecies(int32_t species) const {
  auto it = speciesPos_.find(species);
  return it == speciesPos_.end() ? nullptr : &_speciesRules[it->second].second;
}

// Nullopt marks an unknown id, while an item without parents gives an empty list. Entries that are
// not ids are left out and logged, blank ones silently.
std::optional<std::vector<int32_t>> ItemRules::GetItemParentIds(int32_t id) const {
  const ItemRule* r = GetItemRule(id);
  if (!r) {
    spdlog::error("非法id:{0},规则中不存在此id", id);
    return std::nullopt;
  }
  std::vector<int32_t> out;
  if (r->parents.empty()) return out;
  for (const auto& e : SplitText(r->parents, '|')) {
    int32_t v;
    if (ParseInt32(e, v))
      out.push_back(v);
    else if (!e.empty())
      spdlog::error("Id:{} parents entry \"{}\" is not an id", id, e);
  }
  return out;
}

std::optional<std::vector<int32_t>> ItemRules::GetItemProductionIds(int32_t id) const {
  const ItemRule* r = GetItemRule(id);
  if (!r) {
    spdlog::error("非法id:{0},规则中不存在此id", id);
    return std::nullopt;
  }
  std::vector<int32_t> out;
  if (r->production.empty()) return out;
  for (const auto& e : SplitText(r->production, '|')) {
    int32_t v;
    // Only the part before the colon counts, so the weight is ignored: "1001:30|1002:70" gives
    // 1001 and 1002. Repeated ids are kept.
    if (ParseInt32(SplitText(e, ':')[0], v))
      out.push_back(v);
    else if (!e.empty())
      spdlog::error("Id:{} production entry \"{}\" is not an id", id, e);
  }
  return out;
}

// Walks every producer in the catalogue and splits its production anew, so the cost grows with the
// whole catalogue, not with the one item.
std::optional<std::vector<int32_t>> ItemRules::GetItemSourceIds(int32_t id) const {
  const ItemRule* item = GetItemRule(id);
  if (!item) {
    spdlog::error("非法id:{0},规则中不存在此id", id);
    return std::nullopt;
  }
  std::vector<int32_t> out;
  for (const auto& [species, family] : _speciesRules)
    for (const ItemRule& producer : family) {
      if (producer.production.empty()) continue;
      for (const auto& e : SplitText(producer.production, '|')) {
        int32_t product = 0;
        if (!ParseInt32(SplitText(e, ':')[0], product)) continue;
        const ItemRule* made = GetItemRule(product);
        // For an item of level 3, a producer yielding level 1 or 3 of its family counts, but one
        // yielding only level 5 does not. Products missing from the catalogue are passed over.
        if (made && made->species == item->species && made->level <= item->level) {
          out.push_back(producer.id);
          // One matching product is enough; going on could list the same producer twice.
          break;
        }
      }
    }
  return out;
}

// Not const, because a draw advances rng_. A single product is returned directly; several are
// drawn by weight over running sums.
int32_t ItemRules::GetRandomProductionId(int32_t id) {
  const ItemRule* r = GetItemRule(id);
  if (!r) {
    spdlog::error("非法id:{0},规则中不存在此id", id);
    return -1;
  }
  if (r->production.empty()) {
    spdlog::error("production字段为配置,请检查配表");
    return -1;
  }
  // With one product the weight is not read, so "1001" and "1001:5" both give 1001 without using a
  // random number.
  if (r->production.find('|') == std::string::npos) {
    std::string first = SplitText(r->production, ':')[0];
    spdlog::info("只配置了一种产出Id:{0}", first);
    int32_t v = -1;
    if (!ParseInt32(first, v)) {
      spdlog::error("Id:{} production \"{}\" is not an id", id, r->production);
      return -1;
    }
    return v;
  }
  std::vector<int32_t> ids;
  std::vector<int64_t> sums;
  int64_t sum = 0;
  for (const auto& e : SplitText(r->production, '|')) {
    auto f = SplitText(e, ':');
    int32_t pid, w;
    // Refusing negative weights keeps the running sums from falling, which the search below
    // depends on. A skipped entry adds nothing to the total, so the others share the draw.
    if (f.size() != 2 || !ParseInt32(f[0], pid) || !ParseInt32(f[1], w) || w < 0) {
      if (!e.empty()) spdlog::error("Id:{} production entry \"{}\" skipped", id, e);
      continue;
    }
    sum += w;
    ids.push_back(pid);
    sums.push_back(sum);
  }
  if (ids.empty()) {
    spdlog::error("production字段为配置,请检查配表");
    return -1;
  }
  int32_t draw;
  if (drawInclusive) {
    draw = drawInclusive(static_cast<int32_t>(sum));
  } else {
    std::uniform_int_distribution<int64_t> dist(0, sum);
    draw = static_cast<int32_t>(dist(rng_));
  }
  spdlog::info("随机出来的值:{0}", draw);
  for (size_t i = 0; i < ids.size(); ++i) {
    // The first running sum that reaches the draw wins. With "1001:30|1002:70" the sums are 30 and
    // 100: a draw of 30 gives 1001, a draw of 31 gives 1002.
    if (sums[i] >= draw) {
      spdlog::info("随机的产出Id:{0}", ids[i]);
      return ids[i];
    }
  }
  // Reached only when a replaced drawInclusive returns more than the sum.
  return -1;
}

int32_t ItemRules::GetSpeciesMaxLevel(int32_t species) const {
  auto it = speciesMax_.find(species);
  return it == speciesMax_.end() ? 0 : it->second;
}

int32_t ItemRules::GetSellPrice(int32_t id) const {
  const ItemRule* r = GetItemRule(id);
  if (!r) {
    spdlog::error("非法id:{0},规则中不存在此id", id);
    return -1;
  }
  // Being unsellable is ordinary, so unlike the other -1 results this one is not logged.
  if (!r->cansell) return -1;
  auto f = SplitText(r->sellprice, ':');
  int32_t price = -1;
  // The price is the second field, so "coin:25" gives 25; the word before the colon is not
  // checked.
  if (f.size() < 2 || !ParseInt32(f[1], price)) {
    spdlog::error("Id:{} sellprice \"{}\" has no price", id, r->sellprice);
    return -1;
  }
  spdlog::info("Id:{0}的售卖价格:{1}", id, price);
  return price;
}

std::map<UseEffectType, int32_t> ItemRules::GetUseEffect(int32_t id) const {
  std::map<UseEffectType, int32_t> out;
  const ItemRule* r = GetItemRule(id);
  if (!r) {
    spdlog::error("非法id:{0},规则中不存在此id", id);
    return out;
  }
  auto f = SplitText(r->useeffect, ':');
  int32_t amount = 0;
  if (f.size() < 2 || !ParseInt32(f[1], amount)) {
    // Empty text is normal for an item without an effect and is not logged; SplitText turns it
    // into one field, which is why it arrives here.
    if (!r->useeffect.empty()) spdlog::error("Id:{} useeffect \"{}\" has no amount", id, r->useeffect);
    return out;
  }
  const std::string& k = f[0];
  // Keywords must match exactly, with no trimming or change of case. Note that "spirit" is the
  // word for Strength; "coin:50" gives one entry, Coin with 50, and an unknown word leaves the map
  // empty without a log line.
  if (k == "exp")
    out[UseEffectType::Exp] = amount;
  else if (k == "spirit")
    out[UseEffectType::Strength] = amount;
  else if (k == "coin")
    out[UseEffectType::Coin] = amount;
  else if (k == "diamonds")
    out[UseEffectType::Diamonds] = amount;
  return out;
}
