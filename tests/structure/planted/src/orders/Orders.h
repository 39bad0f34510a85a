#pragma once
// Planted: the other half.
#include "board/Board.h"
