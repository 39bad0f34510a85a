#include "ui/Panels.h"

#include "engine/ui/InputField.h"
#include "ui/BagPanel.h"
#include "ui/CategoryPanel.h"
#include "ui/DailyGiftPanels.h"
#include "ui/FlatPanel.h"
#include "ui/LoadingPanel.h"
#include "ui/MainScenePanel.h"
#include "ui/MainSceneTipsPanel.h"
#include "ui/MiniTaskPanel.h"
#include "ui/PanelTemplate.h"
#include "ui/PopPanel.h"
#include "ui/PromptPanels.h"
#include "ui/ProtectionPanels.h"
#include "ui/RewardPanels.h"
#include "ui/SaveProblemPanel.h"
#include "ui/SettingPanel.h"
#include "ui/ShopPanel.h"
#include "ui/SplashPanel.h"
#include "ui/TaskPanel.h"
#include "ui/TestAdPanel.h"
#include "ui/UIMgr.h"

namespace {

struct PanelClass {
  const char* name;
  PanelFactory::Maker make;
};

template <class T>
PanelClass panel(const char* name) {
  return {name, [](eng::Node& n) -> UIPanel* { return n.addComponent<T>(); }};
}

// A new panel: one line here, and its template Prefebs/UI/<class name>.json.
const std::vector<PanelClass>& List() {
  static const std::vector<PanelClass> list = {
      // start screens
      panel<SplashPanel>("SplashPanel"),
      panel<LoadingPanel>("LoadingPanel"),
      // play-time protection
      panel<CertifictionPanel>("CertifictionPanel"),
      panel<WarningPanel>("WarningPanel"),
      panel<PrivacyPanel>("PrivacyPanel"),
      // the HUD and its backdrop
      panel<MainScenePanel>("MainScenePanel"),
      panel<SettingPanel>("SettingPanel"),
      panel<BGPanel>("BGPanel"),
      // tips bar, rewards and prompts
      panel<MainSceneTipsPanel>("MainSceneTipsPanel"),
      panel<RewardPanel>("RewardPanel"),
      panel<LevelRewardPanel>("LevelRewardPanel"),
      panel<LevelUpPanel>("LevelUpPanel"),
      panel<MergeNewContainerPanel>("MergeNewContainerPanel"),
      panel<MoreEnergyPanel>("MoreEnergyPanel"),
      panel<PopPanel>("PopPanel"),
      panel<AdNotReadyPanel>("AdNotReadyPanel"),
      panel<SaveProblemPanel>("SaveProblemPanel"),
      panel<DiamondsShortPanel>("DiamondsShortPanel"),
      // orders and collections
      panel<MiniTaskPanel>("MiniTaskPanel"),
      panel<TaskPanel>("TaskPanel"),
      panel<CategoryPanel>("CategoryPanel"),
      panel<ChestPanel>("ChestPanel"),
      // the storage bag
      panel<BagPanel>("BagPanel"),
      // the flat
      panel<FlatPanel>("FlatPanel"),
      // the shop, the daily gift and the welcome back
      panel<ShopPanel>("ShopPanel"),
      panel<DailyGiftPanel>("DailyGiftPanel"),
      panel<WelcomeBackPanel>("WelcomeBackPanel"),
      // the desktop stand-in's advertisement page
      panel<TestAdPanel>("TestAdPanel"),
  };
  return list;
}

}  // namespace

void RegisterPanels() {
  for (const PanelClass& p : List()) PanelFactory::Register(p.name, p.make);
  // Template component types beyond the engine's own.
  PanelTemplate::RegisterComponent("InputField", [](eng::Node& n, const nlohmann::json& j) {
    auto* f = n.addComponent<eng::InputField>();
    f->characterLimit = j.value("characterLimit", 0u);
  });
}

std::vector<std::string> PanelNames() {
  std::vector<std::string> out;
  for (const PanelClass& p : List()) out.push_back(p.name);
  return out;
}
