/*
 * Fills two windows about an item: CategoryPanel shows what produces it and the collection of its
 * species, ChestPanel what a chest can yield. Both rebuild their rows from JSON templates on each
 * fill and attach a cell component to each row, which looks up its own rule and icon. A tap on a
 * producer cell leads on, to ChestPanel for a chest and to CategoryPanel for other items.
 * Background pictures must be put on a CollectionCell before its init, which reads them.
 */
#include "ui/CategoryPanel.h"
#include "ui/PanelParts.h"

#include <spdlog/spdlog.h>

#include "board/CellDataMgr.h"
#include "catalogue/ItemRules.h"
#include "common/GameData.h"
#include "common/GlobalData.h"
#include "engine/ui/Button.h"
#include "engine/ui/RowLayout.h"
#include "engine/ui/Image.h"
#include "ui/OrderRows.h"
#include "ui/UIMgr.h"

using nlohmann::json;

namespace {

// Looked up afresh on each call and null when there is no game data, so callers have to check it.
ItemRules* rules() {
  GlobalData* g = CurrentGameData();
  return g ? g->ItemRules.get() : nullptr;
}

eng::Image* imageAt(eng::Node* n, const char* path) {
  eng::Node* c = n->findPath(path);
  return c ? c->getComponent<eng::Image>() : nullptr;
}

void onClick(eng::Node* n, std::function<void()> fn) { panel_parts::BindClick(n, std::move(fn)); }

std::vector<std::shared_ptr<eng::Picture>> backgrounds(const json& data) {
  std::vector<std::shared_ptr<eng::Picture>> out;
  if (data.contains("bgSp") && data["bgSp"].is_array())
    for (auto& p : data["bgSp"]) out.push_back(p.is_string() ? orderui::Picture(p.get<std::string>()) : nullptr);
  // Brings the list to three entries, one per bgIndex (0 unlocked, 1 locked, 2 tapped); missing
  // ones are null and leave the cell's picture as it is.
  out.resize(3);
  return out;
}

eng::Vec2 vec2(const json& data, const char* key, eng::Vec2 def) {
  if (!data.contains(key) || !data[key].is_array() || data[key].size() != 2) return def;
  return {data[key][0].get<float>(), data[key][1].get<float>()};
}

template <class T>
std::vector<T*> componentsUnder(eng::Node* parent) {
  std::vector<T*> out;
  if (!parent) return out;
  // Child 0 is passed over, and so are inactive children, so a position in the result is not a
  // child index.
  for (size_t i = 1; i < parent->childCount(); ++i)
    if (parent->child(i)->activeSelf())
      if (auto* c = parent->child(i)->getComponent<T>()) out.push_back(c);
  return out;
}

}  // namespace

void LayOutCollection(const std::vector<eng::Node*>& rows, eng::Vec2 cell, eng::Vec2 gap) {
  for (size_t i = 0; i < rows.size(); ++i) {
    int col = static_cast<int>(i) % CategoryPanel::kPerRow, row = static_cast<int>(i) / CategoryPanel::kPerRow;
    auto& r = rows[i]->rect();
    r.anchorMin = r.anchorMax = {0, 1};
    r.pivot = {0, 1};
    // Measured from the parent's top-left corner with y up, hence the minus. With cells of 190 by
    // 190 and gaps of 40 and 30 the steps are 230 and 220, so column 1 of row 1 lies at (230,
    // -220).
    r.anchoredPosition = {col * (cell.x + gap.x), -row * (cell.y + gap.y)};
  }
}

// ---------------------------------------------------------------- cells

void CategoryParentCell::Init(int32_t id) {
  itemid = id;
  data = rules() ? rules()->GetItemRule(id) : nullptr;
  showsp = imageAt(node(), "Icon");
  tips = node()->findPath("Tips");
  if (showsp) showsp->setPicture(orderui::ItemIcon(id));
  if (tips) tips->setActive(!(data && data->ischest));
  onClick(node(), [this] { ClickOn(); });
}

void CategoryParentCell::ClickOn() {
  if (!data) return;
  // A chest has no family chain to show: its cell opens what the chest can give instead.
  if (data->ischest)
    ShowChestPanel();
  else
    ShowCategoryPanel();
}

void CategoryParentCell::ShowCategoryPanel() {
  if (!UIMgr::Instance) return;
  auto* panel = dynamic_cast<CategoryPanel*>(UIMgr::Instance->getPanel("CategoryPanel"));
  if (!panel) return;
  // Cleared so that the panel on screen plays its show animation again.
  panel->show = false;
  UIMgr::Instance->ShowPanel(panel);
  // The id is passed by value: InitState rebuilds the producer rows, and this cell may be one of
  // them.
  panel->InitState(itemid);
}

void CategoryParentCell::ShowChestPanel() {
  if (!UIMgr::Instance) return;
  auto* panel = dynamic_cast<ChestPanel*>(UIMgr::Instance->getPanel("ChestPanel"));
  if (!panel) return;
  panel->show = false;
  UIMgr::Instance->ShowPanel(panel);
  // chestID must be set before Fill, which reads it for the chest, the name and the yields.
  panel->chestID = itemid;
  panel->Fill();
}

void ChestItemCell::Init(int32_t id) {
  itemid = id;
  data = rules() ? rules()->GetItemRule(id) : nullptr;
  showsp = imageAt(node(), "Icon");
  if (showsp) showsp->setPicture(orderui::ItemIcon(id));
}

void CollectionCell::init(int32_t id, bool unlocked, int32_t ClickID) {
  itemid = id;
  data = rules() ? rules()->GetItemRule(id) : nullptr;
  BG = imageAt(node(), "BG");
  showsp = imageAt(node(), "Icon");
  nextImg = node()->findPath("Next");
  bgIndex = unlocked ? 0 : 1;
  if (showsp) showsp->setPicture(unlocked ? orderui::ItemIcon(id) : orderui::Picture("Icons/questionMark"));
  // The tapped item's background wins over locked and unlocked; a locked one still shows the
  // question mark.
  if (id == ClickID) bgIndex = 2;
  if (BG && bgIndex < static_cast<int>(bgSp.size()) && bgSp[static_cast<size_t>(bgIndex)])
    BG->setPicture(bgSp[static_cast<size_t>(bgIndex)]);
}

// ---------------------------------------------------------------- CategoryPanel

void CategoryPanel::Init() {
  // Taken before the base Init runs, so that it tells the state on entry; the close handler is
  // bound just when moveParent was still null then.
  bool first = moveParent == nullptr;
  UIPanel::Init();
  if (!first) return;
  onClick(Require("Window/CloseBtn"), [this] { ClickHideBtn(); });
}

void CategoryPanel::InitState(int32_t id) {
  itemid = id;
  ItemRules* r = rules();
  const ItemRule* rule = r ? r->GetItemRule(id) : nullptr;
  // From what the producers really yield: the catalogue's own "parents" lists drift from it.
  CategoryIDS = r ? r->GetItemSourceIds(id).value_or(std::vector<int32_t>{}) : std::vector<int32_t>{};
  species = rule ? rule->species : 0;
  orderui::SetText(Require("Window/ItemName"), rule ? orderui::Localized(rule->name) : std::string());

  auto producers = orderui::RebuildRows(Require("Window/Producers/List"), templateData.value("producerCell", json()),
                                        CategoryIDS.size(), "Producer");
  for (size_t i = 0; i < producers.size(); ++i) {
    auto* cell = producers[i]->addComponent<CategoryParentCell>();
    cell->Init(CategoryIDS[i]);
    categoryParent = producers[i];
  }
  if (eng::Node* p = Find("Window/Producers")) p->setActive(!CategoryIDS.empty());
  // A long line of producers shrinks to fit its box rather than running past the frame.
  if (eng::Node* list = Find("Window/Producers/List"); list && !producers.empty()) {
    float spacing = 0;
    if (auto* row = list->getComponent<eng::RowLayout>()) spacing = row->spacing;
    float need = 0;
    for (eng::Node* cell : producers) need += cell->size().x;
    need += spacing * static_cast<float>(producers.size() - 1);
    const float room = list->size().x;
    // Shrinks but does not enlarge. Six cells 160 wide with 20 between them need 960 + 100 = 1060;
    // in a box 848 wide the factor is 0.8.
    const float k = need > room && need > 0 ? room / need : 1.f;
    // Written on each fill that has producers, also when k is 1, so that a shrink left by the
    // previous item is undone.
    list->localScale = {k, k, 1};
  }

  GlobalData* g = CurrentGameData();
  const auto* book = g && g->CellItemDatas ? g->CellItemDatas->GetCollectDatas(species) : nullptr;
  // A null book counts as zero cells, which keeps the loop below from dereferencing it.
  size_t n = book ? book->size() : 0;
  auto rows = orderui::RebuildRows(Require("Window/Collection/Grid"), templateData.value("collectionCell", json()), n,
                                   "Collection");
  auto bg = backgrounds(templateData);
  for (size_t i = 0; i < rows.size(); ++i) {
    auto [cid, obtained] = (*book)[i];
    auto* cell = rows[i]->addComponent<CollectionCell>();
    cell->bgSp = bg;
    spdlog::info("item: {} unlock: {}", cid, obtained ? "True" : "False");
    cell->init(cid, obtained, itemid);
    size_t count = i + 1;
    // The mark leads on to the next cell, so the last of a row and the last of all have none. With
    // n = 6 and, say, four to a row, cells 4 and 6 would go without.
    if (cell->nextImg) cell->nextImg->setActive(!(count % kPerRow == 0 || count == n));
  }
  LayOutCollection(rows, vec2(templateData, "cellSize", {190, 190}), vec2(templateData, "cellGap", {40, 30}));
}

// Read from the nodes, not from a stored list, so the result follows the last rebuild.
std::vector<CollectionCell*> CategoryPanel::Cells() const {
  return componentsUnder<CollectionCell>(Require("Window/Collection/Grid"));
}
std::vector<CategoryParentCell*> CategoryPanel::Producers() const {
  return componentsUnder<CategoryParentCell>(Require("Window/Producers/List"));
}

// ---------------------------------------------------------------- ChestPanel

void ChestPanel::Init() {
  bool first = moveParent == nullptr;
  UIPanel::Init();
  if (!first) return;
  onClick(Require("Window/CloseBtn"), [this] { ClickHideBtn(); });
}

void ChestPanel::InitState(int32_t id) {
  chestID = id;
  Fill();
}

void ChestPanel::Fill() {
  auto chests = orderui::RebuildRows(Require("Window/Chest/List"), templateData.value("chestCell", json()), 1, "Chest");
  chest = chests.empty() ? nullptr : chests[0]->addComponent<ChestItemCell>();
  if (chest) chest->Init(chestID);
  const ItemRule* rule = rules() ? rules()->GetItemRule(chestID) : nullptr;
  orderui::SetText(Require("Window/ItemName"), rule ? orderui::Localized(rule->name) : std::string());
  // Without rules, or with no yields known for the id, the list is empty and no cells are asked
  // for.
  std::vector<int32_t> ids = rules() ? rules()->GetItemProductionIds(chestID).value_or(std::vector<int32_t>{})
                                     : std::vector<int32_t>{};
  auto rows = orderui::RebuildRows(Require("Window/Collection/Grid"), templateData.value("collectionCell", json()),
                                   ids.size(), "Collection");
  auto bg = backgrounds(templateData);
  for (size_t i = 0; i < rows.size(); ++i) {
    auto* cell = rows[i]->addComponent<CollectionCell>();
    cell->bgSp = bg;
    // Yields are shown as unlocked whatever the player has obtained. With chestID as the tapped
    // id, the highlight would go only to a yield equal to the chest itself.
    cell->init(ids[i], true, chestID);
    // A chest's yields are no chain of levels: no arrows between them.
    if (cell->nextImg) cell->nextImg->setActive(false);
  }
  LayOutCollection(rows, vec2(templateData, "cellSize", {190, 190}), vec2(templateData, "cellGap", {40, 30}));
}

std::vector<CollectionCell*> ChestPanel::Cells() const {
  return componentsUnder<CollectionCell>(Require("Window/Collection/Grid"));
}
