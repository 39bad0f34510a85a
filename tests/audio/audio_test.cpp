/*
 * Drives the audio manager against a silent backend that records what it is asked to play, with
 * settings in memory and a device that records vibrations. The fixture puts these into the global
 * services, and startManager then runs one frame, in which the manager reads its configuration and
 * starts the home music. Settings and a local configuration therefore count from the start only if
 * written before that call. One test goes round the manager and decodes the built-in files with
 * the real mixer.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "common/Fun.h"
#include "common/PlayerSaving.h"
#include "engine/audio/SdlMixerAudio.h"
#include "engine/audio/SilentAudio.h"
#include "engine/core/Log.h"
#include "engine/core/Services.h"
#include "engine/platform/Device.h"
#include "engine/platform/Resources.h"
#include "engine/platform/SettingsStore.h"
#include "engine/scene/Node.h"
#include "ui/AudioMgr.h"

namespace fs = std::filesystem;

namespace {

// An absolute path fixed at build time, so the tests do not depend on the working directory.
const std::string kAssets = std::string(PETALUNE_SOURCE_DIR) + "/assets";

// Records vibrations; the rest answers like a plain phone.
class FakeDevice : public eng::Device {
 public:
  std::string systemLanguage() const override { return "English"; }
  int systemMemoryMB() const override { return 4096; }
  int graphicsMemoryMB() const override { return 512; }
  int screenWidth() const override { return 1080; }
  int screenHeight() const override { return 1920; }
  bool openUrl(const std::string&) override { return true; }
  // Keeps the durations in call order, so a test can check both how often and how long.
  void vibrate(int ms) override { vibrations.push_back(ms); }
  void quit() override {}
  bool quitRequested() const override { return false; }
  std::vector<int> vibrations;
};

// The services hold plain pointers to the members below, so the fixture has to outlive the manager
// and take the pointers back at the end.
class AudioMgrTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name keep the directories of tests running in parallel apart.
    dataDir = fs::temp_directory_path() /
              ("petalune_audio_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dataDir);
    fs::create_directories(dataDir);
    // The manager looks for its local AudioData.db here, so the path has to be set before it
    // starts.
    Fun::persistentDataPath = dataDir.string();
    auto& s = eng::services();
    s.settings = &settings;
    s.audio = &audio;
    s.resources = &resources;
    s.device = &device;
  }
  void TearDown() override {
    // The manager goes first, while the services it may still use are in place.
    root.reset();
    auto& s = eng::services();
    s.settings = nullptr;
    s.audio = nullptr;
    s.resources = nullptr;
    s.device = nullptr;
    Fun::persistentDataPath.clear();
    fs::remove_all(dataDir);
  }
  // Creates the manager and lets it run its first frame (reads the configuration).
  AudioMgr* startManager() {
    // The root owns the manager; the returned pointer is good until the root is reset.
    root = std::make_unique<eng::Node>("Audio");
    auto* m = root->addComponent<AudioMgr>();
    root->updateTree(0.016f);
    return m;
  }
  // The temporary stream closes at the end of the statement, so the text is on disk before a
  // manager started afterwards reads it.
  void writeLocalConfig(const std::string& json) { std::ofstream(dataDir / "AudioData.db") << json; }

  fs::path dataDir;
  eng::MemorySettingsStore settings;
  eng::SilentAudio audio;
  eng::Resources resources{kAssets};
  FakeDevice device;
  std::unique_ptr<eng::Node> root;
};

std::string fileName(const std::string& path) { return fs::path(path).filename().string(); }

TEST_F(AudioMgrTest, StartsTheHomeMusicLoopAtTheSavedVolume) {
  AudioMgr* m = startManager();
  EXPECT_EQ(AudioMgr::Instance, m);
  EXPECT_TRUE(m->isInitCompleted);
  ASSERT_TRUE(audio.musicPlaying());
  EXPECT_TRUE(audio.musicLooping());
  EXPECT_EQ(fileName(audio.musicClip()->path()), "bgm_home.ogg");
  // Nothing was saved in this test, so 0.5 is the value used when "music_on" has no entry.
  EXPECT_FLOAT_EQ(audio.musicVolume(), 0.5f);
  EXPECT_EQ(m->audioDataDic.size(), 12u);
}

TEST_F(AudioMgrTest, EveryConfiguredSoundResolvesToAFile) {
  AudioMgr* m = startManager();
  for (auto& [name, info] : m->audioDataDic) {
    SCOPED_TRACE(name);
    // A fresh capture for each sound, so that a load error is charged to the right name.
    eng::LogCapture cap;
    m->PlaySoundByName(name);
    EXPECT_FALSE(cap.contains(spdlog::level::err, "Bgm Load Failed")) << cap.text();
    ASSERT_NE(audio.currentSound(), nullptr);
    // The stem leaves the extension out, since the configuration names a resource without one.
    EXPECT_EQ(fs::path(audio.currentSound()->path).stem().string(), info.audioData.resourceName);
  }
}

TEST_F(AudioMgrTest, BuiltInSoundsDecodeWithTheRealMixer) {
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  // The dummy driver has to be chosen before the mixer opens its device; with it the test runs on
  // machines without sound hardware.
  eng::SdlMixerAudio mixer;
  ASSERT_TRUE(mixer.isOpen());
  auto config = nlohmann::json::parse(std::ifstream(kAssets + "/Config/Audio/AudioData.json"));
  for (const auto& e : config) {
    const std::string res = e["resourceName"];
    // The extensions are tried for the bare resource name, so either file format will do.
    auto file = resources.resolve("Audio/" + res, {".ogg", ".wav"});
    ASSERT_TRUE(file) << res;
    // Type 0 is an effect; other types are loaded as music, which the mixer handles through
    // separate calls.
    auto kind = e["type"] == 0 ? eng::AudioClip::Kind::Sound : eng::AudioClip::Kind::Music;
    auto clip = mixer.load(*file, kind);
    ASSERT_TRUE(clip) << res;
    if (kind == eng::AudioClip::Kind::Music) {
      mixer.playMusic(clip, true);
      EXPECT_TRUE(mixer.musicPlaying());
      mixer.pauseMusic();
      EXPECT_FALSE(mixer.musicPlaying());
      mixer.resumeMusic();
      EXPECT_TRUE(mixer.musicPlaying());
    }
  }
}

// All four combinations of the two switches are set while one manager keeps running, so the
// settings have to be read again at play time and not just at the start.
TEST_F(AudioMgrTest, SettingsSwitchesSetTheVolumesOfWhatIsPlayed) {
  struct Case {
    float music;
    int sound;
    float expectMusic, expectSound;
  };
  const Case cases[] = {{0.5f, 1, 0.5f, 1.0f}, {0.0f, 0, 0.0f, 0.0f}, {0.5f, 0, 0.5f, 0.0f}, {0.0f, 1, 0.0f, 1.0f}};
  AudioMgr* m = startManager();
  for (const auto& c : cases) {
    PlayerSaving::setFloat("music_on", c.music);
    PlayerSaving::setInteger("sound_on", c.sound);
    // Empties the record, so that entry 0 below belongs to this case.
    audio.clearLog();
    m->PlaySoundByName("effect_Coins");
    // "sound_on" 0 still plays the effect, silently.
    ASSERT_EQ(audio.soundsPlayed().size(), 1u);
    EXPECT_FLOAT_EQ(audio.soundsPlayed()[0].volume, c.expectSound);
    // Playing an effect also brings the music volume up to date; no music call is made in between.
    EXPECT_FLOAT_EQ(audio.musicVolume(), c.expectMusic);
    EXPECT_TRUE(audio.musicPlaying());  // music keeps running at volume 0
  }
}

TEST_F(AudioMgrTest, MusicSwitchPausesAndPlaysAgain) {
  AudioMgr* m = startManager();
  PlayerSaving::setFloat("music_on", 0);
  m->PauseBgmMusic();
  EXPECT_TRUE(audio.musicPaused());
  PlayerSaving::setFloat("music_on", 0.5f);
  // Type 1 is the home music, which is loaded and paused at this point. The call picks up the new
  // volume and continues the clip, so the number of starts stays at the one made by startManager.
  m->PlayBgmByType(1);
  EXPECT_TRUE(audio.musicPlaying());
  EXPECT_FLOAT_EQ(audio.musicVolume(), 0.5f);
  EXPECT_EQ(audio.musicStarts(), 1);  // continued, not restarted
  m->PauseBgmMusic();
  m->ResumeBgmMusic();
  EXPECT_TRUE(audio.musicPlaying());
}

// No frame passes between the two calls. Effects share one current sound, and the second takes it
// over.
TEST_F(AudioMgrTest, TheLaterOfTwoEffectsInAFrameIsTheOneHeard) {
  AudioMgr* m = startManager();
  audio.clearLog();
  m->PlaySoundByName("effect_Select");
  m->PlaySoundByName("effect_Magre");
  ASSERT_NE(audio.currentSound(), nullptr);
  EXPECT_EQ(fileName(audio.currentSound()->path), "effect_Magre.ogg");
}

TEST_F(AudioMgrTest, RequestsThatCannotPlayAreLogged) {
  writeLocalConfig(R"([{"name":"bgm","resourceName":"bgm_home","type":1},
    {"name":"dup","resourceName":"effect_Coins","type":0},
    {"name":"dup","resourceName":"effect_Reward","type":0},
    {"name":"lost","resourceName":"no_such_file","type":0}])");
  eng::LogCapture cap;
  AudioMgr* m = startManager();
  // Four entries leave two names: the music entry is kept apart from the effects, and the two
  // "dup" entries share one key. The built-in list would have given 12.
  EXPECT_EQ(m->audioDataDic.size(), 2u);  // the local file replaced the built-in list
  audio.clearLog();
  struct Case {
    std::function<void()> call;
    const char* log;
  };
  // The two music cases fail differently: 0 is refused as a type, while 7 is looked up and has no
  // music.
  const Case cases[] = {
      {[&] { m->PlaySoundByName(""); }, "soundName is null or Empty!!!!!"},
      {[&] { m->PlaySoundByName("effect_Nope"); }, "the sound doesn't Exist!!!!!===>effect_Nope"},
      {[&] { m->PlaySoundByName("lost"); }, "Bgm Load Failed !!!!====>no_such_file"},
      {[&] { m->PlayBgmByType(0); }, "type is Error!!!!!===>0"},
      {[&] { m->PlayBgmByType(7); }, "bgMusicDic doesn't Contains Key!!!!!===>7"},
  };
  for (const auto& c : cases) {
    // Without this, a message from an earlier case could satisfy the check.
    cap.clear();
    c.call();
    EXPECT_TRUE(cap.contains(c.log)) << c.log << "\n" << cap.text();
  }
  EXPECT_TRUE(audio.soundsPlayed().empty());
  // Also shows that the manager still plays after the refused requests.
  m->PlaySoundByName("dup");
  ASSERT_NE(audio.currentSound(), nullptr);
  EXPECT_EQ(fileName(audio.currentSound()->path), "effect_Coins.ogg");  // first entry of a name wins
}

TEST_F(AudioMgrTest, NothingPlaysBeforeTheConfigurationIsRead) {
  auto node = std::make_unique<eng::Node>("Audio");
  // Adding the component does not read the configuration; that waits for the first updateTree,
  // which this test leaves out.
  auto* m = node->addComponent<AudioMgr>();  // not started yet
  eng::LogCapture cap;
  m->PlaySoundByName("effect_Coins");
  m->PlayBgmByType(1);
  EXPECT_EQ(cap.count("Init not Complete!!!!!!!"), 2u);
  EXPECT_TRUE(audio.soundsPlayed().empty());
  EXPECT_FALSE(audio.musicPlaying());
}

// A local file that cannot be parsed still replaces the built-in list, so the table stays empty.
// Initialisation completes all the same, and the attempt to start the home music is what logs the
// absent type 1.
TEST_F(AudioMgrTest, BadConfigurationStillCompletesInitialisation) {
  writeLocalConfig("{not json");
  eng::LogCapture cap;
  AudioMgr* m = startManager();
  EXPECT_TRUE(m->isInitCompleted);
  EXPECT_TRUE(m->audioDataDic.empty());
  EXPECT_TRUE(cap.contains("bgMusicDic doesn't Contains Key!!!!!===>1"));
}

TEST_F(AudioMgrTest, VibrationFollowsItsSwitch) {
  AudioMgr* m = startManager();
  // With nothing saved, vibration is on. The second call is swallowed by the switch, which leaves
  // two vibrations of 1 ms.
  m->Vibrate();
  PlayerSaving::setInteger("vibrate_on", 0);
  m->Vibrate();
  PlayerSaving::setInteger("vibrate_on", 1);
  m->Vibrate();
  EXPECT_EQ(device.vibrations, (std::vector<int>{1, 1}));
}

TEST_F(AudioMgrTest, ASecondManagerRemovesItself) {
  AudioMgr* first = startManager();
  eng::Node other("Audio2");
  other.addComponent<AudioMgr>();
  EXPECT_EQ(AudioMgr::Instance, first);
  // The node is merely marked here and still exists, so it can be asked; the static instance stays
  // with the first manager.
  EXPECT_TRUE(other.pendingDestroy());
}

}  // namespace
