/*
 * Settles the configuration at launch and then starts the parts that depend on it. LoadCdnConfig
 * tries the downloaded game.json first, then the copy kept in the local table, then a
 * default-constructed ConfigJson, so config is non-null by the time the startup hooks run. A
 * usable download also sets the server time and may replace the saved copy.
 * RemoteConfig::lastLoaded is written after the hooks, so during them it still holds its earlier
 * value.
 */
#include "content/RemoteConfig.h"

#include <cstdio>

#include <date/date.h>
#include <spdlog/spdlog.h>

#include "common/FunManager.h"
#include "common/GlobalData.h"
#include "common/PlayerSaving.h"
#include "content/ConfigJson.h"
#include "content/ContentSettings.h"
#include "content/MainRoot.h"
#include "engine/core/Clock.h"
#include "engine/core/Services.h"
#include "engine/platform/Http.h"
#include "engine/scene/Routine.h"
#include "persistence/DB.h"

std::function<void()> StartupHooks::InitOM;
std::function<void()> StartupHooks::initDB;
std::function<void()> StartupHooks::Init;
bool RemoteConfig::lastLoaded = false;

std::optional<eng::DateTime> RemoteConfig::parseHttpDate(const std::string& text) {
  // "Sun, 06 Nov 1994 08:49:37 GMT"
  char weekday[4] = {}, monthName[4] = {}, zone[4] = {};
  int day = 0, year = 0, hour = 0, minute = 0, second = 0, used = 0;
  // The trailing %n stores how many characters were consumed and is not counted in the result,
  // hence 8 conversions for 9 targets. Comparing it with the text size refuses anything after the
  // zone: the sample above is 29 characters long, so used must be 29.
  if (std::sscanf(text.c_str(), " %3[A-Za-z], %d %3[A-Za-z] %d %d:%d:%d %3[A-Z] %n", weekday, &day, monthName, &year,
                  &hour, &minute, &second, zone, &used) != 8 ||
      used != static_cast<int>(text.size()) || std::string(zone) != "GMT")
    return std::nullopt;
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  unsigned month = 0;
  for (unsigned i = 0; i < 12; ++i)
    if (std::string(monthName) == kMonths[i]) month = i + 1;
  const date::year_month_day ymd{date::year{year}, date::month{month}, date::day{static_cast<unsigned>(day)}};
  // An unknown month name leaves month at 0. The negative checks are needed because %d accepts a
  // sign. Second 60 is let through as a leap second: 23:59:60 adds up to 00:00:00 of the next day.
  if (month == 0 || !ymd.ok() || hour > 23 || minute > 59 || second > 60 || hour < 0 || minute < 0 || second < 0)
    return std::nullopt;
  const auto utc = date::sys_days{ymd} + std::chrono::hours{hour} + std::chrono::minutes{minute} +
                   std::chrono::seconds{second};
  const int64_t utcMs = std::chrono::duration_cast<std::chrono::milliseconds>(utc.time_since_epoch()).count();
  // The offset is asked for the header's own instant and is in seconds: an offset of 3600 adds
  // 3600000 ms.
  return eng::dateTimeFromLocalMillis(utcMs + eng::clock().localOffsetSeconds(utcMs) * 1000);
}

// Turns a parse exception into nullptr so that the caller can fall back. Passing 1 for isLocal
// only makes the failure logged; LoadCdnConfig passes 1 for the downloaded body and 0 for the
// saved copy.
std::shared_ptr<ConfigJson> MainRoot::initCdnConfig(const std::string& result, int isLocal) {
  try {
    return ConfigJson::parse(result);
  } catch (const std::exception& e) {
    if (isLocal == 1) spdlog::error("CdnConfig error{}", e.what());
    return nullptr;
  }
}

// -1 stands both for no configuration yet and for a package the configuration does not list.
int MainRoot::pkgVersion(const std::string& fileName) const {
  if (!config) return -1;
  auto it = config->pkg.find(fileName);
  return it == config->pkg.end() ? -1 : it->second;
}

void MainRoot::setLocalPkg(const std::string& name, int ver) {
  localPKG[name] = ver;
  PlayerSaving::setDictionary<int32_t>("localPKG", localPKG);
}

namespace {

void setServerTime(int32_t type, eng::DateTime t) {
  if (FunManager::instance)
    FunManager::instance->SetServerTime(type, t);
  else
    spdlog::warn("no FunManager to take the server time");
}

}  // namespace

eng::Routine MainRoot::LoadCdnConfig() {
  bool loaded = false;
  const std::string url = GlobalData::resUrl + "/game.json";
  spdlog::info("LoadCdnConfig====" + url);

  std::string failure;
  std::shared_ptr<eng::HttpRequest> req;
  eng::Http* http = eng::services().http;
  if (GlobalData::resUrl.empty())
    failure = "no resource CDN address";
  else if (!http)
    failure = "no HTTP client";
  else {
    req = http->get(url, ContentSettings::configTimeout, {}, ContentSettings::configMaxBytes);
    co_await eng::WaitFor{req};
    if (!req->ok() || req->status < 200 || req->status >= 300)
      failure = req->ok() ? "HTTP/1.1 " + std::to_string(req->status) : req->error;
  }

  if (GlobalData::resUrl.empty()) {
    // Playing offline is expected, not a failed request: the saved or built-in copy serves.
    spdlog::info("LoadCdnConfig: no resource CDN address; the saved or built-in configuration is used");
  } else if (!failure.empty()) {
    spdlog::error("Http获取远程参数返回失败了" + failure);
  } else {
    const std::string date = req->header("Date");
    // A parsed or unparsable Date header gives type 1, the latter with the device time. An address
    // containing ":999", or a response without the header, gives type 0.
    if (url.find(":999") == std::string::npos && !date.empty()) {
      const eng::DateTime t = RemoteConfig::parseHttpDate(date).value_or(eng::deviceLocalNow());
      setServerTime(1, t);
      spdlog::info("serverTime:" + eng::formatDateTime(t) + "?t=" + date);
    } else {
      setServerTime(0, eng::deviceLocalNow());
    }

    if (req->body.find("\"suc\"") == std::string::npos) {
      spdlog::error("Http获取远程参数请求失败");
    } else if (auto parsed = initCdnConfig(req->body, 1)) {
      config = parsed;
      loaded = true;
      // The text search above matches "suc" anywhere in the body, so the state is tested again
      // before the saved copy is overwritten. A document with another state is still used for this
      // run.
      if (config->state == "suc") tbl_db::save(config->ToString(), ConfigJson::lan_sys);
    }
  }
  req.reset();

  if (!loaded) {
    const std::string saved = tbl_db::read(ConfigJson::lan_sys);
    if (!saved.empty() && saved.find("\"suc\"") != std::string::npos) {
      if (auto parsed = initCdnConfig(saved, 0)) {
        // A saved copy older than allowMinVerGameJson still becomes config, but loaded stays
        // false, so its saveTime is not applied below.
        config = parsed;
        loaded = config->ver >= GlobalData::allowMinVerGameJson;
      }
    }
  }
  if (!config) config = std::make_shared<ConfigJson>();

  if (StartupHooks::InitOM) StartupHooks::InitOM();
  if (StartupHooks::initDB) {
    StartupHooks::initDB();
  } else if (DB::inst) {
    DB::inst->initDB();
    // Channel, first run and version code come from the host once the profile is in.
    initPlayerData();
  }
  if (StartupHooks::Init) StartupHooks::Init();

  RemoteConfig::lastLoaded = loaded;
  if (!loaded) {
    spdlog::error("Http获取远程参数请求失败2");
    co_return;
  }
  // Values up to 9 leave both intervals as they were; 10 is the smallest that replaces them.
  if (config->saveTime > 9) {
    ConfigJson::gAutoSaveTime = config->saveTime;
    FunManager::gAutoSaveTime = static_cast<float>(config->saveTime);
  }
}
