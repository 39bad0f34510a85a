/*
 * Assigns the player to a group in each configured A/B test and applies that group's changes to
 * the configuration. newUserAB records in the profile which new-user tests the player may enter;
 * updateAB then rebuilds tests(), and for each known entry isOpen decides whether init picks a
 * group or -1 is stored. For a new-user test to open, newUserAB must therefore have run on that
 * profile earlier. The getters read the stored groups and the tests left by the last updateAB.
 */
#include "monetisation/ABData.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cctype>
#include <charconv>

#include "common/Fun.h"
#include "common/JsonRead.h"
#include "content/ConfigJson.h"
#include "content/MainRoot.h"
#include "host/CommonUtils.h"
#include "persistence/UserData.h"

namespace {

// The profile being set up: the hooks run before DB makes it UserData::inst.
UserData* gProfile = nullptr;

UserData* profile() { return gProfile ? gProfile : UserData::inst; }

// Makes the given profile the current one for a scope. The earlier pointer is put back on every
// way out, so scopes can nest.
struct ProfileScope {
  explicit ProfileScope(UserData& u) : saved(gProfile) { gProfile = &u; }
  ~ProfileScope() { gProfile = saved; }
  UserData* saved;
};

// Empty parts are kept: "a,,b" gives three and an empty text gives one. clcABData uses a part's
// position as the group number, so dropping any would shift the groups after it.
std::vector<std::string> split(std::string_view text, char sep) {
  std::vector<std::string> out;
  size_t from = 0;
  while (true) {
    size_t at = text.find(sep, from);
    out.emplace_back(text.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from));
    if (at == std::string_view::npos) break;
    from = at + 1;
  }
  return out;
}

// Outer blanks are dropped and everything left must be the number: " 12 " gives 12, while "12a",
// an empty text or a value beyond 32 bits gives nothing.
std::optional<int32_t> parseInt(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  int32_t v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size() || s.empty()) return std::nullopt;
  return v;
}

// The test window as the configuration server writes it: month first ("1/31/2026",
// "1/31/2026 9:05 PM", "1/31/2026 21:05:30"), or year first ("2026-01-31 21:05").
std::optional<eng::DateTime> parseUsDateTime(std::string_view text) {
  if (auto t = eng::parseDateTime(text)) return t;
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  size_t pos = 0;
  // Takes at most maxDigits and leaves any further digit for the next literal to trip over: in
  // "123/1/2026" the month reads 12 and the "/" test then meets 3.
  auto number = [&](size_t maxDigits, size_t minDigits, int& out) {
    const size_t from = pos;
    out = 0;
    while (pos < text.size() && pos - from < maxDigits && std::isdigit(static_cast<unsigned char>(text[pos])))
      out = out * 10 + (text[pos++] - '0');
    return pos - from >= minDigits;
  };
  auto literal = [&](char c) {
    if (pos >= text.size() || text[pos] != c) return false;
    ++pos;
    return true;
  };
  int month = 0, day = 0, year = 0, hour = 0, minute = 0, second = 0;
  if (!number(2, 1, month) || !literal('/') || !number(2, 1, day) || !literal('/') || !number(4, 4, year))
    return std::nullopt;
  if (pos < text.size()) {
    if (!literal(' ')) return std::nullopt;
    while (literal(' ')) {}
    if (!number(2, 1, hour) || !literal(':') || !number(2, 2, minute)) return std::nullopt;
    // Seconds are optional, but a second colon commits the text to two more digits.
    if (literal(':') && !number(2, 2, second)) return std::nullopt;
    while (literal(' ')) {}
    if (pos < text.size()) {
      std::string half(text.substr(pos));
      for (char& c : half) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      if ((half != "AM" && half != "PM") || hour < 1 || hour > 12) return std::nullopt;
      // The remainder turns 12 into 0 before the half is added: 12 AM gives 0, 12 PM gives 12 and
      // 9 PM gives 21.
      hour = hour % 12 + (half == "PM" ? 12 : 0);
    }
  }
  return eng::makeDateTime(year, month, day, hour, minute, second);
}

bool contains(const std::vector<std::string>& list, const std::string& v) {
  return std::find(list.begin(), list.end(), v) != list.end();
}

}  // namespace

const char* ABKeyName(ABKeys k) {
  switch (k) {
    case ABKeys::playWay:
      return "playWay";
    case ABKeys::finishUI:
      return "finishUI";
  }
  return "";
}

// Goes through its own list of keys, so a new key has to be added here as well as in ABKeyName.
std::optional<ABKeys> ABKeyFromName(std::string_view name) {
  for (ABKeys k : {ABKeys::playWay, ABKeys::finishUI})
    if (name == ABKeyName(k)) return k;
  return std::nullopt;
}

std::string ABNumName(int32_t group) {
  if (group == -1) return "noset";
  // 0 to 6 become a to g; 7 falls through to "7".
  if (group >= 0 && group <= 6) return std::string(1, static_cast<char>('a' + group));
  return std::to_string(group);
}

// Accepts letters in either case as well as plain numbers: "B" and "1" both give 1, while "7"
// gives nothing.
std::optional<int32_t> ABNumFromName(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower == "noset") return -1;
  if (lower.size() == 1 && lower[0] >= 'a' && lower[0] <= 'g') return lower[0] - 'a';
  if (auto n = parseInt(lower); n && *n >= -1 && *n <= 6) return n;
  return std::nullopt;
}

// The pointer is borrowed from MainRoot and is null when there is no root or no configuration, so
// callers test it.
std::function<ConfigJson*()> ABData::configSource = []() -> ConfigJson* {
  return MainRoot::inst ? MainRoot::inst->config.get() : nullptr;
};

std::map<std::string, ABData>& ABData::tests() {
  static std::map<std::string, ABData> t;
  return t;
}

ABData ABData::fromJson(const nlohmann::ordered_json& j, const std::string& name) {
  ABData d;
  if (!j.is_object()) {
    jsonread::logUnreadable("A/B test " + name, j, "an object");
    return d;
  }
  const std::string where = "A/B test " + name;
  jsonread::member(j, "open", d.open, where);
  jsonread::member(j, "ver", d.ver, where);
  jsonread::member(j, "channel", d.channel, where);
  jsonread::member(j, "arg", d.arg, where);
  jsonread::member(j, "stime", d.stime, where);
  jsonread::member(j, "etime", d.etime, where);
  jsonread::member(j, "newuser", d.newuser, where);
  jsonread::member(j, "ver_ab", d.ver_ab, where);
  // Overrides are taken only when they form an object; otherwise ab keeps its default.
  if (auto it = j.find("ab"); it != j.end() && it->is_object()) d.ab = *it;
  return d;
}

void ABData::splitLists() {
  // The texts are split and parsed once per object, so changing ver, channel, stime or etime after
  // the first isOpen has no effect on the split values.
  if (listsSplit_) return;
  listsSplit_ = true;
  if (!ver.empty()) vers_ = split(ver, ',');
  if (!channel.empty()) channels_ = split(channel, ',');
  if (!stime.empty()) start_ = parseUsDateTime(stime);
  if (!etime.empty()) end_ = parseUsDateTime(etime);
}

// Every condition must hold, and an empty version list, channel list or time bound sets no limit.
// An empty _appVer also skips the version test.
bool ABData::isOpen(ABKeys ab_key, const std::string& _appVer) {
  if (open == 0) return false;
  splitLists();
  if (newuser == 1) {
    UserData* u = profile();
    if (!u || !contains(u->ABTestNewUserData.get(), ABKeyName(ab_key))) return false;
  }
  if (!ver.empty() && !_appVer.empty() && !contains(vers_, _appVer)) return false;
  if (!channel.empty() && !contains(channels_, PlatformFun::GetChannelName())) return false;
  if (stime.empty() && etime.empty()) return true;
  const auto now = Fun::Now();
  // A bound that is set but cannot be parsed becomes the present moment and so does not exclude
  // it. Both ends are inclusive.
  const auto start = stime.empty() ? eng::DateTime::min() : start_.value_or(now);
  const auto end = etime.empty() ? eng::DateTime::max() : end_.value_or(now);
  return !(now < start) && !(now > end);
}

// The last two digits found anywhere in the id: "u12a7" gives 27. With fewer than two digits the
// result is 0, so "a7" gives 0.
int32_t ABData::idNumber(std::string_view uid) {
  std::string digits;
  for (char c : uid)
    if (c >= '0' && c <= '9') digits.push_back(c);
  if (digits.size() < 2) return 0;
  return (digits[digits.size() - 2] - '0') * 10 + (digits.back() - '0');
}

int32_t ABData::clcABData(ABKeys ab_key, const std::string& _appVer, const std::string& uid) const {
  // ver_ab can force a group for one version: "1.2_b" gives group 1 when the version is "1.2". If
  // it does not match or cannot be read, the weights below decide.
  if (!ver_ab.empty()) {
    auto parts = split(ver_ab, '_');
    if (parts.size() == 2 && parts[0] == _appVer)
      if (auto g = ABNumFromName(parts[1])) return *g;
  }
  int32_t nameSum = 0;
  for (unsigned char c : std::string_view(ABKeyName(ab_key))) nameSum += c;  // ASCII: one UTF-16 unit each
  // Adding the name's sum puts one player in different buckets for different tests. With an id
  // ending in 27, playWay (sum 743) gives 70 and finishUI (sum 799) gives 26.
  const int32_t bucket = (idNumber(uid) + nameSum) % 100;
  if (arg.empty()) return -1;
  int32_t total = 0;
  auto weights = split(arg, ',');
  for (size_t i = 0; i < weights.size(); ++i) {
    // A weight that is not a number counts 0; one below 0 as well, so that it cannot move
    // the groups after it.
    const int32_t w = std::max(0, parseInt(weights[i]).value_or(0));
    // Each weight owns the range from total up to, but not including, total + w. For bucket 70,
    // "50,50" gives group 1, while "30,30" ends at 60 and leaves the player without a group, -1.
    if (total <= bucket && bucket < total + w) return static_cast<int32_t>(i);
    total = jsonread::saturatingAdd(total, w);
  }
  return -1;
}

void ABData::setAB(ABKeys ab_key, int32_t arg) {
  UserData* u = profile();
  if (!u) {
    spdlog::error("A/B: no user profile to store the group of {}", ABKeyName(ab_key));
    return;
  }
  u->ABTestData.edit()[ABKeyName(ab_key)] = arg;
}

int32_t ABData::getAB(ABKeys ab_key) {
  UserData* u = profile();
  if (!u) return -1;
  const auto& d = u->ABTestData.get();
  auto it = d.find(ABKeyName(ab_key));
  // -1 is returned for a missing entry just as it is stored for a closed test, so callers cannot
  // tell the two apart.
  return it == d.end() ? -1 : it->second;
}

int32_t ABData::getOpenValue(ABKeys ab_key) {
  auto it = tests().find(ABKeyName(ab_key));
  return it == tests().end() ? -1 : it->second.open;
}

bool ABData::CheckUserABChanged(ABKeys ab_key) {
  auto it = tests().find(ABKeyName(ab_key));
  return it != tests().end() && it->second.UserABChanged;
}

// Called by updateAB once the test is known to be open. Without a profile the id is taken as empty
// and its number as 0.
void ABData::init(ABKeys ab_key, const std::string& _appVer, std::map<std::string, std::string>& ABUserData) {
  UserData* u = profile();
  const std::string name = ABKeyName(ab_key);
  const int32_t group = clcABData(ab_key, _appVer, u ? u->uid.get() : std::string());
  // Only a changed group is stored and reported. For playWay with weights "50,50" and group 1, the
  // entry is "ab_playWay_50_50" with the value "b".
  if (group != getAB(ab_key)) {
    UserABChanged = true;
    setAB(ab_key, group);
    std::string argName = arg;
    std::replace(argName.begin(), argName.end(), ',', '_');
    ABUserData["ab_" + name + "_" + argName] = ABNumName(group);
  }
  ConfigJson* config = configSource ? configSource() : nullptr;
  if (!config) return;
  // Looked up even when the group is unchanged, because the overrides act on the configuration in
  // memory and not on the profile. The key is the group's name, so -1 looks for "noset".
  auto overrides = ab.find(ABNumName(getAB(ab_key)));
  if (overrides == ab.end() || !overrides->is_object()) return;
  // The first member the configuration refuses ends the loop; those set before it stay in place.
  for (auto it = overrides->begin(); it != overrides->end(); ++it)
    if (!config->setMember(it.key(), it.value())) break;
}

void ABData::newUserAB(UserData& u) {
  ConfigJson* config = configSource ? configSource() : nullptr;
  if (!config) return;
  ProfileScope scope(u);
  for (const auto& [key, entry] : config->ABTest) {
    if (!ABKeyFromName(key)) continue;
    // Keeps a test from being listed twice when this runs again on the same profile.
    if (contains(u.ABTestNewUserData.get(), key)) continue;
    if (fromJson(entry, key).newuser == 1) u.ABTestNewUserData.edit().push_back(key);
  }
}

void ABData::updateAB(UserData& u, std::map<std::string, std::string>& changed) {
  // Cleared before the configuration is looked at, so without one the getters report no tests
  // instead of old ones.
  tests().clear();
  ConfigJson* config = configSource ? configSource() : nullptr;
  if (!config) return;
  // isOpen, init and setAB find their profile through profile(), and this makes them use u.
  ProfileScope scope(u);
  const std::string appVer = PlatformFun::GetVerName();
  // A copy: a group's overrides may replace the configuration's own test list.
  const auto entries = config->ABTest;
  for (const auto& [key, entry] : entries) {
    auto k = ABKeyFromName(key);
    if (!k) {
      spdlog::error("AB_ not find:{}", key);
      continue;
    }
    ABData& test = tests()[key] = fromJson(entry, key);
    // A closed test overwrites the stored group with -1. If it opens again and picks a real group,
    // that counts as a change and is reported.
    if (test.isOpen(*k, appVer)) test.init(*k, appVer, changed);
    else setAB(*k, -1);
  }
}
