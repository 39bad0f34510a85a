/*
 * Fills the static hooks of the start-up, ad and main-loop classes, then answers the QA dump's
 * questions about ads and sound. Nothing runs while connecting: each lambda fetches its singleton
 * when it fires, so the hooks can be set before those objects exist.
 */
#include "shell/AdsWiring.h"

#include "common/PlayerSaving.h"
#include "content/RemoteConfig.h"
#include "engine/audio/AudioDevice.h"
#include "engine/core/Services.h"
#include "monetisation/ADSStateManager.h"
#include "monetisation/AdsManager.h"
#include "monetisation/DesktopAds.h"
#include "monetisation/OMCommonData.h"
#include "protection/AntiAddictionMgr.h"
#include "shell/MainGameLogic.h"
#include "ui/AudioMgr.h"
#include "ui/TestAdPanel.h"

namespace AdsWiring {

void Connect() {
  StartupHooks::InitOM = [] { OMCommonData::instance()->InitOM(); };
  StartupHooks::Init = [] { OMCommonData::instance()->Init(); };
  MainGameLogic::adsConfigHandler = [](const std::string& content, const std::string& channel) {
    ADSStateManager::Instance()->SetVariable(content, channel);
  };
  // A video may start or end while there is no AudioMgr; the hook then does nothing. Pausing and
  // resuming each make their own test, since the object can come or go between the two calls.
  ADSStateManager::pauseMusic = [] {
    if (AudioMgr::Instance) AudioMgr::Instance->PauseBgmMusic();
  };
  ADSStateManager::resumeMusic = [] {
    if (AudioMgr::Instance) AudioMgr::Instance->ResumeBgmMusic();
  };
  // The attribution result decides whether the play-time protection applies.
  ADSStateManager::checkFCM = [](const std::string& network) {
    if (AntiAddictionMgr::instance) AntiAddictionMgr::instance->CheckFCM(network);
  };
  NuvaSDK::DesktopAds::presenter = [](bool showing) { TestAdPanel::Present(showing); };
}

nlohmann::ordered_json DumpAds() {
  if (!NuvaSDK::AdsManager::instance) return nullptr;
  nlohmann::ordered_json video = nullptr;
  if (auto* ads = NuvaSDK::DesktopAds::current(); ads && ads->playing()) {
    const auto& v = *ads->playing();
    video = {{"kind", v.kind == NuvaSDK::DesktopAds::Kind::Reward ? "reward" : "interstitial"},
             {"placement", v.placement},
             {"secondsLeft", v.secondsLeft()}};
  }
  auto* m = ADSStateManager::Instance();
  nlohmann::ordered_json out = {{"video", video}, {"position", m->position}, {"requests", m->requestCount()}};
  // Without an open store these keys are left out altogether, so a reader can tell "not loaded"
  // from a saved 0.
  if (saving_detail::store()) {
    out["firstReward"] = PlayerSaving::getInteger("firstReward", 0);
    out["firstInter"] = PlayerSaving::getInteger("firstInter", 0);
    // A plain default would hide the difference between unset and zero: a missing key is dumped as
    // null, a saved 0 as 0.
    out["interAB"] = PlayerSaving::hasKey("interAB") ? nlohmann::ordered_json(PlayerSaving::getInteger("interAB", 0))
                                                     : nlohmann::ordered_json(nullptr);
    out["keyEvents"] = PlayerSaving::getString("KeyEventsName", "");
  }
  return out;
}

nlohmann::ordered_json DumpAudio() {
  auto* d = eng::services().audio;
  if (!d) return nullptr;
  return {{"musicPlaying", d->musicPlaying()}};
}

}  // namespace AdsWiring
