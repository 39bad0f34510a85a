/*
 * Measures the active children first, then places them from a running cursor. The axis maps width
 * and height to main and cross once, so the same arithmetic serves rows and columns. It runs anew
 * on each update, which overwrites the anchors, size and position of the children it handles.
 */
#include "engine/ui/RowLayout.h"

#include <vector>

namespace eng {

void RowLayout::layoutNow() {
  Node* self = node();
  if (!self) return;
  Rect pr = self->localRect();
  std::vector<Node*> kids;
  for (auto& c : self->children())
    if (c->activeSelf() && !c->pendingDestroy()) kids.push_back(c.get());

  const bool horiz = axis == LayoutAxis::Horizontal;
  const float innerW = pr.w - padding.left - padding.right;
  const float innerH = pr.h - padding.top - padding.bottom;
  const float innerMain = horiz ? innerW : innerH;
  const float innerCross = horiz ? innerH : innerW;
  const bool controlMain = horiz ? controlChildWidth : controlChildHeight;
  const bool controlCross = horiz ? controlChildHeight : controlChildWidth;
  const float gaps = kids.empty() ? 0 : spacing * float(kids.size() - 1);

  std::vector<Vec2> sizes;
  for (Node* k : kids) {
    Rect r = k->localRect();
    Vec2 s{r.w, r.h};
    // An inner width of 310 with three children and a spacing of 5 gives (310 - 10) / 3 = 100
    // each.
    if (controlMain) (horiz ? s.x : s.y) = kids.empty() ? 0 : std::max(0.f, (innerMain - gaps) / float(kids.size()));
    if (controlCross) (horiz ? s.y : s.x) = std::max(0.f, innerCross);
    sizes.push_back(s);
  }
  float mainTotal = gaps, crossMax = 0;
  for (Vec2 s : sizes) {
    mainTotal += horiz ? s.x : s.y;
    crossMax = std::max(crossMax, horiz ? s.y : s.x);
  }
  content_ = horiz ? Vec2{mainTotal + padding.left + padding.right, crossMax + padding.top + padding.bottom}
                   : Vec2{crossMax + padding.left + padding.right, mainTotal + padding.top + padding.bottom};

  // Relies on the enum being ordered in rows of three: MiddleRight is 5, so 5 % 3 = 2 gives 1 and
  // 5 / 3 = 1 gives 0.5.
  const int ai = int(childAlignment);
  const float hFrac = (ai % 3) * 0.5f;  // 0 left, 0.5 centre, 1 right
  const float vFrac = (ai / 3) * 0.5f;  // 0 upper, 0.5 middle, 1 lower
  const float mainFrac = horiz ? hFrac : vFrac;
  const float crossFrac = horiz ? vFrac : hFrac;

  // Offsets from the parent's top-left corner, x right and y down.
  float cursor = (innerMain - mainTotal) * mainFrac;
  for (size_t i = 0; i < kids.size(); ++i) {
    Node* k = kids[i];
    Vec2 s = sizes[i];
    float mainSize = horiz ? s.x : s.y, crossSize = horiz ? s.y : s.x;
    float cross = (innerCross - crossSize) * crossFrac;
    float left = padding.left + (horiz ? cursor : cross);
    float top = padding.top + (horiz ? cross : cursor);
    RectTransform& rt = k->rect();
    rt.anchorMin = rt.anchorMax = {0, 1};
    rt.sizeDelta = s;
    // The position is that of the pivot, with y up: a top of 10, a height of 40 and a centred
    // pivot give y = -30.
    rt.anchoredPosition = {left + s.x * rt.pivot.x, -top - s.y * (1 - rt.pivot.y)};
    cursor += mainSize + spacing;
  }
}

}  // namespace eng
