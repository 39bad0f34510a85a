#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "engine/scene/Node.h"

namespace eng {
class AudioClip;
class AudioDevice;
}  // namespace eng

// One entry of the audio configuration.
struct AudioData {
  std::string name;
  std::string resourceName;  // file "Audio/" + resourceName in the built-in resources
  int32_t type = 0;          // 0: sound effect; otherwise a music kind
};

struct AudioInfo {
  std::string name;
  int32_t type = 0;
  AudioData audioData;
  std::shared_ptr<eng::AudioClip> audioClip;  // loaded on first use
};

// Plays the background music and the sound effects by name, and the short vibration.
// Volumes follow the saved settings "music_on", "sound_on" and "vibrate_on".
class AudioMgr : public eng::Component {
 public:
  static AudioMgr* Instance;
  static constexpr const char* kConfigFile = "AudioData.db";                // writable data dir
  static constexpr const char* kConfigResource = "Config/Audio/AudioData";  // built-in

  std::map<std::string, AudioInfo> audioDataDic;  // sound effects by name
  std::map<int32_t, AudioInfo> bgMusicDic;        // music by kind
  bool isInitCompleted = false;
  std::string url;

  void awake() override;
  void start() override;
  void onDestroy() override;

  void PlaySoundByName(const std::string& soundName);
  void PlayBgmByType(int32_t type);
  void PauseBgmMusic();
  void ResumeBgmMusic();
  void Vibrate();
  // Reads the configuration again.
  void InitAudioInfo();
  void ParsingContent(const std::string& data);

 private:
  eng::AudioDevice* device() const;
  void ResetFromSetting();
  void PlayBgm(AudioInfo& info);
  // Loads the entry's sound on first use; false (logged) when it cannot be loaded.
  bool ensureLoaded(AudioInfo& info, bool music);
};
