/*
 * Checks reported counts against configured milestones and sends an analytics event the first time
 * each one is met. Reports enter through the static Report, which queues them until loadKeyEvent
 * has run once and then passes them to KeyEvents. Loading picks the channel by the app's package
 * name and the current tracker, so a new tracker means loading again. Milestones already met and
 * their number live in PlayerSaving and so outlast the object.
 */
#include "analytics/KeyEventMgr.h"

#include <spdlog/spdlog.h>

#include <nlohmann/json.hpp>

#include "analytics/VantAnalytics.h"
#include "common/Fun.h"
#include "common/GlobalData.h"
#include "common/JsonRead.h"
#include "common/RuleRecords.h"
#include "common/PlayerSaving.h"
#include "host/CommonUtils.h"
#include "engine/core/JsonDepth.h"

KeyEventMgr* KeyEventMgr::instance = nullptr;

namespace {
struct Waiting {
  std::string name;
  float num;
  int32_t index;
};
// Reports made before the configuration was read; a start makes only a few.
std::deque<Waiting>& waiting() {
  // The queue belongs to no instance, so reports can be stored before a manager exists.
  static std::deque<Waiting> w;
  return w;
}
constexpr size_t kMaxWaiting = 32;

// Whether "|a|b" holds the whole name.
bool reached(const std::string& names, const std::string& name) {
  // Compares whole entries, because a plain substring search would find "buy" inside "|buyall".
  // end stops on the next '|', which the following round skips.
  size_t start = 0;
  while (start < names.size()) {
    if (names[start] == '|') ++start;
    size_t end = names.find('|', start);
    if (end == std::string::npos) end = names.size();
    if (names.compare(start, end - start, name) == 0 && end - start == name.size()) return true;
    start = end;
  }
  return false;
}
}  // namespace

void KeyEventMgr::awake() {
  // The first manager to awake keeps the role; a later one neither replaces it nor reads the saved
  // tracker.
  if (instance && instance != this) return;
  instance = this;
  tracker_ = PlayerSaving::getString("reyunTracker", "");
}

void KeyEventMgr::onDestroy() {
  // Only the registered manager clears the pointer, so destroying a spare one leaves the active
  // one reachable.
  if (instance == this) instance = nullptr;
}

void KeyEventMgr::ClearWaiting() { waiting().clear(); }

void KeyEventMgr::Report(const std::string& eventName, float num, int32_t dividenum) {
  if (instance && instance->loaded_) {
    instance->KeyEvents(eventName, num, dividenum);
    return;
  }
  // A full queue drops its oldest report, so it never holds more than 32.
  if (waiting().size() >= kMaxWaiting) waiting().pop_front();
  waiting().push_back({eventName, num, dividenum});
}

void KeyEventMgr::ReceiveTrackerStatic(const std::string& tracker) {
  if (instance && instance->loaded_) {
    instance->ReceiveTracker(tracker);
    return;
  }
  // Read with the configuration when it comes.
  spdlog::info("ReceiveTracker: {}", tracker);
  PlayerSaving::setString("reyunTracker", tracker);
  // An awake manager has already read the saved tracker, so its copy must be updated too, or the
  // coming load would look up the old channel.
  if (instance) instance->tracker_ = tracker;
}

void KeyEventMgr::ReceiveTracker(const std::string& tracker) {
  spdlog::info("ReceiveTracker: {}", tracker);
  // The tracker must be set before loading, since ReadPackages uses it as the key of the channel.
  tracker_ = tracker;
  PlayerSaving::setString("reyunTracker", tracker);
  loadKeyEvent();
}

void KeyEventMgr::setReqTime(eng::DateTime dateTime) { reqTime_ = dateTime; }

void KeyEventMgr::loadKeyEvent() {
  const std::string entry = std::string("json/") + kFile;
  if (GlobalData::commonJson.count(entry))
    spdlog::info("KeyEvent enter  has!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!");
  else
    spdlog::info("KeyEvent enter not has!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!");
  bool first = !loaded_;
  // Set even if the file turns out to be missing or unusable. Reports then stop queueing, and
  // KeyEvents drops them for want of a package.
  loaded_ = true;
  // The channel is the current tracker's, or none.
  package_.reset();
  allEventCount_ = 0;
  auto doc = GlobalData::keptCommonJsonDoc(kFile);
  // The text is fetched and parsed only when no parsed document was kept.
  const std::string text = doc ? std::string() : GlobalData::getCommonJsonContent(kFile);
  if (doc || !text.empty()) {
    spdlog::info("KeyEvent enter!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!");
    const jsonread::Json root = doc ? jsonread::Json() : eng::parseOutsideJson<jsonread::Json>(text, kFile);
    ReadPackages(doc ? *doc : root);
  }
  if (first) {
    // Only the first load replays the queue. It is emptied before the loop, and clear() is needed
    // because a moved-from deque has no guaranteed content.
    auto w = std::move(waiting());
    waiting().clear();
    for (const auto& r : w) KeyEvents(r.name, r.num, r.index);
  }
}

void KeyEventMgr::ReadPackages(const jsonread::Json& root) {
  using rulerecords::kKeyEvent;
  using rulerecords::kKeyPackage;
  using rulerecords::kKeyTracker;
  if (!root.is_array()) {
    spdlog::error("{} is not a JSON array of packages; no key events", kFile);
    return;
  }
  const char* packageName = kKeyPackage.text("packageName").name;
  const char* packageId = kKeyPackage.integer("id").name;
  const char* trackerId = kKeyTracker.integer("id").name;
  const char* hourTime = kKeyTracker.integer("eventHourTime").name;
  const char* events = kKeyTracker.list("events").name;
  const char* eventName = kKeyEvent.text("eventname").name;
  const char* operators = kKeyEvent.text("eventoperators").name;
  const char* eventNum = kKeyEvent.number("eventnum").name;
  const char* limit = kKeyEvent.integer("limit_num").name;
  const std::string app = AndroidNativeCode::getPackageName();
  for (const auto& p : root) {
    if (!p.is_object()) continue;
    auto name = p.contains(packageName) ? jsonread::Convert<std::string>::from(p[packageName]) : std::nullopt;
    if (!name || *name != app) continue;
    // The channel is stored in the package under the tracker's own name; a package without that
    // entry is passed over.
    auto ch = p.find(tracker_);
    if (ch == p.end() || !ch->is_object()) continue;
    EventPackage pkg;
    pkg.id = p.contains(packageId) ? jsonread::Convert<int32_t>::from(p[packageId]).value_or(0) : 0;
    pkg.packageName = *name;
    EventChannel& c = pkg.currentChannel;
    c.id = ch->contains(trackerId) ? jsonread::Convert<int32_t>::from((*ch)[trackerId]).value_or(0) : 0;
    c.eventHourTime = ch->contains(hourTime) ? jsonread::Convert<int32_t>::from((*ch)[hourTime]).value_or(0) : 0;
    auto evs = ch->find(events);
    if (evs != ch->end() && evs->is_array()) {
      for (const auto& e : *evs) {
        if (!e.is_object() || !e.contains(eventName)) continue;
        KeyEvent k;
        k.eventname = jsonread::Convert<std::string>::from(e[eventName]).value_or("");
        k.eventoperators = e.contains(operators) ? jsonread::Convert<std::string>::from(e[operators]).value_or("") : "";
        k.eventnum = e.contains(eventNum) && e[eventNum].is_number() ? e[eventNum].get<float>() : 0.f;
        // -1 stands for no divisor, and a missing or unreadable limit is treated the same way.
        k.limit_num = e.contains(limit) ? jsonread::Convert<int32_t>::from(e[limit]).value_or(-1) : -1;
        if (k.eventname.empty()) continue;
        if (!c.events.emplace(k.eventname, k).second)
          spdlog::error("{}: channel {} names the event {} twice; the first one counts", kFile, c.id, k.eventname);
      }
    }
    // The count must be read before the move, as c refers into pkg. It counts distinct event
    // names, and a later matching package replaces an earlier one.
    allEventCount_ = static_cast<int32_t>(c.events.size());
    package_ = std::move(pkg);
  }
}

// Each early return leaves the saved state of the milestones untouched, so a report that fails a
// check can be followed by one that passes.
void KeyEventMgr::KeyEvents(const std::string& eventName, float num, int32_t dividenum) {
  spdlog::info("eventName: {} check num: {}dividenum: {}", eventName, num, dividenum);
  if (!package_) return;
  if (!reqTime_) {
    // A time given through setReqTime wins; the saved one is read only when none is set, and is
    // then kept for later calls.
    if (auto first = eng::parseDateTime(PlayerSaving::getString("NewUser_ReqTime", ""))) reqTime_ = *first;
  }
  if (!reqTime_) return;
  std::string names = PlayerSaving::getString("KeyEventsName", "");
  if (reached(names, eventName)) return;
  const EventChannel& ch = package_->currentChannel;
  int64_t elapsedMs = eng::localMillisOf(Fun::Now()) - eng::localMillisOf(*reqTime_);
  if (elapsedMs < 0) elapsedMs = 0;  // a clock set back counts as no time
  lastElapsedMs_ = elapsedMs;
  // The end of the window is inclusive: with 24 hours, 86400000 ms still passes. The 64-bit
  // product matters because 597 hours in milliseconds no longer fit in 32 bits.
  if (elapsedMs > static_cast<int64_t>(ch.eventHourTime) * 3600000) return;
  auto it = ch.events.find(eventName);
  if (it == ch.events.end()) return;
  const KeyEvent& k = it->second;
  float value = num;
  if (k.limit_num != -1) {
    // With a limit, the report's divisor must equal it, and the check is made on the ratio: 3 with
    // a limit of 4 is compared as 0.75. A limit of 0 is refused before the division.
    if (dividenum != k.limit_num || k.limit_num == 0) return;
    value /= static_cast<float>(k.limit_num);
  }
  // An unknown operator leaves this false, so it logs an error and records nothing.
  bool pass = false;
  const std::string& op = k.eventoperators;
  if (op == "=")
    pass = value == k.eventnum;
  else if (op == ">")
    pass = value > k.eventnum;
  else if (op == "<")
    pass = value < k.eventnum;
  else if (op == ">=")
    pass = value >= k.eventnum;
  else if (op == "<=")
    pass = value <= k.eventnum;
  else
    spdlog::error("[KeyEvents]:出现未知运算符，请检查配表");
  if (!pass) return;
  nlohmann::ordered_json d = {{"event_name", k.eventname}, {"event_operators", k.eventoperators},
                              {"event_num", k.eventnum}};
  NuvaSDK::Analytics::SetThinkTrackEvent("BaseEventTrigger", d);
  // Adds the name in the "|a|b" form that reached() reads, which stops this milestone from being
  // sent again.
  PlayerSaving::setString("KeyEventsName", names + "|" + eventName);
  int32_t count = PlayerSaving::getInteger("KeyEventsTriggerCount", 0) + 1;
  PlayerSaving::setInteger("KeyEventsTriggerCount", count);
  // Tested only after a newly met milestone has raised the saved count, so repeated reports of old
  // ones can't trigger the completion events.
  if (count == allEventCount_) {
    NuvaSDK::Analytics::LogReYunEvent("event_11");
    // The duration is in whole minutes, rounded down: 90000 ms gives 1.
    nlohmann::ordered_json done = {{"event_id", ch.id}, {"event_duration", elapsedMs / 60000}};
    NuvaSDK::Analytics::SetThinkTrackEvent("KeyEventTrigger", done);
  }
}
