#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "analytics/NativeAnalytics.h"
#include "common/ClientTimer.h"
#include "common/EventDispatcher.h"
#include "common/GameData.h"
#include "common/GlobalData.h"
#include "common/LocalSettings.h"
#include "engine/core/Clock.h"
#include "engine/core/Services.h"
#include "engine/platform/SqliteSettingsStore.h"
#include "engine/scene/Node.h"
#include "progression/PlayerData.h"

// The settings store on a real SQLite file, a manual clock, a client timer and the player's
// data, in a private folder; reopen() starts over on the same file, as a restart does.
class MonetisationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "petalune-money-XXXXXX").string();
    dir = mkdtemp(pattern.data());
    clock->setLocalOffsetSeconds(8 * 3600);
    eng::setClock(clock);
    analytics_native::SetDirectory(dir);
    LocalSettings::reset();
    open();
  }
  void TearDown() override {
    close();
    LocalSettings::reset();
    EventDispatcher::CleanUp();
    analytics_native::SetDirectory("");
    eng::setClock(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  void open() {
    store = std::make_unique<eng::SqliteSettingsStore>(dir + "/settings.db");
    eng::services().settings = store.get();
    root = std::make_unique<eng::Node>("root");
    timer = root->addComponent<ClientTimer>();
    root->updateTree(0);
  }
  void close() {
    data.reset();
    SetCurrentGameData(nullptr);
    root.reset();
    eng::services().settings = nullptr;
    store.reset();
  }
  // A restart: everything in memory is gone, the file stays.
  void reopen() {
    close();
    open();
  }
  void makePlayer() {
    data = std::make_unique<GlobalData>();
    data->PlayerData = std::make_shared<PlayerData>(nullptr, std::string(R"([{"level":"1","exp":10,"rewarditem":""}])"));
    SetCurrentGameData(data.get());
  }
  PlayerData* player() { return data ? data->PlayerData.get() : nullptr; }
  // One frame of dt seconds, time moving with it.
  void frame(float dt = 0.1f) {
    clock->advance(dt);
    root->updateTree(dt);
  }
  // Second-channel events of that name, as the native side received them.
  std::vector<nlohmann::json> events(const std::string& name) const {
    std::vector<nlohmann::json> out;
    std::ifstream in(dir + "/" + analytics_native::kFileName);
    std::string line;
    while (std::getline(in, line)) {
      auto j = nlohmann::json::parse(line, nullptr, false);
      if (j.is_discarded() || j["class"] != analytics_native::kTgaClass) continue;
      if (j["args"].size() >= 1 && j["args"][0] == name) out.push_back(j);
    }
    return out;
  }

  std::string dir;
  std::shared_ptr<eng::ManualClock> clock = std::make_shared<eng::ManualClock>();
  std::unique_ptr<eng::SqliteSettingsStore> store;
  std::unique_ptr<eng::Node> root;
  ClientTimer* timer = nullptr;
  std::unique_ptr<GlobalData> data;
};
