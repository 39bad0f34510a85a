/*
 * Places one anchor node per board cell under a parent and answers where a cell lies. The
 * constructor fixes the centre offsets first, since LocalPos reads them while the anchors are
 * being placed, and then fills a flat table of nodes. The position queries go through
 * getCellTrans, which returns null for a cell off the board, so each caller has its own fallback.
 */
#include "board/CellPosMgr.h"

#include <spdlog/spdlog.h>

#include "content/CommonUtil.h"
#include "engine/ui/WorldView.h"

CellPosMgr::CellPosMgr(Index grid, float offset, float yOffset, AnchorTemplate anchorTemplate, eng::Node* parent)
    : _gird(grid), _offset(offset), _yOffset(yOffset), _parent(parent) {
  // The grid's middle, pulled down by the vertical offset: (4.38, 1.67) for 7 × 8 at 1.46.
  _centerPoint_X = _offset * static_cast<float>(_gird.X - 1) / 2.f;
  _centerPoint_Y = _offset * static_cast<float>(_gird.Y - 1) / 2.f + _yOffset;
  if (!_parent) return;
  // The extra limits 7 and 8 are the table's size; a larger grid gets no anchors beyond them.
  for (int32_t x = 0; x < _gird.X && x < 7; ++x)
    for (int32_t y = 0; y < _gird.Y && y < 8; ++y) {
      std::string name = fmt::format("[{0},{1}]", x, y);
      eng::Node* n = anchorTemplate ? anchorTemplate(*_parent, name) : nullptr;
      if (!n) {
        n = _parent->createChild(name);
        n->addComponent<eng::BoxCollider2D>()->size = {_offset, _offset};
      }
      n->setTag(kTag);
      auto* pos = n->getComponent<CellPos>();
      if (!pos) pos = n->addComponent<CellPos>();
      pos->index = {x, y};
      n->localPosition = LocalPos({x, y});
      // Eight slots per column: [2,3] lands in slot 2 * 8 + 3 = 19.
      _cellsPos[static_cast<size_t>(x) * 8 + static_cast<size_t>(y)] = n;
    }
}

bool CellPosMgr::IsRange(Index i) const { return i.X >= 0 && i.X < _gird.X && i.Y >= 0 && i.Y < _gird.Y; }

eng::Vec3 CellPosMgr::LocalPos(Index i) const {
  // Y is negated because rows count downwards.
  return {_offset * static_cast<float>(i.X) - _centerPoint_X, -(_offset * static_cast<float>(i.Y) - _centerPoint_Y), 0};
}

eng::Node* CellPosMgr::getCellTrans(Index i) const {
  if (!IsRange(i) || i.X >= 7 || i.Y >= 8) return nullptr;
  return _cellsPos[static_cast<size_t>(i.X) * 8 + static_cast<size_t>(i.Y)];
}

eng::Vec3 CellPosMgr::GetPos(Index i) const {
  if (eng::Node* n = getCellTrans(i)) return n->worldPosition();
  spdlog::error("CellPosMgr: no anchor at [{},{}]", i.X, i.Y);
  return _parent ? _parent->worldPosition() : eng::Vec3{};
}

eng::Vec3 CellPosMgr::GetUIPos(Index i) const {
  if (eng::Node* n = getCellTrans(i)) return CommonUtil::WorldToUIPos(n);
  return {};
}
