#pragma once
#include <cstdint>

// One entry of an item-list text ("id:count|id:count").
struct SimpleItemData {
  int32_t itemID = 0;
  int32_t count = 0;
  friend bool operator==(const SimpleItemData&, const SimpleItemData&) = default;
};
