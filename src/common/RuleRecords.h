#pragma once
// The records of the rule files, each described once: the members a record has, of which kind,
// and which it must have. The package check refuses a file against these lists; the readers
// name every member through them, so a member a reader takes is always one the check knows.
// A name that is not described, or described as another kind, does not compile:
//   kItem.integer("id")  ->  the member "id", a whole number
#include <array>
#include <cstddef>
#include <span>
#include <string_view>

namespace rulerecords {

enum class Kind {
  Int,     // a whole number (also 20.0 or "20")
  Bool,    // true/false, or 1/0
  Text,    // a text (a number or true/false is taken as its JSON text)
  Number,  // any JSON number
  List,    // an array of records, described on its own; its owner's check decides its rows
};

struct Field {
  const char* name;
  Kind kind;
  bool required;
};

// A described member of one kind: what a reader holds to name it.
template <Kind K>
struct Member {
  const char* name;
};

template <std::size_t N>
struct Record {
  std::array<Field, N> fields;

  consteval Member<Kind::Int> integer(std::string_view name) const { return {find(name, Kind::Int)}; }
  consteval Member<Kind::Bool> boolean(std::string_view name) const { return {find(name, Kind::Bool)}; }
  consteval Member<Kind::Text> text(std::string_view name) const { return {find(name, Kind::Text)}; }
  consteval Member<Kind::Number> number(std::string_view name) const { return {find(name, Kind::Number)}; }
  consteval Member<Kind::List> list(std::string_view name) const { return {find(name, Kind::List)}; }

  std::span<const Field> all() const { return fields; }

 private:
  // Only ever run while compiling: a throw here is a compile error at the reader's line.
  consteval const char* find(std::string_view name, Kind kind) const {
    for (const Field& f : fields)
      if (std::string_view(f.name) == name) {
        if (f.kind != kind) throw "this member is described as another kind";
        return f.name;
      }
    throw "this member is not described in its record";
  }
};

template <std::size_t N>
Record(std::array<Field, N>) -> Record<N>;

constexpr Field req(const char* name, Kind kind) { return {name, kind, true}; }
constexpr Field opt(const char* name, Kind kind) { return {name, kind, false}; }

using enum Kind;

// mergeitemdata.json: one row an item.
inline constexpr Record kItem{std::to_array<Field>({
    req("id", Int),              req("species", Int),       req("level", Int),
    opt("name", Text),           opt("info", Text),         opt("icon", Text),
    opt("iscontainer", Bool),    opt("canuse", Bool),       opt("useeffect", Text),
    opt("maxstock", Int),        opt("recoverspeed", Int),  opt("isdisposable", Bool),
    opt("disposableitem", Int),  opt("cansell", Bool),      opt("sellprice", Text),
    opt("ischest", Bool),        opt("production", Text),   opt("parents", Text),
    opt("unlockcost", Int),      opt("speedup", Int),       opt("skipcost", Int),
    opt("mergecreatitem", Int),
})};

// originalitem.json: one member a board cell, named "[x,y]".
inline constexpr Record kFirstBoardCell{std::to_array<Field>({req("Id", Int), opt("ShowType", Int)})};

// playerLv.json: one row a level.
inline constexpr Record kLevel{std::to_array<Field>({req("level", Text), req("exp", Int), opt("rewarditem", Text)})};

// taskGroup.json: one row a stage, with its orders.
inline constexpr Record kStage{
    std::to_array<Field>({req("id", Text), opt("taskGroupItem", Text), req("taskList", List)})};
inline constexpr Record kOrder{std::to_array<Field>({
    req("taskId", Text),
    opt("characterImage", Text),
    req("demandItem", Text),
    opt("rewardItem", Text),
    opt("taskTalk", Text),
})};

// English.json, ChineseSimplified.json: one row a text.
inline constexpr Record kText{std::to_array<Field>({req("id", Text), req("content", Text)})};

// merge_fcm.json: the switches of one channel of a "version..." member.
inline constexpr Record kFcmChannel{std::to_array<Field>({
    opt("gradeLabelSwitch", Int),
    opt("organic", Int),
    opt("nonOrganic", Int),
    opt("holidaySwitch", Int),
})};

// nidora_ADS_config.json: one row a channel, with its pacing variants.
inline constexpr Record kAdsChannel{
    std::to_array<Field>({req("channelname", Text), req("rate", Text), req("config", List)})};
inline constexpr Record kAdsVariant{std::to_array<Field>({
    req("interstitial_start_level", Int),
    req("interstitial_interval", Int),
    req("interstitial_CD", Int),
})};

// brevik-ks-jolan.json: one row an app package; each object member of it is a tracker.
inline constexpr Record kKeyPackage{std::to_array<Field>({req("id", Int), req("packageName", Text)})};
inline constexpr Record kKeyTracker{
    std::to_array<Field>({req("id", Int), req("eventHourTime", Int), req("events", List)})};
inline constexpr Record kKeyEvent{std::to_array<Field>({
    req("eventname", Text),
    req("eventoperators", Text),
    req("limit_num", Int),
    req("eventnum", Number),
})};

// nidora_GameStore2.0.json: the entries of "stores", their platforms and what they grant.
inline constexpr Record kStoreFile{std::to_array<Field>({req("stores", List)})};
inline constexpr Record kStoreEntry{std::to_array<Field>({
    req("id", Text),         opt("item_name", Text), opt("type", Int),      opt("storeImg", Int),
    opt("itemType", Int),    opt("PurchaseType", Int), opt("propsStr", Text), opt("list", List),
    opt("propItems", List),
})};
inline constexpr Record kStorePlatform{std::to_array<Field>({
    req("pt", Text),     req("id", Text),             opt("adjust", Text),       opt("price", Text),
    opt("original_price", Text), opt("describeBG", Int), opt("describe_name", Text),
})};
inline constexpr Record kStoreProp{std::to_array<Field>({req("propItemName", Text), req("propItemQuantity", Int)})};

// nidora_gift1.0.json: one row a gift bag, with its items.
inline constexpr Record kGiftBag{std::to_array<Field>({
    opt("IsSafeguard", Bool),   req("GiftBagId", Int),     opt("GiftBagBuyType", Int), opt("GiftBagCostNum", Int),
    req("GiftBagTitle", Text),  opt("GiftBagDes", Text),   req("GiftBagTime", Int),    opt("GiftBagItems", List),
})};
inline constexpr Record kGiftBagItem{std::to_array<Field>({req("ItemName", Text), req("ItemNum", Int)})};

// nidora_gift_rule1.0.json: one row a condition.
inline constexpr Record kGiftCondition{std::to_array<Field>({
    opt("IsSafeguard", Bool),
    req("ConditionType", Int),
    req("ConditionId", Int),
    req("ConditionNum", Int),
    req("ConditionTime", Int),
})};

}  // namespace rulerecords
