#pragma once
#include <array>
#include <functional>

#include "board/Index.h"
#include "engine/core/Math.h"
#include "engine/scene/Node.h"

// The cell an anchor stands for; drops find it through the anchor's hit area (tag "pos").
class CellPos : public eng::Component {
 public:
  Index index;
};

// One invisible anchor per board cell, laid out around the board's centre. The anchors carry
// the hit areas a drop is tested against.
class CellPosMgr {
 public:
  static constexpr const char* kTag = "pos";
  // Builds one anchor under `parent`; null: a plain node with a cell-sized hit area.
  using AnchorTemplate = std::function<eng::Node*(eng::Node& parent, const std::string& name)>;

  CellPosMgr(Index grid, float offset, float yOffset, AnchorTemplate anchorTemplate, eng::Node* parent);

  bool IsRange(Index index) const;
  // The anchor's world position; the board's centre for a cell off the board.
  eng::Vec3 GetPos(Index index) const;
  // The anchor as an offset from the UI canvas's centre, in canvas units.
  eng::Vec3 GetUIPos(Index index) const;
  eng::Node* getCellTrans(Index index) const;
  // Local position of the cell under the anchors' parent.
  eng::Vec3 LocalPos(Index index) const;
  float Offset() const { return _offset; }

 private:
  Index _gird;
  float _offset;
  float _yOffset;
  eng::Node* _parent;
  float _centerPoint_X;
  float _centerPoint_Y;
  std::array<eng::Node*, 7 * 8> _cellsPos{};
};
