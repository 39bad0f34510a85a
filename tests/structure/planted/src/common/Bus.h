#pragma once
// Planted: the game reaching into the program.
#include "app/QaDriver.h"
