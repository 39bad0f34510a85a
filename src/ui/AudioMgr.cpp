/*
 * Plays background music and sound effects from a configuration list that start reads.
 * ParsingContent sorts the entries into two maps and then starts music of kind 1; a request to
 * play before that is refused with a warning. Clips are loaded on first use and kept in their map
 * entry. The saved volumes are applied again whenever something is played, paused or resumed, so a
 * changed setting takes effect at the next such call.
 */
#include "ui/AudioMgr.h"

#include <spdlog/spdlog.h>

#include <nlohmann/json.hpp>

#include "common/JsonRead.h"
#include "common/PlayerSaving.h"
#include "common/PrefsKey.h"
#include "content/CommonUtil.h"
#include "engine/audio/AudioDevice.h"
#include "engine/core/Services.h"
#include "engine/platform/Resources.h"
#include "host/CommonUtils.h"
#include "engine/core/JsonDepth.h"

AudioMgr* AudioMgr::Instance = nullptr;

void AudioMgr::awake() {
  if (Instance && Instance != this) {
    node()->destroy();
    return;
  }
  Instance = this;
}

void AudioMgr::onDestroy() {
  if (Instance == this) Instance = nullptr;
}

void AudioMgr::start() {
  // A duplicate may still reach start before its node is gone; it must not read the configuration
  // or start music.
  if (Instance != this) return;
  if (!device()) spdlog::warn("AudioMgr: no audio device; sounds stay silent");
  spdlog::info("-------------------当前为本地测试状态-------------------");
  InitAudioInfo();
}

eng::AudioDevice* AudioMgr::device() const { return eng::services().audio; }

void AudioMgr::InitAudioInfo() {
  ParsingContent(CommonUtil::getJsonContent(std::string("/") + kConfigFile, kConfigResource));
}

void AudioMgr::ParsingContent(const std::string& data) {
  if (!data.empty()) {
    nlohmann::json list = eng::parseOutsideJson<nlohmann::json>(data, "the audio configuration");
    if (!list.is_array()) {
      spdlog::error("AudioMgr: the audio configuration is not a list");
    } else {
      for (const auto& e : list) {
        if (!e.is_object()) continue;
        AudioInfo info;
        info.audioData.name = jsonread::textField(e, "name");
        info.audioData.resourceName = jsonread::textField(e, "resourceName");
        auto t = e.find("type");
        // A missing or non-integer type reads as 0, which files the entry as a sound effect.
        info.audioData.type = t != e.end() && t->is_number_integer() ? t->get<int32_t>() : 0;
        info.name = info.audioData.name;
        info.type = info.audioData.type;
        if (info.type != 0)
          bgMusicDic.try_emplace(info.type, std::move(info));  // the first of a kind wins
        else
          audioDataDic.try_emplace(info.name, std::move(info));  // the first of a name wins
      }
    }
  }
  // Set even when the data was empty or unusable, so later requests get as far as the lookup and
  // log the missing name. It must also come before PlayBgmByType, which returns while it is false.
  isInitCompleted = true;
  PlayBgmByType(1);
}

void AudioMgr::ResetFromSetting() {
  auto* d = device();
  if (!d) return;
  d->setMusicVolume(PlayerSaving::getFLoat(PrefsKey::Music_on, 0.5f));
  // Stored as an integer: 0 gives volume 0 and mutes the effects, 1, also the default, gives
  // volume 1.
  d->setSoundVolume(static_cast<float>(PlayerSaving::getInteger(PrefsKey::Sound_on, 1)));
}

bool AudioMgr::ensureLoaded(AudioInfo& info, bool music) {
  if (info.audioClip) return true;
  const std::string& res = info.audioData.resourceName;
  auto* d = device();
  auto* resources = eng::services().resources;
  std::optional<std::string> file;
  if (resources && !res.empty()) file = resources->resolve("Audio/" + res, {".ogg", ".wav", ".mp3", ""});
  if (d && file) info.audioClip = d->load(*file, music ? eng::AudioClip::Kind::Music : eng::AudioClip::Kind::Sound);
  // On failure the entry keeps its null clip, so the next request tries the load again.
  if (!info.audioClip) {
    spdlog::error("Bgm Load Failed !!!!====>{}", res);
    return false;
  }
  return true;
}

void AudioMgr::PlaySoundByName(const std::string& soundName) {
  if (!isInitCompleted) {
    spdlog::warn("Init not Complete!!!!!!!");
    return;
  }
  if (soundName.empty()) {
    spdlog::warn("soundName is null or Empty!!!!!");
    return;
  }
  auto it = audioDataDic.find(soundName);
  if (it == audioDataDic.end()) {
    spdlog::warn("the sound doesn't Exist!!!!!===>{}", soundName);
    return;
  }
  if (!ensureLoaded(it->second, false)) return;
  ResetFromSetting();
  if (auto* d = device()) d->playSound(it->second.audioClip);
}

void AudioMgr::PlayBgmByType(int32_t type) {
  if (!isInitCompleted) {
    spdlog::warn("Init not Complete!!!!!!!");
    return;
  }
  // Type 0 marks sound effects and is no key of this map, so it takes the same exit as an unknown
  // kind and differs only in the message.
  auto it = type != 0 ? bgMusicDic.find(type) : bgMusicDic.end();
  if (it == bgMusicDic.end()) {
    if (type == 0)
      spdlog::error("type is Error!!!!!===>{}", type);
    else
      spdlog::error("bgMusicDic doesn't Contains Key!!!!!===>{}", type);
    return;
  }
  if (!ensureLoaded(it->second, true)) return;
  PlayBgm(it->second);
}

void AudioMgr::PlayBgm(AudioInfo& info) {
  ResetFromSetting();
  auto* d = device();
  if (!d) return;
  // Asking for the music the device already holds does not start it over: it plays on, or resumes
  // if it was paused.
  if (d->musicClip() != info.audioClip) {
    d->playMusic(info.audioClip, true);
  } else if (!d->musicPlaying()) {
    d->resumeMusic();  // continues where it was paused
  }
}

void AudioMgr::PauseBgmMusic() {
  ResetFromSetting();
  if (auto* d = device(); d && d->musicPlaying()) d->pauseMusic();
}

void AudioMgr::ResumeBgmMusic() {
  ResetFromSetting();
  if (auto* d = device()) d->resumeMusic();
}

void AudioMgr::Vibrate() {
  if (PlayerSaving::getInteger(PrefsKey::Vibrate_on, 1) > 0) CommonUtils::Vibrator(1);
}
