/*
 * Plays music and effects through SDL2_mixer, or hands every playback call to silent_ when the
 * device did not open. That choice is made once, in the constructor, so one side holds the volumes
 * and the music clip for the object's whole life. load wraps the mixer's handles in MixClip, and
 * the play methods accept only clips of that type and of the right kind.
 */
#include "engine/audio/SdlMixerAudio.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>

namespace eng {
namespace {

// The one channel effects play on: a new effect cuts the previous one.
constexpr int kSoundChannel = 0;

// Owns its mixer handle and frees it with the last reference. load sets exactly one of the two
// pointers, and the play methods tell music from effects by which one is set.
class MixClip final : public AudioClip {
 public:
  MixClip(std::string path, Kind kind, Mix_Chunk* chunk, Mix_Music* music)
      : AudioClip(std::move(path), kind), chunk(chunk), music(music) {}
  ~MixClip() override {
    if (chunk) Mix_FreeChunk(chunk);
    if (music) Mix_FreeMusic(music);
  }
  Mix_Chunk* chunk;
  Mix_Music* music;
};

// Maps 0..1 to the mixer's integer steps, 0 to 128: 0.5 gives 64, and values outside the range are
// clamped first.
int toMixVolume(float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME)); }

}  // namespace

// Each flag is set once its step has succeeded, so the destructor knows what to undo.
SdlMixerAudio::SdlMixerAudio() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    spdlog::warn("audio: no audio subsystem ({}); playing silently", SDL_GetError());
    return;
  }
  sdlAudioInit_ = true;
  Mix_Init(MIX_INIT_OGG);
  if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
    spdlog::warn("audio: no audio device ({}); playing silently", Mix_GetError());
    return;
  }
  Mix_AllocateChannels(1);
  open_ = true;
  spdlog::info("audio: device open");
}

SdlMixerAudio::~SdlMixerAudio() {
  if (open_) {
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    // This may be the last reference, and the music must be freed while the mixer is still open.
    music_.reset();
    Mix_CloseAudio();
    Mix_Quit();
  }
  if (sdlAudioInit_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::shared_ptr<AudioClip> SdlMixerAudio::load(const std::string& path, AudioClip::Kind kind) {
  if (!open_) return silent_.load(path, kind);
  if (kind == AudioClip::Kind::Music) {
    Mix_Music* m = Mix_LoadMUS(path.c_str());
    if (!m) {
      spdlog::error("audio: cannot open {} ({})", path, Mix_GetError());
      return nullptr;
    }
    return std::make_shared<MixClip>(path, kind, nullptr, m);
  }
  Mix_Chunk* c = Mix_LoadWAV(path.c_str());
  if (!c) {
    spdlog::error("audio: cannot open {} ({})", path, Mix_GetError());
    return nullptr;
  }
  return std::make_shared<MixClip>(path, kind, c, nullptr);
}

void SdlMixerAudio::playMusic(const std::shared_ptr<AudioClip>& clip, bool loop) {
  if (!open_) return silent_.playMusic(clip, loop);
  // The cast also fails for null and for clips that did not come from this device. Such a call
  // leaves the current music playing.
  auto* mc = dynamic_cast<MixClip*>(clip.get());
  if (!mc || !mc->music) {
    spdlog::error("audio: {} was not loaded as music", clip ? clip->path() : std::string("(none)"));
    return;
  }
  // Halting comes first because the assignment below may free the previous track.
  Mix_HaltMusic();
  music_ = clip;
  loop_ = loop;
  Mix_VolumeMusic(toMixVolume(musicVolume_));
  // For music, 1 plays once and -1 repeats forever; Mix_PlayChannel in playSound counts extra
  // repeats, so 0 plays once there.
  if (Mix_PlayMusic(mc->music, loop ? -1 : 1) != 0) spdlog::error("audio: cannot play {} ({})", clip->path(), Mix_GetError());
}

void SdlMixerAudio::pauseMusic() {
  if (!open_) return silent_.pauseMusic();
  if (Mix_PlayingMusic()) Mix_PauseMusic();
}

void SdlMixerAudio::resumeMusic() {
  if (!open_) return silent_.resumeMusic();
  if (!music_) return;
  // The mixer counts a paused track as playing, so this branch continues it. A stopped or finished
  // one is started over below, with the remembered loop_.
  if (Mix_PlayingMusic()) {
    Mix_ResumeMusic();
    return;
  }
  // No check is needed: playMusic stores only clips that passed its cast.
  auto* mc = static_cast<MixClip*>(music_.get());
  Mix_VolumeMusic(toMixVolume(musicVolume_));
  if (Mix_PlayMusic(mc->music, loop_ ? -1 : 1) != 0) spdlog::error("audio: cannot play {} ({})", music_->path(), Mix_GetError());
}

void SdlMixerAudio::stopMusic() {
  if (!open_) return silent_.stopMusic();
  // music_ stays set, so resumeMusic can start the track again.
  Mix_HaltMusic();
}

bool SdlMixerAudio::musicPlaying() const {
  if (!open_) return silent_.musicPlaying();
  return Mix_PlayingMusic() && !Mix_PausedMusic();
}

std::shared_ptr<AudioClip> SdlMixerAudio::musicClip() const { return open_ ? music_ : silent_.musicClip(); }

void SdlMixerAudio::setMusicVolume(float v) {
  if (!open_) return silent_.setMusicVolume(v);
  musicVolume_ = std::clamp(v, 0.0f, 1.0f);
  Mix_VolumeMusic(toMixVolume(musicVolume_));
}

float SdlMixerAudio::musicVolume() const { return open_ ? musicVolume_ : silent_.musicVolume(); }

// No reference to the clip is kept, so the caller must hold it for as long as the effect should
// sound.
void SdlMixerAudio::playSound(const std::shared_ptr<AudioClip>& clip) {
  if (!open_) return silent_.playSound(clip);
  auto* mc = dynamic_cast<MixClip*>(clip.get());
  if (!mc || !mc->chunk) {
    spdlog::error("audio: {} was not loaded as a sound", clip ? clip->path() : std::string("(none)"));
    return;
  }
  Mix_Volume(kSoundChannel, toMixVolume(soundVolume_));
  if (Mix_PlayChannel(kSoundChannel, mc->chunk, 0) < 0) spdlog::error("audio: cannot play {} ({})", clip->path(), Mix_GetError());
}

void SdlMixerAudio::setSoundVolume(float v) {
  if (!open_) return silent_.setSoundVolume(v);
  soundVolume_ = std::clamp(v, 0.0f, 1.0f);
  Mix_Volume(kSoundChannel, toMixVolume(soundVolume_));
}

float SdlMixerAudio::soundVolume() const { return open_ ? soundVolume_ : silent_.soundVolume(); }

}  // namespace eng
