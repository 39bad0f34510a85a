/*
 * Models playback as state changes: the music methods move state_ between stopped, playing and
 * paused, and music_ stays held after a stop so that resumeMusic can start it again.
 */
#include "engine/audio/SilentAudio.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <filesystem>

namespace eng {

std::shared_ptr<AudioClip> SilentAudio::load(const std::string& path, AudioClip::Kind kind) {
  // Same answer as a real device for a missing file, so headless runs fail where players would.
  std::error_code ec;
  // The error code keeps the file check from throwing; a directory is refused too.
  if (path.empty() || !std::filesystem::is_regular_file(path, ec)) {
    spdlog::error("audio: cannot open {}", path);
    return nullptr;
  }
  loaded_.push_back(path);
  return std::make_shared<AudioClip>(path, kind);
}

// A null clip empties the channel and does not count as a start.
void SilentAudio::playMusic(const std::shared_ptr<AudioClip>& clip, bool loop) {
  music_ = clip;
  loop_ = loop;
  state_ = clip ? State::Playing : State::Stopped;
  if (clip) ++musicStarts_;
}

void SilentAudio::pauseMusic() {
  if (state_ == State::Playing) state_ = State::Paused;
}

void SilentAudio::resumeMusic() {
  if (!music_) return;
  // Only a stopped track starts from its beginning; a paused one merely continues and is not
  // counted.
  if (state_ == State::Stopped) ++musicStarts_;
  state_ = State::Playing;
}

void SilentAudio::stopMusic() { state_ = State::Stopped; }

void SilentAudio::setMusicVolume(float v) { musicVolume_ = std::clamp(v, 0.0f, 1.0f); }

void SilentAudio::playSound(const std::shared_ptr<AudioClip>& clip) {
  if (clip) sounds_.push_back({clip->path(), soundVolume_});
}

void SilentAudio::setSoundVolume(float v) { soundVolume_ = std::clamp(v, 0.0f, 1.0f); }

}  // namespace eng
