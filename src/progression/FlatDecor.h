#pragma once
// What the player has put in the flat: one chosen style per decorated spot, bought with gold.
#include <cstdint>
#include <string>
#include <string_view>

#include "common/FlatRules.h"
#include "common/PlayerSaving.h"

class PlayerData;

class FlatDecor {
 public:
  // Spot id -> style id, one JSON object.
  static constexpr const char* kSaveKey = "flatDecor";
  // How many rooms were open when the player last looked at the flat: a room opened since
  // then is news the board screen points to.
  static constexpr const char* kSeenKey = "flatSeenRooms";

  enum class Outcome {
    Placed,         // paid and saved
    AlreadyPlaced,  // that style stands there already: nothing paid
    NotEnoughGold,  // nothing paid, nothing placed
    RoomClosed,     // the room has not opened yet
    Unknown,        // no such spot or style
  };

  // Reads the saved choices; choices of spots or styles the rules do not know are kept on disk
  // (a later content package may bring them back) but not shown.
  explicit FlatDecor(FlatRules rules);

  const FlatRules& Rules() const { return rules_; }
  // The style standing on a spot, or null.
  const FlatStyle* Chosen(std::string_view spotId) const;
  int32_t ChosenCount(const FlatRoom& room) const;
  int32_t ChosenCount() const;

  // Pays the style's price and places it, both written in the same frame so that a crash
  // keeps both or neither. A spot already decorated may be restyled at the new style's price.
  Outcome Choose(std::string_view spotId, std::string_view styleId, PlayerData& player, int32_t currentStage);
  // Gold still missing for a style (0 when the player can pay it).
  static int32_t Shortfall(const FlatStyle& style, const PlayerData& player);

  int32_t OpenRooms(int32_t currentStage) const;
  // A room has opened that the player has not seen in the flat yet.
  bool HasNews(int32_t currentStage) const;
  void MarkSeen(int32_t currentStage);

 private:
  void Save() const;

  FlatRules rules_;
  Dictionary<std::string> chosen_;  // known spots and styles only
  Dictionary<std::string> kept_;    // saved choices the rules do not know
};
