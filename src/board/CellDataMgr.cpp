/*
 * Holds the board grid and the collection book in memory and mirrors both to PlayerSaving as JSON
 * text. Construction restores each from its saved text or, when that is missing or unreadable,
 * builds it from the layout and the catalogue. Cells live in one flat array, where cell (x, y)
 * sits at x * kRows + y. Most changes follow one path: alter the grid, rebuild the per-id counts
 * of free items with SetDatasNum, which can announce the change, then save through WriteData.
 * Every save passes MaySave, which refuses while the rules behind the data did not load.
 */
#include "board/CellDataMgr.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>

#include "board/IGamePanels.h"
#include "catalogue/ItemRules.h"
#include "common/ClientTimer.h"
#include "common/EventDispatcher.h"
#include "common/GlobalData.h"
#include "common/JsonRead.h"
#include "common/RuleRecords.h"
#include "common/PlayerSaving.h"
#include "progression/PlayerData.h"
#include "engine/core/JsonDepth.h"

namespace {
// A third of v, rounded up, and 0 for zero or negative input: 6 gives 2, 7 gives 2 + 1 = 3.
// Testing the remainder instead of computing (v + 2) / 3 avoids overflow near the int32 limit.
int32_t ceilDiv3(int32_t v) { return v <= 0 ? 0 : v / 3 + (v % 3 != 0); }
}  // namespace

// The catalogue is kept by reference, so it must outlive this object. player_ is still null here;
// a production before SetPlayerData takes no energy and only logs an error.
CellDataMgr::CellDataMgr(ItemRules& rules, std::optional<std::string> layoutText) : rules_(rules) {
  Init(layoutText);
}

// The board comes before the book, because a newly built book takes its obtained flags from the
// items standing on the board.
void CellDataMgr::Init(const std::optional<std::string>& layoutText) {
  bool haveBoard = false;
  if (PlayerSaving::hasKey(_isReadConfig)) {
    std::string text = PlayerSaving::getString(_isReadConfig);
    spdlog::info("读取数据:{}", text);
    haveBoard = ReadBoard(text);
    if (!haveBoard) {
      // An unreadable board is kept aside for inspection; the player restarts from the layout.
      saving_detail::setAside(_isReadConfig, text, "board", "not a 7 x 8 grid of cells");
    }
  }
  // A board or book made from rules that did not load is played but never saved, so that the
  // next start with good rules still has the player's own (or builds the first board again).
  if (!rules_.Loaded()) rulesFailed_ = "the item catalogue";
  // rulesFailed_ is already set at this point when the catalogue did not load, so the writes
  // further down in this method are refused as well.
  if (!haveBoard) {
    // A given layoutText wins; otherwise the kept parsed document is used, and the content text is
    // parsed only when no such document exists.
    auto doc = layoutText ? nullptr : GlobalData::keptCommonJsonDoc("originalitem.json");
    // Cells are laid in the order of their names, as the text's own reading gives them.
    const bool whole = doc ? LayFirstBoard(nlohmann::json(*doc))
                           : BuildFirstBoard(layoutText ? *layoutText : GlobalData::getCommonJsonContent("originalitem.json"));
    // The catalogue's failure keeps precedence in the message. A layout that was laid only in part
    // also blocks saving, for the book as well as the board.
    if (!whole && rulesFailed_.empty())
      rulesFailed_ = "originalitem.json";
    WriteData();
  }
  bool haveBook = false;
  if (PlayerSaving::hasKey(_collectKey)) {
    std::string text = PlayerSaving::getString(_collectKey);
    haveBook = ReadCollect(text);
    if (!haveBook) saving_detail::setAside(_collectKey, text, "collection book", "not an object of families");
  }
  if (!haveBook) {
    SetDatasNum(false);  // IsExist needs the counts
    BuildCollect();
    WriteCollectData();
  }
  // Needed on every path, since a restored book skips the count above. It is the one announcement
  // made during Init.
  SetDatasNum(true);
}

// Fills a local grid and moves it into _datas only at the end, so a false return leaves the
// current board untouched. A wrong outer shape rejects the whole text, while a single bad cell is
// logged and left empty. Short columns are accepted and their remaining cells stay empty.
bool CellDataMgr::ReadBoard(const std::string& text) {
  auto j = eng::parseOutsideJson<nlohmann::json>(text, "the saved board");
  if (j.is_discarded() || !j.is_array()) return false;
  Grid grid;
  for (size_t x = 0; x < j.size(); ++x) {
    const auto& col = j[x];
    if (!col.is_array()) return false;
    for (size_t y = 0; y < col.size(); ++y) {
      if (col[y].is_null()) continue;
      if (x >= static_cast<size_t>(kColumns) || y >= static_cast<size_t>(kRows)) {
        spdlog::error("saved board: cell [{},{}] lies outside the board, dropped", x, y);
        continue;
      }
      CellData d;
      if (!ReadCellData(col[y], d)) {
        spdlog::error("saved board: cell [{},{}] unreadable, left empty", x, y);
        continue;
      }
      // An item with an unknown id is only reported; it still goes into its cell and is saved
      // again with the board.
      if (!rules_.GetItemRule(d.Id)) spdlog::error("saved board: cell [{},{}] holds id {} missing from the catalogue", x, y, d.Id);
      grid[x * kRows + y] = std::move(d);
    }
  }
  _datas = std::move(grid);
  return true;
}

bool CellDataMgr::BuildFirstBoard(const std::string& layout) {
  return LayFirstBoard(eng::parseOutsideJson<nlohmann::json>(layout, "originalitem.json"));
}

// Lays every entry it can and returns false if any was skipped, so a partly good layout still
// gives a playable board. The grid is cleared first, and stays empty when the document is not an
// object.
bool CellDataMgr::LayFirstBoard(const nlohmann::json& j) {
  using rulerecords::kFirstBoardCell;
  _datas = Grid{};
  if (j.is_discarded() || !j.is_object()) {
    spdlog::error("originalitem.json is missing or not an object; the board starts empty");
    return false;
  }
  bool whole = true;
  for (auto it = j.begin(); it != j.end(); ++it) {
    std::string key = it.key();
    // A key such as "[3,4]" loses its brackets and splits into "3" and "4", giving column 3, row
    // 4. A key without brackets reads the same way.
    std::erase(key, '[');
    std::erase(key, ']');
    auto parts = SplitText(key, ',');
    Index idx;
    if (parts.size() != 2 || !ParseInt32(parts[0], idx.X) || !ParseInt32(parts[1], idx.Y) || !IsRange(idx)) {
      spdlog::error("originalitem.json: \"{}\" is not a board cell", it.key());
      whole = false;
      continue;
    }
    const auto& v = it.value();
    const std::string where = "originalitem.json: cell " + it.key();
    const char* idName = kFirstBoardCell.integer("Id").name;
    const char* showName = kFirstBoardCell.integer("ShowType").name;
    int32_t id = 0;
    if (!v.is_object() || !v.contains(idName) || !jsonread::member(v, idName, id, where)) {
      spdlog::error("{} has no Id", where);
      whole = false;
      continue;
    }
    // Starts at 2 and is checked against 0 to 2 before the cast below, so no other number becomes
    // a ShowType.
    int32_t show = 2;
    if (!jsonread::member(v, showName, show, where) || show < 0 || show > 2) {
      spdlog::error("{} has ShowType {}", where, eng::logExcerpt(v.value(showName, nlohmann::json()).dump()));
      whole = false;
      continue;
    }
    // Start stock 0 asks for the default. An id missing from the catalogue gives nullopt, which
    // NewCellData has already logged.
    auto d = NewCellData(id, static_cast<ShowType>(show), 0);
    if (d)
      _datas[slot(idx)] = std::move(*d);
    else
      whole = false;
  }
  return whole;
}

// Stricter than ReadBoard: one key that is not a number or one flag that is not a boolean rejects
// the whole book. The result is assembled aside, so a rejected text leaves _collectDatas as it
// was. The ordered JSON type keeps families and items in their saved order.
bool CellDataMgr::ReadCollect(const std::string& text) {
  auto j = eng::parseOutsideJson<nlohmann::ordered_json>(text, "the saved collection book");
  if (j.is_discarded() || !j.is_object()) return false;
  CollectBook book;
  for (auto it = j.begin(); it != j.end(); ++it) {
    int32_t species;
    if (!ParseInt32(it.key(), species) || !it.value().is_object()) return false;
    std::vector<std::pair<int32_t, bool>> items;
    for (auto jt = it.value().begin(); jt != it.value().end(); ++jt) {
      int32_t id;
      if (!ParseInt32(jt.key(), id) || !jt.value().is_boolean()) return false;
      items.emplace_back(id, jt.value().get<bool>());
    }
    book.emplace_back(species, std::move(items));
  }
  _collectDatas = std::move(book);
  return true;
}

// Requires current counts, as IsExist reads _datasNum. Those cover free items only, so an item
// still boxed or locked on the first board enters the book as not obtained.
void CellDataMgr::BuildCollect() {
  _collectDatas.clear();
  for (const auto& [species, rules] : rules_.SpeciesRules()) {
    std::vector<int32_t> ids;
    for (const auto& r : rules) ids.push_back(r.id);
    std::sort(ids.begin(), ids.end());
    std::vector<std::pair<int32_t, bool>> items;
    for (int32_t id : ids) items.emplace_back(id, IsExist(id));
    _collectDatas.emplace_back(species, std::move(items));
  }
}

std::optional<CellData> CellDataMgr::NewCellData(int32_t id, ShowType show, int32_t startStock) {
  const ItemRule* r = rules_.GetItemRule(id);
  if (!r) {
    spdlog::error("非法id:{0},规则中不存在此id", id);
    return std::nullopt;
  }
  return CellData::New(*r, rules_.GetSpeciesMaxLevel(r->species), show, startStock, ClientTimer::CurTimeStamp());
}

// The pointer leads into the grid itself. It must not be used after the cell is deleted, and after
// a move it shows whatever the cell holds then.
CellData* CellDataMgr::GetCellData(Index i) {
  if (!IsRange(i)) return nullptr;
  auto& c = _datas[slot(i)];
  return c ? &*c : nullptr;
}

const CellData* CellDataMgr::GetCellData(Index i) const {
  if (!IsRange(i)) return nullptr;
  const auto& c = _datas[slot(i)];
  return c ? &*c : nullptr;
}

int32_t CellDataMgr::GetDatasNum(int32_t id) const {
  auto it = _datasNum.find(id);
  return it == _datasNum.end() ? 0 : it->second;
}

const std::vector<std::pair<int32_t, bool>>* CellDataMgr::GetCollectDatas(int32_t species) const {
  for (const auto& [s, items] : _collectDatas)
    if (s == species) return &items;
  return nullptr;
}

bool CellDataMgr::IsCollected(int32_t species, int32_t id) const {
  if (auto* items = GetCollectDatas(species))
    for (const auto& [i, flag] : *items)
      if (i == id) return flag;
  return false;
}

// The scan has no early exit, so each later empty cell replaces the earlier one: with (0,0) and
// (6,7) both empty the answer is (6,7).
Index CellDataMgr::GetFreeIndex() {
  Index found = Index::None();
  for (int32_t x = 0; x < kColumns; ++x)
    for (int32_t y = 0; y < kRows; ++y)
      if (!_datas[x * kRows + y]) found = {x, y};
  if (found.IsNone()) GamePanels::Get().PlaySoundByName("effect_ChessboardFull");
  return found;
}

Index CellDataMgr::GetFreeIndex(Index origin) {
  Index best = Index::None();
  float bestDist = 0;
  for (int32_t x = 0; x < kColumns; ++x) {
    for (int32_t y = 0; y < kRows; ++y) {
      if (_datas[x * kRows + y]) continue;
      float dx = static_cast<float>(x - origin.X), dy = static_cast<float>(y - origin.Y);
      float d = std::sqrt(dx * dx + dy * dy);
      // The strict comparison lets the first scanned cell win a tie. From origin (3,3), the empty
      // cells (2,3) and (4,3) are both at distance 1, and (2,3) is returned.
      if (best.IsNone() || d < bestDist) {
        best = {x, y};
        bestDist = d;
      }
    }
  }
  if (best.IsNone()) {
    GamePanels::Get().PlaySoundByName("effect_ChessboardFull");
    spdlog::error("没有空闲的格子");
    return best;
  }
  spdlog::info("空格子:[{0},{1}]", best.X, best.Y);
  return best;
}

// The returned reference is to a member list that the next call clears, so a caller that needs the
// pair for longer has to copy it.
const std::vector<Index>& CellDataMgr::GetMergeTitpIndex() {
  _mergeTitps.clear();
  for (int32_t i = 0; i < kColumns * kRows; ++i) {
    const auto& a = _datas[i];
    // The first item may still be locked, but its partner below must be free, because only a free
    // item can be dragged onto the other.
    if (!a || a->ShowType == ShowType::BoxUnlock) continue;
    if (a->DataType != DataType::Normal && a->DataType != DataType::Effect) continue;
    for (int32_t k = 0; k < kColumns * kRows; ++k) {
      if (k == i) continue;
      const auto& b = _datas[k];
      if (b && b->Id == a->Id && b->ShowType == ShowType::Normal) {
        // Turns a flat slot back into a cell: slot 19 is column 19 / 8 = 2, row 19 % 8 = 3.
        _mergeTitps.push_back({i / kRows, i % kRows});
        _mergeTitps.push_back({k / kRows, k % kRows});
        return _mergeTitps;
      }
    }
  }
  return _mergeTitps;
}

std::vector<Index> CellDataMgr::GetTaskCompleteIndex(int32_t id, int32_t count) const {
  std::vector<Index> out;
  // The counts include free items only, matching the ShowType test in the loop, so they must be
  // current for this early exit to hold.
  if (GetDatasNum(id) < count) return out;
  for (int32_t i = 0; i < kColumns * kRows && static_cast<int32_t>(out.size()) < count; ++i) {
    const auto& c = _datas[i];
    if (c && c->Id == id && c->ShowType == ShowType::Normal) out.push_back({i / kRows, i % kRows});
  }
  return out;
}

// Either cell may be empty, so the swap also serves as a plain move. Items only change places,
// which leaves the counts per id valid without a rebuild.
void CellDataMgr::MoveData(Index start, Index end) {
  if (!IsRange(start) || !IsRange(end)) return;
  std::swap(_datas[slot(start)], _datas[slot(end)]);
  WriteData();
}

// Rotates three cells: start goes to end, end to newIndex, and newIndex back to start. With an
// empty newIndex, the item at end is pushed aside and start becomes empty. The three indices must
// differ, as each slot is moved from once and assigned once.
void CellDataMgr::MoveData(Index start, Index end, Index newIndex) {
  if (!IsRange(start) || !IsRange(end) || !IsRange(newIndex)) return;
  auto s = std::move(_datas[slot(start)]);
  auto e = std::move(_datas[slot(end)]);
  auto n = std::move(_datas[slot(newIndex)]);
  _datas[slot(end)] = std::move(s);
  _datas[slot(newIndex)] = std::move(e);
  _datas[slot(start)] = std::move(n);
  WriteData();
}

// Replaces whatever the cell held. The item is created before anything is touched, so an unknown
// id changes nothing.
bool CellDataMgr::AddData(int32_t id, Index index) {
  if (!IsRange(index)) return false;
  auto d = NewCellData(id, ShowType::Normal, 0);
  if (!d) return false;
  int32_t species = d->Species;
  _datas[slot(index)] = std::move(*d);
  SetDatasNum(true);
  UpdateCollectDatas(species, id);
  WriteData();
  return true;
}

bool CellDataMgr::AddData(Index start, Index end) {
  CellData* a = GetCellData(start);
  CellData* b = GetCellData(end);
  if (!a || !b) return false;
  // The item at end alone decides the result: its id plus one.
  int32_t next = b->Id + 1;
  const ItemRule* r = rules_.GetItemRule(next);
  if (!r) {
    spdlog::error("非法id:{0},规则中不存在此id", next);
    return false;
  }
  // Has to run before UpdateCollectDatas marks the id as obtained, or SendMergeNewContainer would
  // find it collected and send nothing.
  if (r->iscontainer) SendMergeNewContainer(r->species, next);
  // The merged stock is both remaining stocks plus a third of the new item's maximum, rounded up:
  // 2 and 1 with a maxstock of 10 give 3 + 4 = 7. It is computed before the deletes because a and
  // b point into the cells they clear.
  int32_t stock = jsonread::saturatingAdd(jsonread::saturatingAdd(a->CurStock, b->CurStock), ceilDiv3(r->maxstock));
  DeleteData(start, true);
  DeleteData(end, true);
  _datas[slot(end)] = CellData::New(*r, rules_.GetSpeciesMaxLevel(r->species), ShowType::Normal, stock,
                                    ClientTimer::CurTimeStamp());
  SetDatasNum(true);
  UpdateCollectDatas(r->species, next);
  WriteData();
  return true;
}

// Does not save. Callers write afterwards, so several deletions can share one write.
void CellDataMgr::DeleteData(Index index, bool announce) {
  if (!IsRange(index)) return;
  _datas[slot(index)].reset();
  SetDatasNum(announce);
}

std::optional<CellData> CellDataMgr::TakeData(Index index) {
  if (!IsRange(index) || !_datas[slot(index)]) return std::nullopt;
  std::optional<CellData> d = std::move(_datas[slot(index)]);
  // Moving from an optional leaves it holding a moved-from value, so this reset is what actually
  // empties the cell.
  _datas[slot(index)].reset();
  SetDatasNum(true);
  WriteData();
  return d;
}

// Refuses an occupied cell so that no item is overwritten. The collection book is not touched.
bool CellDataMgr::PlaceData(Index index, CellData data) {
  if (!IsRange(index) || _datas[slot(index)]) return false;
  _datas[slot(index)] = std::move(data);
  SetDatasNum(true);
  WriteData();
  return true;
}

void CellDataMgr::ReduceCurStock(Index index) {
  CellData* d = GetCellData(index);
  if (!d) return;
  // The kind is copied now, and whether the producer rests is worked out below, because DeleteData
  // may clear the cell that d points to.
  DataType kind = d->DataType;
  if (d->ReduceCurStock(ClientTimer::CurTimeStamp())) {
    if (player_)
      player_->ReduceStrength(1);
    else
      spdlog::error("CellDataMgr: no player data to take the energy of a production from");
  }
  const bool rests = kind == DataType::Container && d->CurStock == 0;
  // A producer that does not recover is used up at zero stock and leaves the board; a Container
  // stays and cools down.
  if (kind != DataType::Container && d->CurStock == 0) DeleteData(index, true);
  WriteData();
  // Runs after the save, so the callback may change the board without its change being overwritten
  // by this write.
  if (rests && onProducerEmptied) onProducerEmptied(index);
}

void CellDataMgr::UpdatDataShowType(Index index, ShowType show) {
  if (CellData* d = GetCellData(index)) {
    d->ShowType = show;
    WriteData();
  }
}

void CellDataMgr::FreeSpeedUpData(Index index) {
  if (CellData* d = GetCellData(index)) {
    d->FreeSpeedUp();
    WriteData();
  }
}

void CellDataMgr::SkipRecoverData(Index index) {
  if (CellData* d = GetCellData(index)) {
    d->SkipVacantState(ClientTimer::CurTimeStamp());
    WriteData();
  }
}

// Deletes without announcing, so no CellItem_Change is sent from here, and saves once for the
// whole list.
void CellDataMgr::TaskCompleteDeletData(const std::vector<Index>& list) {
  for (Index i : list) DeleteData(i, false);
  WriteData();
}

// Updates the flag in place, or appends the item or family at the end. Existing entries therefore
// keep their order, which is also the saved order.
void CellDataMgr::SetCollected(int32_t species, int32_t id, bool flag) {
  for (auto& [s, items] : _collectDatas) {
    if (s != species) continue;
    for (auto& [i, f] : items)
      if (i == id) {
        f = flag;
        return;
      }
    // An item added to the catalogue after the book was first written.
    items.emplace_back(id, flag);
    return;
  }
  _collectDatas.emplace_back(species, std::vector<std::pair<int32_t, bool>>{{id, flag}});
}

void CellDataMgr::UpdateCollectDatas(int32_t species, int32_t id) {
  SetCollected(species, id, true);
  WriteCollectData();
}

void CellDataMgr::SendMergeNewContainer(int32_t species, int32_t id) {
  if (!IsCollected(species, id)) EventDispatcher::Send(EventName::Merge_New_Container, id);
}

// Writes seven arrays of eight entries with null for an empty cell. The nulls keep every later
// item at its own index, which is how ReadBoard finds its place.
std::string CellDataMgr::BoardText() const {
  nlohmann::ordered_json grid = nlohmann::ordered_json::array();
  for (int32_t x = 0; x < kColumns; ++x) {
    nlohmann::ordered_json col = nlohmann::ordered_json::array();
    for (int32_t y = 0; y < kRows; ++y) {
      const auto& c = _datas[x * kRows + y];
      if (c)
        col.push_back(*c);
      else
        col.push_back(nullptr);
    }
    grid.push_back(std::move(col));
  }
  return grid.dump();
}

// The refusal is logged once for board and book together, so the message names whichever was
// refused first. Nothing here clears rulesFailed_, so the refusal lasts for the life of this
// object.
bool CellDataMgr::MaySave(const char* what) {
  if (rulesFailed_.empty()) return true;
  if (!refusalLogged_) {
    spdlog::error("{} did not load: the {} is not saved this run", rulesFailed_, what);
    refusalLogged_ = true;
  }
  return false;
}

void CellDataMgr::WriteData() {
  if (MaySave("board")) PlayerSaving::setString(_isReadConfig, BoardText());
}

void CellDataMgr::WriteCollectData() {
  if (!MaySave("collection book")) return;
  nlohmann::ordered_json book = nlohmann::ordered_json::object();
  for (const auto& [species, items] : _collectDatas) {
    nlohmann::ordered_json fam = nlohmann::ordered_json::object();
    // JSON object keys are strings, so ids are written in decimal; ReadCollect parses them back.
    for (const auto& [id, flag] : items) fam[std::to_string(id)] = flag;
    book[std::to_string(species)] = std::move(fam);
  }
  PlayerSaving::setString(_collectKey, book.dump());
}

// Counts from scratch, so no change has to adjust the numbers itself. Boxed and locked items are
// left out, which makes GetDatasNum the number of usable items.
void CellDataMgr::SetDatasNum(bool announce) {
  _datasNum.clear();
  for (const auto& c : _datas)
    if (c && c->ShowType == ShowType::Normal) ++_datasNum[c->Id];
  if (announce) EventDispatcher::Send(EventName::CellItem_Change);
}

// Runs every frame for each free Container on view, so it does not save; a true result tells the
// caller to request that.
bool CellDataMgr::RecoverStep(Index index) {
  CellData* d = GetCellData(index);
  if (!d) return false;
  return d->RecoverStep(ClientTimer::CurTimeStamp());
}
