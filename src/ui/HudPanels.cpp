/*
 * Registers three panel classes with PanelFactory, each under a string equal to its class name.
 */
#include "ui/HudPanels.h"

#include "ui/MainScenePanel.h"
#include "ui/SettingPanel.h"
#include "ui/UIMgr.h"

namespace HudPanels {

void Register() {
  PanelFactory::Register<MainScenePanel>("MainScenePanel");
  PanelFactory::Register<SettingPanel>("SettingPanel");
  PanelFactory::Register<BGPanel>("BGPanel");
}

}  // namespace HudPanels
