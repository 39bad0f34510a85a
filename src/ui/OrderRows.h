#pragma once
#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/SimpleItemData.h"
#include "common/TaskData.h"
#include "engine/core/Math.h"
#include "engine/scene/Node.h"

namespace eng {
class Image;
class Text;
class Picture;
class ListView;
}  // namespace eng

// Small pieces the order and collection panels share.
namespace orderui {

// The rows under `parent`: child 0 is the hidden template (built from `desc` when the parent
// has no child yet); rows 1..count are reused or made from the template description, named prefix +
// position (1-based, as the template is 0) and shown; rows past count are hidden.
std::vector<eng::Node*> FillRows(eng::Node* parent, const nlohmann::json& desc, size_t count,
                                 const std::string& prefix);
// Removes every row after the template and makes `count` fresh ones (the collection panels
// rebuild their lists on every filling).
std::vector<eng::Node*> RebuildRows(eng::Node* parent, const nlohmann::json& desc, size_t count,
                                    const std::string& prefix);

// "Icons/" + the catalogue's icon of the item; null for an unknown item.
std::shared_ptr<eng::Picture> ItemIcon(int32_t itemId);
std::shared_ptr<eng::Picture> Picture(const std::string& path);
std::string Localized(const std::string& key);
void PlaySound(const std::string& name);
void SetPicture(eng::Node* node, const std::shared_ptr<eng::Picture>& p);
void SetText(eng::Node* node, const std::string& text);
eng::Color ColorOf(const nlohmann::json& data, const char* key, eng::Color fallback);
// Free items of the id on the board (0 without game data).
int32_t BoardCount(int32_t itemId);

}  // namespace orderui

// Seams to effects and pop-ups of other screens. Defaults: the game's flying star (AnimMgr),
// and the "PopPanel" prompt when that panel exists.
struct OrderPanelHooks {
  // Flies one star from a world position to a node and calls onArrive when it lands.
  static std::function<void(eng::Vec3 from, eng::Node* to, std::function<void()> onArrive)> FlyStar;
  // Shows a short prompt text (the framework's "PopPanel", display mode 2).
  static std::function<void(const std::string& text)> ShowPopTips;
  static void Reset();
};

// One demanded item: its picture and "have/need", have capped at need; the finished style
// once the board holds enough.
class UITaskItem : public eng::Component {
 public:
  int idx = 0;
  SimpleItemData info;
  bool finished = false;
  // Finished and unfinished colours of the numbers, from the panel's data.
  eng::Color finishedColor{0.33f, 0.55f, 0.33f, 1};
  eng::Color unfinishedColor{0.77f, 0.36f, 0.38f, 1};

  void Init(int index, SimpleItemData data);
  // Tap on the item: the collection book of its family.
  void OnClickCategoryCallback();
  std::string NumberText() const;
};

// One order of the strip: the character and its demanded items.
class UIOrderItem : public eng::Component {
 public:
  int idx = 0;
  const TaskData* taskData = nullptr;
  std::vector<UITaskItem*> items;

  // itemDesc: the template of one demanded item row.
  void Init(int index, const TaskData* data, const nlohmann::json& itemDesc, const nlohmann::json& styles);
  // Width the item takes in the strip for that many demanded entries.
  static float WidthFor(size_t entries);
};

namespace orderui {
// A node built from a template description, on its own (for list views that place their items).
std::unique_ptr<eng::Node> MakeFromDesc(const nlohmann::json& desc, const std::string& name);
// Sets a list view up to show `count` items built from `desc`, named prefix + position
// (1-based), each filled by `fill`; `extent` gives each item's length along the list. Hidden
// rows kept for reuse are named prefix + "Pooled".
void SetUpList(eng::ListView* list, const nlohmann::json& desc, const std::string& prefix, int count,
               std::function<float(int)> extent, std::function<void(eng::Node&, int)> fill);
}  // namespace orderui
