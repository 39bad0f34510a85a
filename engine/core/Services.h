#pragma once

namespace eng {

class SettingsStore;
class Files;
class Http;
class Resources;
class Device;
class AudioDevice;
class Renderer;
class Input;
class TweenManager;
class RoutineScheduler;
class SceneManager;

// The engine's process-wide services. The App fills these in at start; tests set the ones
// they need. Any of them may be null when not set up.
struct Services {
  SettingsStore* settings = nullptr;
  Files* files = nullptr;
  Http* http = nullptr;
  Resources* resources = nullptr;
  Device* device = nullptr;
  AudioDevice* audio = nullptr;
  Renderer* renderer = nullptr;
  Input* input = nullptr;
  TweenManager* tweens = nullptr;
  RoutineScheduler* routines = nullptr;
  SceneManager* scenes = nullptr;
};

Services& services();

}  // namespace eng
