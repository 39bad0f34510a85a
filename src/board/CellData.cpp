/*
 * Keeps the stock of one board item, drives the timed refilling of a Container, and turns the item
 * into JSON and back. New fills the state from a catalogue rule. Taking a unit from a Container
 * queues a due time, and taking the last one replaces the queue with a single cooldown;
 * RecoverStep, called again and again with the current time, pays units back or ends that
 * cooldown. Times are in milliseconds and speeds in seconds, hence the factors of 1000.
 */
#include "board/CellData.h"

#include <spdlog/spdlog.h>

#include "catalogue/ItemRules.h"
#include "common/JsonRead.h"

namespace {
// A third rounded up: 9 gives 3, 10 gives 3 + 1 = 4. Testing the remainder, rather than adding 2
// before the division, cannot overflow near the top of the range.
int32_t ceilDiv3(int32_t v) { return v <= 0 ? 0 : v / 3 + (v % 3 != 0); }
}  // namespace

CellData CellData::New(const ItemRule& rule, int32_t maxLevel, ::ShowType show, int32_t startStock, int64_t now) {
  CellData d;
  d.Id = rule.id;
  d.Species = rule.species;
  d.Level = rule.level;
  d.MaxLevel = maxLevel;
  d.Icon = rule.icon;
  d.ShowType = show;
  if (rule.iscontainer) {
    if (rule.ischest) {
      d.DataType = ::DataType::Container_Chest;
      // Chests and disposables start full whatever startStock says, and their MaxStock stays 0
      // because they do not refill.
      d.CurStock = rule.maxstock;
    } else if (rule.isdisposable) {
      d.DataType = ::DataType::Container_Disposable;
      d.CurStock = rule.maxstock;
    } else {
      d.DataType = ::DataType::Container;
      // With maxstock 10 and startStock 0 the item starts with 4 units. A merge passes the
      // combined stock here, which may exceed maxstock and is not cut down.
      d.CurStock = startStock != 0 ? startStock : ceilDiv3(rule.maxstock);
      d.MaxStock = rule.maxstock;
      d.RecoverSpeed = rule.recoverspeed;
      d.SpeedUp = rule.speedup;
      d.RecoverTimeNode = std::vector<int64_t>{};
      d.RecoverAllTimeNode = 0;
      // Needs CurStock, MaxStock and RecoverSpeed already set, since it derives the queue from
      // them.
      d.InitRecoverStockTimeNode(now);
    }
  } else if (rule.canuse) {
    d.DataType = ::DataType::Effect;
    d.UseEffect = rule.useeffect;
  } else {
    d.DataType = ::DataType::Normal;
  }
  return d;
}

// Queues one due time per missing unit. It appends, so the list must be empty on entry: with stock
// 4 of 10 and a speed of 60, the entries run from now + 60000 to now + 360000.
void CellData::InitRecoverStockTimeNode(int64_t now) {
  if (CurStock < MaxStock) {
    for (int32_t i = CurStock; i < MaxStock; ++i) AddTimeNode(now);
  } else {
    RemoveAllTimeNode();
    RecoverAllTimeNode = 0;
  }
}

void CellData::AddTimeNode(int64_t now) {
  if (!RecoverTimeNode) RecoverTimeNode.emplace();
  // Units recover one after another, so a new one is due a full interval after the last in the
  // queue, and after now only when nothing is pending. This also keeps the list ascending.
  int64_t base = RecoverTimeNode->empty() ? now : RecoverTimeNode->back();
  RecoverTimeNode->push_back(base + static_cast<int64_t>(RecoverSpeed) * 1000);
}

void CellData::RemoveAllTimeNode() {
  if (RecoverTimeNode) RecoverTimeNode->clear();
  else if (DataType == ::DataType::Container) RecoverTimeNode.emplace();
}

bool CellData::ReduceCurStock(int64_t now) {
  if (ShowType != ::ShowType::Normal || !IsProducer()) return false;
  CurStock -= 1;
  if (DataType == ::DataType::Container) {
    // Queued before the zero test on purpose of order alone: when this was the last unit,
    // EnterVacantState clears the list again.
    AddTimeNode(now);
    if (CurStock <= 0) {
      CurStock = 0;
      EnterVacantState(now);
    }
  }
  return true;
}

void CellData::RecoverOneCurStock() {
  CurStock += 1;
  // The front entry is the earliest due time and belongs to the unit just added; dropping it keeps
  // the queue in step with the missing units.
  if (RecoverTimeNode && !RecoverTimeNode->empty()) RecoverTimeNode->erase(RecoverTimeNode->begin());
}

void CellData::EnterVacantState(int64_t now) {
  // The cooldown lasts as long as refilling every unit would: 10 units at 60 seconds give 600000
  // ms. The cast comes first so that the product is computed in 64 bits.
  RecoverAllTimeNode = now + static_cast<int64_t>(MaxStock) * RecoverSpeed * 1000;
  RemoveAllTimeNode();
}

void CellData::OverVacantState(int64_t now) {
  if (!IsFreeContainer()) return;
  // The cooldown gives back a third of the stock, not all of it. The old queue is cleared before
  // the rest is queued, because InitRecoverStockTimeNode appends.
  CurStock = ceilDiv3(MaxStock);
  RemoveAllTimeNode();
  InitRecoverStockTimeNode(now);
  RecoverAllTimeNode = 0;
}

void CellData::SkipVacantState(int64_t now) { OverVacantState(now); }

void CellData::FreeSpeedUp() {
  if (!IsFreeContainer()) return;
  RecoverAllTimeNode -= static_cast<int64_t>(SpeedUp) * 1000;
}

bool CellData::RecoverStep(int64_t now) {
  if (!IsFreeContainer()) return false;
  if (CurStock > 0 && CurStock < MaxStock) {
    // Due times are absolute, so units that fell due during a long absence come back on successive
    // calls, one for each.
    if (RecoverTimeNode && !RecoverTimeNode->empty() && now >= RecoverTimeNode->front()) {
      RecoverOneCurStock();
      return true;
    }
    return false;
  }
  if (CurStock == 0) {
    if (now >= RecoverAllTimeNode) {
      OverVacantState(now);
      return true;
    }
  }
  return false;
}

void to_json(nlohmann::ordered_json& j, const CellData& d) {
  j = nlohmann::ordered_json::object();
  j["Id"] = d.Id;
  j["Species"] = d.Species;
  j["Level"] = d.Level;
  j["MaxLevel"] = d.MaxLevel;
  j["Icon"] = d.Icon;
  j["ShowType"] = static_cast<int32_t>(d.ShowType);
  j["DataType"] = static_cast<int32_t>(d.DataType);
  j["CurStock"] = d.CurStock;
  j["MaxStock"] = d.MaxStock;
  j["RecoverSpeed"] = d.RecoverSpeed;
  j["SpeedUp"] = d.SpeedUp;
  // An absent optional is written as null, which ReadCellData treats like a missing key.
  if (d.RecoverTimeNode)
    j["RecoverTimeNode"] = *d.RecoverTimeNode;
  else
    j["RecoverTimeNode"] = nullptr;
  j["RecoverAllTimeNode"] = d.RecoverAllTimeNode;
  if (d.UseEffect)
    j["UseEffect"] = *d.UseEffect;
  else
    j["UseEffect"] = nullptr;
}

bool ReadCellData(const nlohmann::json& j, CellData& out) {
  if (!j.is_object()) return false;
  try {
    // Filled in a local and moved to out at the end, so a refused cell leaves out untouched.
    CellData d;
    // Every number through the checked conversion, within the game's limits; one that does not
    // read keeps the field's default (logged) and the cell stays.
    auto num = [&](const char* k, auto& field, auto lo, auto hi) {
      using T = std::decay_t<decltype(field)>;
      auto it = j.find(k);
      if (it == j.end() || it->is_null()) return;
      field = jsonread::checkedIn<T>(jsonread::Json(*it), static_cast<T>(lo), static_cast<T>(hi), field,
                                     std::string("saved cell \"") + k + "\"");
    };
    constexpr int32_t kAny = INT32_MAX;
    num("Id", d.Id, INT32_MIN, kAny);
    num("Species", d.Species, INT32_MIN, kAny);
    num("Level", d.Level, INT32_MIN, kAny);
    num("MaxLevel", d.MaxLevel, INT32_MIN, kAny);
    if (auto it = j.find("Icon"); it != j.end() && it->is_string()) d.Icon = it->get<std::string>();
    // A lock state or kind that does not read refuses the cell: guessing would unlock a
    // locked item or make a producer of a plain one.
    int32_t show = 2, kind = 3;
    // A missing or null key keeps the default. A key that is present starts at -1, so a value that
    // fails to convert stays -1 and is refused below.
    if (auto it = j.find("ShowType"); it != j.end() && !it->is_null()) show = -1;
    if (auto it = j.find("DataType"); it != j.end() && !it->is_null()) kind = -1;
    num("ShowType", show, INT32_MIN, kAny);
    num("DataType", kind, INT32_MIN, kAny);
    if (show < 0 || show > 2 || kind < 0 || kind > 4) {
      spdlog::error("saved cell has an unknown ShowType {} or DataType {}", show, kind);
      return false;
    }
    d.ShowType = static_cast<::ShowType>(show);
    d.DataType = static_cast<::DataType>(kind);
    num("CurStock", d.CurStock, INT32_MIN, kAny);
    num("MaxStock", d.MaxStock, 0, limits::kMaxStock);
    num("RecoverSpeed", d.RecoverSpeed, 0, limits::kMaxSeconds);
    num("SpeedUp", d.SpeedUp, 0, limits::kMaxSeconds);
    if (auto it = j.find("RecoverTimeNode"); it != j.end() && it->is_array()) {
      // One pending time per missing unit: never more than a producer holds.
      if (it->size() > size_t(limits::kMaxStock))
        spdlog::error("saved cell holds {} pending times; the first {} are kept", it->size(), limits::kMaxStock);
      std::vector<int64_t> times;
      for (const auto& t : *it) {
        if (times.size() == size_t(limits::kMaxStock)) break;
        // The fallback of -1 lies outside the accepted range and marks an unreadable entry, which
        // is dropped while the others are kept.
        int64_t v = jsonread::checkedIn<int64_t>(jsonread::Json(t), 0, limits::kMaxTimeMs, -1,
                                                 "saved cell \"RecoverTimeNode\" entry");
        if (v >= 0) times.push_back(v);
      }
      d.RecoverTimeNode = std::move(times);
    }
    // FreeSpeedUp can take the cooldown end below zero, so negative values are read too.
    num("RecoverAllTimeNode", d.RecoverAllTimeNode, -limits::kMaxTimeMs, limits::kMaxTimeMs);
    if (auto it = j.find("UseEffect"); it != j.end() && it->is_string()) d.UseEffect = it->get<std::string>();
    if (d.DataType == ::DataType::Container && !d.RecoverTimeNode) d.RecoverTimeNode.emplace();
    out = std::move(d);
    return true;
  } catch (const std::exception& e) {
    spdlog::error("saved cell unreadable: {}", e.what());
    return false;
  }
}
