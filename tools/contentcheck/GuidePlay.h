#pragma once
#include <string>
#include <vector>

#include "ContentChecks.h"

namespace contentcheck {

// Plays the 21 guide steps on a new player's board through the game's rules (board, merge
// rules, orders, player data), with the content's texts, as the guide shows them: gifts from
// the gift button, the drags and taps on the guide's cells, the order delivery, the stage and
// level rewards. Stops at the first step that cannot be done and reports it. `log` receives
// one line per step done.
void PlayGuide(Content& c, std::vector<std::string>* log = nullptr);

}  // namespace contentcheck
