#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "board/CellData.h"
#include "board/Index.h"
#include "engine/core/Math.h"
#include "engine/input/PointerHandler.h"
#include "engine/scene/Node.h"
#include "engine/tween/TweenManager.h"

class CellItemMgr;
class CellDataMgr;

namespace eng {
class SpriteRenderer;
class SortingGroup;
class Image;
}  // namespace eng

// One item on the board: its picture and marks, the producer indicator and cooldown dial, the
// selection frame; it reports taps and drops to the merge controller and runs the producers'
// recovery step every frame.
class CellItem : public eng::Component, public eng::PointerHandler {
 public:
  // Drawing layers: resting items on "Default", dragged and flying ones above them.
  static constexpr const char* _selectedLayer = "selected";
  static constexpr const char* kDefaultLayer = "Default";
  static constexpr int kDefaultOrder = 0;
  static constexpr int kSelectedOrder = 10;

  bool IsSelected = false;
  // The tutorial's drag switch.
  bool CanDrag = true;

  // Parts, found by child name when the view is bound.
  eng::Node* _selectedIcon = nullptr;   // "selected"
  eng::Node* _icon = nullptr;           // "icon"
  eng::Node* _leftUpIcon = nullptr;     // "leftup", never shown
  eng::Node* _leftDownIcon = nullptr;   // "leftdown", top-level mark
  eng::Node* _rightUpIcon = nullptr;    // "rigthup", cooldown dial
  eng::Node* _rightUpMask = nullptr;    // "rigthmask", the dial's visible arc
  eng::Node* _rightDownIcon = nullptr;  // "rightdown", needed by an order
  eng::Node* _effectsIcon = nullptr;    // "effects", producer indicator
  eng::Node* _unlockIcon = nullptr;     // "unlock", lock overlay
  eng::Node* _effectSystem = nullptr;   // "Particle System"
  eng::Node* _spineAni = nullptr;       // "spine", merge and cooldown-end burst
  eng::Node* _mergeParticles = nullptr;  // "mergeParticles", petals thrown out by a merge
  eng::Node* _spineAni1 = nullptr;      // "spine1", drag hint

  // Builds an item view with all its parts under `parent`.
  static CellItem* Create(eng::Node& parent, CellItemMgr& mgr);

  void Bind(CellItemMgr* mgr);
  // Shows the data (picture, marks, touch rules, producer indicator) for the cell.
  void SetData(const CellData& data, Index index);
  const std::optional<CellData>& Data() const { return _data; }
  Index GetIndex() const { return _index; }
  void SetIndex(Index index) { _index = index; }

  // Touch rules of the shown lock state: boxes take nothing, locked items taps only.
  bool AcceptsTap() const;
  bool AcceptsDrag() const;

  void SetLayer(bool selected);
  std::string Layer() const;
  void SetSelected(bool selected);

  // Slides to a world position at the board's slide speed; back on "Default" on arrival.
  void SlideTo(eng::Vec3 world, std::function<void()> arrived = {});
  bool Moving() const { return _move.active(); }
  // In flight off its slot (a used consumable): no touch, no recovery.
  void SetFlying(bool flying) { _flying = flying; }
  bool Flying() const { return _flying; }

  // The producer indicator: shown, bobbing and pulsing while a free producer has stock.
  void RefreshIndicator();
  bool IndicatorShown() const;
  void PlayMergeHint();
  void KillMergeHint();
  bool MergeHintRunning() const { return _mergeTween.active(); }
  void ShowDragHint(bool show);
  void SetFinishMark(bool show);
  // The burst on "spine" ("animation2" at a cooldown's end, the merge burst); hidden when done.
  void PlaySpine(const std::string& clip);
  // A merge's pop: the item springs out of the two and petals fly from it.
  void PlayMergePop();
  static constexpr int kMergePetals = 8;
  static constexpr float kPopStart = 0.55f;
  static constexpr float kPetalFlight = 0.55f;

  // The cooldown dial of a drained producer: starts at the share of the cooldown left and
  // runs to 0 by the cooldown's end.
  void SetDial(int64_t now);
  void HideDial(bool animated);
  bool DialShown() const;
  // The visible arc, degrees (the mask's "_Angle").
  float DialAngle() const { return _angle; }

  // --- inputs
  void OnClickStart();
  void OnClickUp();
  void DragBegin();
  void Draging() {}
  // screen: where the finger left the glass.
  void DragEnd(eng::Vec2 screen);
  // The per-frame recovery step of a free recovering producer.
  void Recover();

  // Back to the pool: no picture, marks, data, cell, selection or tweens.
  void SetToPool(eng::Node* pool);

  void update(float dt) override;
  bool wantsPointer(eng::PointerEventType type) const override;
  void onPointerDown(const eng::PointerEvent& e) override;
  void onTap(const eng::PointerEvent& e) override;
  void onDragBegin(const eng::PointerEvent& e) override;
  void onDrag(const eng::PointerEvent& e) override;
  void onDragEnd(const eng::PointerEvent& e) override;

 private:
  void setAngle(float degrees);
  void stopProducerTweens();
  void killAll();

  CellItemMgr* _mgr = nullptr;
  std::optional<CellData> _data;
  Index _index = Index::None();
  Index _drop = Index::None();
  bool _onClick = false;
  bool _flying = false;
  bool _dialSet = false;
  float _angle = 0;
  int64_t _curTimeStamp = 0;
  eng::Vec3 _grab{0, 0, 0};
  eng::Vec3 _effectsRest{0, 0, 0};
  eng::Tween _bounceTween, _clickTween, _producerTween, _mergeTween, _dialTween, _spineTween, _popTween, _move;
};
