#include "board/CellData.h"

#include <spdlog/spdlog.h>

#include "catalogue/ItemRules.h"

namespace {
int32_t ceilDiv3(int32_t v) { return v <= 0 ? 0 : (v + 2) / 3; }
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
      d.CurStock = rule.maxstock;
    } else if (rule.isdisposable) {
      d.DataType = ::DataType::Container_Disposable;
      d.CurStock = rule.maxstock;
    } else {
      d.DataType = ::DataType::Container;
      d.CurStock = startStock != 0 ? startStock : ceilDiv3(rule.maxstock);
      d.MaxStock = rule.maxstock;
      d.RecoverSpeed = rule.recoverspeed;
      d.SpeedUp = rule.speedup;
      d.RecoverTimeNode = std::vector<int64_t>{};
      d.RecoverAllTimeNode = 0;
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
  if (RecoverTimeNode && !RecoverTimeNode->empty()) RecoverTimeNode->erase(RecoverTimeNode->begin());
}

void CellData::EnterVacantState(int64_t now) {
  RecoverAllTimeNode = now + static_cast<int64_t>(MaxStock) * RecoverSpeed * 1000;
  RemoveAllTimeNode();
}

void CellData::OverVacantState(int64_t now) {
  if (!IsFreeContainer()) return;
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
    CellData d;
    auto num = [&](const char* k, auto& field) {
      auto it = j.find(k);
      if (it != j.end() && it->is_number()) field = it->get<std::decay_t<decltype(field)>>();
    };
    num("Id", d.Id);
    num("Species", d.Species);
    num("Level", d.Level);
    num("MaxLevel", d.MaxLevel);
    if (auto it = j.find("Icon"); it != j.end() && it->is_string()) d.Icon = it->get<std::string>();
    int32_t show = 2, kind = 3;
    num("ShowType", show);
    num("DataType", kind);
    if (show < 0 || show > 2 || kind < 0 || kind > 4) {
      spdlog::error("saved cell has an unknown ShowType {} or DataType {}", show, kind);
      return false;
    }
    d.ShowType = static_cast<::ShowType>(show);
    d.DataType = static_cast<::DataType>(kind);
    num("CurStock", d.CurStock);
    num("MaxStock", d.MaxStock);
    num("RecoverSpeed", d.RecoverSpeed);
    num("SpeedUp", d.SpeedUp);
    if (auto it = j.find("RecoverTimeNode"); it != j.end() && it->is_array())
      d.RecoverTimeNode = it->get<std::vector<int64_t>>();
    num("RecoverAllTimeNode", d.RecoverAllTimeNode);
    if (auto it = j.find("UseEffect"); it != j.end() && it->is_string()) d.UseEffect = it->get<std::string>();
    if (d.DataType == ::DataType::Container && !d.RecoverTimeNode) d.RecoverTimeNode.emplace();
    out = std::move(d);
    return true;
  } catch (const std::exception& e) {
    spdlog::error("saved cell unreadable: {}", e.what());
    return false;
  }
}
