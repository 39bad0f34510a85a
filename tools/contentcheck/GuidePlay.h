#pragma once
#include <set>
#include <string>
#include <vector>

#include "ContentChecks.h"

namespace contentcheck {

// Plays the 21 guide steps on a new player's board through the game's rules (board, merge
// rules, orders, player data), with the content's texts, as the guide shows them: gifts from
// the gift button, the drags and taps on the guide's cells, the order delivery, the stage and
// level rewards. Stops at the first step that cannot be done and reports it. `log` receives
// one line per step done. In each step whose opening lies on the board, every other tap and
// drag the opening lets through is tried on a copy of the board and must not advance the guide.
// `reversed` names scripted merges (steps 3, 5, 10) to drag the other way round, which the
// openings allow as well; the openings are tried only in the play without.
void PlayGuide(Content& c, std::vector<std::string>* log = nullptr, const std::set<int>& reversed = {});

// The scripted merges that can be dragged either way round, for the variants of the play.
inline const int kReversibleGuideMerges[] = {3, 5, 10};

}  // namespace contentcheck
