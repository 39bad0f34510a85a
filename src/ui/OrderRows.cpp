/*
 * Builds and refills the rows that order panels are made of, and fills order cards with their
 * demanded items. FillRows keeps a hidden template as child 0 with the working rows after it, and
 * UIOrderItem lays out its UITaskItem rows through it; SetUpList instead gives a recycling list
 * view the callbacks to make and fill rows. The small helpers reach pictures, texts and board
 * counts through global services and return null, empty or zero when one is absent.
 * OrderPanelHooks holds replaceable functions for the star flight and the prompt, set to defaults
 * at start-up.
 */
#include "ui/OrderRows.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>

#include "board/CellDataMgr.h"
#include "catalogue/ItemRules.h"
#include "common/GameData.h"
#include "common/GlobalData.h"
#include "content/CommonUtil.h"
#include "engine/core/Services.h"
#include "engine/platform/Resources.h"
#include "engine/tween/TweenManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/ListView.h"
#include "engine/ui/Text.h"
#include "orders/TaskMgr.h"
#include "ui/AnimMgr.h"
#include "ui/AudioMgr.h"
#include "ui/CategoryPanel.h"
#include "ui/LanaguageManager.h"
#include "ui/PanelTemplate.h"
#include "ui/PopPanel.h"
#include "ui/UIMgr.h"

using nlohmann::json;

namespace orderui {

namespace {
// Child 0 is the template and stays inactive. It is built from desc only for an empty parent; an
// existing first child is taken whatever its name. Null means there was neither a child nor an
// object to build from.
eng::Node* templateRow(eng::Node* parent, const json& desc, const std::string& prefix) {
  if (parent->childCount() == 0) {
    if (!desc.is_object()) return nullptr;
    eng::Node* t = PanelTemplate::BuildNode(desc, parent);
    t->setName(prefix + "0");
  }
  eng::Node* t = parent->child(0);
  t->setActive(false);
  return t;
}
}  // namespace

// Row i sits at child i + 1 and is named from 1. With count 2 and five children, children 1 and 2
// are reused and 3 and 4 are hidden for a later fill; with two children, child 1 is reused and one
// more row is built. Reused rows keep their components and listeners, so callers must expect both.
std::vector<eng::Node*> FillRows(eng::Node* parent, const json& desc, size_t count, const std::string& prefix) {
  std::vector<eng::Node*> rows;
  if (!parent || !templateRow(parent, desc, prefix)) return rows;
  for (size_t i = 0; i < count; ++i) {
    eng::Node* row = i + 1 < parent->childCount() ? parent->child(i + 1) : PanelTemplate::BuildNode(desc, parent);
    row->setName(prefix + std::to_string(i + 1));
    row->localScale = {1, 1, 1};
    row->setActive(true);
    rows.push_back(row);
  }
  for (size_t i = count + 1; i < parent->childCount(); ++i) parent->child(i)->setActive(false);
  return rows;
}

std::vector<eng::Node*> RebuildRows(eng::Node* parent, const json& desc, size_t count, const std::string& prefix) {
  if (!parent) return {};
  // Detached at once, not at the end of the frame, so the new rows take their places now.
  while (parent->childCount() > 1) parent->child(parent->childCount() - 1)->detach();
  return FillRows(parent, desc, count, prefix);
}

std::shared_ptr<eng::Picture> Picture(const std::string& path) {
  auto* res = eng::services().resources;
  return res ? res->loadPicture(path) : nullptr;
}

std::shared_ptr<eng::Picture> ItemIcon(int32_t itemId) {
  GlobalData* g = CurrentGameData();
  const ItemRule* rule = g && g->ItemRules ? g->ItemRules->GetItemRule(itemId) : nullptr;
  return rule ? Picture("Icons/" + rule->icon) : nullptr;
}

std::string Localized(const std::string& key) {
  return LanaguageManager::Instance ? LanaguageManager::Instance->GetLocalizedValue(key) : std::string();
}

void PlaySound(const std::string& name) {
  if (AudioMgr::Instance) AudioMgr::Instance->PlaySoundByName(name);
}

// A null picture is passed on to the image, not skipped; a node without an Image is left alone.
void SetPicture(eng::Node* node, const std::shared_ptr<eng::Picture>& p) {
  if (!node) return;
  if (auto* img = node->getComponent<eng::Image>()) img->setPicture(p);
}

void SetText(eng::Node* node, const std::string& text) {
  if (!node) return;
  if (auto* t = node->getComponent<eng::Text>()) t->setText(text);
}

// The fallback covers a missing key and a value that is not a string; any string goes to fromHex.
eng::Color ColorOf(const json& data, const char* key, eng::Color fallback) {
  if (!data.is_object() || !data.contains(key) || !data[key].is_string()) return fallback;
  return eng::Color::fromHex(data[key].get<std::string>().c_str());
}

int32_t BoardCount(int32_t itemId) {
  GlobalData* g = CurrentGameData();
  return g && g->CellItemDatas ? g->CellItemDatas->GetDatasNum(itemId) : 0;
}

}  // namespace orderui

// ---------------------------------------------------------------- hooks

std::function<void(eng::Vec3, eng::Node*, std::function<void()>)> OrderPanelHooks::FlyStar;
std::function<void(const std::string&)> OrderPanelHooks::ShowPopTips;

namespace {
// Must stay below the two hook definitions: statics of one file are initialised in order of
// appearance, and Reset assigns to both.
const bool kHooksSet = [] {
  OrderPanelHooks::Reset();
  return true;
}();
}  // namespace

// Puts both defaults back, so a replacement set by a caller lasts until the next Reset.
void OrderPanelHooks::Reset() {
  // The delivery's star is the game's flying object, trail and all. Without a canvas or a
  // target it lands at once, so the bar still fills.
  FlyStar = [](eng::Vec3 from, eng::Node* to, std::function<void()> onArrive) {
    AnimMgr* anim = to && UIMgr::Instance ? AnimMgr::Ensure() : nullptr;
    if (!anim) {
      if (onArrive) onArrive();
      return;
    }
    anim->CreateFlyObject(from, to->worldPosition(), FlyObjectType::star, 1, FlyType::TaskPanel, std::move(onArrive));
  };
  ShowPopTips = [](const std::string& text) {
    // The prompt panel belongs to another screen; without its template the text is only logged.
    auto* pop = UIMgr::Instance && PanelTemplate::Load("Prefebs/UI/PopPanel")
                    ? dynamic_cast<PopPanel*>(UIMgr::Instance->getPanel("PopPanel"))
                    : nullptr;
    if (!pop) {
      spdlog::info("PopPanel: {}", text);
      return;
    }
    UIMgr::Instance->ShowPanel(pop);
    pop->SetContent(text, 0);
  };
}

// ---------------------------------------------------------------- UITaskItem

void UITaskItem::Init(int index, SimpleItemData data) {
  idx = index;
  info = data;
  // Stock is capped at the demand: 5 on the board for a demand of 3 shows 3/3 and counts as
  // finished, while 2 shows 2/3 and does not.
  int32_t have = std::min(orderui::BoardCount(info.itemID), info.count);
  finished = have >= info.count;
  orderui::SetPicture(node()->findPath("Icon"), orderui::ItemIcon(info.itemID));
  if (eng::Node* num = node()->findPath("Num")) {
    orderui::SetText(num, NumberText());
    if (auto* t = num->getComponent<eng::Text>()) t->color = finished ? finishedColor : unfinishedColor;
  }
  if (eng::Node* tick = node()->findPath("Tick")) tick->setActive(finished);
  if (auto* btn = node()->getComponent<eng::Button>()) {
    // Init runs again on reused rows; without the clearing, one tap would call the handler once
    // for each earlier Init.
    btn->removeAllClickListeners();
    btn->addClickListener([this] { OnClickCategoryCallback(); });
  }
}

std::string UITaskItem::NumberText() const {
  // Counts the board afresh on each call, while finished and the text colour stay as the last Init
  // left them.
  int32_t have = std::min(orderui::BoardCount(info.itemID), info.count);
  return std::to_string(have) + "/" + std::to_string(info.count);
}

void UITaskItem::OnClickCategoryCallback() {
  if (!UIMgr::Instance) return;
  auto* panel = dynamic_cast<CategoryPanel*>(UIMgr::Instance->getPanel("CategoryPanel"));
  if (!panel) return;
  UIMgr::Instance->ShowPanel(panel);
  panel->InitState(info.itemID);
}

// ---------------------------------------------------------------- UIOrderItem

float UIOrderItem::WidthFor(size_t entries) { return 150.f + 104.f * static_cast<float>(entries); }

void UIOrderItem::Init(int index, const TaskData* data, const json& itemDesc, const json& styles) {
  idx = index;
  taskData = data;
  // Cleared before the null check, so a card given no order does not keep the items of its
  // previous one.
  items.clear();
  if (!data) return;
  node()->rect().sizeDelta.x = 0;
  orderui::SetPicture(node()->findPath("Role"), orderui::Picture("roleImage/" + data->characterImage));
  auto demand = TaskMgr::ConvertTaskItemToList(data->taskId, data->demandItem);
  size_t n = demand ? demand->size() : 0;
  // The strip uses the same WidthFor as the list extent, so card and slot agree: two entries give
  // 150 + 2 * 104 = 358, and a background of 348. The height is kept.
  node()->rect().sizeDelta = {WidthFor(n), node()->rect().sizeDelta.y};
  if (eng::Node* bg = node()->findPath("Bg")) bg->rect().sizeDelta.x = WidthFor(n) - 10;
  auto rows = orderui::FillRows(node()->findPath("Items"), itemDesc, n, "TaskItem");
  // A null demand gives n = 0 and so no rows, which keeps the dereference below from being
  // reached.
  for (size_t i = 0; i < rows.size(); ++i) {
    auto* item = rows[i]->getComponent<UITaskItem>();
    if (!item) item = rows[i]->addComponent<UITaskItem>();
    // The colours go in before Init, which applies one of them to the number; without a style
    // entry the item keeps its present colour.
    item->finishedColor = orderui::ColorOf(styles, "finishedColor", item->finishedColor);
    item->unfinishedColor = orderui::ColorOf(styles, "unfinishedColor", item->unfinishedColor);
    item->Init(static_cast<int>(i), (*demand)[i]);
    items.push_back(item);
  }
}

// ---------------------------------------------------------------- list helpers

std::unique_ptr<eng::Node> orderui::MakeFromDesc(const json& desc, const std::string& name) {
  auto holder = std::make_unique<eng::Node>("holder");
  holder->rect();
  eng::Node* n = desc.is_object() ? PanelTemplate::BuildNode(desc, holder.get()) : holder->createChild(name);
  // Takes ownership of the node out of the temporary holder, which would otherwise destroy it on
  // return. A desc that is not an object has produced a plain empty node by then.
  std::unique_ptr<eng::Node> out = n->detach();
  out->setName(name);
  return out;
}

void orderui::SetUpList(eng::ListView* list, const json& desc, const std::string& prefix, int count,
                        std::function<float(int)> extent, std::function<void(eng::Node&, int)> fill) {
  if (!list) return;
  // The callbacks are replaced before setItemCount, so the new count is never drawn with those of
  // an earlier set-up.
  list->extentOf = std::move(extent);
  list->makeItem = [desc, prefix](int index) { return MakeFromDesc(desc, prefix + std::to_string(index + 1)); };
  list->fillItem = [prefix, fill = std::move(fill)](eng::Node& item, int index) {
    // A recycled row still carries the name and scale of its last use, so both are set on each
    // fill; index 0 gets the suffix 1.
    item.setName(prefix + std::to_string(index + 1));
    item.localScale = {1, 1, 1};
    if (fill) fill(item, index);
  };
  list->setItemCount(count, true);
  // Rows the list keeps hidden for reuse give up their position name, so a row's path names
  // the row on screen and never a hidden one left over from a longer list.
  if (eng::Node* content = list->content())
    for (size_t i = 0; i < content->childCount(); ++i)
      if (eng::Node* row = content->child(i); !row->activeSelf()) row->setName(prefix + "Pooled");
}
