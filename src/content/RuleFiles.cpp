#include "content/RuleFiles.h"

#include <algorithm>
#include <functional>
#include <map>

#include "common/FlatRules.h"
#include "common/JsonRead.h"
#include "engine/core/JsonDepth.h"

namespace rulefiles {

namespace {

using jsonread::Convert;
using jsonread::Json;
using Problem = std::optional<std::string>;

enum class Kind { Int, Bool, Text };

struct Field {
  const char* name;
  Kind kind;
  bool required;
};

bool converts(const Json& v, Kind k) {
  switch (k) {
    case Kind::Int:
      return Convert<int32_t>::from(v).has_value();
    case Kind::Bool:
      return Convert<bool>::from(v).has_value();
    case Kind::Text:
      return Convert<std::string>::from(v).has_value();
  }
  return false;
}

// The members of one record; `where` names the record in the reason.
Problem fields(const Json& obj, const std::vector<Field>& list, const std::string& where) {
  if (!obj.is_object()) return where + " is not an object";
  for (const Field& f : list) {
    auto it = obj.find(f.name);
    if (it == obj.end() || it->is_null()) {
      if (f.required) return where + " has no \"" + f.name + "\"";
      continue;
    }
    if (!converts(*it, f.kind)) return where + " member \"" + f.name + "\" is " + it->dump() + ", of the wrong kind";
  }
  return std::nullopt;
}

// A non-empty array whose elements each pass `row`.
Problem rows(const Json& j, const std::function<Problem(const Json&, const std::string&)>& row) {
  if (!j.is_array()) return std::string("not an array");
  if (j.empty()) return std::string("an empty array");
  for (size_t i = 0; i < j.size(); ++i)
    if (auto p = row(j[i], "row " + std::to_string(i))) return p;
  return std::nullopt;
}

Problem catalogue(const Json& j) {
  static const std::vector<Field> list = {
      {"id", Kind::Int, true},           {"species", Kind::Int, true},       {"level", Kind::Int, true},
      {"name", Kind::Text, false},       {"info", Kind::Text, false},        {"icon", Kind::Text, false},
      {"iscontainer", Kind::Bool, false}, {"canuse", Kind::Bool, false},     {"useeffect", Kind::Text, false},
      {"maxstock", Kind::Int, false},    {"recoverspeed", Kind::Int, false}, {"isdisposable", Kind::Bool, false},
      {"disposableitem", Kind::Int, false}, {"cansell", Kind::Bool, false},  {"sellprice", Kind::Text, false},
      {"ischest", Kind::Bool, false},    {"production", Kind::Text, false},  {"parents", Kind::Text, false},
      {"unlockcost", Kind::Int, false},  {"speedup", Kind::Int, false},      {"skipcost", Kind::Int, false},
      {"mergecreatitem", Kind::Int, false}};
  return rows(j, [](const Json& r, const std::string& where) { return fields(r, list, where); });
}

Problem firstBoard(const Json& j) {
  if (!j.is_object()) return std::string("not an object");
  if (j.empty()) return std::string("an empty object");
  static const std::vector<Field> list = {{"Id", Kind::Int, true}, {"ShowType", Kind::Int, false}};
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string where = "cell \"" + it.key() + "\"";
    if (auto p = fields(it.value(), list, where)) return p;
    if (auto st = it.value().find("ShowType"); st != it.value().end() && !st->is_null()) {
      const int32_t show = *Convert<int32_t>::from(*st);
      if (show < 0 || show > 2) return where + " has ShowType " + std::to_string(show);
    }
  }
  return std::nullopt;
}

Problem levels(const Json& j) {
  static const std::vector<Field> list = {
      {"level", Kind::Text, true}, {"exp", Kind::Int, true}, {"rewarditem", Kind::Text, false}};
  return rows(j, [](const Json& r, const std::string& where) { return fields(r, list, where); });
}

Problem stages(const Json& j) {
  static const std::vector<Field> stage = {{"id", Kind::Text, true}, {"taskGroupItem", Kind::Text, false}};
  static const std::vector<Field> order = {{"taskId", Kind::Text, true},
                                           {"characterImage", Kind::Text, false},
                                           {"demandItem", Kind::Text, true},
                                           {"rewardItem", Kind::Text, false},
                                           {"taskTalk", Kind::Text, false}};
  return rows(j, [](const Json& s, const std::string& where) -> Problem {
    if (auto p = fields(s, stage, where)) return p;
    auto it = s.find("taskList");
    if (it == s.end() || !it->is_array()) return where + " has no \"taskList\" array";
    for (size_t i = 0; i < it->size(); ++i)
      if (auto p = fields((*it)[i], order, where + " order " + std::to_string(i))) return p;
    return std::nullopt;
  });
}

Problem language(const Json& j) {
  static const std::vector<Field> list = {{"id", Kind::Text, true}, {"content", Kind::Text, true}};
  return rows(j, [](const Json& r, const std::string& where) { return fields(r, list, where); });
}

Problem fcm(const Json& j) {
  if (!j.is_object()) return std::string("not an object");
  static const std::vector<Field> list = {{"gradeLabelSwitch", Kind::Int, false},
                                          {"organic", Kind::Int, false},
                                          {"nonOrganic", Kind::Int, false},
                                          {"holidaySwitch", Kind::Int, false}};
  bool anyVersion = false;
  for (auto it = j.begin(); it != j.end(); ++it) {
    if (it.key().rfind("version", 0) != 0) continue;
    anyVersion = true;
    if (!it.value().is_object()) return "\"" + it.key() + "\" is not an object";
    for (auto ch = it.value().begin(); ch != it.value().end(); ++ch)
      if (auto p = fields(ch.value(), list, "\"" + it.key() + "\" channel \"" + ch.key() + "\"")) return p;
  }
  if (!anyVersion) return std::string("no \"version\" member");
  return std::nullopt;
}

// Rows of `j` at `member` (a nested array of records), each checked against `list`.
Problem nested(const Json& obj, const char* member, const std::vector<Field>& list, const std::string& where) {
  auto it = obj.find(member);
  if (it == obj.end() || it->is_null()) return std::nullopt;
  if (!it->is_array()) return where + " member \"" + member + "\" is not an array";
  for (size_t i = 0; i < it->size(); ++i)
    if (auto p = fields((*it)[i], list, where + " " + member + " " + std::to_string(i))) return p;
  return std::nullopt;
}

Problem store(const Json& j) {
  if (!j.is_object()) return std::string("not an object");
  auto stores = j.find("stores");
  if (stores == j.end()) return std::string("no \"stores\" member");
  static const std::vector<Field> entry = {
      {"id", Kind::Text, true},        {"item_name", Kind::Text, false}, {"type", Kind::Int, false},
      {"storeImg", Kind::Int, false},  {"itemType", Kind::Int, false},   {"PurchaseType", Kind::Int, false},
      {"propsStr", Kind::Text, false}};
  static const std::vector<Field> platform = {
      {"pt", Kind::Text, true},     {"id", Kind::Text, true},         {"adjust", Kind::Text, false},
      {"price", Kind::Text, false}, {"original_price", Kind::Text, false}, {"describeBG", Kind::Int, false},
      {"describe_name", Kind::Text, false}};
  static const std::vector<Field> prop = {{"propItemName", Kind::Text, true}, {"propItemQuantity", Kind::Int, true}};
  return rows(*stores, [](const Json& r, const std::string& where) -> Problem {
    if (auto p = fields(r, entry, where)) return p;
    if (auto pt = r.find("PurchaseType"); pt != r.end() && !pt->is_null()) {
      const int32_t t = *Convert<int32_t>::from(*pt);
      if (t < 0 || t > 2) return where + " has PurchaseType " + std::to_string(t);
    }
    if (auto p = nested(r, "list", platform, where)) return p;
    return nested(r, "propItems", prop, where);
  });
}

Problem giftBags(const Json& j) {
  static const std::vector<Field> list = {
      {"IsSafeguard", Kind::Bool, false},   {"GiftBagId", Kind::Int, true},     {"GiftBagBuyType", Kind::Int, false},
      {"GiftBagCostNum", Kind::Int, false}, {"GiftBagTitle", Kind::Text, true}, {"GiftBagDes", Kind::Text, false},
      {"GiftBagTime", Kind::Int, true}};
  static const std::vector<Field> item = {{"ItemName", Kind::Text, true}, {"ItemNum", Kind::Int, true}};
  return rows(j, [](const Json& r, const std::string& where) -> Problem {
    if (auto p = fields(r, list, where)) return p;
    return nested(r, "GiftBagItems", item, where);
  });
}

Problem giftConditions(const Json& j) {
  static const std::vector<Field> list = {{"IsSafeguard", Kind::Bool, false},
                                          {"ConditionType", Kind::Int, true},
                                          {"ConditionId", Kind::Int, true},
                                          {"ConditionNum", Kind::Int, true},
                                          {"ConditionTime", Kind::Int, true}};
  return rows(j, [](const Json& r, const std::string& where) { return fields(r, list, where); });
}


// "30_70": whole weights of at least 0 joined by "_", adding up to at most 100.
Problem weights(const std::string& rate, size_t variants, const std::string& where) {
  size_t count = 0;
  int total = 0;
  size_t start = 0;
  while (start <= rate.size()) {
    size_t end = rate.find('_', start);
    if (end == std::string::npos) end = rate.size();
    std::string part = rate.substr(start, end - start);
    if (part.empty() || part.size() > 3 || part.find_first_not_of("0123456789") != std::string::npos)
      return where + " rate \"" + rate + "\" has a weight that is not a whole number";
    total += std::stoi(part);
    ++count;
    start = end + 1;
  }
  if (total > 100) return where + " rate \"" + rate + "\" adds up to more than 100";
  if (count > variants)
    return where + " rate \"" + rate + "\" has " + std::to_string(count) + " weights for " +
           std::to_string(variants) + " variants";
  return std::nullopt;
}

Problem adsConfig(const Json& j) {
  static const std::vector<Field> entry = {{"channelname", Kind::Text, true}, {"rate", Kind::Text, true}};
  static const std::vector<Field> variant = {{"interstitial_start_level", Kind::Int, true},
                                             {"interstitial_interval", Kind::Int, true},
                                             {"interstitial_CD", Kind::Int, true}};
  bool hasDefault = false;
  if (auto p = rows(j, [&](const Json& e, const std::string& where) -> Problem {
        if (auto p = fields(e, entry, where)) return p;
        const std::string name = *Convert<std::string>::from(e["channelname"]);
        hasDefault = hasDefault || name == "Default";
        auto cfg = e.find("config");
        if (cfg == e.end() || !cfg->is_array() || cfg->empty()) return where + " has no \"config\" variants";
        for (size_t i = 0; i < cfg->size(); ++i)
          if (auto p = fields((*cfg)[i], variant, where + " variant " + std::to_string(i))) return p;
        return weights(*Convert<std::string>::from(e["rate"]), cfg->size(), where);
      }))
    return p;
  if (!hasDefault) return std::string("no entry named \"Default\"");
  return std::nullopt;
}

Problem keyEvents(const Json& j) {
  static const std::vector<Field> package = {{"id", Kind::Int, true}, {"packageName", Kind::Text, true}};
  static const std::vector<Field> channel = {{"id", Kind::Int, true}, {"eventHourTime", Kind::Int, true}};
  static const std::vector<Field> event = {
      {"eventname", Kind::Text, true}, {"eventoperators", Kind::Text, true}, {"limit_num", Kind::Int, true}};
  return rows(j, [](const Json& p, const std::string& where) -> Problem {
    if (auto bad = fields(p, package, where)) return bad;
    for (auto it = p.begin(); it != p.end(); ++it) {
      if (!it.value().is_object()) continue;
      const std::string ch = where + " tracker \"" + it.key() + "\"";
      if (auto bad = fields(it.value(), channel, ch)) return bad;
      auto evs = it.value().find("events");
      if (evs == it.value().end() || !evs->is_array()) return ch + " has no \"events\" array";
      std::vector<std::string> seen;
      for (size_t i = 0; i < evs->size(); ++i) {
        const std::string ev = ch + " event " + std::to_string(i);
        if (auto bad = fields((*evs)[i], event, ev)) return bad;
        if (!(*evs)[i].contains("eventnum") || !(*evs)[i]["eventnum"].is_number()) return ev + " has no number \"eventnum\"";
        const std::string op = *Convert<std::string>::from((*evs)[i]["eventoperators"]);
        if (op != "=" && op != ">" && op != "<" && op != ">=" && op != "<=")
          return ev + " compares with \"" + op + "\"";
        const std::string name = *Convert<std::string>::from((*evs)[i]["eventname"]);
        if (std::find(seen.begin(), seen.end(), name) != seen.end()) return ch + " names \"" + name + "\" twice";
        seen.push_back(name);
      }
    }
    return std::nullopt;
  });
}

const std::map<std::string, std::function<Problem(const Json&)>>& checks() {
  static const std::map<std::string, std::function<Problem(const Json&)>> table = {
      {"json/mergeitemdata.json", catalogue}, {"json/originalitem.json", firstBoard},
      {"json/playerLv.json", levels},         {"json/taskGroup.json", stages},
      {"json/English.json", language},        {"json/ChineseSimplified.json", language},
      {"json/merge_fcm.json", fcm},           {"json/nidora_ADS_config.json", adsConfig},
      {"json/brevik-ks-jolan.json", keyEvents}, {"json/nidora_GameStore2.0.json", store},
      {"json/nidora_gift1.0.json", giftBags},   {"json/nidora_gift_rule1.0.json", giftConditions},
      {"json/flat.json", [](const Json& j) { return FlatRules::Problem(j.dump()); }}};
  return table;
}

}  // namespace

const std::vector<std::string>& names() {
  static const std::vector<std::string> list = [] {
    std::vector<std::string> out;
    for (const auto& [name, check] : checks()) out.push_back(name);
    return out;
  }();
  return list;
}

std::optional<std::string> problem(const std::string& name, std::string_view text) {
  if (eng::jsonTooDeep(text)) return eng::tooDeepReason();
  Json j = Json::parse(text, nullptr, false);
  if (j.is_discarded()) return std::string(text.empty() ? "empty" : "not JSON");
  auto it = checks().find(name);
  if (it == checks().end()) return std::nullopt;
  return it->second(j);
}

}  // namespace rulefiles
