#pragma once
#include <cstdint>
#include <functional>

// A board cell: X is the column (0 at the left to 6), Y the row (0 at the top to 7).
// (-1, -1) stands for no cell.
struct Index {
  int32_t X = -1;
  int32_t Y = -1;

  constexpr Index() = default;
  constexpr Index(int32_t x, int32_t y) : X(x), Y(y) {}

  static constexpr Index None() { return {-1, -1}; }
  constexpr bool IsNone() const { return X == -1 && Y == -1; }

  friend constexpr bool operator==(const Index&, const Index&) = default;
};

template <>
struct std::hash<Index> {
  size_t operator()(const Index& i) const noexcept {
    return std::hash<int64_t>()((static_cast<int64_t>(i.X) << 32) ^ static_cast<uint32_t>(i.Y));
  }
};

// Lock state of a cell's item.
enum class ShowType : int32_t {
  BoxUnlock = 0,  // hidden in a box: no tap, no drag, no merge onto it
  Unlock = 1,     // visible but locked: tap to unlock, can be merged into, not dragged
  Normal = 2,     // free
};

// What a board item does.
enum class DataType : int32_t {
  Container = 0,             // recovering producer
  Container_Disposable = 1,  // one-shot producer, removed when emptied
  Container_Chest = 2,       // chest, removed when emptied
  Normal = 3,
  Effect = 4,  // consumable
};
