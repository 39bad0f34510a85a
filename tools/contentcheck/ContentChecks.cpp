/*
 * Turns a folder of JSON rule files into a list of problems, each naming a file, an entry and what
 * is amiss. Load runs first and fills a Content with the raw texts, the four parsed tables and one
 * key-to-text map per language. CheckStatic then builds a Checker over that same Content and runs
 * its passes in a fixed order. The catalogue pass fills the id, family and top-level maps that the
 * others look items up in. The layout, level and stage passes keep their parsed rows for the gold,
 * reachability and balance passes. Text keys are queued along the way and looked up in the
 * language tables late in the run.
 */
#include "ContentChecks.h"

#include "common/FlatRules.h"
#include "content/RuleFiles.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cctype>
#include <deque>
#include <fstream>
#include <regex>
#include <sstream>

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace contentcheck {

namespace {

// These names serve twice: as the key under which Load stored the file's text, and as the file
// part of each problem reported on it.
constexpr const char* kItems = "mergeitemdata.json";
constexpr const char* kLayout = "originalitem.json";
constexpr const char* kLevels = "playerLv.json";
constexpr const char* kStages = "taskGroup.json";
constexpr const char* kStore = "nidora_GameStore2.0.json";
constexpr const char* kGiftBags = "nidora_gift1.0.json";
constexpr const char* kGiftRules = "nidora_gift_rule1.0.json";
constexpr const char* kGoldShop = "goldShop.json";
constexpr const char* kDailyGift = "dailyGift.json";
constexpr const char* kBagSlots = "bagSlots.json";
constexpr const char* kFlat = "flat.json";
// Valid cells run from 0,0 to 6,7, which makes 56. The range message in CheckLayout spells out 7 x
// 8 as text, so a change here has to be made there too.
constexpr int kColumns = 7;
constexpr int kRows = 8;

// Ids the rules name themselves: the starting gifts and the guide's fixed products.
const int32_t kFixedIds[] = {10101, 10102, 10401, 10701};
// 10101 stands here twice. CheckReachability puts the ids into a set, so the repeat makes no
// difference there.
const int32_t kStartingGifts[] = {10102, 10101, 10101};

// The result has at least one element, so callers may read f[0] without a size check: "" gives one
// empty string, "7:" gives "7" and "", and "a||b" gives three parts with an empty one in the
// middle.
std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::string cur;
  for (char ch : s) {
    if (ch == sep) {
      out.push_back(cur);
      cur.clear();
    } else {
      cur += ch;
    }
  }
  out.push_back(cur);
  return out;
}

// Accepts only a whole string of digits with an optional leading minus, so "007" gives 7 while "",
// "-", "+5" and " 5" fail. The output is written on success alone, so a caller's default survives
// a failed parse.
bool ToInt(const std::string& s, int32_t& out) {
  if (s.empty()) return false;
  size_t i = (s[0] == '-') ? 1 : 0;
  if (i == s.size()) return false;
  for (size_t k = i; k < s.size(); ++k)
    if (!std::isdigit(static_cast<unsigned char>(s[k]))) return false;
  // stoll throws when the digits do not fit 64 bits, which the catch turns into a plain failure. A
  // value such as 3000000000 does fit there and is turned down by the int32 range test instead.
  try {
    long long v = std::stoll(s);
    if (v < INT32_MIN || v > INT32_MAX) return false;
    out = static_cast<int32_t>(v);
  } catch (...) {
    return false;
  }
  return true;
}

std::string Cell(int x, int y) { return "[" + std::to_string(x) + "," + std::to_string(y) + "]"; }

// Holds a reference to the Content and pointers into its items array, so the Content must outlive
// the Checker and its items must stay unchanged meanwhile. The maps and lists fill up during Run
// and are not cleared, so one Checker serves one run.
class Checker {
 public:
  explicit Checker(Content& c) : c_(c) {}

  // The order carries data. CheckItems fills the maps used by all the rest, CheckStages must
  // precede CheckFlat, which adds up the gold of its rewards, and CheckTexts has to follow every
  // pass that calls NeedText. The last two passes need the board, level and stage rows together.
  void Run() {
    CheckItems();
    // Everything else names catalogue ids; without a catalogue it would only repeat that.
    if (byId_.empty()) return;
    CheckLayout();
    CheckLevels();
    CheckStages();
    CheckStore();
    CheckGiftBags();
    CheckGoldShop();
    CheckDailyGift();
    CheckBagSlots();
    CheckFlat();
    CheckTexts();
    CheckReachability();
    CheckBalance();
  }

 private:
  void Add(const std::string& file, const std::string& entry, const std::string& what) {
    c_.problems.push_back({file, entry, what});
  }

  // Gives null for an id outside the catalogue. Code that dereferences the result at once does so
  // for ids that an earlier step has already filtered.
  const json* Item(int32_t id) const {
    auto it = byId_.find(id);
    return it == byId_.end() ? nullptr : it->second;
  }
  // These four tests sort items into kinds that do not overlap. A producer with both ischest and
  // isdisposable set counts as a chest, one with neither is a recovering producer, and a producer
  // with canuse set is not a consumable.
  bool IsProducer(const json& r) const { return r.value("iscontainer", false); }
  bool IsChest(const json& r) const { return IsProducer(r) && r.value("ischest", false); }
  bool IsOneShot(const json& r) const { return IsProducer(r) && !r.value("ischest", false) && r.value("isdisposable", false); }
  bool IsConsumable(const json& r) const { return !IsProducer(r) && r.value("canuse", false); }

  // "id:weight|id:weight" (a single entry may leave the weight out); the ids with a chance
  // of being drawn.
  std::vector<int32_t> Production(const json& r, const std::string& entry, bool report) {
    // With "10101:3|10102:1" both ids come back. A lone "10101" is accepted with weight 1, but in
    // "10101|10102:1" the first entry is rejected, since a weight may be left out only when there
    // is no other entry. Closure passes report as false, so faults already listed by CheckItems
    // are not listed again.
    std::vector<int32_t> out;
    std::string text = r.value("production", "");
    if (text.empty()) return out;
    bool single = text.find('|') == std::string::npos;
    int index = 0;
    for (const auto& e : Split(text, '|')) {
      auto f = Split(e, ':');
      int32_t id = 0, w = 1;
      bool ok = ToInt(f[0], id) && (f.size() == 2 ? ToInt(f[1], w) : (single && f.size() == 1));
      if (!ok || w < 0) {
        if (report) Add(kItems, entry, "production entry \"" + e + "\" is not an id and a weight (id:weight)");
      } else if (!Item(id)) {
        if (report) Add(kItems, entry, "production names " + std::to_string(id) + ", which is not in the catalogue");
      } else if (w == 0 && index > 0) {
        // Weight 0 drops an entry from the second place on only; a zero-weight first entry still
        // goes into the result.
        if (report) Add(kItems, entry, "production gives " + std::to_string(id) + " weight 0: it is never drawn");
      } else {
        out.push_back(id);
      }
      // Counts places in the text, rejected entries included, so the first place stays the first
      // even when its entry is malformed.
      ++index;
    }
    return out;
  }

  // An item-list text ("id:count|id:count") of a demand or a reward.
  std::vector<ItemCount> ItemList(const std::string& file, const std::string& entry, const std::string& field,
                                  const std::string& text) {
    // Entries that are malformed, have a count below 1 or name an unknown id are reported and left
    // out. What is returned therefore holds only catalogue ids with positive counts, and later
    // passes rely on this when they dereference Item(id) without a null test.
    std::vector<ItemCount> out;
    if (text.empty()) {
      Add(file, entry, field + " is empty");
      return out;
    }
    std::set<int32_t> seen;
    for (const auto& e : Split(text, '|')) {
      auto f = Split(e, ':');
      ItemCount ic;
      if (f.size() != 2 || !ToInt(f[0], ic.id) || !ToInt(f[1], ic.count)) {
        Add(file, entry, field + " entry \"" + e + "\" is not an id and a count (id:count); the game skips it");
        continue;
      }
      if (ic.count < 1) {
        Add(file, entry, field + " entry \"" + e + "\" has a count below 1");
        continue;
      }
      if (!Item(ic.id)) {
        Add(file, entry, field + " names " + std::to_string(ic.id) + ", which is not in the catalogue");
        continue;
      }
      if (!seen.insert(ic.id).second)
        Add(file, entry, field + " names " + std::to_string(ic.id) + " twice; only the first count is read");
      out.push_back(ic);
    }
    return out;
  }

  void CheckPicture(const std::string& file, const std::string& entry, const std::string& folder,
                    const std::string& name) {
    // An empty assets path switches off every picture check, so the rules can be checked without
    // the pictures at hand.
    if (c_.assets.empty()) return;
    fs::path p = c_.assets / folder / (name + ".png");
    if (!fs::exists(p)) Add(file, entry, "picture " + folder + "/" + name + ".png is missing from " + c_.assets.string());
  }

  void NeedText(const std::string& file, const std::string& entry, const std::string& key) {
    if (key.empty()) {
      Add(file, entry, "text key is empty");
      return;
    }
    // Only queued here, since the key has to be looked up in each language table; CheckTexts does
    // that in one go. The file and entry travel along so that its message can say who asked for
    // the key.
    namedKeys_.push_back({file, entry, key});
  }

  // ------------------------------------------------------------------ catalogue
  void CheckItems() {
    const json& items = c_.items;
    // Load has already reported a catalogue that is missing, unreadable or not an array. byId_
    // then stays empty and Run stops after this pass.
    if (!items.is_array()) return;
    // The letter is the JSON kind wanted: i for an integer, s for a text, b for true or false.
    // Each field listed is required, and a member not listed is reported as unknown, so a new
    // catalogue field has to be added here.
    static const std::vector<std::pair<const char*, char>> fields = {
        {"id", 'i'},         {"species", 'i'},      {"level", 'i'},        {"name", 's'},        {"info", 's'},
        {"icon", 's'},       {"iscontainer", 'b'},  {"canuse", 'b'},       {"useeffect", 's'},   {"maxstock", 'i'},
        {"recoverspeed", 'i'}, {"isdisposable", 'b'}, {"disposableitem", 'i'}, {"cansell", 'b'},  {"sellprice", 's'},
        {"ischest", 'b'},    {"production", 's'},   {"parents", 's'},      {"unlockcost", 'i'},  {"speedup", 'i'},
        {"skipcost", 'i'},   {"mergecreatitem", 'i'}};
    // Pass 1: shape and ids.
    for (size_t i = 0; i < items.size(); ++i) {
      const json& r = items[i];
      std::string entry = "entry " + std::to_string(i + 1);
      if (!r.is_object()) {
        Add(kItems, entry, "is not an object");
        continue;
      }
      // Messages name a row by its position until a readable id is found, and by that id from then
      // on.
      if (r.contains("id") && r["id"].is_number_integer()) entry = "item " + std::to_string(r["id"].get<int64_t>());
      bool shapeOk = true;
      for (const auto& [name, kind] : fields) {
        if (!r.contains(name)) {
          Add(kItems, entry, std::string("has no field \"") + name + "\"");
          shapeOk = false;
          continue;
        }
        const json& v = r[name];
        bool ok = kind == 'i' ? v.is_number_integer() : kind == 's' ? v.is_string() : v.is_boolean();
        if (!ok) {
          Add(kItems, entry, std::string("field \"") + name + "\" should be " +
                                 (kind == 'i' ? "an integer" : kind == 's' ? "a text" : "true or false"));
          shapeOk = false;
        }
      }
      for (const auto& [k, v] : r.items())
        if (std::none_of(fields.begin(), fields.end(), [&](const auto& f) { return k == f.first; }))
          Add(kItems, entry, "has an unknown field \"" + k + "\"");
      // A row with a missing or mistyped field never reaches byId_. That is what lets the second
      // pass and the later checks read fields with get and no further type tests.
      if (!shapeOk) continue;
      int32_t id = r["id"], sp = r["species"], lv = r["level"];
      // The first row with a given id is kept and later ones are skipped, so a repeat cannot alter
      // the family lists either.
      if (byId_.count(id)) {
        Add(kItems, entry, "appears twice; the catalogue keeps one of them");
        continue;
      }
      byId_[id] = &r;
      if (lv < 1) Add(kItems, entry, "level " + std::to_string(lv) + " is below 1");
      // Family 101 at level 2 must be 10102. Closure depends on this rule when it takes id + 1 as
      // the result of a merge.
      if (id != sp * 100 + lv)
        Add(kItems, entry, "id should be family x 100 + level = " + std::to_string(sp * 100 + lv));
      auto& fam = families_[sp];
      // Each row is compared with the one before it in its family, not with the highest so far:
      // levels 1, 3, 2, 4 give one problem, at 2. The row is added to the family either way.
      if (!fam.empty() && fam.back().second >= lv)
        Add(kItems, entry, "level " + std::to_string(lv) + " comes after level " + std::to_string(fam.back().second) +
                               " of family " + std::to_string(sp) + ": levels must rise in file order");
      fam.push_back({id, lv});
    }
    for (int32_t id : kFixedIds)
      if (!Item(id)) Add(kItems, "item " + std::to_string(id), "is missing; the starting gifts and the guide use it");

    // Chains: levels 1..max with nothing missing, so that every merge has its result.
    for (auto& [sp, fam] : families_) {
      // A family enters the map together with its first member, so the set cannot be empty and
      // rbegin is valid. Levels 1, 2 and 4 give a top of 4 and one problem, for level 3.
      std::set<int32_t> levels;
      for (auto& [id, lv] : fam) levels.insert(lv);
      int32_t top = *levels.rbegin();
      // Closure reads this to know where a merge chain ends.
      maxLevel_[sp] = top;
      for (int32_t lv = 1; lv <= top; ++lv)
        if (!levels.count(lv))
          Add(kItems, "family " + std::to_string(sp),
              "has no level " + std::to_string(lv) + " (item " + std::to_string(sp * 100 + lv) +
                  "): merging level " + std::to_string(lv - 1) + " items would have no result");
    }

    // Pass 2: what each item does.
    static const std::set<std::string> effects = {"exp", "spirit", "coin", "diamonds"};
    // This has to wait until all rows are registered, because production, parents and
    // mergecreatitem may name an item that stands later in the file.
    for (auto& [id, rp] : byId_) {
      const json& r = *rp;
      std::string entry = "item " + std::to_string(id);
      bool producer = IsProducer(r);
      if (producer) {
        if (r["maxstock"].get<int32_t>() < 1) Add(kItems, entry, "is a producer with maxstock below 1");
        if (r["production"].get<std::string>().empty())
          Add(kItems, entry, "is a producer with an empty production");
        else if (Production(r, entry, true).empty())
          Add(kItems, entry, "production has no entry that can be drawn");
        // Chests and one-shot producers are exempt from the recovery fields, so any integer is
        // accepted for them there.
        if (!IsChest(r) && !IsOneShot(r)) {
          if (r["recoverspeed"].get<int32_t>() < 1) Add(kItems, entry, "is a recovering producer with recoverspeed below 1");
          if (r["skipcost"].get<int32_t>() < 1) Add(kItems, entry, "is a recovering producer with skipcost below 1");
          if (r["speedup"].get<int32_t>() < 0) Add(kItems, entry, "speedup is negative");
        }
        if (r["canuse"].get<bool>())
          Add(kItems, entry, "is both a producer and a consumable; as a reward it would be used up, not placed");
      } else if (!r["production"].get<std::string>().empty()) {
        Add(kItems, entry, "has a production but is not a producer (iscontainer is false)");
      }
      if (IsConsumable(r)) {
        // Exactly two parts are wanted: "coin:20" passes, while "coin", "coin:0" and "coin:20:1"
        // are reported. ExpOf and GoldOf later split the same text and count nothing for an entry
        // that does not parse.
        auto f = Split(r["useeffect"].get<std::string>(), ':');
        int32_t amount = 0;
        if (f.size() != 2 || !effects.count(f[0]) || !ToInt(f[1], amount) || amount < 1)
          Add(kItems, entry,
              "useeffect \"" + r["useeffect"].get<std::string>() +
                  "\" should be exp, spirit, coin or diamonds and an amount above 0 (e.g. coin:20)");
      }
      // The label before the colon is not examined, only that there is one colon and a number
      // after it. A price of 0 is allowed, so "gold:0" passes and "gold:-1" does not.
      if (r["cansell"].get<bool>()) {
        auto f = Split(r["sellprice"].get<std::string>(), ':');
        int32_t gold = 0;
        if (f.size() != 2 || !ToInt(f[1], gold) || gold < 0)
          Add(kItems, entry, "sellprice \"" + r["sellprice"].get<std::string>() + "\" should be a label and the gold (e.g. gold:5)");
      }
      std::string parents = r["parents"];
      if (!parents.empty())
        for (const auto& p : Split(parents, '|')) {
          int32_t pid = 0;
          if (!ToInt(p, pid))
            Add(kItems, entry, "parents entry \"" + p + "\" is not an id");
          else if (!Item(pid))
            Add(kItems, entry, "parents names " + p + ", which is not in the catalogue");
        }
      // -1 stands for no bonus; 0 gets no such treatment and is looked up as an id.
      int32_t bonus = r["mergecreatitem"];
      if (bonus != -1 && !Item(bonus))
        Add(kItems, entry, "mergecreatitem names " + std::to_string(bonus) + ", which is not in the catalogue (-1 for none)");
      NeedText(kItems, entry + " name", r["name"]);
      NeedText(kItems, entry + " info", r["info"]);
      if (r["icon"].get<std::string>().empty())
        Add(kItems, entry, "icon is empty");
      else
        CheckPicture(kItems, entry, "Icons", r["icon"]);
    }
    // No catalogue row names these two pictures, so they are checked once, apart from the loop.
    if (!byId_.empty()) {
      CheckPicture(kItems, "box picture", "Icons", "lock0");
      CheckPicture(kItems, "collection book", "Icons", "questionMark");
    }
  }

  // ------------------------------------------------------------------ first board
  void CheckLayout() {
    const json& lay = c_.layout;
    if (!lay.is_object()) {
      // Load leaves null behind after reporting a missing or unreadable file, so null adds no
      // second problem here.
      if (!lay.is_null()) Add(kLayout, "file", "should be an object with one member per cell");
      return;
    }
    // Each bracket is optional, so "[3,4]" and "3, 4" both match. The minus sign is let through on
    // purpose of the next test: "-1,2" is a well-formed name and gets the message about lying
    // outside the board.
    static const std::regex cellName(R"(^\[?\s*(-?\d+)\s*,\s*(-?\d+)\s*\]?$)");
    for (auto& [name, v] : lay.items()) {
      std::smatch m;
      if (!std::regex_match(name, m, cellName)) {
        Add(kLayout, name, "is not a cell name (X,Y or [X,Y])");
        continue;
      }
      int x = std::stoi(m[1]), y = std::stoi(m[2]);
      if (x < 0 || x >= kColumns || y < 0 || y >= kRows) {
        Add(kLayout, name, "lies outside the 7 x 8 board");
        continue;
      }
      // Catches one cell written in two ways, such as "3,4" and "[3,4]". Two members with the very
      // same name cannot be seen here, because the parsed object holds just one of them.
      if (board_.count({x, y})) {
        Add(kLayout, name, "names cell " + Cell(x, y) + " a second time");
        continue;
      }
      if (!v.is_object() || !v.contains("Id") || !v["Id"].is_number_integer() || !v.contains("ShowType") ||
          !v["ShowType"].is_number_integer()) {
        Add(kLayout, name, "should hold an integer \"Id\" and an integer \"ShowType\"");
        continue;
      }
      int32_t id = v["Id"], show = v["ShowType"];
      if (!Item(id)) {
        Add(kLayout, name, "holds " + std::to_string(id) + ", which is not in the catalogue");
        continue;
      }
      if (show < 0 || show > 2) {
        Add(kLayout, name, "ShowType " + std::to_string(show) + " should be 0 (box), 1 (locked) or 2 (free)");
        continue;
      }
      // Applies to ShowType 0 and 1; an item that starts free needs no unlock price.
      if (show < 2 && (*Item(id))["unlockcost"].get<int32_t>() < 1)
        Add(kLayout, name, "item " + std::to_string(id) + " stands locked but its unlockcost is below 1: it can never be bought free");
      // Only cells that passed the tests above are stored, so the full-board test below counts
      // valid cells, and CheckReachability may take each id here as known to the catalogue.
      board_[{x, y}] = {id, show};
    }
    // CheckStatic gathered these names from the raw text before Run was called.
    for (const auto& dup : layoutDuplicates_) Add(kLayout, dup, "appears twice in the file; only one is read");
    // Boxes open in chains through their neighbours, so any free or empty cell lets every box
    // open in the end; a full board leaves the starting gifts nowhere to go.
    if (!board_.empty() && board_.size() >= static_cast<size_t>(kColumns * kRows))
      Add(kLayout, "file", "fills every cell: the starting gifts have nowhere to go");
  }

 public:
  // Public because CheckStatic fills it from outside, between construction and Run.
  std::vector<std::string> layoutDuplicates_;

 private:
  // ------------------------------------------------------------------ level table
  void CheckLevels() {
    const json& lv = c_.levels;
    if (!lv.is_array()) {
      if (!lv.is_null()) Add(kLevels, "file", "should be an array of levels");
      return;
    }
    for (size_t i = 0; i < lv.size(); ++i) {
      const json& r = lv[i];
      // The place in the array fixes the level: the first row must say "1". The comparison is
      // between texts, so "01" is reported as well.
      std::string expect = std::to_string(i + 1);
      std::string entry = "level " + expect;
      if (!r.is_object() || !r.contains("level") || !r["level"].is_string() || !r.contains("exp") ||
          !r["exp"].is_number_integer() || !r.contains("rewarditem") || !r["rewarditem"].is_string()) {
        Add(kLevels, "entry " + expect, "should hold a text \"level\", an integer \"exp\" and a text \"rewarditem\"");
        continue;
      }
      if (r["level"].get<std::string>() != expect)
        Add(kLevels, "entry " + expect,
            "level \"" + r["level"].get<std::string>() + "\" should be \"" + expect +
                "\" (levels count from 1 with no gaps or leading zeros)");
      if (r["exp"].get<int32_t>() < 1) Add(kLevels, entry, "exp should be at least 1");
      auto rewards = ItemList(kLevels, entry, "rewarditem", r["rewarditem"]);
      // The two lists grow together, so one index finds a level's need and its rewards. A row
      // rejected above adds to neither.
      levelNeed_.push_back(r["exp"].get<int32_t>());
      levelRewards_.push_back(rewards);
    }
  }

  // ------------------------------------------------------------------ stages and orders
  void CheckStages() {
    const json& st = c_.stages;
    if (!st.is_array()) {
      if (!st.is_null()) Add(kStages, "file", "should be an array of stages");
      return;
    }
    // Declared outside the stage loop, so an order id must be unique across all stages and not
    // just within its own.
    std::set<std::string> orderIds;
    for (size_t i = 0; i < st.size(); ++i) {
      const json& s = st[i];
      std::string expect = "stage" + std::to_string(i + 1);
      if (!s.is_object() || !s.contains("id") || !s["id"].is_string() || !s.contains("taskGroupItem") ||
          !s["taskGroupItem"].is_string() || !s.contains("taskList") || !s["taskList"].is_array()) {
        Add(kStages, "entry " + std::to_string(i + 1), "should hold a text \"id\", a text \"taskGroupItem\" and an array \"taskList\"");
        // The empty placeholder keeps one element per row of the file. It asks for nothing, so
        // CheckBalance sees a worth of 0 for it and skips the growth test of the stage that
        // follows.
        stagesParsed_.push_back({});
        continue;
      }
      std::string sid = s["id"];
      if (sid != expect)
        Add(kStages, sid, "is stage number " + std::to_string(i + 1) + " in the file and should be called \"" + expect +
                              "\" (the next stage is found by number)");
      StageInfo info;
      info.key = sid;
      info.reward = ItemList(kStages, sid, "taskGroupItem", s["taskGroupItem"]);
      if (s["taskList"].empty()) Add(kStages, sid, "has no orders");
      for (size_t k = 0; k < s["taskList"].size(); ++k) {
        const json& t = s["taskList"][k];
        std::string entry = sid + " order " + std::to_string(k + 1);
        static const char* tf[] = {"taskId", "characterImage", "demandItem", "rewardItem", "taskTalk"};
        bool ok = t.is_object();
        // The running ok comes first so that t[f] is read only after contains has confirmed it;
        // operator[] on a const object with a missing key is undefined behaviour in this JSON
        // library.
        for (const char* f : tf) ok = ok && t.contains(f) && t[f].is_string();
        if (!ok) {
          Add(kStages, entry, "should hold the texts taskId, characterImage, demandItem, rewardItem and taskTalk");
          continue;
        }
        std::string tid = t["taskId"];
        entry = sid + " order " + tid;
        int32_t n = 0;
        // ToInt accepts a leading minus, hence the separate test. It also fails on an empty text,
        // so tid[0] is read only when there is a first character.
        if (!ToInt(tid, n) || tid[0] == '-') Add(kStages, entry, "taskId should be decimal digits (it is reported as an integer)");
        if (!orderIds.insert(tid).second) Add(kStages, entry, "taskId is used by another order; its saved state would be shared");
        OrderInfo o;
        o.id = tid;
        o.demand = ItemList(kStages, entry, "demandItem", t["demandItem"]);
        o.reward = ItemList(kStages, entry, "rewardItem", t["rewardItem"]);
        // ItemList has dropped ids outside the catalogue, so the dereference below cannot meet
        // null. The kinds turned down here are the same two that Closure treats as unable to
        // merge.
        for (auto& d : o.demand) {
          const json& r = *Item(d.id);
          if (IsChest(r) || IsOneShot(r))
            Add(kStages, entry, "demands " + std::to_string(d.id) + ", a chest or one-shot producer, which cannot be made by merging");
        }
        if (t["characterImage"].get<std::string>().empty())
          Add(kStages, entry, "characterImage is empty");
        else
          CheckPicture(kStages, entry, "roleImage", t["characterImage"]);
        NeedText(kStages, entry + " talk", t["taskTalk"]);
        info.orders.push_back(o);
      }
      stagesParsed_.push_back(info);
    }
  }

  // ------------------------------------------------------------------ texts
  // A shipped file parsed for its checks; nullptr (a problem) when missing or not JSON.
  const json* Parsed(const char* file, json& out) {
    // The pointer returned is just the address of the caller's own object and serves as a success
    // flag. Files read through here were not parsed by Load, so this is where their syntax errors
    // are reported.
    auto it = c_.texts.find(file);
    if (it == c_.texts.end()) {
      Add(file, "file", "is missing");
      return nullptr;
    }
    try {
      out = json::parse(it->second);
    } catch (const json::parse_error& e) {
      Add(file, "file", std::string("is not valid JSON: ") + e.what());
      return nullptr;
    }
    return &out;
  }

  // Member `name` as a whole number in [lo, hi]; a problem otherwise.
  bool Int(const char* file, const std::string& entry, const json& r, const char* name, int64_t lo, int64_t hi,
           int32_t* out = nullptr) {
    // A number written as 5.0 is refused, since the library stores it as a float. On failure the
    // problem is already recorded and the output keeps its old value; callers that go on to use
    // the value therefore start it at a default.
    auto it = r.find(name);
    if (it == r.end() || !it->is_number_integer()) {
      Add(file, entry, std::string("\"") + name + "\" should be a whole number");
      return false;
    }
    const int64_t v = it->get<int64_t>();
    if (v < lo || v > hi) {
      Add(file, entry, std::string("\"") + name + "\" is " + std::to_string(v) + ", should be " + std::to_string(lo) +
                           " to " + std::to_string(hi));
      return false;
    }
    if (out) *out = static_cast<int32_t>(v);
    return true;
  }
  // A missing member, a member that is not a text and an empty text all give "", so callers need
  // to test only for empty.
  std::string Text(const json& r, const char* name) const {
    auto it = r.find(name);
    return it != r.end() && it->is_string() ? it->get<std::string>() : std::string();
  }
  // "5", "0.5" and "4.99" pass; "4.999", ".99", "5." and "$5" do not. Zero counts as a price.
  static bool IsPrice(const std::string& s) {
    static const std::regex re(R"(^[0-9]+(\.[0-9]{1,2})?$)");
    return std::regex_match(s, re);
  }

  void CheckStore() {
    json j;
    if (!Parsed(kStore, j)) return;
    if (!j.is_object() || !j.contains("stores") || !j["stores"].is_array() || j["stores"].empty()) {
      Add(kStore, "file", "should be an object whose \"stores\" is a non-empty array");
      return;
    }
    std::set<std::string> ids, products;
    for (size_t i = 0; i < j["stores"].size(); ++i) {
      const json& r = j["stores"][i];
      std::string id = r.is_object() ? Text(r, "id") : "";
      const std::string entry = id.empty() ? "entry " + std::to_string(i + 1) : "offer " + id;
      if (!r.is_object() || id.empty()) {
        Add(kStore, entry, "should be an object with a text \"id\"");
        continue;
      }
      if (!ids.insert(id).second) Add(kStore, entry, "id appears twice");
      // The shop names every offer in the player's language.
      NeedText(kStore, entry, "UI_Shop_Offer_" + id);
      Int(kStore, entry, r, "type", 0, 1);
      Int(kStore, entry, r, "itemType", 1, 2);
      Int(kStore, entry, r, "PurchaseType", 0, 2);
      Int(kStore, entry, r, "storeImg", 0, INT32_MAX);
      // The first list entry whose pt is google is used. The pointer aims into j, which lives
      // until the function returns.
      const json* google = nullptr;
      if (r.contains("list") && r["list"].is_array())
        for (const auto& e : r["list"])
          if (e.is_object() && Text(e, "pt") == "google") {
            google = &e;
            break;
          }
      if (!google) {
        Add(kStore, entry, "has no \"google\" platform entry: the game leaves it out");
      } else {
        const std::string product = Text(*google, "id");
        if (product.empty()) Add(kStore, entry, "google entry has no product \"id\"");
        else if (!products.insert(product).second) Add(kStore, entry, "product id " + product + " is sold twice");
        for (const char* price : {"price", "original_price"})
          if (!IsPrice(Text(*google, price)))
            Add(kStore, entry, std::string("google ") + price + " \"" + Text(*google, price) + "\" is not a price");
      }
      // Rebuilt from the list as name:count pairs joined by |, for example
      // "GoldCoins:100|Diamonds:5", then compared with the offer's propsStr. Order matters, so the
      // same grants in another order are reported.
      std::string summary;
      if (!r.contains("propItems") || !r["propItems"].is_array() || r["propItems"].empty()) {
        Add(kStore, entry, "\"propItems\" should list what the offer grants");
        continue;
      }
      for (const auto& p : r["propItems"]) {
        const std::string name = p.is_object() ? Text(p, "propItemName") : "";
        int32_t count = 0;
        // An entry with a wrong name or quantity is left out of the summary, so propsStr is
        // measured against the valid grants alone.
        if (name != "GoldCoins" && name != "Diamonds") {
          Add(kStore, entry, "propItemName \"" + name + "\" should be GoldCoins or Diamonds: it grants nothing");
          continue;
        }
        if (!Int(kStore, entry, p, "propItemQuantity", 1, INT32_MAX, &count)) continue;
        summary += (summary.empty() ? "" : "|") + name + ":" + std::to_string(count);
      }
      if (Text(r, "propsStr") != summary)
        Add(kStore, entry, "propsStr \"" + Text(r, "propsStr") + "\" should be \"" + summary + "\"");
    }
  }

  void CheckGiftBags() {
    json conditions;
    // Filled from the conditions file first, so that each bag's GiftBagBuyType can be checked
    // against it below. When no condition could be read the set stays empty and that test is
    // skipped, which avoids one follow-on problem per bag.
    std::set<int32_t> types;
    if (Parsed(kGiftRules, conditions)) {
      if (!conditions.is_array() || conditions.empty()) {
        Add(kGiftRules, "file", "should be a non-empty array of conditions");
      } else {
        std::set<std::pair<int32_t, int32_t>> seen;
        for (size_t i = 0; i < conditions.size(); ++i) {
          const json& r = conditions[i];
          const std::string entry = "condition " + std::to_string(i + 1);
          int32_t type = 0, id = 0;
          if (!r.is_object()) {
            Add(kGiftRules, entry, "should be an object");
            continue;
          }
          bool ok = Int(kGiftRules, entry, r, "ConditionType", INT32_MIN, INT32_MAX, &type);
          // The call stands before "&& ok" so that it runs even if the type was bad; swapped
          // round, a fault in ConditionId would go unreported in such a row.
          ok = Int(kGiftRules, entry, r, "ConditionId", INT32_MIN, INT32_MAX, &id) && ok;
          Int(kGiftRules, entry, r, "ConditionNum", 1, INT32_MAX);
          // The upper limit is 2147483647 / 60000 = 35791, the largest value that can be
          // multiplied by 60000 and still fit in an int32.
          Int(kGiftRules, entry, r, "ConditionTime", 0, INT32_MAX / 60000);
          if (r.contains("IsSafeguard") && !r["IsSafeguard"].is_boolean()) Add(kGiftRules, entry, "\"IsSafeguard\" should be true or false");
          if (!ok) continue;
          types.insert(type);
          // The pair has to be unique, not the type: several conditions may share a type with
          // different ids.
          if (!seen.insert({type, id}).second)
            Add(kGiftRules, entry, "type " + std::to_string(type) + " id " + std::to_string(id) + " appears twice");
        }
      }
    }
    json bags;
    if (!Parsed(kGiftBags, bags)) return;
    if (!bags.is_array() || bags.empty()) {
      Add(kGiftBags, "file", "should be a non-empty array of gift bags");
      return;
    }
    std::set<int32_t> ids;
    std::set<std::string> keys;
    for (size_t i = 0; i < bags.size(); ++i) {
      const json& r = bags[i];
      int32_t id = 0, buyType = 0;
      // Without a valid id there is no name to report the bag under, so the rest of its fields are
      // not looked at.
      if (!r.is_object() || !Int(kGiftBags, "bag " + std::to_string(i + 1), r, "GiftBagId", INT32_MIN, INT32_MAX, &id))
        continue;
      const std::string entry = "bag " + std::to_string(id);
      if (!ids.insert(id).second) Add(kGiftBags, entry, "id appears twice");
      const std::string title = Text(r, "GiftBagTitle");
      // Title and id are joined with nothing between them, so distinct pairs can meet: "Gift1"
      // with 23 and "Gift12" with 3 both give "Gift123". Testing ids alone would miss that.
      if (title.empty()) Add(kGiftBags, entry, "\"GiftBagTitle\" should be a text: it names the bag's saved keys");
      else if (!keys.insert(title + std::to_string(id)).second)
        Add(kGiftBags, entry, "title and id \"" + title + std::to_string(id) + "\" are those of another bag");
      Int(kGiftBags, entry, r, "GiftBagTime", 1, INT32_MAX / 60000);
      Int(kGiftBags, entry, r, "GiftBagCostNum", 0, INT32_MAX);
      // Int comes first, so buyType is looked up only when it was really read.
      if (Int(kGiftBags, entry, r, "GiftBagBuyType", INT32_MIN, INT32_MAX, &buyType) && !types.empty() &&
          !types.count(buyType))
        Add(kGiftBags, entry, "GiftBagBuyType " + std::to_string(buyType) + " names no condition type of " + kGiftRules);
      if (r.contains("IsSafeguard") && !r["IsSafeguard"].is_boolean()) Add(kGiftBags, entry, "\"IsSafeguard\" should be true or false");
      if (!r.contains("GiftBagItems") || !r["GiftBagItems"].is_array() || r["GiftBagItems"].empty()) {
        Add(kGiftBags, entry, "\"GiftBagItems\" should list the bag's contents");
        continue;
      }
      for (const auto& item : r["GiftBagItems"]) {
        const std::string name = item.is_object() ? Text(item, "ItemName") : "";
        int32_t itemId = 0;
        // An item is named by its id written as text, such as "10101", so any name outside the
        // three fixed ones must parse as a number and be in the catalogue.
        if (name != "GoldCoins" && name != "Diamonds" && name != "Energy" && !(ToInt(name, itemId) && Item(itemId)))
          Add(kGiftBags, entry, "ItemName \"" + name + "\" is neither GoldCoins, Diamonds, Energy nor an item of the catalogue");
        if (item.is_object()) Int(kGiftBags, entry, item, "ItemNum", 1, INT32_MAX);
      }
      // The shop shows the bag under its own name in every language.
      if (!title.empty()) NeedText(kGiftBags, entry, "UI_GiftBag_" + title);
    }
  }

  // What gold buys: kinds the game knows, prices and amounts it can pay, items of the catalogue.
  void CheckGoldShop() {
    json j;
    if (!Parsed(kGoldShop, j)) return;
    if (!j.is_object() || !j.contains("goods") || !j["goods"].is_array() || j["goods"].empty()) {
      Add(kGoldShop, "file", "should be an object whose \"goods\" is a non-empty array");
      return;
    }
    std::set<std::string> ids;
    for (size_t i = 0; i < j["goods"].size(); ++i) {
      const json& r = j["goods"][i];
      const std::string id = r.is_object() ? Text(r, "id") : "";
      const std::string entry = id.empty() ? "good " + std::to_string(i + 1) : "good " + id;
      // A missing id does not end the checks: the remaining fields are still tested under the
      // row's position. Only a row that is not an object is left at that.
      if (id.empty()) Add(kGoldShop, entry, "should be an object with a text \"id\"");
      else if (!ids.insert(id).second) Add(kGoldShop, entry, "id appears twice");
      if (!r.is_object()) continue;
      const std::string kind = Text(r, "kind");
      if (kind != "energy" && kind != "refill" && kind != "item" && kind != "storage")
        Add(kGoldShop, entry, "kind \"" + kind + "\" should be energy, refill, item or storage");
      Int(kGoldShop, entry, r, "price", 1, 1000000);
      // A refill needs no amount. An unknown kind is still asked for one, on top of the problem
      // about the kind itself.
      if (kind != "refill") Int(kGoldShop, entry, r, "amount", 1, 1000000);
      if (kind == "item") {
        int32_t item = 0;
        if (Int(kGoldShop, entry, r, "item", 1, INT32_MAX, &item) && !Item(item))
          Add(kGoldShop, entry, "item " + std::to_string(item) + " is not in the catalogue");
      }
    }
  }

  // The bag's slots: a start the row can show, then each bought slot dearer than the one before,
  // so the first ones stay within an early player's reach.
  void CheckBagSlots() {
    json j;
    if (!Parsed(kBagSlots, j)) return;
    if (!j.is_object() || !j.contains("slots") || !j["slots"].is_array()) {
      Add(kBagSlots, "file", "should be an object with \"startSlots\" and a list \"slots\"");
      return;
    }
    int32_t start = 0;
    // If startSlots is bad, start stays 0 and the total below counts the bought slots alone.
    Int(kBagSlots, "file", j, "startSlots", 1, 8, &start);
    // Starting with 4 slots and selling 5 more gives 9, which is reported. The sum is made in 64
    // bits, so the length of the list cannot overflow it.
    if (start + static_cast<int64_t>(j["slots"].size()) > 8)
      Add(kBagSlots, "file", "more than 8 slots in all do not fit the bag's row");
    int32_t lastGold = 0, lastDiamonds = 0;
    for (size_t i = 0; i < j["slots"].size(); ++i) {
      const json& s = j["slots"][i];
      const std::string entry = "slot " + std::to_string(i + 1);
      if (!s.is_object()) {
        Add(kBagSlots, entry, "should be an object with \"gold\" and \"diamonds\"");
        continue;
      }
      int32_t gold = 0, diamonds = 0;
      // Only a lower price is reported; one equal to that of the slot before passes.
      if (Int(kBagSlots, entry, s, "gold", 1, 1000000, &gold) && gold < lastGold)
        Add(kBagSlots, entry, "costs less gold than the slot before it");
      if (Int(kBagSlots, entry, s, "diamonds", 1, 1000000, &diamonds) && diamonds < lastDiamonds)
        Add(kBagSlots, entry, "costs fewer diamonds than the slot before it");
      // A price that failed its check is stored as 0, so the next slot is not measured against a
      // bad value.
      lastGold = gold;
      lastDiamonds = diamonds;
    }
  }

  // A gift for every day of the cycle, each of things the game can hand over.
  void CheckDailyGift() {
    json j;
    if (!Parsed(kDailyGift, j)) return;
    if (!j.is_object() || !j.contains("days") || !j["days"].is_array() || j["days"].empty()) {
      Add(kDailyGift, "file", "should be an object whose \"days\" is a non-empty array");
      return;
    }
    // Days carry no number of their own here; the place in the array names them, counting from 1.
    for (size_t i = 0; i < j["days"].size(); ++i) {
      const json& d = j["days"][i];
      const std::string entry = "day " + std::to_string(i + 1);
      if (!d.is_object() || !d.contains("items") || !d["items"].is_array() || d["items"].empty()) {
        Add(kDailyGift, entry, "should list its gift under \"items\"");
        continue;
      }
      for (const auto& g : d["items"]) {
        const std::string name = g.is_object() ? Text(g, "name") : "";
        int32_t itemId = 0;
        // Follows the naming used in the gift bags: one of three fixed words or a catalogue id
        // written as text.
        if (name != "GoldCoins" && name != "Diamonds" && name != "Energy" && !(ToInt(name, itemId) && Item(itemId)))
          Add(kDailyGift, entry, "name \"" + name + "\" is neither GoldCoins, Diamonds, Energy nor an item of the catalogue");
        if (g.is_object()) Int(kDailyGift, entry, g, "count", 1, 1000000);
      }
    }
  }

  // ------------------------------------------------------------------ the flat
  int64_t GoldOf(const std::vector<ItemCount>& list) {
    // Counts consumables whose effect is coin: three of an item with "coin:20" add 60. The product
    // is widened to 64 bits first, so a large count does not overflow an int32. What an item would
    // sell for is not included.
    int64_t gold = 0;
    for (auto& e : list) {
      const json* r = Item(e.id);
      if (!r || !IsConsumable(*r)) continue;
      auto f = Split((*r)["useeffect"].get<std::string>(), ':');
      int32_t amount = 0;
      if (f.size() == 2 && f[0] == "coin" && ToInt(f[1], amount)) gold += int64_t(amount) * e.count;
    }
    return gold;
  }

  void CheckFlat() {
    auto it = c_.texts.find(kFlat);
    if (it == c_.texts.end()) {
      Add(kFlat, "file", "is missing");
      return;
    }
    // Problems gives the messages on the file's shape, and Parse gives the rules to work on. When
    // Parse yields none, the checks that need rooms are skipped.
    for (const auto& p : FlatRules::Problems(it->second)) Add(kFlat, "shape", p);
    auto rules = FlatRules::Parse(it->second);
    if (!rules) return;
    // The gold every order and stage reward pays over the whole game: any one style must be
    // affordable from it alone, without a purchase and without selling a single item. Whether
    // the whole flat keeps pace with the stages is the economy simulator's verdict (it sells
    // too).
    int64_t gold = 0;
    // Level rewards are left out of the sum, so the limit for a style rests on orders and stages
    // only.
    for (const auto& st : stagesParsed_) {
      gold += GoldOf(st.reward);
      for (const auto& o : st.orders) gold += GoldOf(o.reward);
    }
    std::set<std::string> stageKeys;
    // Built from the names the stages carry in the file, so a room with openStage 3 needs a stage
    // that is really called "stage3".
    for (const auto& st : stagesParsed_) stageKeys.insert(st.key);
    for (const auto& room : rules->rooms) {
      const std::string entry = "room " + room.id;
      if (!stageKeys.count("stage" + std::to_string(room.openStage)))
        Add(kFlat, entry, "opens after stage " + std::to_string(room.openStage) + ", which " + kStages + " does not have");
      NeedText(kFlat, entry, room.name);
      if (!room.characterTalk.empty()) NeedText(kFlat, entry + " talk", room.characterTalk);
      if (!room.character.empty()) CheckPicture(kFlat, entry, "roleImage", room.character);
      // The folder "." makes the name a path from the assets folder itself, unlike the role
      // pictures, which are looked for under roleImage. The .png ending is added by CheckPicture.
      CheckPicture(kFlat, entry, ".", room.background);
      for (const auto& spot : room.spots) {
        const std::string se = "spot " + spot.id;
        NeedText(kFlat, se, spot.name);
        for (const auto& style : spot.styles) {
          const std::string ste = se + " style " + style.id;
          NeedText(kFlat, ste, style.name);
          CheckPicture(kFlat, ste, ".", style.icon);
          // Each style is held against the whole sum by itself; prices are not added up over spots
          // or rooms.
          if (style.price > gold)
            Add(kFlat, ste, "costs " + std::to_string(style.price) + " gold, more than all the orders and stages pay (" +
                                std::to_string(gold) + ")");
        }
      }
    }
  }

  void CheckTexts() {
    if (c_.languages.empty()) {
      Add("(language files)", "folder", "has no language file (e.g. English.json)");
      return;
    }
    if (!c_.languages.count("English.json"))
      Add("English.json", "file", "is missing; it is the language used when the device's language has no file");
    // Keys used by the game's own code join the queue here, so they pass through the same lookup
    // as those named by the rule files.
    for (const auto& key : CodeTextKeys()) namedKeys_.push_back({"(game screens)", "text", key});
    for (const auto& [file, table] : c_.languages) {
      for (const auto& n : namedKeys_) {
        auto it = table.find(n.key);
        if (it == table.end())
          Add(file, n.key, "is missing (named by " + n.file + " " + n.entry + ")");
        else if (it->second.empty())
          Add(file, n.key, "is empty (named by " + n.file + " " + n.entry + ")");
      }
      // Compares each pair of languages in both directions. A key that two languages have and a
      // third lacks is reported twice for the third, once per language that has it.
      for (const auto& [other, otherTable] : c_.languages) {
        if (other == file) continue;
        for (const auto& [key, text] : otherTable)
          if (!table.count(key)) Add(file, key, "is missing (" + other + " has it)");
      }
    }
  }

  // ------------------------------------------------------------------ reachability
  // Everything the player can come to hold from a set of items: products of producers, merge
  // results and their bonuses, to a fixed point.
  std::set<int32_t> Closure(std::set<int32_t> have) {
    // The set is both the result and the mark of what has been visited. Since an id enters the
    // queue only when it is new to the set, loops between producers and their products come to an
    // end. Seeds must be catalogue ids, because each is dereferenced without a test.
    std::deque<int32_t> q(have.begin(), have.end());
    auto push = [&](int32_t id) {
      if (Item(id) && have.insert(id).second) q.push_back(id);
    };
    while (!q.empty()) {
      int32_t id = q.front();
      q.pop_front();
      const json& r = *Item(id);
      if (IsProducer(r))
        for (int32_t p : Production(r, "", false)) push(p);
      // Amounts are not tracked: holding one item is taken to mean that enough can be had to
      // merge. From 10101 in a family with top level 3 this yields 10102, then 10103, and stops
      // there.
      bool mergeable = !IsChest(r) && !IsOneShot(r);
      int32_t sp = r["species"];
      if (mergeable && r["level"].get<int32_t>() < maxLevel_[sp] && Item(id + 1)) {
        push(id + 1);
        // The bonus is read from the merge result, not from the item being merged.
        int32_t bonus = (*Item(id + 1))["mergecreatitem"];
        if (bonus != -1) push(bonus);
      }
    }
    return have;
  }

  // Two of an item with "exp:5" give 10. The ids are dereferenced without a test, so the list must
  // come from ItemList, which keeps known ids only.
  int32_t ExpOf(const std::vector<ItemCount>& list) {
    int32_t exp = 0;
    for (auto& e : list) {
      const json& r = *Item(e.id);
      if (!IsConsumable(r)) continue;
      auto f = Split(r["useeffect"].get<std::string>(), ':');
      int32_t amount = 0;
      if (f.size() == 2 && f[0] == "exp" && ToInt(f[1], amount)) exp += amount * e.count;
    }
    return exp;
  }

  void CheckReachability() {
    if (byId_.empty() || stagesParsed_.empty()) return;
    // Grows from stage to stage and never shrinks, since items used up by orders are not tracked.
    std::set<int32_t> seeds;
    for (auto& [cell, v] : board_) seeds.insert(v.first);
    for (int32_t g : kStartingGifts)
      if (Item(g)) seeds.insert(g);
    // Experience the rewards of earlier stages are sure to have paid, and the level rewards it
    // unlocks; experience from the board comes on top and is not counted.
    int32_t exp = 0;
    size_t levelsPaid = 0;
    int32_t needed = 0;
    for (size_t s = 0; s < stagesParsed_.size(); ++s) {
      // A loop, as the rewards of one stage may pay for several levels. With needs of 10 and 20
      // and 30 experience, both levels are paid and needed ends at 30; with 25 only the first is.
      while (levelsPaid < levelNeed_.size() && needed + levelNeed_[levelsPaid] <= exp) {
        needed += levelNeed_[levelsPaid];
        for (auto& r : levelRewards_[levelsPaid]) seeds.insert(r.id);
        ++levelsPaid;
      }
      // Worked out before this stage's own rewards are added below, so an order that can be met
      // only with a reward of its own stage is reported.
      auto have = Closure(seeds);
      const StageInfo& st = stagesParsed_[s];
      for (const auto& o : st.orders)
        for (const auto& d : o.demand)
          if (!have.count(d.id))
            Add(kStages, st.key + " order " + o.id,
                "demands " + std::to_string(d.id) + ", which cannot be made from the producers the player has by " + st.key);
      for (const auto& o : st.orders) {
        for (auto& r : o.reward) seeds.insert(r.id);
        exp += ExpOf(o.reward);
      }
      for (auto& r : st.reward) seeds.insert(r.id);
      exp += ExpOf(st.reward);
    }
  }

  // ------------------------------------------------------------------ balance
  // What the balance must hold for any player: a stage asks for at most 1.35 times what the
  // stage before asked for; a recovering producer feeds one order family (what it makes for
  // the others piles up unused); no order takes more than 150 taps of the best producers of
  // its families; and the rewards of the whole content pay for every level of the table.
  // Amounts are in level-1 items' worth: a level-L item is worth 2^(L-1) of them.
  static constexpr double kStageGrowth = 1.35;
  // The messages in CheckBalance repeat 150, 1.35 and 80% as text, so these constants and those
  // words have to change together.
  static constexpr double kOrderTaps = 150;
  // A share of the weight that goes to order families, not of the whole production; products that
  // serve no order do not count against it.
  static constexpr double kOneFamilyShare = 0.8;

  // Doubles per level: level 1 is 1, level 2 is 2, level 4 is 8. A level below 1 counts as level
  // 1, and an unknown id is worth 0.
  double Worth(int32_t id) const {
    const json* r = Item(id);
    return r ? std::ldexp(1.0, std::max(0, (*r)["level"].get<int32_t>() - 1)) : 0;
  }
  // Shows 8 as "8", 7.5 as "7.5" and 12.3 as "12". The small tolerance keeps a sum such as
  // 7.9999999999 from being printed as "8.0".
  std::string Amount(double v) const {
    char b[32];
    bool whole = std::abs(v - std::round(v)) < 1e-9;
    std::snprintf(b, sizeof b, whole || v >= 10 ? "%.0f" : "%.1f", v);
    return b;
  }

  void CheckBalance() {
    if (stagesParsed_.empty()) return;
    // Only families that some order demands matter below; whatever else a producer makes is not
    // judged for spread.
    std::set<int32_t> orderFamilies;
    for (const auto& st : stagesParsed_)
      for (const auto& o : st.orders)
        for (const auto& d : o.demand)
          if (const json* r = Item(d.id)) orderFamilies.insert((*r)["species"].get<int32_t>());

    // Worth per tap of the best recovering producer of each family.
    std::map<int32_t, double> bestRate;
    for (const auto& [id, rp] : byId_) {
      const json& r = *rp;
      if (!IsProducer(r) || IsChest(r) || IsOneShot(r)) continue;
      // Takes in the weight of every valid entry, order goods or not, so a producer that often
      // gives other things gets a lower rate. Take "10101:3|20102:1" with both families ordered:
      // total is 4, the rates are 3 / 4 = 0.75 and 1 x 2 / 4 = 0.5, and the shares of 75% and 25%
      // fall short of 80%, so the item is reported.
      double total = 0;
      std::map<int32_t, double> weight, worth;
      for (const auto& e : Split(r.value("production", ""), '|')) {
        auto f = Split(e, ':');
        int32_t pid = 0, w = 1;
        // Skipped without a word, because CheckItems has already reported such entries.
        if (!ToInt(f[0], pid) || (f.size() == 2 && !ToInt(f[1], w)) || w < 0 || !Item(pid)) continue;
        total += w;
        const json& pr = *Item(pid);
        int32_t sp = pr["species"];
        // Producers and consumables among the products feed no order here, though their weight has
        // already gone into total.
        if (IsProducer(pr) || IsConsumable(pr) || !orderFamilies.count(sp)) continue;
        weight[sp] += w;
        worth[sp] += w * Worth(pid);
      }
      if (total <= 0) continue;
      for (auto& [sp, v] : worth) bestRate[sp] = std::max(bestRate[sp], v / total);
      double fed = 0, top = 0;
      int32_t main = 0;
      for (auto& [sp, w] : weight) {
        fed += w;
        // The test is strict and the map runs in rising order, so of two families with equal
        // weight the lower number is named.
        if (w > top) top = w, main = sp;
      }
      // fed is 0 for a producer that serves no ordered family; testing it first avoids a division
      // by zero and leaves such a producer unreported.
      if (fed > 0 && top / fed < kOneFamilyShare) {
        std::string shares;
        for (auto& [sp, w] : weight)
          shares += (shares.empty() ? "" : ", ") + std::to_string(sp) + " " + Amount(100 * w / fed) + "%";
        Add(kItems, "item " + std::to_string(id),
            "feeds several order families (" + shares + "): a recovering producer should give at least 80% of its "
            "order items to one family (" + std::to_string(main) + "), or the rest piles up as surplus");
      }
    }

    // Negative until a stage has been summed, so the first stage has nothing to be compared with.
    double previous = -1;
    std::string previousKey;
    for (const auto& st : stagesParsed_) {
      double stage = 0;
      for (const auto& o : st.orders) {
        double worth = 0, taps = 0;
        for (const auto& d : o.demand) {
          const json* r = Item(d.id);
          if (!r) continue;
          double w = d.count * Worth(d.id);
          worth += w;
          auto rate = bestRate.find((*r)["species"].get<int32_t>());
          // A demand worth 64 at a rate of 0.5 adds 128 taps. A family without a recovering
          // producer adds none, so the total is a lower bound.
          if (rate != bestRate.end() && rate->second > 0) taps += w / rate->second;
        }
        stage += worth;
        if (taps > kOrderTaps)
          Add(kStages, st.key + " order " + o.id,
              "asks for " + Amount(worth) + " level-1 items' worth, which takes at least " + Amount(taps) +
                  " taps of the best producers of its families (at most 150)");
      }
      // The tiny margin absorbs rounding, so growth of exactly 1.35 times, such as 100 to 135,
      // passes. A stage after one that asked for nothing is not tested.
      if (previous > 0 && stage > kStageGrowth * previous + 1e-9)
        Add(kStages, st.key,
            "asks for " + Amount(stage) + " level-1 items' worth, more than 1.35 times the " + Amount(previous) +
                " of " + previousKey);
      // Moves on even when this stage was reported, so each stage is compared with its direct
      // predecessor.
      previous = stage;
      previousKey = st.key;
    }

    // Experience: every order, stage and level reward below the last level, against what
    // climbing to the last level takes.
    if (levelNeed_.empty()) return;
    double pays = 0, needs = 0;
    for (const auto& st : stagesParsed_) {
      pays += ExpOf(st.reward);
      for (const auto& o : st.orders) pays += ExpOf(o.reward);
    }
    // The last row is left out, as nothing lies beyond it to climb to. With needs of 10, 20 and 30
    // the climb takes 30, and only the rewards of the first two rows count.
    for (size_t l = 0; l + 1 < levelNeed_.size(); ++l) {
      needs += levelNeed_[l];
      pays += ExpOf(levelRewards_[l]);
    }
    if (pays < needs)
      Add(kLevels, "file",
          "the rewards of every order, stage and level pay " + Amount(pays) + " experience, short of the " +
              Amount(needs) + " that climbing to level " + std::to_string(levelNeed_.size()) +
              " takes: the last levels cannot be reached");
  }

  struct NamedKey {
    std::string file, entry, key;
  };
  struct OrderInfo {
    std::string id;
    std::vector<ItemCount> demand, reward;
  };
  // A default-made one stands for a row that could not be read: no key, no reward and no orders.
  struct StageInfo {
    std::string key;
    std::vector<ItemCount> reward;
    std::vector<OrderInfo> orders;
  };

  // Every problem found goes into this object's list, behind those Load has put there.
  Content& c_;
  // The pointers aim at rows inside c_.items; adding to or replacing that array would leave them
  // dangling.
  std::map<int32_t, const json*> byId_;
  // Family to its (id, level) pairs, in file order, which the rising-level test depends on.
  std::map<int32_t, std::vector<std::pair<int32_t, int32_t>>> families_;
  std::map<int32_t, int32_t> maxLevel_;
  // Cell as (x, y) to (item id, ShowType).
  std::map<std::pair<int, int>, std::pair<int32_t, int32_t>> board_;
  std::vector<int32_t> levelNeed_;
  std::vector<std::vector<ItemCount>> levelRewards_;
  // One element per row of the stage file, in file order; the growth and reachability checks walk
  // it as the player would.
  std::vector<StageInfo> stagesParsed_;
  std::vector<NamedKey> namedKeys_;
};

// A capital first letter and nothing but letters before .json marks a language: "English.json"
// matches, "goldShop.json" and "nidora_gift1.0.json" do not. A rule file with a name of that form
// would be read as a language too.
bool IsLanguageFile(const std::string& name) {
  static const std::regex re(R"(^[A-Z][A-Za-z]*\.json$)");
  return std::regex_match(name, re);
}

}  // namespace

// Gives one line such as "playerLv.json: level 3: exp should be at least 1".
std::string ToText(const Problem& p) { return p.file + ": " + p.entry + ": " + p.what; }

// Lists keys that appear in no rule file, so CheckTexts can learn of them only from here; a key
// newly used by a screen must be added to be checked. The list is built on the first call and the
// reference stays valid afterwards.
const std::vector<std::string>& CodeTextKeys() {
  static const std::vector<std::string> keys = {
      // the guide's dialogues
      "TXT_XingShouYinDao_001", "TXT_XingShouYinDao_002", "TXT_XingShouYinDao_003", "TXT_XingShouYinDao_004",
      "TXT_XingShouYinDao_005", "TXT_XingShouYinDao_006", "TXT_XingShouYinDao_0017", "TXT_XingShouYinDao_0018",
      "TXT_XingShouYinDao_0011", "TXT_XingShouYinDao_0012", "TXT_XingShouYinDao_0014", "TXT_XingShouYinDao_0015",
      "TXT_XingShouYinDao_0019", "TXT_XingShouYinDao_0016", "TXT_XingShouYinDao_0020",
      // tips bar with nothing selected, an order that is not complete, no advertisement ready
      "TXT_DesPage_Des_0000", "UI_ButtonDesTips_010", "UI_CMLost_tips_0001",
      // the shop, the daily gift and the welcome back
      "UI_Shop_Title", "UI_Shop_TabOffers", "UI_Shop_TabGold", "UI_Shop_GoldHint", "UI_Shop_Busy", "UI_Shop_Complete",
      "UI_Shop_Failed", "UI_Shop_Cancelled", "UI_Shop_Deferred", "UI_Shop_Unavailable", "UI_Shop_NotNow",
      "UI_Shop_NotEnoughGold", "UI_Shop_NotEnoughDiamonds", "UI_Shop_Bought", "UI_Shop_Ended", "UI_Shop_NoResting",
      "UI_Shop_DayOnce", "UI_Shop_OnceOnly", "UI_Shop_OnceOnlyDes", "UI_Shop_FeaturedDes", "UI_Shop_Was",
      "UI_Shop_Limited", "UI_Shop_EndsIn", "UI_Shop_Gold_Energy", "UI_Shop_Gold_Refill", "UI_Shop_Gold_Storage",
      "UI_Bag_Title", "UI_Bag_Offer", "UI_Bag_Bought", "UI_Bag_Full", "UI_Bag_NotFree", "UI_Board_Full",
      "UI_Daily_Title", "UI_Daily_Day", "UI_Daily_Des", "UI_Welcome_Title", "UI_Welcome_Away", "UI_Welcome_Energy",
      "UI_Welcome_Producers", "UI_Welcome_Ok", "UI_Time_Days", "UI_Time_Hours", "UI_Time_Minutes", "UI_Energy_Shop"};
  return keys;
}

// Faults go into the returned Content's problems, so the caller gets whatever could be read along
// with what could not. If the folder does not exist, the result holds that single problem and no
// texts. Subfolders are not searched.
Content Load(const fs::path& dir, const fs::path& assets) {
  Content c;
  c.dir = dir;
  c.assets = assets;
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) {
    c.problems.push_back({dir.string(), "folder", "does not exist"});
    return c;
  }
  for (const auto& e : fs::directory_iterator(dir)) {
    if (!e.is_regular_file() || e.path().extension() != ".json") continue;
    // Binary mode keeps the bytes as they stand, with no line-end conversion, so the duplicate
    // scan and the shape checks work on the file's real content.
    std::ifstream in(e.path(), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    c.texts[e.path().filename().string()] = ss.str();
  }
  // On a syntax error the target is set back to null. The checks take null as already reported and
  // add nothing more for it.
  auto parse = [&](const std::string& name, json& out, bool required) {
    auto it = c.texts.find(name);
    if (it == c.texts.end()) {
      if (required) c.problems.push_back({name, "file", "is missing"});
      return false;
    }
    try {
      out = json::parse(it->second);
    } catch (const json::parse_error& e) {
      c.problems.push_back({name, "file", std::string("is not valid JSON: ") + e.what()});
      out = json();
      return false;
    }
    return true;
  };
  parse(kItems, c.items, true);
  // Only the catalogue has its outer shape checked here; the layout, levels and stages are left to
  // their own passes, which report a wrong shape themselves.
  if (!c.items.is_null() && !c.items.is_array()) {
    c.problems.push_back({kItems, "file", "should be an array of items"});
    c.items = json();
  }
  parse(kLayout, c.layout, true);
  parse(kLevels, c.levels, true);
  parse(kStages, c.stages, true);
  for (const auto& [name, text] : c.texts) {
    if (!IsLanguageFile(name)) continue;
    json arr;
    if (!parse(name, arr, true)) continue;
    // The table is created before the shape test, so a file that parses but is not an array still
    // counts as a language, with no texts, and each needed key is then reported missing from it. A
    // file that does not parse gets no table at all.
    auto& table = c.languages[name];
    if (!arr.is_array()) {
      c.problems.push_back({name, "file", "should be an array of {\"id\", \"content\"}"});
      continue;
    }
    for (size_t i = 0; i < arr.size(); ++i) {
      const json& e = arr[i];
      if (!e.is_object() || !e.contains("id") || !e["id"].is_string() || !e.contains("content") ||
          !e["content"].is_string()) {
        c.problems.push_back({name, "entry " + std::to_string(i + 1), "should hold a text \"id\" and a text \"content\""});
        continue;
      }
      std::string key = e["id"];
      if (table.count(key)) c.problems.push_back({name, key, "appears twice; the later text wins"});
      table[key] = e["content"];
    }
  }
  return c;
}

// Expects a Content filled by Load and adds to its problems. A second call on the same Content
// would list the same problems again.
void CheckStatic(Content& c) {
  // The ad pacing and key event files: the shape the game needs to load them.
  for (const char* name : {"nidora_ADS_config.json", "brevik-ks-jolan.json"}) {
    auto it = c.texts.find(name);
    if (it == c.texts.end())
      c.problems.push_back({name, "file", "is missing"});
    else if (auto why = rulefiles::problem(std::string("json/") + name, it->second))
      c.problems.push_back({name, "file", *why});
  }
  Checker k(c);
  // The layout's duplicate cell names vanish in parsing; find them in the text.
  if (auto it = c.texts.find(kLayout); it != c.texts.end()) {
    // The parser reports each member name as it meets it, before a repeat overwrites the earlier
    // one. Depth 1 is the outer object, so the names inside a cell, such as Id, are ignored. The
    // parsed value is thrown away, and a syntax error is swallowed because Load has already
    // reported it.
    std::set<std::string> seen;
    try {
      json ignored = json::parse(it->second, [&](int depth, json::parse_event_t ev, json& parsed) {
        if (depth == 1 && ev == json::parse_event_t::key) {
          std::string key = parsed.get<std::string>();
          if (!seen.insert(key).second) k.layoutDuplicates_.push_back(key);
        }
        return true;
      });
    } catch (const json::parse_error&) {
    }
  }
  // Has to come after the scan above, since CheckLayout reads the duplicates it collected.
  k.Run();
}

}  // namespace contentcheck
