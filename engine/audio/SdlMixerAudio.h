#pragma once
#include "engine/audio/AudioDevice.h"
#include "engine/audio/SilentAudio.h"

namespace eng {

// Audio through SDL2_mixer. Opens the output device when constructed; without a usable
// device it logs once and behaves as SilentAudio, so the game runs on unchanged.
class SdlMixerAudio final : public AudioDevice {
 public:
  SdlMixerAudio();
  ~SdlMixerAudio() override;
  SdlMixerAudio(const SdlMixerAudio&) = delete;
  SdlMixerAudio& operator=(const SdlMixerAudio&) = delete;

  bool isOpen() const { return open_; }

  std::shared_ptr<AudioClip> load(const std::string& path, AudioClip::Kind kind) override;

  void playMusic(const std::shared_ptr<AudioClip>& clip, bool loop) override;
  void pauseMusic() override;
  void resumeMusic() override;
  void stopMusic() override;
  bool musicPlaying() const override;
  std::shared_ptr<AudioClip> musicClip() const override;
  void setMusicVolume(float v) override;
  float musicVolume() const override;

  void playSound(const std::shared_ptr<AudioClip>& clip) override;
  void setSoundVolume(float v) override;
  float soundVolume() const override;

 private:
  bool open_ = false;
  bool sdlAudioInit_ = false;
  SilentAudio silent_;  // stands in when no device could be opened
  std::shared_ptr<AudioClip> music_;
  bool loop_ = false;
  float musicVolume_ = 1;
  float soundVolume_ = 1;
};

}  // namespace eng
