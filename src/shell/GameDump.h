#pragma once
#include <nlohmann/json.hpp>

#include "engine/core/JsonWriter.h"

class GlobalData;
class CellDataMgr;
class PlayerData;
class TaskMgr;
class IBoardView;
class MainScenePanel;
class CellItemMgr;
class TutorMgr;

// The QA driver's game sections of the state dump. A section whose data does not exist yet
// is absent.
namespace GameDump {

// Every section of the features table (shell/Features.cpp) whose data exists: from the game
// data in force (or the given one), the managers and the panels on screen.
nlohmann::ordered_json Sections(const GlobalData* data = nullptr);

// 7 arrays (x = column 0..6) of 8 (y = row 0..7): null or {id, showType, dataType, curStock}.
nlohmann::ordered_json Board(const CellDataMgr& cells);
// 7 arrays (x) of 8 (y): the cells' centres [x, y] in canvas units from the top-left corner.
nlohmann::ordered_json Cells(const CellItemMgr& view);
// {gold, diamonds, energy, level, exp, gifts (ids in list order)}
nlohmann::ordered_json Player(const PlayerData& player);
// {stage, displayed (order ids shown), ready (order ids deliverable)}
nlohmann::ordered_json Orders(const TaskMgr& tasks);
// {level, exp, energy, countdown, gold, diamonds, gifts}: the HUD's labels as shown, null where
// a label is not on screen.
nlohmann::ordered_json Hud(const MainScenePanel& hud);
// {step, opening [x, y, w, h], hand {kind, from, to}, text, blocked}: the guide as its presenter
// shows it, in canvas units from the top-left corner; null where nothing is on screen.
nlohmann::ordered_json Guide(const TutorMgr& tutor);

// The same sections written straight as the QA driver's text, every object's keys in sorted
// order, byte for byte as the plain document of the functions above dumps.
void WriteBoard(const CellDataMgr& cells, eng::JsonWriter& out);
void WriteCells(const CellItemMgr& view, eng::JsonWriter& out);
void WritePlayer(const PlayerData& player, eng::JsonWriter& out);
void WriteOrders(const TaskMgr& tasks, eng::JsonWriter& out);
void WriteHud(const MainScenePanel& hud, eng::JsonWriter& out);
void WriteGuide(const TutorMgr& tutor, eng::JsonWriter& out);

}  // namespace GameDump
