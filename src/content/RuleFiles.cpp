/*
 * Validates JSON rule files by name and hands back either a reason or the parsed document. The
 * table in checks() maps a file name to its checker, and the checkers share fields for one record
 * and rows for an array of them, stopping at the first problem. check handles one text; checkAll
 * handles many on several threads, cutting large arrays into runs with arrayRuns, parsing these
 * separately and joining them before the same checkDoc judges the whole. A file name without a
 * checker passes as long as its text loads.
 */
#include "content/RuleFiles.h"

#include <algorithm>
#include <functional>
#include <map>
#include <span>

#include "common/FlatRules.h"
#include "common/JsonRead.h"
#include "common/RuleRecords.h"
#include "engine/core/JsonDepth.h"
#include "engine/core/Parallel.h"

namespace rulefiles {

namespace {

using jsonread::Convert;
using jsonread::Json;
using Problem = std::optional<std::string>;
using namespace rulerecords;

using Fields = std::span<const Field>;

bool converts(const Json& v, Kind k) {
  switch (k) {
    case Kind::Int:
      return Convert<int32_t>::from(v).has_value();
    case Kind::Bool:
      return Convert<bool>::from(v).has_value();
    case Kind::Text:
      return Convert<std::string>::from(v).has_value();
    case Kind::Number:
      return v.is_number();
    case Kind::List:
      return v.is_array();
  }
  return false;
}

// The members of one record; `where` names the record in the reason. Lists are left to the
// record's own check, which knows what their rows must be.
Problem fields(const Json& obj, Fields list, const std::string& where) {
  if (!obj.is_object()) return where + " is not an object";
  jsonread::Members members(obj);
  for (const Field& f : list) {
    if (f.kind == Kind::List) continue;
    const Json* it = members.find(f.name);
    const bool absent = !it || it->is_null();
    // Numbers are settled before the general absence test so that a missing and a mistyped one
    // share a message. An optional number may be absent or null, but the string "5" in its place
    // is refused.
    if (f.kind == Kind::Number && (absent ? f.required : !it->is_number()))
      return where + " has no number \"" + f.name + "\"";
    if (absent) {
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
  // Row numbers in reasons start at 0, and the first bad row ends the scan.
  for (size_t i = 0; i < j.size(); ++i)
    if (auto p = row(j[i], "row " + std::to_string(i))) return p;
  return std::nullopt;
}

// Rows are judged one at a time and never compared, so two identical rows pass.
Problem catalogue(const Json& j) {
  return rows(j, [](const Json& r, const std::string& where) { return fields(r, kItem.all(), where); });
}

// Cells are the members of one object; the key appears in the reason but its form is not checked.
Problem firstBoard(const Json& j) {
  if (!j.is_object()) return std::string("not an object");
  if (j.empty()) return std::string("an empty object");
  const char* showType = kFirstBoardCell.integer("ShowType").name;
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string where = "cell \"" + it.key() + "\"";
    if (auto p = fields(it.value(), kFirstBoardCell.all(), where)) return p;
    if (auto st = it.value().find(showType); st != it.value().end() && !st->is_null()) {
      // Dereferencing without a test relies on fields having run first, as it refuses a ShowType
      // that does not convert to int32_t. An absent or null ShowType skips the range check.
      const int32_t show = *Convert<int32_t>::from(*st);
      if (show < 0 || show > 2) return where + " has ShowType " + std::to_string(show);
    }
  }
  return std::nullopt;
}

Problem levels(const Json& j) {
  return rows(j, [](const Json& r, const std::string& where) { return fields(r, kLevel.all(), where); });
}

Problem stages(const Json& j) {
  return rows(j, [](const Json& s, const std::string& where) -> Problem {
    if (auto p = fields(s, kStage.all(), where)) return p;
    const char* taskList = kStage.list("taskList").name;
    auto it = s.find(taskList);
    // fields passes over lists, so the presence of this one is tested here. It must exist, unlike
    // the lists given to nested, but it may be empty.
    if (it == s.end() || !it->is_array()) return where + " has no \"" + taskList + "\" array";
    for (size_t i = 0; i < it->size(); ++i)
      if (auto p = fields((*it)[i], kOrder.all(), where + " order " + std::to_string(i))) return p;
    return std::nullopt;
  });
}

Problem language(const Json& j) {
  return rows(j, [](const Json& r, const std::string& where) { return fields(r, kText.all(), where); });
}

Problem fcm(const Json& j) {
  if (!j.is_object()) return std::string("not an object");
  bool anyVersion = false;
  for (auto it = j.begin(); it != j.end(); ++it) {
    // A prefix test: rfind from position 0 can match only at the start. Members with other names
    // are ignored, whatever they hold.
    if (it.key().rfind("version", 0) != 0) continue;
    anyVersion = true;
    if (!it.value().is_object()) return "\"" + it.key() + "\" is not an object";
    for (auto ch = it.value().begin(); ch != it.value().end(); ++ch)
      if (auto p = fields(ch.value(), kFcmChannel.all(), "\"" + it.key() + "\" channel \"" + ch.key() + "\""))
        return p;
  }
  if (!anyVersion) return std::string("no \"version\" member");
  return std::nullopt;
}

// Rows of `j` at `member` (a nested array of records), each checked against `list`.
template <rulerecords::Kind K>
Problem nested(const Json& obj, rulerecords::Member<K> member, Fields list, const std::string& where) {
  // Passing a member of any other kind stops the build instead of failing at run time.
  static_assert(K == Kind::List);
  auto it = obj.find(member.name);
  // An absent or null list is accepted, and so is an empty one; just a value that is not an array
  // or a bad element is a problem.
  if (it == obj.end() || it->is_null()) return std::nullopt;
  const std::string name = member.name;
  if (!it->is_array()) return where + " member \"" + name + "\" is not an array";
  for (size_t i = 0; i < it->size(); ++i)
    if (auto p = fields((*it)[i], list, where + " " + name + " " + std::to_string(i))) return p;
  return std::nullopt;
}

Problem store(const Json& j) {
  if (!j.is_object()) return std::string("not an object");
  const char* storesName = kStoreFile.list("stores").name;
  auto stores = j.find(storesName);
  if (stores == j.end()) return "no \"" + std::string(storesName) + "\" member";
  const char* purchaseType = kStoreEntry.integer("PurchaseType").name;
  // rows also refuses a stores value that is not an array or is empty, and its "row N" counts
  // within stores, not within the file.
  return rows(*stores, [purchaseType](const Json& r, const std::string& where) -> Problem {
    if (auto p = fields(r, kStoreEntry.all(), where)) return p;
    if (auto pt = r.find(purchaseType); pt != r.end() && !pt->is_null()) {
      const int32_t t = *Convert<int32_t>::from(*pt);
      // PurchaseType must be 0, 1 or 2 when present; fields has already made sure that it
      // converts.
      if (t < 0 || t > 2) return where + " has PurchaseType " + std::to_string(t);
    }
    if (auto p = nested(r, kStoreEntry.list("list"), kStorePlatform.all(), where)) return p;
    return nested(r, kStoreEntry.list("propItems"), kStoreProp.all(), where);
  });
}

Problem giftBags(const Json& j) {
  return rows(j, [](const Json& r, const std::string& where) -> Problem {
    if (auto p = fields(r, kGiftBag.all(), where)) return p;
    return nested(r, kGiftBag.list("GiftBagItems"), kGiftBagItem.all(), where);
  });
}

Problem giftConditions(const Json& j) {
  return rows(j, [](const Json& r, const std::string& where) { return fields(r, kGiftCondition.all(), where); });
}


// "30_70": whole weights of at least 0 joined by "_", adding up to at most 100.
Problem weights(const std::string& rate, size_t variants, const std::string& where) {
  size_t count = 0;
  int total = 0;
  size_t start = 0;
  // The <= gives a trailing "_" one more, empty part, which is refused, as is an empty rate. For
  // "30_70" the parts are 0 to 2 and 3 to 5, then start becomes 6, past the size of 5, with count
  // 2 and total 100.
  while (start <= rate.size()) {
    size_t end = rate.find('_', start);
    if (end == std::string::npos) end = rate.size();
    std::string part = rate.substr(start, end - start);
    // Three digits at most keep std::stoi within range; 999 passes here and is caught by the
    // total.
    if (part.empty() || part.size() > 3 || part.find_first_not_of("0123456789") != std::string::npos)
      return where + " rate \"" + rate + "\" has a weight that is not a whole number";
    total += std::stoi(part);
    ++count;
    start = end + 1;
  }
  if (total > 100) return where + " rate \"" + rate + "\" adds up to more than 100";
  // Fewer weights than variants are accepted: "30_70" passes with three variants and fails with
  // one.
  if (count > variants)
    return where + " rate \"" + rate + "\" has " + std::to_string(count) + " weights for " +
           std::to_string(variants) + " variants";
  return std::nullopt;
}

// Beyond the single records, the file as a whole needs an entry named "Default", so hasDefault is
// gathered across the rows and tested after them. Repeated channel names are not refused.
Problem adsConfig(const Json& j) {
  const char* channelName = kAdsChannel.text("channelname").name;
  const char* rate = kAdsChannel.text("rate").name;
  const char* config = kAdsChannel.list("config").name;
  bool hasDefault = false;
  if (auto p = rows(j, [&](const Json& e, const std::string& where) -> Problem {
        if (auto p = fields(e, kAdsChannel.all(), where)) return p;
        // Indexing a const Json needs the key to exist, so this line and the one reading rate rest
        // on kAdsChannel marking both members as required.
        const std::string name = *Convert<std::string>::from(e[channelName]);
        hasDefault = hasDefault || name == "Default";
        auto cfg = e.find(config);
        if (cfg == e.end() || !cfg->is_array() || cfg->empty())
          return where + " has no \"" + config + "\" variants";
        for (size_t i = 0; i < cfg->size(); ++i)
          if (auto p = fields((*cfg)[i], kAdsVariant.all(), where + " variant " + std::to_string(i))) return p;
        return weights(*Convert<std::string>::from(e[rate]), cfg->size(), where);
      }))
    return p;
  if (!hasDefault) return std::string("no entry named \"Default\"");
  return std::nullopt;
}

Problem keyEvents(const Json& j) {
  return rows(j, [](const Json& p, const std::string& where) -> Problem {
    if (auto bad = fields(p, kKeyPackage.all(), where)) return bad;
    const char* events = kKeyTracker.list("events").name;
    const char* operators = kKeyEvent.text("eventoperators").name;
    const char* eventName = kKeyEvent.text("eventname").name;
    for (auto it = p.begin(); it != p.end(); ++it) {
      // Trackers are told from the package's plain members by being objects. Any object member is
      // therefore held to the tracker rules, whatever its key.
      if (!it.value().is_object()) continue;
      const std::string ch = where + " tracker \"" + it.key() + "\"";
      if (auto bad = fields(it.value(), kKeyTracker.all(), ch)) return bad;
      auto evs = it.value().find(events);
      if (evs == it.value().end() || !evs->is_array()) return ch + " has no \"" + events + "\" array";
      // Started afresh for each tracker: an event name may recur under another tracker, but not
      // within the same one.
      std::vector<std::string> seen;
      for (size_t i = 0; i < evs->size(); ++i) {
        const std::string ev = ch + " event " + std::to_string(i);
        if (auto bad = fields((*evs)[i], kKeyEvent.all(), ev)) return bad;
        const std::string op = Convert<std::string>::from((*evs)[i][operators]).value_or("");
        if (op != "=" && op != ">" && op != "<" && op != ">=" && op != "<=")
          return ev + " compares with \"" + op + "\"";
        const std::string name = Convert<std::string>::from((*evs)[i][eventName]).value_or("");
        if (std::find(seen.begin(), seen.end(), name) != seen.end()) return ch + " names \"" + name + "\" twice";
        seen.push_back(name);
      }
    }
    return std::nullopt;
  });
}

// Built on the first call; initialization of a function-local static is thread-safe, which matters
// because the jobs of checkAll look names up concurrently. Keys must match exactly, including
// case. The flat.json checker works on text, so the document is dumped back into a string for it.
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

// Follows the map's sorted key order. The list is built once, so the reference stays valid between
// calls.
const std::vector<std::string>& names() {
  static const std::vector<std::string> list = [] {
    std::vector<std::string> out;
    for (const auto& [name, check] : checks()) out.push_back(name);
    return out;
  }();
  return list;
}

namespace {

// The document is handed on only when no problem was found, so a caller never gets one together
// with a reason. The checker reads it before it is moved.
Checked checkDoc(const std::string& name, std::shared_ptr<Json> doc) {
  auto it = checks().find(name);
  Checked out{it == checks().end() ? std::nullopt : it->second(*doc), nullptr};
  if (!out.problem) out.doc = std::move(doc);
  return out;
}

// Exactly the four characters JSON allows as whitespace; std::isspace would also accept form feed
// and vertical tab.
bool jsonSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

Checked check(const std::string& name, std::string_view text) {
  // Nesting is measured on the raw text, so a document that is too deep is refused before it is
  // built.
  if (eng::jsonTooDeep(text)) return {eng::tooDeepReason(), nullptr};
  // With exceptions turned off, a syntax error yields a discarded value. Empty text gets a reason
  // of its own; text of nothing but spaces counts as "not JSON".
  auto doc = std::make_shared<Json>(Json::parse(text, nullptr, false));
  if (doc->is_discarded()) return {std::string(text.empty() ? "empty" : "not JSON"), nullptr};
  return checkDoc(name, std::move(doc));
}

// Cuts the text of a top-level array into runs of whole elements, as views into text. An empty
// result means the text should be read whole: it is no array, never closes, has no comma to cut
// at, or has something after its end. deepest is written only once the scan has run, so the caller
// must initialize it.
std::vector<std::string_view> arrayRuns(std::string_view text, std::size_t count, std::size_t* deepest) {
  std::size_t open = 0;
  while (open < text.size() && jsonSpace(text[open])) ++open;
  if (count < 2 || open == text.size() || text[open] != '[') return {};
  // The commas between elements: those outside strings, one level in.
  std::vector<std::size_t> commas;
  // depth counts levels below the outer array, so 0 means directly between its elements; inner
  // keeps the greatest depth reached.
  std::size_t depth = 0, inner = 0, close = std::string_view::npos;
  eng::forEachJsonMark(text, open + 1, [&](std::size_t i, char c) {
    if (c == '[' || c == '{') {
      inner = std::max(inner, ++depth);
    } else if (c == ']' || c == '}') {
      if (depth == 0) {
        close = i;
        return false;
      }
      --depth;
    } else if (depth == 0) {
      commas.push_back(i);
    }
    return true;
  });
  if (deepest) *deepest = inner + 1;  // the array itself is a level
  if (close == std::string_view::npos || commas.empty()) return {};
  for (std::size_t i = close + 1; i < text.size(); ++i)
    if (!jsonSpace(text[i])) return {};
  // The smallest length of a run that ends at a comma. For "[10,20,30,40]" and count 2 the target
  // is 12 / 2 = 6: the commas at 3 and 6 come too early, the one at 9 closes "10,20,30", and "40"
  // is left as the last run.
  const std::size_t target = std::max<std::size_t>(1, (close - open) / count);
  std::vector<std::string_view> runs;
  std::size_t from = open + 1;
  for (std::size_t comma : commas) {
    if (comma - from < target) continue;
    runs.push_back(text.substr(from, comma - from));
    // The comma belongs to neither run, so each run becomes an array of its own once wrapped in
    // brackets.
    from = comma + 1;
  }
  runs.push_back(text.substr(from, close - from));
  // Wrapped in brackets, a blank run would load as an empty array and hide the stray comma.
  for (std::string_view run : runs)
    if (std::all_of(run.begin(), run.end(), jsonSpace)) return {};  // "[1,,2]": parsed whole, it fails there
  return runs.size() < 2 ? std::vector<std::string_view>{} : runs;
}

// Results come back in the order of entries, whatever order the jobs finish in. The first pass
// parses, the second joins the split arrays and checks them; the second reads what the first
// stored, so the two cannot overlap.
std::vector<Checked> checkAll(const std::vector<Entry>& entries, std::size_t partBytes) {
  // In parts, the texts keep more threads busy than whole files would; eight is as many cores
  // as a phone has.
  constexpr unsigned kReaders = 8;
  // One job for each small entry and for each run of a large array; the largest go first.
  struct Job {
    std::size_t entry;
    std::string_view text;
    bool run;
    std::shared_ptr<Json> parsed;  // of a run, wrapped in brackets; null when it would not load
  };
  std::vector<Job> jobs;
  // For each entry, the positions of its runs in jobs, in text order; empty for an entry read
  // whole. Joining in this order keeps the elements in their original sequence.
  std::vector<std::vector<std::size_t>> runsOf(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::string_view text = entries[i].text;
    std::vector<std::string_view> runs;
    std::size_t depth = 0;
    // A partBytes of 0 turns splitting off. With 100000, a text of 250000 bytes asks for 2 runs,
    // while one under 200000 stays whole.
    if (partBytes > 0 && text.size() >= 2 * partBytes) runs = arrayRuns(text, text.size() / partBytes, &depth);
    // Too deep: the whole-text check refuses it, with its reason.
    if (depth > eng::kMaxJsonDepth) runs.clear();
    if (runs.empty()) jobs.push_back({i, text, false, nullptr});
    for (std::string_view run : runs) {
      // Taken before the push, the size is the index the new job is about to get.
      runsOf[i].push_back(jobs.size());
      jobs.push_back({i, run, true, nullptr});
    }
  }
  std::vector<std::size_t> order(jobs.size());
  for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
  // Only the indexes are sorted. Sorting jobs itself would break the positions kept in runsOf.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return jobs[a].text.size() > jobs[b].text.size(); });
  // Sized before the threads start, so each writes to a slot of its own without a lock and no slot
  // moves meanwhile.
  std::vector<Checked> out(entries.size());
  eng::runSideBySide(order.size(), [&](std::size_t k) {
    Job& job = jobs[order[k]];
    if (!job.run) {
      out[job.entry] = check(*entries[job.entry].name, job.text);
      return;
    }
    std::string wrapped;
    wrapped.reserve(job.text.size() + 2);
    wrapped.append("[").append(job.text).append("]");
    auto doc = std::make_shared<Json>(Json::parse(wrapped, nullptr, false));
    if (!doc->is_discarded()) job.parsed = std::move(doc);
  }, kReaders);
  // The runs of an array joined; a run that would not load leaves the entry to be read whole,
  // which says why.
  std::vector<std::size_t> split;
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (!runsOf[i].empty()) split.push_back(i);
  // Each split entry is joined by one task, and its runs belong to no other entry, so moving
  // elements out of them needs no lock.
  eng::runSideBySide(split.size(), [&](std::size_t k) {
    const std::size_t i = split[k];
    std::size_t count = 0;
    for (std::size_t j : runsOf[i]) {
      if (!jobs[j].parsed) {
        out[i] = check(*entries[i].name, entries[i].text);
        return;
      }
      // Summed first so that the joined array is allocated once, and so that a failed run is
      // noticed before any element is moved.
      count += jobs[j].parsed->size();
    }
    auto doc = std::make_shared<Json>(Json::array());
    auto& all = doc->get_ref<Json::array_t&>();
    all.reserve(count);
    for (std::size_t j : runsOf[i]) {
      for (auto& element : jobs[j].parsed->get_ref<Json::array_t&>()) all.push_back(std::move(element));
      // Frees each run as soon as it is emptied instead of keeping them all until the end.
      jobs[j].parsed.reset();
    }
    // Checked only after joining, so that row numbers and whole-file rules cover the full array:
    // after a first run of 300 elements, the next run starts at row 300.
    out[i] = checkDoc(*entries[i].name, std::move(doc));
  }, kReaders);
  return out;
}

// For callers that need just the reason; the parsed document is dropped.
std::optional<std::string> problem(const std::string& name, std::string_view text) { return check(name, text).problem; }

}  // namespace rulefiles
