#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/UIPanel.h"

namespace eng {
class Image;
class Picture;
}  // namespace eng
struct ItemRule;

// A producer of the chosen item in the category panel; tapping it opens its own family.
class CategoryParentCell : public eng::Component {
 public:
  int32_t itemid = 0;
  const ItemRule* data = nullptr;
  eng::Image* showsp = nullptr;
  eng::Node* tips = nullptr;

  void Init(int32_t id);
  void ClickOn();
  void ShowCategoryPanel();
  void ShowChestPanel();
};

// The chest of the chest panel.
class ChestItemCell : public eng::Component {
 public:
  int32_t itemid = 0;
  const ItemRule* data = nullptr;
  eng::Image* showsp = nullptr;
  void Init(int32_t id);
};

// One item of the collection book: its picture when obtained, a question mark otherwise, and
// the arrow on to the next cell.
class CollectionCell : public eng::Component {
 public:
  int32_t itemid = 0;
  const ItemRule* data = nullptr;
  eng::Image* BG = nullptr;
  // 0 obtained, 1 not obtained, 2 the chosen item.
  std::vector<std::shared_ptr<eng::Picture>> bgSp;
  eng::Image* showsp = nullptr;
  eng::Node* nextImg = nullptr;
  // Which background is on (index into bgSp).
  int bgIndex = -1;

  void init(int32_t id, bool unlocked, int32_t ClickID);
};

// The collection book of a family: the producers of the chosen item and every level of the
// family, obtained ones shown, the others as question marks.
class CategoryPanel : public UIPanel {
 public:
  static constexpr int kPerRow = 4;
  int32_t itemid = 0;
  int32_t species = 0;
  std::vector<int32_t> CategoryIDS;
  eng::Node* categoryParent = nullptr;
  std::string CategoryName;

  std::string ClassName() const override { return "CategoryPanel"; }
  void Init() override;
  void InitState(int32_t id);
  std::vector<CollectionCell*> Cells() const;
  std::vector<CategoryParentCell*> Producers() const;
};

// What a chest yields: the chest itself and every item it can give, all shown.
class ChestPanel : public UIPanel {
 public:
  int32_t chestID = 0;
  ChestItemCell* chest = nullptr;
  std::string chestName;

  std::string ClassName() const override { return "ChestPanel"; }
  void Init() override;
  void InitState(int32_t id);
  // Fills the panel for chestID.
  void Fill();
  std::vector<CollectionCell*> Cells() const;
};

// Places collection cells on a grid of kPerRow columns under their parent.
void LayOutCollection(const std::vector<eng::Node*>& rows, eng::Vec2 cellSize, eng::Vec2 gap);
