#pragma once
// The ads bridge with the desktop SDK stand-in on a persistent node, the ad pacing bound to it,
// on a world whose clock and frames move only when a test says so.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "analytics/KeyEventMgr.h"
#include "common/LocalSettings.h"
#include "common/PlayerSaving.h"
#include "engine/core/FrameTime.h"
#include "monetisation/ADSStateManager.h"
#include "monetisation/AdsManager.h"
#include "monetisation/DesktopAds.h"
#include "tests/shell_boot/ShellWorld.h"

namespace ads_test {

class AdsWorld : public ::testing::Test {
 protected:
  std::unique_ptr<shell_test::ShellWorld> world;
  NuvaSDK::AdsManager* ads = nullptr;
  ADSStateManager* pacing = nullptr;
  int musicPauses = 0, musicResumes = 0;

  void SetUp() override {
    world = std::make_unique<shell_test::ShellWorld>("ads");
    ads = world->addRoot("AdsManager")->addComponent<NuvaSDK::AdsManager>();
    pacing = ADSStateManager::Instance();
    pacing->ResetForTest();
    ADSStateManager::pauseMusic = [this] { ++musicPauses; };
    ADSStateManager::resumeMusic = [this] { ++musicResumes; };
    ADSStateManager::gameTime = [] { return eng::frameTime().time; };
    KeyEventMgr::ClearWaiting();
  }
  void TearDown() override {
    ADSStateManager::pauseMusic = ADSStateManager::resumeMusic = nullptr;
    ADSStateManager::Instance()->ResetForTest();
    world.reset();
  }

  void Set(const std::string& assignment) { ASSERT_TRUE(LocalSettings::setOverride(assignment)); }
  void Seconds(float s) { world->frames(static_cast<int>(s * 60 + 0.5f), 1.f / 60); }

  // The calls the game made to the analytics SDK, from analytics.jsonl.
  std::vector<nlohmann::json> Analytics() const {
    std::vector<nlohmann::json> out;
    std::ifstream in(world->dataDir() / "analytics.jsonl");
    for (std::string line; std::getline(in, line);)
      if (!line.empty()) out.push_back(nlohmann::json::parse(line));
    return out;
  }
  // Calls of one method whose arguments hold `text` somewhere.
  int Count(const std::string& method, const std::string& text) const {
    int n = 0;
    for (const auto& l : Analytics())
      if (l["method"] == method && l["args"].dump().find(text) != std::string::npos) ++n;
    return n;
  }
};

}  // namespace ads_test
