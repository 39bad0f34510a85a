#pragma once
#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>

#include "engine/core/Math.h"

namespace eng {
class SceneManager;
class Node;
}  // namespace eng

// Wires the game into the engine: panel classes, persistent managers, the scenes and the
// boot objects.
namespace GameBoot {

// Connects the features (shell/Features.cpp) and binds the panel classes (ui/Panels.cpp) and
// manager templates by name (those once per process).
void RegisterTypes();
// "Splash" and "GameScene".
void RegisterScenes(eng::SceneManager& scenes);
// The boot scene's objects: NonDestroyObj (with the authored manager list), MainGameLogic, GameMain.
void CreateBootObjects(eng::SceneManager& scenes);

// The state dump of the QA driver: scene, state, panels, timing and the game's sections.
nlohmann::ordered_json Dump();
// The same dump as one line of compact JSON, every object's keys in sorted order: byte for byte
// the plain document's dump, written without building a document.
std::string DumpText();
// The current scene state's name; empty before there is one.
std::string StateName();
// Names of the panels that are shown.
std::vector<std::string> ShownPanels();
// The UI root (the canvas node), for node paths "PopUp/TaskPanel/...".
eng::Node* CanvasRoot();

// The board view tells where a cell's centre is on screen (pixels), once there is a board.
inline std::function<std::optional<eng::Vec2>(int x, int y)> cellScreenCenter;

}  // namespace GameBoot
