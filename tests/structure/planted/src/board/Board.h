#pragma once
// Planted: half of a cycle between two folders.
#include "orders/Orders.h"
