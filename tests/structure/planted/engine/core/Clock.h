#pragma once
// Planted: the engine reaching into the game.
#include "src/shell/GameBoot.h"
