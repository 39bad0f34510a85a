#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "common/PlayerSaving.h"
#include "engine/scene/Node.h"

namespace eng {
class Routine;
}
struct ConfigJson;

// The boot object: fetches the remote configuration and starts the package loads.
// (The configuration step itself is in RemoteConfig.cpp, the profile's host values in
// InitPlayerData.cpp.)
class MainRoot : public eng::Component {
 public:
  static MainRoot* inst;

  // The remote configuration for the whole run; set once the configuration step ended.
  std::shared_ptr<ConfigJson> config;
  // Version of each package cached on the device ("localPKG").
  Dictionary<int32_t> localPKG;
  // System memory in MB.
  int mem = 0;
  bool MemLite() const { return mem <= 1024; }

  void awake() override;
  void start() override;
  void onDestroy() override;

  // Fetches "game.json" (10 s time-out) with its fallbacks; afterwards `config` is set.
  eng::Routine LoadCdnConfig();
  // Records a cached package version and writes "localPKG" back at once.
  void setLocalPkg(const std::string& name, int ver);
  // Version of a package in config's "pkg"; -1 without a configuration or such an entry.
  int pkgVersion(const std::string& fileName) const;
  // Parses a configuration text; nullptr when it does not parse ("CdnConfig error" logged when
  // isLocal is 1, the downloaded text).
  static std::shared_ptr<ConfigJson> initCdnConfig(const std::string& result, int isLocal);
  // Brings the user profile in line with the host (channel, version code).
  void initPlayerData();

  // Starts the "game" and "json" package loads once the configuration is settled; the game's
  // logic sets it (without it the data chain ends after the configuration).
  static std::function<void()> LoadPkg;

 protected:
  // The data chain: save tables, clock, remote configuration, packages.
  virtual eng::Routine FirstEnable();
  virtual eng::Routine StartNet();
};

// Same sequence as MainRoot, with two more log lines around it.
class GameMain : public MainRoot {
 protected:
  eng::Routine FirstEnable() override;
  eng::Routine StartNet() override;
};
