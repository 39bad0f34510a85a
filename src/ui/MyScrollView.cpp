/*
 * Shows a vector of lines through a recycling list view. InitListView installs callbacks that look
 * a line up by index to give its extent, its kind, a new node or a fresh fill. createMyPieces
 * builds the node from the line's JSON template and copies the settings onto a ListLine, whose
 * Init makes the cells once and afterwards only rebinds data. The lines have to be in place before
 * InitListView is called, because the callbacks read them by index.
 */
#include "ui/MyScrollView.h"

#include <spdlog/spdlog.h>

#include <cmath>
#include <map>

#include "content/CommonUtil.h"
#include "engine/ui/ListView.h"
#include "engine/ui/RowLayout.h"
#include "ui/PanelTemplate.h"

using nlohmann::json;

namespace {

std::map<std::string, ListCell::Maker>& cellMakers() {
  static std::map<std::string, ListCell::Maker> m;
  return m;
}

// Line templates are read and cached like panel templates.
const json* lineTemplate(const std::string& name) {
  // The returned pointer outlives the local shared_ptr only because the template cache holds
  // another reference, so it must not be kept across PanelTemplate::ClearCache.
  auto t = PanelTemplate::Load("Prefebs/UI/" + name);
  return t ? &t->document() : nullptr;
}

// Values in d stand for keys the template leaves out; a baseSize that is not a two-entry array
// also keeps the default.
ListLineSettings readSettings(const json& j, ListLineSettings d) {
  if (!j.is_object()) return d;
  d.perRowCount = j.value("perRow", d.perRowCount);
  if (j.contains("baseSize") && j["baseSize"].is_array() && j["baseSize"].size() == 2)
    d.cellBaseSize = {j["baseSize"][0].get<float>(), j["baseSize"][1].get<float>()};
  d.leftPadding = j.value("left", d.leftPadding);
  d.spacing = j.value("spacing", d.spacing);
  return d;
}

}  // namespace

void ListCell::UIAdaption(eng::Vec2 baseSize) {
  node()->localScale = {1, 1, 1};
  node()->rect().sizeDelta = baseSize;
}

void ListCell::Register(const std::string& className, Maker maker) { cellMakers()[className] = std::move(maker); }

ListCell* ListCell::Make(const std::string& className, eng::Node& node) {
  auto it = cellMakers().find(className);
  // A name without a registered maker, the empty one included, gets a plain ListCell that just
  // stores its data.
  if (it != cellMakers().end()) return it->second(node);
  return node.addComponent<ListCell>();
}

void ListLine::Init(const lineData& line, MyScrollView* view) {
  eng::Node* row = node()->findPath("cellparent");
  if (!built_) {
    built_ = true;
    // Device settings are fixed on the first Init; changing phone or pad afterwards has no effect
    // on this line.
    active_ = CommonUtil::isPad() ? pad : phone;
    eng::Vec2 base = active_.cellBaseSize;
    // Three cells of 200 with a widthOffeset of 20 give 3 * 200 + 20 = 620; left padding and
    // spacing add nothing to this width.
    node()->rect().sizeDelta = {base.x * active_.perRowCount + widthOffeset, base.y + heightOffeset};
    if (!row) {
      row = node()->createChild("cellparent");
      row->rect().anchorMin = {0, 0};
      row->rect().anchorMax = {1, 1};
      row->rect().sizeDelta = {0, 0};
    }
    auto* layout = row->getComponent<eng::RowLayout>();
    if (!layout) layout = row->addComponent<eng::RowLayout>();
    layout->padding.left = std::floor(active_.leftPadding);
    layout->spacing = std::floor(active_.spacing);
    for (int i = 0; i < active_.perRowCount; ++i) {
      eng::Node* cellNode = cellDesc.is_object() ? PanelTemplate::BuildNode(cellDesc, row) : row->createChild("cell");
      cellNode->setName("cell" + std::to_string(i));
      cells_.push_back(ListCell::Make(cellClass, *cellNode));
    }
  }
  for (size_t i = 0; i < cells_.size(); ++i) {
    ListCell* cell = cells_[i];
    // With three cells and two records the third cell is hidden, and a null record hides its cell
    // too. Records beyond the cell count are not shown.
    bool has = i < line.datas.size() && line.datas[i];
    cell->node()->setActive(has);
    if (!has) continue;
    cell->Init(line.datas[i], view);
    // Runs after the cell's Init so that the line's cell size and scale one win over whatever Init
    // left behind.
    cell->UIAdaption(active_.cellBaseSize);
  }
}

void MyScrollView::awake() {
  collections = node()->getComponent<eng::ListView>();
  if (!collections) collections = node()->addComponent<eng::ListView>();
}

void MyScrollView::CleanData() {
  if (collections) collections->clearPool();
}

float MyScrollView::LineExtent(int index) const {
  if (index < 0 || index >= static_cast<int>(lines.size())) return 0;
  const json* t = lineTemplate(lines[static_cast<size_t>(index)].lineName);
  if (!t) return 0;
  ListLineSettings s = readSettings(CommonUtil::isPad() ? t->value("pad", json()) : t->value("phone", json()), {});
  return s.cellBaseSize.y + t->value("heightOffeset", 0.0f);
}

void MyScrollView::InitListView(int totalCount, bool loopList, bool isNeedScroll) {
  // Lets a caller set the list up before awake has run on this component.
  if (!collections) awake();
  // The recycling view has no wrap-around mode: a looped list shows its lines once.
  (void)loopList;
  // The callbacks read lines at call time, so replaced records show up on the next fill without
  // installing the callbacks again.
  collections->extentOf = [this](int index) { return LineExtent(index); };
  collections->kindOf = [this](int index) {
    return index >= 0 && index < static_cast<int>(lines.size()) ? lines[static_cast<size_t>(index)].lineName
                                                                 : std::string();
  };
  collections->makeItem = [this](int index) { return createMyPieces(collections, index); };
  collections->fillItem = [this](eng::Node& item, int index) {
    if (index < 0 || index >= static_cast<int>(lines.size())) return;
    if (auto* line = item.getComponent<ListLine>()) line->Init(lines[static_cast<size_t>(index)], this);
  };
  collections->inertia = isNeedScroll;
  // The count is the caller's and must not exceed lines.size(): createMyPieces uses at(), which
  // throws beyond the end.
  collections->setItemCount(totalCount, true);
}

std::unique_ptr<eng::Node> MyScrollView::createMyPieces(eng::ListView*, int index) {
  const lineData& data = lines.at(static_cast<size_t>(index));
  // BuildNode needs a parent, so a temporary holder stands in; detach then passes ownership of the
  // line to the caller and the holder dies on return. Cells are made later, when fillItem calls
  // ListLine::Init.
  auto holder = std::make_unique<eng::Node>("holder");
  holder->rect();
  const json* t = lineTemplate(data.lineName);
  if (!t) spdlog::error("line template {} is missing or does not parse", data.lineName);
  eng::Node* lineNode = t && t->contains("root") ? PanelTemplate::BuildNode((*t)["root"], holder.get())
                                                 : holder->createChild(data.lineName);
  auto* line = lineNode->addComponent<ListLine>();
  if (t) {
    line->phone = readSettings(t->value("phone", json()), line->phone);
    // Starts from the phone settings just read, so a pad block holding only perRow keeps the
    // phone's baseSize. Swapping these two lines would lose that.
    line->pad = readSettings(t->value("pad", json()), line->phone);
    line->heightOffeset = t->value("heightOffeset", 0.0f);
    line->widthOffeset = t->value("widthOffeset", 0.0f);
    line->cellDesc = t->value("cell", json());
    line->cellClass = t->value("cellClass", "");
  }
  std::unique_ptr<eng::Node> out = lineNode->detach();
  out->setName(data.lineName);
  return out;
}

void MyScrollView::RefreshCurrentItemList() {
  if (collections) collections->refreshItems();
}

void MyScrollView::RefreshItemIdx(int index) {
  if (collections) collections->refreshItem(index);
}

void MyScrollView::setPerRowCount(lineData& _curLine, int phoneCount, int padCount) {
  _curLine.PerRowCount = CommonUtil::isPad() ? padCount : phoneCount;
}
