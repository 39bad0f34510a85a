#pragma once
#include <cstdint>
#include <utility>
#include <vector>

// One entry of an item-list text ("id:count|id:count").
struct SimpleItemData {
  int32_t itemID = 0;
  int32_t count = 0;
  friend bool operator==(const SimpleItemData&, const SimpleItemData&) = default;
};

// Item id → count, in text order (a repeated id keeps its first count).
using TaskItemMap = std::vector<std::pair<int32_t, int32_t>>;
