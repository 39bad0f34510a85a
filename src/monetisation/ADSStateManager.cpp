/*
 * Decides when ads may be shown, passes requests to the ads bridge and turns its answers into
 * rewards, analytics events and music control. SetVariable picks a variant from the configuration
 * and stores its three pacing values, which getInteristailInfo loads into info for
 * ShowInterisitalAd to test. NaturalBreak feeds that test by saving the player's level and a
 * progress count. A show call sets position, showing_ and lastTime before it asks the bridge, and
 * the handlers added in bind() finish the job. Player progress, the chosen variant and the revenue
 * totals live in PlayerSaving, so they outlast the run.
 */
#include "monetisation/ADSStateManager.h"

#include <spdlog/spdlog.h>

#include <charconv>
#include <cmath>
#include <optional>
#include <random>

#include "analytics/KeyEventMgr.h"
#include "analytics/VantAnalytics.h"
#include "common/JsonRead.h"
#include "common/RuleRecords.h"
#include "common/PlayerSaving.h"
#include "engine/core/FrameTime.h"
#include "monetisation/AdsManager.h"
#include "engine/core/JsonDepth.h"

// These hooks start empty, and each place that runs one tests it first, so a screen or shell that
// wires nothing is fine.
std::function<void()> ADSStateManager::RewardedCompletedCallBack;
std::function<void()> ADSStateManager::RewardedClosedCallBack;
std::function<void()> ADSStateManager::RewardLoadedCallBack;
std::function<void()> ADSStateManager::pauseMusic;
std::function<void()> ADSStateManager::resumeMusic;
std::function<void(const std::string&)> ADSStateManager::checkFCM;
// The generator is static, so it is seeded once at the first draw. Both ends of 0..99 are
// included.
std::function<int()> ADSStateManager::drawPercent = [] {
  static std::mt19937 gen{std::random_device{}()};
  return std::uniform_int_distribution<int>(0, 99)(gen);
};
std::function<double()> ADSStateManager::gameTime = [] { return eng::frameTime().time; };

namespace {
// The guide's last step: no interstitial before a player is through it.
constexpr int32_t kGuideDone = 22;

// "30_70" -> {30, 70}; nothing when a weight is not a whole number.
std::optional<std::vector<int>> weights(const std::string& rate) {
  // Walks the text piece by piece: for "30_70" start goes 0, 3, 6 and the loop ends past size 5.
  // Because the test is <=, an empty text or a trailing "_" still yields one last empty piece,
  // which is refused. A sign error, an overflow or stray characters also refuse the whole text,
  // not just the one weight.
  std::vector<int> out;
  size_t start = 0;
  while (start <= rate.size()) {
    size_t end = rate.find('_', start);
    if (end == std::string::npos) end = rate.size();
    int v = 0;
    const char* b = rate.data() + start;
    const char* e = rate.data() + end;
    auto r = std::from_chars(b, e, v);
    if (b == e || r.ec != std::errc() || r.ptr != e || v < 0) return std::nullopt;
    out.push_back(v);
    start = end + 1;
  }
  return out;
}
}  // namespace

// The pacingBound flag sits on the bridge, not here, so a replaced bridge gets handlers at the
// next call while a known one is not bound twice. The handlers capture this object, which is a
// function static and so stays in place for the run.
ADSStateManager* ADSStateManager::Instance() {
  static ADSStateManager inst;
  if (auto* ads = NuvaSDK::AdsManager::instance; ads && !ads->pacingBound) inst.bind(*ads);
  return &inst;
}

// Without a saved value the default 0.5 counts as music on.
bool ADSStateManager::MusicOn() { return PlayerSaving::getFLoat("music_on", 0.5f) > 0; }

// Saved values such as "interAB" and the hooks for music, clock and draw stay as they are, and
// handlers already bound to a bridge remain bound.
void ADSStateManager::ResetForTest() {
  position.clear();
  lastTime = 0;
  AllInterialInfos.clear();
  curInterialInfos = {};
  info = {};
  infoLoaded = false;
  tutorAtStart_.reset();
  requests_ = 0;
  showing_ = false;
  RewardedCompletedCallBack = RewardedClosedCallBack = RewardLoadedCallBack = nullptr;
}

// Shared end of both kinds of video. The music setting is read now, not when the video began, so
// music the player has switched off stays silent.
void ADSStateManager::afterVideo() {
  showing_ = false;
  if (MusicOn() && resumeMusic) resumeMusic();
}

void ADSStateManager::bind(NuvaSDK::AdsManager& ads) {
  ads.pacingBound = true;
  ads.onGetAdvertismentID.replace([](const std::string& id) { spdlog::error("获取到的广告id{}", id); });
  // Revenue of each impression is booked for the ecpm key events.
  ads.onImpressionDataCallback.replace([this](const std::string& data) { impressionCallBack(data); });
  ads.onBannerLoadedFailed.add([] { spdlog::info("Banner加载失败"); });
  ads.onInterstitialRequest.add([] { spdlog::info("插屏广告正在加载中"); });
  ads.onInterstitialLoaded.add([] { spdlog::info("插屏广告加载成功"); });
  ads.onInterstitialLoadedFailed.add([this] {
    spdlog::info("插屏广告加载失败");
    // One that failed while on its way to the screen gives the music back.
    if (showing_) afterVideo();
  });
  ads.onInterstitialOpen.add([] { spdlog::info("插屏广告打开"); });
  // The event names the placement from position, which the show call wrote before asking the
  // bridge.
  ads.onInterstitialClose.add([this] {
    spdlog::info("插屏广告关闭");
    afterVideo();
    TGAEventObject("interstitial_show").addString("position", position).SentEvent();
  });
  ads.onRewardRequest.add([] { spdlog::info("激励视频正在加载中"); });
  ads.onRewardLoadFialed.add([] { spdlog::info("激励视频加载失败"); });
  // The callback is not cleared after running, so it hears of every later load until its screen
  // removes it.
  ads.onRewardLoaded.add([] {
    spdlog::info("激励加载成功");
    if (RewardLoadedCallBack) RewardLoadedCallBack();
  });
  ads.onRewardPlayError.add([this] {
    spdlog::info("激励视频播放失败");
    // The request is over without a reward; the music comes back.
    RewardedCompletedCallBack = nullptr;
    if (showing_) afterVideo();
  });
  ads.onRewardComplete.add([this] {
    // Taken before running, so that a repeated message cannot grant twice.
    auto done = std::move(RewardedCompletedCallBack);
    // A moved-from std::function has no guaranteed state, so it is emptied explicitly.
    RewardedCompletedCallBack = nullptr;
    if (done) done();
    VantEventObject(VantEventType::Task, "gameindex", "reward_show", "content")
        .addString("position", position)
        .SentEvent();
    VantUserObject(UserLogType::Add, "reward_frequency").addInt(1).SentEvent();
    TGAUserObject(UserLogType::Add).addInt("reward_frequency", 1).SentEvent();
    afterVideo();
  });
  // The completion action is dropped before the closed callback runs, so a completion message
  // arriving later finds nothing to grant. The closed callback itself stays registered until
  // removed.
  ads.onRewardInterrupt.add([this] {
    spdlog::info("激励观看打断");
    RewardedCompletedCallBack = nullptr;
    if (RewardedClosedCallBack) RewardedClosedCallBack();
    afterVideo();
  });
  ads.onReyunAttributionCallback.add([this](const std::string& text) { attributionResult(text); });
}

void ADSStateManager::SetVariable(const std::string& content, const std::string& channelName) {
  // Every refusal comes through here and reloads info from PlayerSaving. The pacing values are
  // written there only after all checks have passed, so a bad text cannot half-change them.
  auto fail = [&](const std::string& why) {
    spdlog::error("nidora_ADS_config: {}; the pacing stored earlier stays in force", why);
    getInteristailInfo();
  };
  jsonread::Json root = eng::parseOutsideJson<jsonread::Json>(content, "nidora_ADS_config");
  if (!root.is_array()) return fail("not a JSON array");
  using rulerecords::kAdsChannel;
  using rulerecords::kAdsVariant;
  const char* channelKey = kAdsChannel.text("channelname").name;
  const char* rateKey = kAdsChannel.text("rate").name;
  const char* startLevel = kAdsVariant.integer("interstitial_start_level").name;
  const char* interval = kAdsVariant.integer("interstitial_interval").name;
  const char* cooldown = kAdsVariant.integer("interstitial_CD").name;
  // Cleared only once the text is known to be an array. A later refusal leaves the entries read so
  // far in the map.
  AllInterialInfos.clear();
  for (size_t i = 0; i < root.size(); ++i) {
    const auto& e = root[i];
    if (!e.is_object()) return fail("entry " + std::to_string(i) + " is not an object");
    InteristialInfoData d;
    auto name = e.contains(channelKey) ? jsonread::Convert<std::string>::from(e[channelKey]) : std::nullopt;
    auto rate = e.contains(rateKey) ? jsonread::Convert<std::string>::from(e[rateKey]) : std::nullopt;
    if (!name || !rate) return fail("entry " + std::to_string(i) + " has no \"channelname\" or \"rate\" text");
    d.channelname = *name;
    d.rate = *rate;
    auto cfg = e.find(kAdsChannel.list("config").name);
    if (cfg == e.end() || !cfg->is_array()) return fail("entry " + d.channelname + " has no \"config\" array");
    for (const auto& v : *cfg) {
      InteristialConfigData c;
      auto sl = v.is_object() && v.contains(startLevel) ? jsonread::Convert<int32_t>::from(v[startLevel]) : std::nullopt;
      auto iv = v.is_object() && v.contains(interval) ? jsonread::Convert<int32_t>::from(v[interval]) : std::nullopt;
      auto cd = v.is_object() && v.contains(cooldown) ? jsonread::Convert<int32_t>::from(v[cooldown]) : std::nullopt;
      if (!sl || !iv || !cd) return fail("a variant of " + d.channelname + " lacks one of its three whole numbers");
      c.interstitial_start_level = *sl;
      c.interstitial_interval = *iv;
      c.interstitial_CD = *cd;
      d.configs.push_back(c);
    }
    // The move is just a cast until the assignment runs, so the key is still intact when it is
    // read. When two entries share a channel name, the later one wins.
    AllInterialInfos[d.channelname] = std::move(d);
  }
  auto it = AllInterialInfos.find(channelName);
  if (it == AllInterialInfos.end()) it = AllInterialInfos.find("Default");
  if (it == AllInterialInfos.end()) return fail("no entry for channel \"" + channelName + "\" and none named Default");
  curInterialInfos = it->second;
  if (curInterialInfos.configs.empty()) return fail("entry " + curInterialInfos.channelname + " has no variant");
  // The weights are checked even when a variant is already stored, so a bad rate refuses the entry
  // in both cases.
  auto w = weights(curInterialInfos.rate);
  if (!w) return fail("rate \"" + curInterialInfos.rate + "\" of " + curInterialInfos.channelname + " is not weights");

  int32_t index = 0;
  // The variant is drawn once per installation and then kept, so new weights do not move a player
  // who already has one.
  if (PlayerSaving::hasKey("interAB")) {
    index = PlayerSaving::getInteger("interAB", 0);
    if (index < 0 || static_cast<size_t>(index) >= curInterialInfos.configs.size())
      return fail("the stored variant " + std::to_string(index) + " is not one of " + curInterialInfos.channelname);
  } else {
    int r = drawPercent ? drawPercent() : 0;
    int total = 0;
    index = 0;
    // Adds up the weights until the sum passes the draw. With "30_70", a draw of 29 gives variant
    // 0, while 30 fails 30 < 30 and gives variant 1 at the sum 100. If the weights sum to less
    // than the draw, as "20_30" with 70, index stays 0.
    for (size_t i = 0; i < w->size(); ++i) {
      total += (*w)[i];
      if (r < total) {
        index = static_cast<int32_t>(i);
        break;
      }
    }
    // A weight beyond the variants there are falls back to the first.
    if (static_cast<size_t>(index) >= curInterialInfos.configs.size()) index = 0;
    PlayerSaving::setInteger("interAB", index);
    // Reported counting from one, and only when the draw happens.
    TGAUserObject(UserLogType::Update).addInt("ads_abtest", index + 1).SentEvent();
  }
  // Both branches leave index inside configs, which was found not empty above.
  curInterialInfos.currentConfig = curInterialInfos.configs[index];
  // Stored so that the next start has these values even before a configuration is read.
  PlayerSaving::setInteger("interstitial_start_level", curInterialInfos.currentConfig.interstitial_start_level);
  PlayerSaving::setInteger("interstitial_interval", curInterialInfos.currentConfig.interstitial_interval);
  PlayerSaving::setInteger("interstitial_CD", curInterialInfos.currentConfig.interstitial_CD);
  getInteristailInfo();
}

// The fallbacks match the defaults of InteristialInfo, for an installation that has never accepted
// a configuration.
void ADSStateManager::getInteristailInfo() {
  info.start_level = PlayerSaving::getInteger("interstitial_start_level", 3);
  info.interval = PlayerSaving::getInteger("interstitial_interval", 1);
  info.CD = PlayerSaving::getInteger("interstitial_CD", 30);
  infoLoaded = true;
}

void ADSStateManager::ShowRewardAd(const std::string& rewardType, std::function<void(bool)> onComplete) {
  ++requests_;
  auto* ads = NuvaSDK::AdsManager::instance;
  if (!ads || !ads->IsAvailableRewardVideo()) {
    spdlog::info("ADSStateManager: no rewarded video ready for {}", rewardType);
    if (onComplete) onComplete(false);
    return;
  }
  position = rewardType;
  VantEventObject(VantEventType::Click, "gameindex", "reward_request", "content")
      .addString("position", rewardType)
      .SentEvent();
  // Interstitials share this clock: after a rewarded video at second 100 with a CD of 30, none is
  // shown before second 130.
  lastTime = gameTime ? gameTime() : 0;
  // All set before the request: a bridge may answer from inside it.
  RewardedCompletedCallBack = onComplete ? std::function<void()>([onComplete] { onComplete(true); }) : nullptr;
  showing_ = true;
  if (pauseMusic) pauseMusic();
  ads->ShowRewardVideo(rewardType);
  int32_t n = PlayerSaving::getInteger("firstReward", 0) + 1;
  PlayerSaving::setInteger("firstReward", n);
  KeyEventMgr::Report("reward_num", static_cast<float>(n), -1);
}

// All the gates come before the first write, so a refusal leaves the progress count and the clock
// untouched and the next break can try again.
bool ADSStateManager::ShowInterisitalAd(const std::string& _position) {
  auto* ads = NuvaSDK::AdsManager::instance;
  if (!ads || !ads->IsAvailableInterstitial()) return false;
  if (!infoLoaded) getInteristailInfo();
  if (PlayerSaving::getInteger("zidEdoreLevel", 0) < info.start_level) return false;
  double now = gameTime ? gameTime() : 0;
  // lastTime starts at 0, so the first CD seconds of a run are also free of interstitials.
  if (now - lastTime < info.CD) return false;
  if (PlayerSaving::getInteger("addUpLevel", 0) < info.interval) return false;
  lastTime = now;
  PlayerSaving::setInteger("addUpLevel", 0);
  position = _position;
  TGAEventObject("interstitial_request").addString("position", _position).SentEvent();
  TGAUserObject(UserLogType::Add).addInt("interstitial_frequency", 1).SentEvent();
  int32_t n = PlayerSaving::getInteger("firstInter", 0) + 1;
  PlayerSaving::setInteger("firstInter", n);
  KeyEventMgr::Report("inter_num", static_cast<float>(n), -1);
  // Set before the bridge is asked, so a load failure reported from inside the call still gives
  // the music back.
  showing_ = true;
  if (pauseMusic) pauseMusic();
  ads->ShowInterstitial("");
  return true;
}

// With nothing saved the step reads as 1, which NaturalBreak takes as a run that began at the
// guide's start.
void ADSStateManager::NoteRunStart() { tutorAtStart_ = PlayerSaving::getInteger("TutorIndex", 1); }

bool ADSStateManager::NaturalBreak(const std::string& _position, int32_t playerLevel) {
  // Saved even during the guide, as ShowInterisitalAd reads the level back from here.
  PlayerSaving::setInteger("zidEdoreLevel", playerLevel);
  // The guide runs only in a run that began at its first step; one left by quitting the game is
  // never resumed, so its saved step no longer stands for a guide on screen.
  bool guide = PlayerSaving::getInteger("TutorIndex", 1) < kGuideDone && (!tutorAtStart_ || *tutorAtStart_ == 1);
  if (guide) return false;
  // Counted before asking, so this break is included: with an interval of 2 the first break is
  // refused at 1 and the second passes at 2, which sets the count back to 0. Breaks during the
  // guide are not counted.
  PlayerSaving::setInteger("addUpLevel", PlayerSaving::getInteger("addUpLevel", 0) + 1);
  return ShowInterisitalAd(_position);
}

// Keeps a separate count and running total for each of the two ad types; a report of another type
// changes nothing.
void ADSStateManager::impressionCallBack(const std::string& data) {
  spdlog::info("获取到的ecpm{}", eng::logExcerpt(data));
  jsonread::Json j = eng::parseOutsideJson<jsonread::Json>(data, "an ad impression report");
  if (!j.is_object()) return;
  std::string adtype = j.contains("adtype") ? jsonread::Convert<std::string>::from(j["adtype"]).value_or("") : "";
  const char *indexKey, *totalKey, *event;
  if (adtype == "inter") {
    indexKey = "interIndex", totalKey = "totalEcpm", event = "inter_ecpm";
  } else if (adtype == "reward") {
    indexKey = "rewardIndex", totalKey = "rewardtotalEcpm", event = "reward_ecpm";
  } else {
    return;
  }
  float ecpm = 0;
  auto e = j.find("ecpm");
  if (e != j.end() && e->is_number()) {
    ecpm = e->get<float>();
  } else if (e != j.end() && e->is_string()) {
    // Some networks send it as text.
    const std::string s = e->get<std::string>();
    // Reads the number at the start of the text and ignores what follows it; a text that does not
    // begin with one counts as 0.
    auto r = std::from_chars(s.data(), s.data() + s.size(), ecpm);
    if (r.ec != std::errc()) ecpm = 0;
  }
  // An infinite or NaN value would be added to the saved total and spoil it for good.
  if (!std::isfinite(ecpm)) ecpm = 0;
  if (adtype == "inter") spdlog::info("inter ecpm: {}", ecpm);
  int32_t index = PlayerSaving::getInteger(indexKey, 0) + 1;
  PlayerSaving::setInteger(indexKey, index);
  float total = PlayerSaving::getFLoat(totalKey, 0) + ecpm;
  PlayerSaving::setFloat(totalKey, total);
  // Sends the running total, not this impression's value: a saved 1.5 plus 0.5 reports 2.0 with
  // the new count.
  KeyEventMgr::Report(event, total, index);
}

void ADSStateManager::attributionResult(const std::string& text) {
  spdlog::info("热云归因数据{}", eng::logExcerpt(text));
  if (text.empty()) return;
  jsonread::Json j = eng::parseOutsideJson<jsonread::Json>(text, "the attribution result");
  if (!j.is_object()) return;
  auto infoIt = j.find("info");
  if (infoIt == j.end() || !infoIt->is_object()) return;
  std::string network = infoIt->contains("result")
                            ? jsonread::Convert<std::string>::from((*infoIt)["result"]).value_or("") : "";
  std::string tracker = infoIt->contains("spreadname")
                            ? jsonread::Convert<std::string>::from((*infoIt)["spreadname"]).value_or("") : "";
  // The first network that is not empty is kept. While only empty ones arrive the key stays empty,
  // so each further result stores and checks again; the tracker below is passed on every time.
  if (PlayerSaving::getString("fcmNetWork", "").empty()) {
    PlayerSaving::setString("fcmNetWork", network);
    if (checkFCM) checkFCM(network);
  }
  KeyEventMgr::ReceiveTrackerStatic(tracker);
  VantUserObject(UserLogType::Update, "network").addString(tracker).SentEvent();
}
