#pragma once
#include <string>
#include <vector>

// Binds every panel class to the template of the same name under Prefebs/UI/, and the template
// component types the panels need. Safe to call more than once.
void RegisterPanels();
// The class names RegisterPanels binds, in list order.
std::vector<std::string> PanelNames();
