/*
 * Keeps the player's profile in memory and converts it to and from the JSON text that tbl_db
 * stores. DB passes the text it read to fromJson, or builds a fresh profile with newUserData, then
 * hands the result to setInstance and runs updateData. Assigning to a Saved member raises needsave
 * while load() does not, and saveuserData writes the file only when that flag is up. Reading and
 * construction therefore go through load(), so that a profile just read does not count as changed.
 */
#include "persistence/UserData.h"

#include <spdlog/spdlog.h>

#include <nlohmann/json.hpp>
#include <random>

#include "analytics/VantAnalytics.h"
#include "common/Fun.h"
#include "common/JsonRead.h"
#include "engine/core/Clock.h"
#include "engine/core/Services.h"
#include "engine/platform/Device.h"
#include "host/CommonUtils.h"
#include "engine/core/JsonDepth.h"

namespace {

using ojson = nlohmann::ordered_json;

// Owns the profile; UserData::inst only borrows the pointer.
std::unique_ptr<UserData> g_profile;

constexpr const char* kWhere = "userdata";

// A member that does not read keeps its fresh value (logged); the rest of the profile stays.
template <class T>
void readMember(const ojson& j, const char* name, Saved<T>& member) {
  T v = member.get();
  jsonread::member(j, name, v, kWhere);
  member.load(std::move(v));
}

// Overload resolution prefers this more specialised template for dictionaries. An absent name
// leaves the member untouched.
template <class T>
void readMember(const ojson& j, const char* name, Saved<Dictionary<T>>& member) {
  auto it = j.find(name);
  if (it == j.end()) return;
  Dictionary<T> v = member.get();
  jsonread::entries(*it, v, std::string(kWhere) + " \"" + name + "\"");
  member.load(std::move(v));
}

// A value that is not a string, or does not parse, gives nullopt, and the member keeps what it
// had.
void readDate(const ojson& j, const char* name, Saved<eng::DateTime>& member) {
  eng::DateTime v = member.get();
  jsonread::member(
      j, name, v, kWhere,
      [](const ojson& e) { return e.is_string() ? eng::parseDateTime(e.get<std::string>()) : std::nullopt; },
      "a date-time");
  member.load(v);
}

}  // namespace

UserData* UserData::inst = nullptr;
const eng::DateTime UserData::kUnsetDate = *eng::makeDateTime(1, 1, 1);
std::function<void(UserData&)> UserData::newUserAB;
std::function<void(UserData&, std::map<std::string, std::string>&)> UserData::updateAB;
std::function<bool()> UserData::lowMemoryDevice;

// Both dates get the same instant, through load() so that construction alone leaves needsave
// false. A file without these members ends up with the time of loading.
UserData::UserData() {
  const eng::DateTime now = gameNow();
  regtime.load(now);
  logindate.load(now);
}

// The move destroys the previous profile, so inst has to be set again right after it. References
// taken through the old inst are dead from then on.
void UserData::setInstance(std::unique_ptr<UserData> profile) {
  g_profile = std::move(profile);
  inst = g_profile.get();
}

eng::DateTime UserData::gameNow() { return Fun::Now(); }

int32_t UserData::dayNumber(eng::DateTime dt) {
  // 0001-01-01 lies 719162 days before 1970-01-01 on the proleptic Gregorian calendar.
  constexpr int64_t kDaysBefore1970 = 719162;
  // floor rounds towards the earlier day, also before 1970. For example, 1970-01-02 13:00 is day 1
  // here and gives 719163, while 0001-01-01 gives 0.
  auto days = date::floor<date::days>(dt).time_since_epoch().count();
  return static_cast<int32_t>(days + kDaysBefore1970);
}

// The names must match those in fromJson: a member written under another name would fall back to
// its fresh value at the next start.
std::string UserData::ToString() const {
  ojson j = ojson::object();
  j["fpsgame"] = fpsgame.get();
  j["isInit"] = isInit.get();
  j["now_release_no"] = now_release_no.get();
  j["regtimeUTC"] = eng::formatDateTime(regtimeUTC);
  j["onlineSec"] = onlineSec.get();
  j["Local2Www"] = Local2Www.get();
  j["Www2Local"] = Www2Local.get();
  j["bBeginFpsNewUser"] = bBeginFpsNewUser.get();
  j["autoQualityed"] = autoQualityed.get();
  // Starting from object() makes an empty dictionary come out as {} rather than null.
  ojson ab = ojson::object();
  for (const auto& [k, v] : ABTestData.get()) ab[k] = v;
  j["ABTestData"] = ab;
  j["ABTestNewUserData"] = ABTestNewUserData.get();
  j["loginnum"] = loginnum.get();
  j["logindaycount"] = logindaycount.get();
  j["logindaylink"] = logindaylink.get();
  j["lastDay"] = lastDay.get();
  j["passDay"] = passDay.get();
  j["setupQuality"] = setupQuality.get();
  j["uid"] = uid.get();
  j["regtime"] = eng::formatDateTime(regtime);
  j["logintimes"] = logintimes.get();
  j["logindays"] = logindays.get();
  j["logindate"] = eng::formatDateTime(logindate);
  j["channel"] = channel.get();
  return j.dump();
}

std::unique_ptr<UserData> UserData::fromJson(const std::string& text, std::string* error) {
  try {
    eng::requireJsonDepth(text);
    ojson j = ojson::parse(text);
    if (!j.is_object()) throw std::runtime_error("the profile is not a JSON object");
    auto u = std::make_unique<UserData>();
    readMember(j, "fpsgame", u->fpsgame);
    readMember(j, "isInit", u->isInit);
    readMember(j, "now_release_no", u->now_release_no);
    readDate(j, "regtimeUTC", u->regtimeUTC);
    readMember(j, "onlineSec", u->onlineSec);
    readMember(j, "Local2Www", u->Local2Www);
    readMember(j, "Www2Local", u->Www2Local);
    readMember(j, "bBeginFpsNewUser", u->bBeginFpsNewUser);
    readMember(j, "autoQualityed", u->autoQualityed);
    readMember(j, "ABTestData", u->ABTestData);
    readMember(j, "ABTestNewUserData", u->ABTestNewUserData);
    readMember(j, "loginnum", u->loginnum);
    readMember(j, "logindaycount", u->logindaycount);
    readMember(j, "logindaylink", u->logindaylink);
    readMember(j, "lastDay", u->lastDay);
    readMember(j, "passDay", u->passDay);
    readMember(j, "setupQuality", u->setupQuality);
    readMember(j, "uid", u->uid);
    readDate(j, "regtime", u->regtime);
    readMember(j, "logintimes", u->logintimes);
    readMember(j, "logindays", u->logindays);
    readDate(j, "logindate", u->logindate);
    readMember(j, "channel", u->channel);
    u->needsave = false;
    return u;
  } catch (const std::exception& e) {
    // Malformed JSON and a wrong top-level type both end here. DB::initUserData answers the null
    // by renaming the file and making a fresh profile.
    if (error) *error = e.what();
    return nullptr;
  }
}

std::string UserData::ver1() {
  static std::mt19937_64 rng{std::random_device{}()};
  std::uniform_int_distribution<uint64_t> dist;
  uint64_t hi = dist(rng), lo = dist(rng);
  // Version 4, variant 1.
  hi = (hi & 0xFFFFFFFFFFFF0FFFull) | 0x0000000000004000ull;
  // The top two bits become 10, so the fourth group starts with 8, 9, a or b; the mask on hi made
  // the third group start with 4.
  lo = (lo & 0x3FFFFFFFFFFFFFFFull) | 0x8000000000000000ull;
  char buf[37];
  // Groups of 8, 4, 4, 4 and 12 digits plus four dashes make 36 characters, and the terminator
  // fills the 37th byte of buf.
  std::snprintf(buf, sizeof buf, "%08x-%04x-%04x-%04x-%012llx", static_cast<unsigned>(hi >> 32),
                static_cast<unsigned>((hi >> 16) & 0xFFFF), static_cast<unsigned>(hi & 0xFFFF),
                static_cast<unsigned>(lo >> 48), static_cast<unsigned long long>(lo & 0xFFFFFFFFFFFFull));
  return buf;
}

void UserData::newUserData() {
  uid = ver1();
  const int64_t localMs = eng::localMillisOf(regtime);
  // The offset is looked up twice: the first answer, taken with local time, only serves to
  // estimate the UTC instant at which the second is asked. This matters near a clock change, where
  // the two can differ.
  const int64_t offsetS = eng::clock().localOffsetSeconds(localMs - eng::clock().localOffsetSeconds(localMs) * 1000);
  regtimeUTC = eng::addMillis(regtime, -offsetS * 1000);
  // With today as the last day, the checkPassDay of this same start does not count a new day.
  lastDay = dayNumber(gameNow());
  now_release_no = PlatformFun::GetVerCode();
  if (newUserAB) newUserAB(*this);
  needsave = true;
}

void UserData::updateData() {
  loginnum += 1;
  bool lowMem = false;
  // The hook decides when it is set, then the device's memory; with neither, the device counts as
  // not low on memory.
  if (lowMemoryDevice) {
    lowMem = lowMemoryDevice();
  } else if (auto* d = eng::services().device) {
    lowMem = d->systemMemoryMB() <= 1024;
  }
  if (lowMem) {
    setupQuality = 0;
    spdlog::info("low-memory device: lowest graphics quality");
  } else {
    setupQuality = 1;
  }
  checkPassDay();

  std::map<std::string, std::string> changed;
  if (updateAB) updateAB(*this, changed);
  if (!changed.empty()) {
    TGAUserObject obj(UserLogType::Update);
    for (const auto& [name, value] : changed) obj.addString(name, value);
    obj.SentEvent();
  }
}

// Raises logindays to logindaycount first, as on a fresh profile, where they start at 0 and 1.
// After that a new day moves both by one.
void UserData::checkPassDay() {
  if (logindays < logindaycount) {
    logindays = logindaycount.get();
    TGAUserObject obj(UserLogType::Update);
    obj.addInt("logindays", logindaycount);
    obj.SentEvent();
  }
  // Cleared on each call, so it is true only after the call that found a new day.
  passDay = false;
  const int32_t today = dayNumber(gameNow());
  if (lastDay >= today) return;  // same day, or the clock was set back
  // With lastDay 100, day 101 extends the run of consecutive days, while day 103 breaks it.
  if (today == lastDay + 1) {
    logindaylink += 1;
  } else {
    logindaylink = 0;
  }
  lastDay = today;
  passDay = true;
  logindaycount += 1;
  logindays += 1;
}

void UserData::saveuserData(const std::string& skm) {
  if (!needsave) return;
  needsave = false;
  tbl_db::save(ToString(), type);
}
