#pragma once

class CellItemMgr;

// Connects the board screen to the rest of the game: the QA driver's cell centres, and the board
// view's questions to the orders and the panels on screen.
namespace BoardScreenWiring {

// At boot: where a cell's centre is on screen, once there is a board.
void Connect();
// For each board view the board screen makes.
void ConnectView(CellItemMgr& view);

}  // namespace BoardScreenWiring
