#pragma once
#include <memory>
#include <string>

namespace eng {

// A decoded or streamable sound, loaded once and played many times.
class AudioClip {
 public:
  enum class Kind { Sound, Music };
  AudioClip(std::string path, Kind kind) : path_(std::move(path)), kind_(kind) {}
  virtual ~AudioClip() = default;
  const std::string& path() const { return path_; }
  Kind kind() const { return kind_; }

 private:
  std::string path_;
  Kind kind_;
};

// The audio output: one music channel (a looping track that can be paused) and one sound
// channel (one-shot effects; a new effect replaces the one still playing).
class AudioDevice {
 public:
  virtual ~AudioDevice() = default;

  // Null, with a logged error, when the file is missing or cannot be decoded.
  virtual std::shared_ptr<AudioClip> load(const std::string& path, AudioClip::Kind kind) = 0;

  // --- music channel
  // Starts the clip from its beginning, replacing what the channel held.
  virtual void playMusic(const std::shared_ptr<AudioClip>& clip, bool loop) = 0;
  virtual void pauseMusic() = 0;
  // Continues a paused track; starts the held track again when it had stopped.
  virtual void resumeMusic() = 0;
  virtual void stopMusic() = 0;
  // A track is on the channel and is neither paused nor stopped.
  virtual bool musicPlaying() const = 0;
  // The clip the music channel holds (null when none).
  virtual std::shared_ptr<AudioClip> musicClip() const = 0;
  virtual void setMusicVolume(float volume) = 0;  // 0..1
  virtual float musicVolume() const = 0;

  // --- sound channel
  virtual void playSound(const std::shared_ptr<AudioClip>& clip) = 0;
  virtual void setSoundVolume(float volume) = 0;  // 0..1
  virtual float soundVolume() const = 0;
};

}  // namespace eng
