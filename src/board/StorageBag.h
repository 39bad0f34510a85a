#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "board/CellData.h"
#include "board/Index.h"

class CellDataMgr;
class PlayerData;

// What the bag costs: "bagSlots.json" {"startSlots": 4, "slots": [{"gold": 250, "diamonds": 25}, ...]},
// one entry per slot that can be bought, in the order they are bought.
struct BagRules {
  struct Price {
    int32_t gold = 0;
    int32_t diamonds = 0;
  };
  static constexpr const char* kFile = "bagSlots.json";
  // The row has room for this many slots.
  static constexpr int32_t kMostSlots = 8;
  int32_t startSlots = 4;
  std::vector<Price> prices;

  int32_t MaxSlots() const { return startSlots + static_cast<int32_t>(prices.size()); }
  // Nullopt (and why) when the text is not a usable bag price list.
  static std::optional<BagRules> Parse(const std::string& text, std::string* why = nullptr);
};

// The storage bag: a row of slots beside the board, each empty or holding one board item as it
// was (a resting producer keeps its refill end times, so time passes for it as on the board).
// Saved as one JSON text under "_bagConfig" after every change; a move between board and bag
// writes both in the same frame, so the settings store commits them together.
class StorageBag {
 public:
  static constexpr const char* _bagConfig = "_bagConfig";
  // Saved slots that held an item the catalogue no longer knows, for inspection.
  static constexpr const char* _bagSetAside = "_bagConfig.setAside";

  enum class Put { Stored, Full, NotFree, Empty };
  enum class Buy { Bought, NoMoreSlots, NotEnough };

  StorageBag(CellDataMgr& board, BagRules rules);

  const BagRules& Rules() const { return rules_; }
  int32_t Slots() const { return static_cast<int32_t>(items_.size()); }
  const std::optional<CellData>& Item(int32_t slot) const { return items_.at(static_cast<size_t>(slot)); }
  int32_t Used() const;
  // The first empty slot, or -1.
  int32_t FreeSlot() const;

  // Whether the cell's item may go into the bag (Stored: yes). Boxed and locked items stay.
  Put CanPut(Index from) const;
  // The cell's item leaves the board for the first free slot.
  Put PutFromBoard(Index from);
  // The slot's item goes to the free cell nearest `near`: that cell, or None (nothing changes)
  // when the board is full or the slot is empty.
  Index TakeToBoard(int32_t slot, Index near);

  // The price of the next slot, or nullopt once every slot is bought.
  std::optional<BagRules::Price> NextPrice() const;
  // One more slot, paid in gold or diamonds; price and slot change in the same frame.
  Buy BuySlot(PlayerData& player, bool withDiamonds);
  // Slots paid for elsewhere (the shop): false (nothing changes) when they do not fit.
  bool AddSlots(int32_t count);

  std::string Text() const;

 private:
  void Read();
  void Write() const;

  CellDataMgr& board_;
  BagRules rules_;
  std::vector<std::optional<CellData>> items_;
};
