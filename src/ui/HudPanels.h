#pragma once

// Binds the HUD, settings and background panel classes to their templates.
namespace HudPanels {
void Register();
}
