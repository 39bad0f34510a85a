#pragma once
#include <nlohmann/json.hpp>

// Connects advertising, launch reporting and key events to the rest of the game: the start-up
// hooks, the ad configuration, the music around videos and the test advertisement's page.
namespace AdsWiring {

void Connect();
// The dump's "ads" section once the bridge exists: the video on screen and the last placement;
// and "audio" once there is an audio device. Null when absent.
nlohmann::ordered_json DumpAds();
nlohmann::ordered_json DumpAudio();

}  // namespace AdsWiring
