#pragma once
#include <vector>

#include "engine/audio/AudioDevice.h"

namespace eng {

// Headless audio: plays nothing, but keeps the channels' state and a log of every sound
// asked for, so that tests can check what would have been heard.
class SilentAudio final : public AudioDevice {
 public:
  struct SoundPlay {
    std::string path;
    float volume;
  };

  std::shared_ptr<AudioClip> load(const std::string& path, AudioClip::Kind kind) override;

  void playMusic(const std::shared_ptr<AudioClip>& clip, bool loop) override;
  void pauseMusic() override;
  void resumeMusic() override;
  void stopMusic() override;
  bool musicPlaying() const override { return music_ && state_ == State::Playing; }
  std::shared_ptr<AudioClip> musicClip() const override { return music_; }
  void setMusicVolume(float v) override;
  float musicVolume() const override { return musicVolume_; }

  void playSound(const std::shared_ptr<AudioClip>& clip) override;
  void setSoundVolume(float v) override;
  float soundVolume() const override { return soundVolume_; }

  // --- what was asked
  bool musicLooping() const { return loop_; }
  bool musicPaused() const { return music_ && state_ == State::Paused; }
  // Times the music channel (re)started a track from its beginning.
  int musicStarts() const { return musicStarts_; }
  const std::vector<SoundPlay>& soundsPlayed() const { return sounds_; }
  // The effect that would be audible now: the last one started (one sound channel).
  const SoundPlay* currentSound() const { return sounds_.empty() ? nullptr : &sounds_.back(); }
  const std::vector<std::string>& loadedPaths() const { return loaded_; }
  void clearLog() { sounds_.clear(); loaded_.clear(); musicStarts_ = 0; }

 private:
  enum class State { Stopped, Playing, Paused };
  std::shared_ptr<AudioClip> music_;
  State state_ = State::Stopped;
  bool loop_ = false;
  int musicStarts_ = 0;
  float musicVolume_ = 1;
  float soundVolume_ = 1;
  std::vector<SoundPlay> sounds_;
  std::vector<std::string> loaded_;
};

}  // namespace eng
