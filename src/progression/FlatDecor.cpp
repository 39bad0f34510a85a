/*
 * Records which style stands on each spot of the flat and sells new ones for gold. The constructor
 * checks the saved choices against the rules and sorts them into chosen_ and kept_; Choose changes
 * them and Save writes both back under one key. The count of rooms already seen is stored
 * separately and drives HasNews.
 */
#include "progression/FlatDecor.h"

#include <spdlog/spdlog.h>

#include <algorithm>

#include "progression/PlayerData.h"

FlatDecor::FlatDecor(FlatRules rules) : rules_(std::move(rules)) {
  auto saved = PlayerSaving::getDictionary<std::string>(kSaveKey);
  for (const auto& [spotId, styleId] : saved) {
    const FlatSpot* spot = rules_.Spot(spotId);
    if (spot && spot->Style(styleId)) {
      chosen_[spotId] = styleId;
    } else {
      spdlog::warn("flat: the saved choice {} = {} names no spot or style of this flat; kept aside", spotId, styleId);
      kept_[spotId] = styleId;
    }
  }
}

// Null means an undecorated spot.
const FlatStyle* FlatDecor::Chosen(std::string_view spotId) const {
  auto it = chosen_.find(std::string(spotId));
  if (it == chosen_.end()) return nullptr;
  const FlatSpot* spot = rules_.Spot(spotId);
  return spot ? spot->Style(it->second) : nullptr;
}

int32_t FlatDecor::ChosenCount(const FlatRoom& room) const {
  int32_t n = 0;
  for (const auto& s : room.spots) n += Chosen(s.id) ? 1 : 0;
  return n;
}

int32_t FlatDecor::ChosenCount() const {
  int32_t n = 0;
  for (const auto& r : rules_.rooms) n += ChosenCount(r);
  return n;
}

FlatDecor::Outcome FlatDecor::Choose(std::string_view spotId, std::string_view styleId, PlayerData& player,
                                     int32_t currentStage) {
  const FlatRoom* room = rules_.RoomOfSpot(spotId);
  const FlatSpot* spot = rules_.Spot(spotId);
  const FlatStyle* style = spot ? spot->Style(styleId) : nullptr;
  if (!room || !style) return Outcome::Unknown;
  if (!room->IsOpen(currentStage)) return Outcome::RoomClosed;
  // Comparing pointers works because both styles are looked up in the same rules_.
  if (Chosen(spotId) == style) return Outcome::AlreadyPlaced;
  // Payment comes after the other refusals, so a refused choice costs nothing.
  if (!player.ReduceMonetart(MoneyType::goldCoinsMoney, style->price, 0)) return Outcome::NotEnoughGold;
  chosen_[std::string(spotId)] = style->id;
  // A spot may have a kept choice whose style is unknown; the new purchase replaces it.
  kept_.erase(std::string(spotId));
  // The gold was written by ReduceMonetart in this same frame: the frame's commit holds both.
  Save();
  spdlog::info("flat: {} decorated with {} for {} gold", spot->id, style->id, style->price);
  return Outcome::Placed;
}

int32_t FlatDecor::Shortfall(const FlatStyle& style, const PlayerData& player) {
  // A negative balance counts as 0. A price of 500 with 120 gold gives 380, and with 700 gold
  // gives 0.
  return std::max(0, style.price - std::max(0, player.GoldNum()));
}

int32_t FlatDecor::OpenRooms(int32_t currentStage) const {
  int32_t n = 0;
  for (const auto& r : rules_.rooms) n += r.IsOpen(currentStage) ? 1 : 0;
  return n;
}

// With nothing stored the seen count is 0, so a single open room is already news.
bool FlatDecor::HasNews(int32_t currentStage) const {
  return OpenRooms(currentStage) > PlayerSaving::getInteger(kSeenKey, 0);
}

void FlatDecor::MarkSeen(int32_t currentStage) {
  int32_t open = OpenRooms(currentStage);
  if (PlayerSaving::getInteger(kSeenKey, 0) != open) PlayerSaving::setInteger(kSeenKey, open);
}

void FlatDecor::Save() const {
  // Starts from kept_ because the whole dictionary is replaced: choices left out here would be
  // lost on disk.
  Dictionary<std::string> all = kept_;
  for (const auto& [k, v] : chosen_) all[k] = v;
  PlayerSaving::setDictionary<std::string>(kSaveKey, all);
}
