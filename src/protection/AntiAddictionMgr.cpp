#include "protection/AntiAddictionMgr.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cctype>
#include <sstream>

#include "analytics/VantAnalytics.h"
#include "common/PlayerSaving.h"
#include "engine/core/Clock.h"
#include "engine/core/FrameTime.h"
#include "engine/core/Services.h"
#include "engine/platform/Http.h"
#include "protection/ProtectionSettings.h"

AntiAddictionMgr* AntiAddictionMgr::instance = nullptr;
std::function<bool()> AntiAddictionMgr::certificationPanelExists;
std::function<void(bool)> AntiAddictionMgr::openCertificationPanel;
std::function<void(bool)> AntiAddictionMgr::updateCertificationPanel;
std::function<void()> AntiAddictionMgr::openWarningPanel;

namespace {

constexpr const char* kNetWorkKey = "fcmNetWork";
constexpr int64_t kPermittedFrom = 20 * 3600;
constexpr int64_t kPermittedUntil = 21 * 3600;

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// Parses the whole text with the pattern; a UTC moment in milliseconds.
std::optional<int64_t> parseUtc(const std::string& text, const char* pattern) {
  std::istringstream in(text);
  in.imbue(std::locale::classic());
  date::sys_seconds tp;
  in >> date::parse(pattern, tp);
  if (in.fail()) return std::nullopt;
  in >> std::ws;
  if (!in.eof()) return std::nullopt;
  return std::chrono::duration_cast<std::chrono::milliseconds>(tp.time_since_epoch()).count();
}

std::string trim(std::string s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
  size_t i = 0;
  while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
  return s.substr(i);
}

eng::DateTime toLocal(int64_t utcMs) {
  return eng::dateTimeFromLocalMillis(utcMs + eng::clock().localOffsetSeconds(utcMs) * 1000);
}

}  // namespace

void AntiAddictionMgr::awake() {
  instance = this;
  const std::string saved = PlayerSaving::getString(kNetWorkKey, "");
  if (saved.empty()) {
    selfCheckFCM = true;
    waitFCMSec = kAttributionWaitSeconds;
  } else {
    // A later start: the install kind is known, so the protection applies again as soon as the
    // switch values are in; otherwise a restart would end it.
    pendingNetWork_ = saved;
    pending_ = true;
  }
}

void AntiAddictionMgr::onDestroy() {
  if (timeRequest_) timeRequest_->cancel();
  timeRequest_.reset();
  if (instance == this) instance = nullptr;
}

void AntiAddictionMgr::setSystemSwitch(int32_t v) {
  systemSwitch_ = v;
  spdlog::info("_systemSwitch: {}", v);
  TGAUserObject(UserLogType::Update).addInt("fcm_mode_state", v).SentEvent();
}

void AntiAddictionMgr::setHolidaySwitch(int32_t v) {
  holidaySwitch_ = v;
  spdlog::info("_sholidaySwitch: {}", v);
}

void AntiAddictionMgr::update(float) {
  // Real seconds: a slowed or sped-up game clock does not stretch the protection.
  const float dt = eng::frameTime().unscaledDeltaTime;
  if (selfCheckFCM) {
    waitFCMSec -= dt;
    if (waitFCMSec <= 0) {
      selfCheckFCM = false;
      if (PlayerSaving::getString(kNetWorkKey, "").empty()) PlayerSaving::setString(kNetWorkKey, "organic");
      CheckFCM("organic");
    }
  }
  if (holiday && endCheck >= 0) {
    endCheck -= dt;
    if (endCheck < 0) {
      holiday = false;
      showCertification();
    }
  }
}

void AntiAddictionMgr::CreateFCMObject(const FCMObject& obj) {
  fcmObj = obj;
  fcmLoaded = true;
  if (pending_) {
    pending_ = false;
    CheckFCM(pendingNetWork_);
  }
}

void AntiAddictionMgr::CheckFCM(const std::string& netWork) {
  selfCheckFCM = false;
  if (checkStarted_) {
    spdlog::info("CheckFCM: the protection was decided already this run; {} ignored", netWork);
    return;
  }
  if (!fcmLoaded) {
    // The switch file is read with the content; decide once it is in.
    pendingNetWork_ = netWork;
    pending_ = true;
    return;
  }
  checkStarted_ = true;
  const std::string kind = !netWork.empty() && lower(netWork).rfind("organic", 0) == 0 ? "Organic" : "NonOrganic";
  CheckFCMSwitch(kind);
  GetWebTime(0);
}

void AntiAddictionMgr::CheckFCMSwitch(const std::string& temp) {
  if (fcmLoaded) {
    setSystemSwitch(temp == "Organic" ? fcmObj.organic : fcmObj.nonOrganic);
    setHolidaySwitch(fcmObj.holidaySwitch);
  }
  if (protection_settings::ForceOn() && systemSwitch_ != 1) setSystemSwitch(1);
}

void AntiAddictionMgr::GetWebTime(int timerLoop) {
  const std::string url = protection_settings::TimeServerUrl();
  eng::Http* http = eng::services().http;
  std::string why;
  if (url.empty()) why = std::string("no time server (setting ") + protection_settings::kTimeServer + ")";
  else if (!protection_settings::IsSecureOrLoopback(url)) why = "the time server is not https: " + url;
  else if (!http) why = "no HTTP client";
  if (!why.empty()) {
    // No server configured is how the desktop build starts; a wrong one is an error.
    if (url.empty()) spdlog::warn("GetWebTime: {}; play is treated as not permitted", why);
    else spdlog::error("GetWebTime: {}", why);
    OnWebTime(false, "", timerLoop);
    return;
  }
  if (timeRequest_) timeRequest_->cancel();
  // Not followed: the Date of a redirect's target is not the configured server's (and may have
  // come over plain http); the redirecting reply carries its own.
  timeRequest_ = http->get(url, timeRequestSeconds, {}, eng::Http::kDefaultMaxBody, false);
  timeRequest_->onComplete = [this, timerLoop](eng::HttpRequest& r) {
    const bool ok = r.ok();
    const std::string date = r.header("Date");
    if (!ok) spdlog::error("GetWebTime: the time request failed: {}", r.error);
    timeRequest_.reset();  // r stays alive for this call: Http holds it until the callback returns
    OnWebTime(ok, date, timerLoop);
  };
}

void AntiAddictionMgr::OnWebTime(bool completed, const std::string& dateHeader, int timerLoop) {
  if (!completed || dateHeader.empty()) {
    // No trustworthy time: play is not permitted (never silently skip the protection).
    if (completed) spdlog::error("GetWebTime: the reply has no Date header; treated as a failed request");
    holiday = false;
    showCertification();
    return;
  }
  ApplyWebTime(ConvertDateHeader(dateHeader), timerLoop);
}

void AntiAddictionMgr::ApplyWebTime(eng::DateTime local, int timerLoop) {
  const auto day = date::floor<date::days>(local);
  const int64_t t = std::chrono::duration_cast<std::chrono::seconds>(local - day).count();
  beginCheck = static_cast<float>(kPermittedFrom - t);
  endCheck = static_cast<float>(kPermittedUntil - t);
  getTimeSpan = t >= kPermittedFrom && t < kPermittedUntil;
  if (timerLoop != 0) return;
  holiday = IsListedHoliday(local) || getTimeSpan;
  showCertification();
}

bool AntiAddictionMgr::IsListedHoliday(eng::DateTime local) {
  const date::year_month_day ymd{date::floor<date::days>(local)};
  char mmdd[8];
  std::snprintf(mmdd, sizeof mmdd, "%02u%02u", static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
  const std::string list = kHolidays;
  for (size_t i = 0; i + 4 <= list.size(); i += 5)
    if (list.compare(i, 4, mmdd) == 0) return true;
  return false;
}

eng::DateTime AntiAddictionMgr::EarliestDateTime() {
  return eng::DateTime{date::local_days{date::year{1} / 1 / 1}.time_since_epoch()};
}

eng::DateTime AntiAddictionMgr::ConvertDateHeader(const std::string& raw) {
  const std::string value = trim(raw);
  std::optional<int64_t> utc;
  std::optional<eng::DateTime> local;
  if (value.find("+0") != std::string::npos) {
    std::string v = value;
    for (size_t p; (p = v.find("GMT")) != std::string::npos;) v.erase(p, 3);
    v = trim(v);
    utc = parseUtc(v, "%a, %d %b %Y %H:%M:%S %z");
    if (!utc) utc = parseUtc(v, "%a, %d %b %Y %H:%M:%S %Ez");
  } else if (lower(value).find("gmt") != std::string::npos) {
    std::string v = value;
    const size_t p = lower(v).find("gmt");
    v.replace(p, 3, "GMT");
    utc = parseUtc(v, "%a, %d %b %Y %H:%M:%S GMT");
  } else {
    // A general date-time: with a zone it is a moment, without one it is local already.
    utc = parseUtc(value, "%Y-%m-%dT%H:%M:%SZ");
    if (!utc) utc = parseUtc(value, "%Y-%m-%dT%H:%M:%S%Ez");
    if (!utc) local = eng::parseDateTime(value);
    if (!utc && !local) {
      std::istringstream in(value);
      date::local_seconds ls;
      in >> date::parse("%Y-%m-%dT%H:%M:%S", ls);
      if (!in.fail() && (in >> std::ws).eof()) local = eng::DateTime{ls.time_since_epoch()};
    }
  }
  if (utc) return toLocal(*utc);
  if (local) return *local;
  spdlog::error("GetWebTime: the date {} does not parse", value);
  spdlog::error("时间转换错误...");
  return EarliestDateTime();
}

void AntiAddictionMgr::showCertification() {
  spdlog::info("showCertification: {}", systemSwitch_);
  if (systemSwitch_ != 1) return;
  if (holidaySwitch_ == 0) holiday = false;
  if (certificationPanelExists && certificationPanelExists()) {
    // The open panel keeps its form, but a minor verified on it from now on is judged by the
    // time as it is now, not as it was when it opened.
    if (updateCertificationPanel) updateCertificationPanel(holiday);
    return;
  }
  if (!openCertificationPanel) {
    spdlog::error("showCertification: no identity-check panel to open");
    return;
  }
  openCertificationPanel(holiday);
}

void AntiAddictionMgr::ShowWarning() {
  if (openWarningPanel) openWarningPanel();
  else spdlog::error("ShowWarning: no notice panel to open");
}
