#pragma once
#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/scene/Node.h"

namespace eng {
class ListView;
}
class MyScrollView;

// What one cell of a list shows; lists derive their own records from it.
struct ItemData {
  virtual ~ItemData() = default;
};

// One line of a list: its cells' data and the template that draws it.
struct lineData {
  std::vector<std::shared_ptr<ItemData>> datas;
  int PerRowCount = 1;
  std::string lineName;
  int lineType = 0;
};

// One cell of a line.
class ListCell : public eng::Component {
 public:
  virtual void Init(const std::shared_ptr<ItemData>& data, MyScrollView* _view) { data_ = data; }
  // Back to scale one at the line's cell size.
  virtual void UIAdaption(eng::Vec2 baseSize);
  const std::shared_ptr<ItemData>& data() const { return data_; }

  // Cell classes by name, as line templates name them.
  using Maker = std::function<ListCell*(eng::Node&)>;
  static void Register(const std::string& className, Maker maker);
  static ListCell* Make(const std::string& className, eng::Node& node);

 protected:
  std::shared_ptr<ItemData> data_;
};

// Settings of a line for one kind of device.
struct ListLineSettings {
  int perRowCount = 1;
  eng::Vec2 cellBaseSize{200, 200};
  float leftPadding = 0;
  float spacing = 0;
};

// A line of cells under its child "cellparent". The template ("Prefebs/UI/<lineName>") is
//   { "root": node, "cell": node, "cellClass": "ClassName",
//     "phone": {"perRow", "baseSize":[w,h], "left", "spacing"}, "pad": {...},
//     "heightOffeset": 0, "widthOffeset": 0 }
class ListLine : public eng::Component {
 public:
  ListLineSettings phone;
  ListLineSettings pad;
  float heightOffeset = 0;
  float widthOffeset = 0;
  nlohmann::json cellDesc;
  std::string cellClass;

  virtual void Init(const lineData& line, MyScrollView* view);
  const std::vector<ListCell*>& cells() const { return cells_; }
  const ListLineSettings& settings() const { return active_; }

 private:
  bool built_ = false;
  ListLineSettings active_;
  std::vector<ListCell*> cells_;
};

// A list of lines shown through a recycling list view: only the lines in view exist.
class MyScrollView : public eng::Component {
 public:
  std::vector<lineData> lines;
  eng::ListView* collections = nullptr;

  void awake() override;
  virtual void InitData() {}
  virtual void CleanData();
  virtual void InitListView(int totalCount, bool loopList, bool isNeedScroll);
  // Makes the node of a line from the template named by the line and fills it.
  virtual std::unique_ptr<eng::Node> createMyPieces(eng::ListView* galleryListView, int index);
  virtual void RefreshCurrentItemList();
  virtual void RefreshItemIdx(int index);
  // phoneCount on a phone, padCount on a pad.
  static void setPerRowCount(lineData& _curLine, int phoneCount, int padCount);

  // Extent of a line along the list: its cell height plus the line's height offset.
  float LineExtent(int index) const;
};
