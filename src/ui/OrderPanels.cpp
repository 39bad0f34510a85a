/*
 * Binds the order, collection and chest panel classes to the names PanelFactory finds them by, and
 * passes a close request on to TaskPanel.
 */
#include "ui/OrderPanels.h"

#include "ui/CategoryPanel.h"
#include "ui/MiniTaskPanel.h"
#include "ui/TaskPanel.h"
#include "ui/UIMgr.h"

void RegisterOrderPanels() {
  PanelFactory::Register<MiniTaskPanel>("MiniTaskPanel");
  PanelFactory::Register<TaskPanel>("TaskPanel");
  PanelFactory::Register<CategoryPanel>("CategoryPanel");
  PanelFactory::Register<ChestPanel>("ChestPanel");
}

void OrderGamePanels::CloseTaskPanel() {
  RecordingGamePanels::CloseTaskPanel();
  TaskPanel::CloseTaskPanel();
}
