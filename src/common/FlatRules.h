#pragma once
// The flat the player furnishes: its rooms, the decoration spots in each and the styles a spot
// offers, read from "flat.json" of the "json" package.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct FlatStyle {
  std::string id;    // unique within its spot
  std::string name;  // text key
  int32_t price = 0;  // gold
  std::string icon;  // picture path in the resources folder
};

struct FlatSpot {
  std::string id;  // unique across the flat; names the saved choice
  std::string name;  // text key
  // Centre and size of the placed picture, in room-picture pixels from the top-left corner.
  float x = 0, y = 0, size = 0;
  std::vector<FlatStyle> styles;

  const FlatStyle* Style(std::string_view styleId) const;
};

struct FlatRoom {
  std::string id;
  std::string name;  // text key
  // The room opens once the order stage of this number has been claimed.
  int32_t openStage = 1;
  std::string background;  // picture path
  std::string character;   // roleImage picture name, "" for none
  float characterX = 0, characterY = 0;
  std::string characterTalk;  // text key of the visitor's line
  std::vector<FlatSpot> spots;

  // Claimed stages are those below the current one.
  bool IsOpen(int32_t currentStage) const { return currentStage > openStage; }
};

class FlatRules {
 public:
  std::vector<FlatRoom> rooms;

  // Rooms and spots that do not read are left out with a logged reason; what is left stays
  // playable. Nothing for text that is not a flat at all.
  static std::optional<FlatRules> Parse(std::string_view text);
  // Why the text would not load as a flat (its shape), or nothing when it loads whole.
  static std::optional<std::string> Problem(std::string_view text);
  // Every reason, for the content checker.
  static std::vector<std::string> Problems(std::string_view text);

  const FlatRoom* Room(std::string_view roomId) const;
  const FlatSpot* Spot(std::string_view spotId) const;
  const FlatRoom* RoomOfSpot(std::string_view spotId) const;
  size_t SpotCount() const;
};
