/*
 * Holds items taken off the board in a row of slots, where the length of items_ is the number of
 * slots owned and an empty optional is a free slot. A price list goes through BagRules::Parse
 * first; the constructor then restores the row from the saved text. Moves change the board first,
 * then items_, and each successful move, purchase or slot gift ends by saving the whole row again.
 * A refused request returns before anything is changed or saved.
 */
#include "board/StorageBag.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <csignal>

#include "board/CellDataMgr.h"
#include "catalogue/ItemRules.h"
#include "common/LocalSettings.h"
#include "common/PlayerSaving.h"
#include "engine/core/JsonDepth.h"
#include "progression/PlayerData.h"

// All or nothing: the first bad field ends the parse, so a caller never gets a half-filled price
// list.
std::optional<BagRules> BagRules::Parse(const std::string& text, std::string* why) {
  auto fail = [why](std::string w) -> std::optional<BagRules> {
    if (why) *why = std::move(w);
    return std::nullopt;
  };
  auto j = eng::parseOutsideJson<nlohmann::json>(text, kFile);
  if (j.is_discarded() || !j.is_object()) return fail("not a JSON object");
  BagRules r;
  auto start = j.find("startSlots");
  // Compared as 64-bit before narrowing: 4294967300 would otherwise wrap to 4 and pass. The end()
  // test has to come first, since the later ones dereference the iterator.
  if (start == j.end() || !start->is_number_integer() || start->get<int64_t>() < 1 ||
      start->get<int64_t>() > kMostSlots)
    return fail("\"startSlots\" should be a whole number from 1 to " + std::to_string(kMostSlots));
  r.startSlots = start->get<int32_t>();
  auto slots = j.find("slots");
  if (slots == j.end() || !slots->is_array()) return fail("\"slots\" should be a list of prices");
  for (const auto& s : *slots) {
    auto num = [&s](const char* k) -> std::optional<int32_t> {
      auto it = s.find(k);
      if (it == s.end() || !it->is_number_integer() || it->get<int64_t>() < 1 || it->get<int64_t>() > 1000000)
        return std::nullopt;
      return it->get<int32_t>();
    };
    auto gold = s.is_object() ? num("gold") : std::nullopt;
    auto diamonds = s.is_object() ? num("diamonds") : std::nullopt;
    if (!gold || !diamonds) return fail("every slot needs a \"gold\" and a \"diamonds\" price from 1 to 1000000");
    r.prices.push_back({*gold, *diamonds});
  }
  // Start slots and prices count together: 4 start slots with 4 prices give 8 and pass, a fifth
  // price gives 9 and fails.
  if (r.MaxSlots() > kMostSlots) return fail("more than " + std::to_string(kMostSlots) + " slots in all");
  return r;
}

namespace {
// Test switch: dies between the board's write and the bag's, so a test can see that the two
// writes of a move reach the disk together or not at all.
void killMidMoveIfAsked() {
  if (!LocalSettings::flag("bagKillMidMove", false)) return;
  spdlog::warn("bagKillMidMove: killing the game in the middle of a bag move");
  // SIGKILL cannot be caught and runs no cleanup, so the warning must be flushed before it.
  spdlog::default_logger()->flush();
  std::raise(SIGKILL);
}
}  // namespace

StorageBag::StorageBag(CellDataMgr& board, BagRules rules) : board_(board), rules_(std::move(rules)) { Read(); }

// Without a save the bag is startSlots empty slots, and nothing is written until the first change.
void StorageBag::Read() {
  items_.assign(static_cast<size_t>(rules_.startSlots), std::nullopt);
  if (!PlayerSaving::hasKey(_bagConfig)) return;
  const std::string text = PlayerSaving::getString(_bagConfig);
  auto j = eng::parseOutsideJson<nlohmann::json>(text, "the saved bag");
  auto slots = j.is_object() ? j.find("slots") : j.end();
  auto items = j.is_object() ? j.find("items") : j.end();
  if (j.is_discarded() || !j.is_object() || slots == j.end() || !slots->is_number_integer() || items == j.end() ||
      !items->is_array()) {
    // The unusable text is handed over before returning, because the next Write replaces what is
    // stored under this key.
    saving_detail::setAside(_bagConfig, text, "bag", "not an object of slots and items");
    return;
  }
  // Slots bought stay bought even when the content later offers fewer.
  const int64_t n = std::clamp<int64_t>(slots->get<int64_t>(), rules_.startSlots, BagRules::kMostSlots);
  // With 4 start slots, a saved 6 stays 6, a saved 2 becomes 4 and a saved 12 becomes 8; the last
  // two mark the save for rewriting.
  items_.assign(static_cast<size_t>(n), std::nullopt);
  bool changed = n != slots->get<int64_t>();
  nlohmann::json aside = nlohmann::json::array();
  if (PlayerSaving::hasKey(_bagSetAside)) {
    auto old = eng::parseOutsideJson<nlohmann::json>(PlayerSaving::getString(_bagSetAside), "the set-aside bag slots");
    if (old.is_array()) aside = std::move(old);
  }
  const size_t before = aside.size();
  size_t slot = 0;
  for (const auto& v : *items) {
    if (v.is_null()) {
      ++slot;
      continue;
    }
    CellData d;
    // ReadCellData has to run first, as it fills the Id that the catalogue lookup uses. An item
    // past the last slot is refused too: with 4 slots, that is index 4 and up.
    if (!ReadCellData(v, d) || !board_.Rules().GetItemRule(d.Id) || slot >= items_.size()) {
      spdlog::error("saved bag: slot {} holds {} that cannot come back; set aside under \"{}\"", slot,
                    eng::logExcerpt(v.dump()), _bagSetAside);
      aside.push_back(v);
      changed = true;
    } else {
      items_[slot] = std::move(d);
    }
    // Also advances past a refused item, so its slot stays empty and later items keep their
    // positions.
    ++slot;
  }
  // Stored before the bag is rewritten without these items, so they are in at least one of the two
  // texts throughout.
  if (aside.size() != before) PlayerSaving::setString(_bagSetAside, aside.dump());
  if (changed) Write();
}

void StorageBag::Write() const { PlayerSaving::setString(_bagConfig, Text()); }

// Free slots are written as null to keep positions: two slots with only the second filled give
// "slots" 2 and "items" [null, {...}].
std::string StorageBag::Text() const {
  nlohmann::ordered_json j;
  j["slots"] = items_.size();
  nlohmann::ordered_json items = nlohmann::ordered_json::array();
  for (const auto& c : items_) {
    if (c)
      items.push_back(*c);
    else
      items.push_back(nullptr);
  }
  j["items"] = std::move(items);
  return j.dump();
}

int32_t StorageBag::Used() const {
  return static_cast<int32_t>(std::count_if(items_.begin(), items_.end(), [](const auto& c) { return c.has_value(); }));
}

int32_t StorageBag::FreeSlot() const {
  for (size_t i = 0; i < items_.size(); ++i)
    if (!items_[i]) return static_cast<int32_t>(i);
  return -1;
}

// The order decides the answer: a locked item reports NotFree even when the bag is full as well.
StorageBag::Put StorageBag::CanPut(Index from) const {
  const CellData* d = board_.GetCellData(from);
  if (!d) return Put::Empty;
  // A boxed or locked item belongs to the board until it is opened.
  if (d->ShowType != ShowType::Normal) return Put::NotFree;
  if (FreeSlot() < 0) return Put::Full;
  return Put::Stored;
}

StorageBag::Put StorageBag::PutFromBoard(Index from) {
  Put can = CanPut(from);
  if (can != Put::Stored) return can;
  std::optional<CellData> d = board_.TakeData(from);
  if (!d) return Put::Empty;
  killMidMoveIfAsked();
  // CanPut has ruled out -1, which the cast would turn into a huge index.
  items_[static_cast<size_t>(FreeSlot())] = std::move(d);
  Write();
  return Put::Stored;
}

Index StorageBag::TakeToBoard(int32_t slot, Index near) {
  if (slot < 0 || slot >= Slots() || !items_[static_cast<size_t>(slot)]) return Index::None();
  Index cell = board_.GetFreeIndex(near);
  if (cell.IsNone()) return cell;
  board_.PlaceData(cell, std::move(*items_[static_cast<size_t>(slot)]));
  killMidMoveIfAsked();
  // Moving the item out leaves the optional engaged, so without the reset the slot would still
  // count as used.
  items_[static_cast<size_t>(slot)].reset();
  Write();
  return cell;
}

std::optional<BagRules::Price> StorageBag::NextPrice() const {
  // Slots beyond the start index the price list: 6 slots with 4 at the start give prices[2], the
  // third entry. Read keeps the row at startSlots or more, so this is not negative.
  const size_t bought = static_cast<size_t>(Slots() - rules_.startSlots);
  if (Slots() >= BagRules::kMostSlots || bought >= rules_.prices.size()) return std::nullopt;
  return rules_.prices[bought];
}

StorageBag::Buy StorageBag::BuySlot(PlayerData& player, bool withDiamonds) {
  auto price = NextPrice();
  if (!price) return Buy::NoMoreSlots;
  // Payment comes first, so a failed charge leaves the row as it was.
  const bool paid = withDiamonds ? player.ReduceMonetart(MoneyType::diamondsMoney, 0, price->diamonds)
                                 : player.ReduceMonetart(MoneyType::goldCoinsMoney, price->gold, 0);
  if (!paid) return Buy::NotEnough;
  items_.emplace_back();
  Write();
  return Buy::Bought;
}

bool StorageBag::AddSlots(int32_t count) {
  // Refuses the whole count rather than adding a part: 6 slots plus 2 fails when MaxSlots is 7.
  // Slots added here also move NextPrice on, since it goes by the row's length.
  if (count < 1 || Slots() + count > std::min(rules_.MaxSlots(), BagRules::kMostSlots)) return false;
  items_.resize(items_.size() + static_cast<size_t>(count));
  Write();
  return true;
}
