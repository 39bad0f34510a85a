/*
 * Closing the order panel is recorded first, then carried out by TaskPanel.
 */
#include "ui/OrderPanels.h"

#include "ui/TaskPanel.h"

void OrderGamePanels::CloseTaskPanel() {
  RecordingGamePanels::CloseTaskPanel();
  TaskPanel::CloseTaskPanel();
}
