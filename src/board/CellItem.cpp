/*
 * Shows one board item and turns touches on it into game events. Create builds the node tree, Bind
 * looks its parts up by name, and SetData copies a cell's state and shows the parts that fit it.
 * From then on update calls Recover each frame, which advances the model's stock and drives the
 * cooldown dial and the producer effects. Taps and drags leave as events carrying cell indices,
 * and the views themselves do not change the board for them. Views are reused: SetToPool stops
 * every animation and clears the state so that a later SetData starts afresh.
 */
#include "board/CellItem.h"

#include <spdlog/spdlog.h>

#include <cmath>

#include "board/CellDataMgr.h"
#include "board/CellItemMgr.h"
#include "board/IGamePanels.h"
#include "common/ClientTimer.h"
#include "common/EventDispatcher.h"
#include "common/EventName.h"
#include "engine/core/Services.h"
#include "engine/platform/Resources.h"
#include "engine/ui/Image.h"
#include "engine/ui/WorldView.h"

namespace {

// May be null when no tween service is running; callers check and then go straight to the final
// state or skip the animation.
eng::TweenManager* tweens() { return eng::services().tweens; }

std::shared_ptr<eng::Picture> picture(const std::string& path) {
  auto* res = eng::services().resources;
  return res ? res->loadPicture(path) : nullptr;
}

// A null pic leaves the renderer without a picture, as for the icon, whose picture arrives with
// SetData.
eng::SpriteRenderer* sprite(eng::Node& parent, const char* name, const char* pic, float size, int order,
                            eng::Vec3 at = {}) {
  eng::Node* n = parent.createChild(name);
  n->localPosition = at;
  auto* sr = n->addComponent<eng::SpriteRenderer>();
  if (pic) sr->picture = picture(pic);
  sr->size = {size, size};
  sr->sortingOrder = order;
  return sr;
}

void setSprite(eng::Node* n, std::shared_ptr<eng::Picture> p) {
  if (!n) return;
  if (auto* sr = n->getComponent<eng::SpriteRenderer>()) sr->picture = std::move(p);
}

// Acts only on a real change, so refreshes can call it repeatedly without switching nodes again.
// Missing parts are ignored.
void setShown(eng::Node* n, bool shown) {
  if (n && n->activeSelf() != shown) n->setActive(shown);
}

// Inner drawing orders of an item's parts (the whole item draws at its layer's order).
enum Order { kHint = -1, kFrame = 0, kIcon = 1, kLock = 2, kMark = 3, kSparkle = 4, kBurst = 5 };

}  // namespace

// ---------------------------------------------------------------- building

CellItem* CellItem::Create(eng::Node& parent, CellItemMgr& mgr) {
  // The child names are the contract with Bind, which finds each part by the same string. A name
  // has to be changed in both places, odd spellings included.
  eng::Node* n = parent.createChild("item");
  n->setTag("CellItem");
  n->addComponent<eng::SortingGroup>()->sortingOrder = kDefaultOrder;
  // Slightly smaller than the cell spacing, which leaves a narrow gap between the touch areas of
  // neighbours.
  n->addComponent<eng::BoxCollider2D>()->size = {CellItemMgr::kSpacing * 0.96f, CellItemMgr::kSpacing * 0.96f};

  sprite(*n, "spine1", "UI/Board/drag_hint", 1.56f, kHint);
  sprite(*n, "selected", "UI/Board/selected", 1.5f, kFrame);
  sprite(*n, "icon", nullptr, 1.22f, kIcon);
  sprite(*n, "unlock", "UI/Board/lock_overlay", 1.36f, kLock);
  n->createChild("leftup");
  sprite(*n, "leftdown", "UI/Board/mark_top", 0.5f, kMark, {-0.47f, -0.47f});
  // Top right, clear of the level number the item pictures carry bottom right.
  sprite(*n, "rightdown", "UI/Board/mark_order", 0.5f, kMark, {0.47f, 0.47f});
  eng::SpriteRenderer* dial = sprite(*n, "rigthup", "UI/Board/dial_bg", 0.6f, kMark, {0.43f, 0.43f});
  eng::Node* mask = dial->node()->createChild("rigthmask");
  mask->setSize({0.46f, 0.46f});
  auto* arc = mask->addComponent<eng::Image>(picture("UI/Board/dial_fill"));
  // The dial is a filled circle whose shown part is set by setAngle: a fill of 1 is the whole
  // circle, 0 is nothing.
  arc->type = eng::ImageType::Filled;
  arc->fillMethod = eng::FillMethod::Radial360;
  arc->fillOrigin = eng::FillOrigin::Top;
  arc->fillClockwise = true;
  // Keeps the dial picture from taking pointer events meant for the item under it.
  arc->raycastTarget = false;
  eng::Node* effects = n->createChild("effects");
  sprite(*effects, "flag", "UI/Board/producer_flag", 0.46f, kMark, {-0.46f, 0.44f});
  eng::Node* particles = n->createChild("Particle System");
  const eng::Vec3 sparkles[3] = {{-0.38f, 0.12f}, {0.4f, 0.3f}, {0.2f, -0.42f}};
  const float sizes[3] = {0.26f, 0.2f, 0.16f};
  for (int i = 0; i < 3; ++i) sprite(*particles, "sparkle", "UI/Board/sparkle", sizes[i], kSparkle, sparkles[i]);
  sprite(*n, "spine", "UI/Board/merge_burst", 1.9f, kBurst);
  eng::Node* petals = n->createChild("mergeParticles");
  for (int i = 0; i < kMergePetals; ++i) sprite(*petals, "petal", "UI/Board/merge_petal", 0.3f, kBurst);

  auto* item = n->addComponent<CellItem>();
  item->Bind(&mgr);
  return item;
}

void CellItem::Bind(CellItemMgr* mgr) {
  _mgr = mgr;
  eng::Node* n = node();
  _selectedIcon = n->find("selected");
  _icon = n->find("icon");
  _leftUpIcon = n->find("leftup");
  _leftDownIcon = n->find("leftdown");
  _rightUpIcon = n->find("rigthup");
  _rightUpMask = _rightUpIcon ? _rightUpIcon->find("rigthmask") : nullptr;
  _rightDownIcon = n->find("rightdown");
  _effectsIcon = n->find("effects");
  _unlockIcon = n->find("unlock");
  _effectSystem = n->find("Particle System");
  _spineAni = n->find("spine");
  _spineAni1 = n->find("spine1");
  _mergeParticles = n->find("mergeParticles");
  // The rest position is recorded before any tween moves the node; stopProducerTweens and
  // SetToPool put it back there.
  if (_effectsIcon) _effectsRest = _effectsIcon->localPosition;
  // Everything but the icon starts hidden, and SetData and the effects switch on what is needed.
  for (eng::Node* part : {_selectedIcon, _leftUpIcon, _leftDownIcon, _rightUpIcon, _rightDownIcon, _effectsIcon,
                          _unlockIcon, _effectSystem, _spineAni, _spineAni1, _mergeParticles})
    setShown(part, false);
}

// ---------------------------------------------------------------- what it shows

void CellItem::SetData(const CellData& data, Index index) {
  // The view works on its own copy of the cell. Recover refreshes that copy after it steps the
  // model, while other changes need a new SetData.
  _data = data;
  _index = index;
  // A boxed item shows the common lock picture, so the item inside stays hidden from the player.
  setSprite(_icon, picture(data.ShowType == ShowType::BoxUnlock ? "Icons/lock0" : "Icons/" + data.Icon));
  setShown(_unlockIcon, data.ShowType == ShowType::Unlock);
  setShown(_leftUpIcon, false);
  setShown(_leftDownIcon, data.Level == data.MaxLevel && data.ShowType == ShowType::Normal);
  // The order mark is only cleared here, for items that are not free. Switching it on is left to
  // SetFinishMark.
  if (data.ShowType != ShowType::Normal) setShown(_rightDownIcon, false);
  // For a free Container the dial is left alone, so a running cooldown survives a data refresh;
  // Recover sets it up or takes it down.
  if (!data.IsFreeContainer()) HideDial(false);
  RefreshIndicator();
}

// A locked item can be tapped but not dragged, and a boxed one accepts neither.
bool CellItem::AcceptsTap() const { return _data && _data->ShowType != ShowType::BoxUnlock; }
bool CellItem::AcceptsDrag() const { return _data && _data->ShowType == ShowType::Normal; }

void CellItem::SetLayer(bool selected) {
  if (auto* g = node()->getComponent<eng::SortingGroup>()) g->sortingOrder = selected ? kSelectedOrder : kDefaultOrder;
}

std::string CellItem::Layer() const {
  auto* g = node()->getComponent<eng::SortingGroup>();
  return g && g->sortingOrder == kSelectedOrder ? _selectedLayer : kDefaultLayer;
}

void CellItem::SetSelected(bool selected) {
  IsSelected = selected;
  setShown(_selectedIcon, selected);
  if (!selected) {
    // A click bounce stopped midway would leave the item at an odd size, so the scale is reset
    // along with it.
    _clickTween.kill();
    node()->localScale = {1, 1, 1};
  }
}

// Moves at constant speed, so the time grows with the distance. When the item is already there or
// no tween service runs, it lands at once and arrived is called before this method returns.
void CellItem::SlideTo(eng::Vec3 world, std::function<void()> arrived) {
  _move.kill();
  eng::Vec3 from = node()->worldPosition();
  float seconds = (world - from).length() / CellItemMgr::kSlideSpeed;
  auto land = [this, arrived = std::move(arrived)] {
    // The normal drawing order is restored before arrived runs, because the callback may hand this
    // view on to other use.
    SetLayer(false);
    if (arrived) arrived();
  };
  if (!tweens() || seconds <= 0) {
    node()->setWorldPosition(world);
    land();
    return;
  }
  // Drawn above the other items while it travels across them.
  SetLayer(true);
  _move = tweens()->moveWorld(node(), world, seconds).setEase(eng::Ease::Linear).onComplete(std::move(land));
}

void CellItem::stopProducerTweens() {
  _bounceTween.kill();
  _producerTween.kill();
  if (_effectsIcon) _effectsIcon->localPosition = _effectsRest;
  // The merge hint scales the same icon, so its size is left alone while that hint runs.
  if (_icon && !_mergeTween.active()) _icon->localScale = {1, 1, 1};
  setShown(_effectSystem, false);
}

// May be called at any time: tweens already running are kept, and only missing ones are started.
// An item that is not a free producer, or one with no stock, loses its flag, sparkles and pulse.
void CellItem::RefreshIndicator() {
  bool producer = _data && _data->IsProducer() && _data->ShowType == ShowType::Normal;
  if (!producer || _data->CurStock == 0) {
    setShown(_effectsIcon, false);
    stopProducerTweens();
    return;
  }
  setShown(_effectsIcon, true);
  setShown(_effectSystem, true);
  eng::TweenManager* tw = tweens();
  if (!tw) return;
  if (!_bounceTween.active()) {
    _effectsIcon->localPosition = _effectsRest;
    // Only the height changes, between the rest position and 0.1; x and z stay at rest.
    _bounceTween = tw->moveLocal(_effectsIcon, {_effectsRest.x, 0.1f, _effectsRest.z}, 1.f)
                       .setEase(eng::Ease::InOutSine)
                       .setLoops(-1, eng::LoopType::Yoyo);
  }
  // The pulse and the merge hint both drive the icon's scale, so the pulse waits until the hint
  // has ended.
  if (!_producerTween.active() && !_mergeTween.active() && _icon) {
    _icon->localScale = {1, 1, 1};
    eng::Sequence s = tw->sequence(_icon);
    s.append(tw->scaleTo(_icon, {1.1f, 1.1f, 1}, 0.3f)).append(tw->scaleTo(_icon, {1, 1, 1}, 0.3f)).appendInterval(2.f);
    s.setLoops(-1, eng::LoopType::Yoyo);
    _producerTween = s;
  }
}

bool CellItem::IndicatorShown() const { return _effectsIcon && _effectsIcon->activeSelf(); }

// Takes over the icon's scale, which is why the producer pulse is killed first. Each forward pass
// waits 3 s and then wobbles for 0.3 + 0.3 + 0.2 + 0.2 = 1 s, so nothing is seen in the first
// three seconds.
void CellItem::PlayMergeHint() {
  eng::TweenManager* tw = tweens();
  _producerTween.kill();
  _mergeTween.kill();
  if (!_icon) return;
  _icon->localScale = {1, 1, 1};
  if (!tw) return;
  eng::Sequence s = tw->sequence(_icon);
  s.appendInterval(3.f)
      .append(tw->scaleTo(_icon, {1.2f, 1.2f, 1}, 0.3f))
      .append(tw->scaleTo(_icon, {0.95f, 0.95f, 1}, 0.3f))
      .append(tw->scaleTo(_icon, {1.05f, 1.05f, 1}, 0.2f))
      .append(tw->scaleTo(_icon, {1, 1, 1}, 0.2f));
  s.setLoops(-1, eng::LoopType::Yoyo);
  _mergeTween = s;
}

void CellItem::KillMergeHint() {
  // Without a running hint nothing is touched, so a producer's own pulse is not interrupted.
  if (!_mergeTween.active()) return;
  // Has to come before RefreshIndicator, which does not start the pulse while the hint is active.
  _mergeTween.kill();
  if (_icon) _icon->localScale = {1, 1, 1};
  // A producer goes back to its own pulse.
  RefreshIndicator();
}

void CellItem::ShowDragHint(bool show) { setShown(_spineAni1, show); }

void CellItem::SetFinishMark(bool show) { setShown(_rightDownIcon, show); }

// Every clip plays the same burst, growing from 0.5 to 1.25 while it fades out over 0.6 s. The
// clip name "animation" adds the merge pop on top.
void CellItem::PlaySpine(const std::string& clip) {
  if (!_spineAni) return;
  spdlog::debug("[{},{}] spine {}", _index.X, _index.Y, clip);
  _spineTween.kill();
  setShown(_spineAni, true);
  auto* sr = _spineAni->getComponent<eng::SpriteRenderer>();
  _spineAni->localScale = {0.5f, 0.5f, 1};
  // The previous burst ended fully transparent, so opacity has to be restored before the next one.
  if (sr) sr->color.a = 1;
  eng::TweenManager* tw = tweens();
  if (!tw) {
    // With nothing to animate it, the burst would stay on screen, so it is hidden again at once.
    setShown(_spineAni, false);
    return;
  }
  eng::Sequence s = tw->sequence(_spineAni);
  s.append(tw->scaleTo(_spineAni, {1.25f, 1.25f, 1}, 0.6f).setEase(eng::Ease::OutCubic));
  // The join makes the fade run alongside the growth; the callback that hides the node follows
  // once both are over.
  s.join(tw->value(1.f, 0.f, 0.6f, [sr](float a) { if (sr) sr->color.a = a; }, _spineAni).setEase(eng::Ease::InQuad));
  s.appendCallback([this] { setShown(_spineAni, false); });
  _spineTween = s;
  if (clip == "animation") PlayMergePop();
}

// Scales the whole item, unlike the pulse and the hint, which scale only the icon. It stops the
// click bounce because both write the node's scale.
void CellItem::PlayMergePop() {
  eng::TweenManager* tw = tweens();
  if (!tw) return;
  // The new item pops out of the two: small, past its size, back.
  _clickTween.kill();
  _popTween.kill();
  node()->localScale = {kPopStart, kPopStart, 1};
  eng::Sequence pop = tw->sequence(node());
  pop.append(tw->scaleTo(node(), {1.22f, 1.22f, 1}, 0.12f).setEase(eng::Ease::OutQuad));
  pop.append(tw->scaleTo(node(), {0.94f, 0.94f, 1}, 0.1f).setEase(eng::Ease::InOutQuad));
  pop.append(tw->scaleTo(node(), {1, 1, 1}, 0.1f).setEase(eng::Ease::InOutQuad));
  _popTween = pop;
  if (!_mergeParticles) return;
  setShown(_mergeParticles, true);
  // Petals thrown out round the cell, turning and fading; they stay over its own square.
  const auto& petals = _mergeParticles->children();
  for (size_t i = 0; i < petals.size(); ++i) {
    eng::Node* p = petals[i].get();
    // The petals are reused for every pop, so a flight still running is stopped before the petal
    // returns to its starting pose.
    tw->kill(p, false);
    // Spreads the petals evenly round the circle with a small offset, in radians. With 8 petals,
    // number 2 stands at 2 / 8 + 0.06 = 0.31 of a turn, about 112 degrees.
    const float a = (static_cast<float>(i) / petals.size() + 0.06f) * 6.2831853f;
    // Even petals fly farther than odd ones, which forms two rings.
    const float d = i % 2 ? 0.58f : 0.78f;
    p->localPosition = {std::cos(a) * 0.2f, std::sin(a) * 0.2f, 0};
    // Converts radians to degrees, so each petal starts turned to its own direction of flight.
    p->localRotation = a * 57.29578f;
    p->localScale = {1, 1, 1};
    p->setActive(true);
    auto* sr = p->getComponent<eng::SpriteRenderer>();
    // Three tints take turns: slightly less green, slightly less blue, then plain white. Opacity
    // returns to 1 after the last fade.
    if (sr) sr->color = {1, i % 3 == 0 ? 0.93f : 1.f, i % 3 == 1 ? 0.85f : 1.f, 1};
    eng::Sequence fly = tw->sequence(p);
    fly.append(tw->moveLocal(p, {std::cos(a) * d, std::sin(a) * d, 0}, kPetalFlight).setEase(eng::Ease::OutCubic));
    fly.join(tw->rotateTo(p, p->localRotation + (i % 2 ? 160.f : -160.f), kPetalFlight));
    fly.join(tw->scaleTo(p, {0.45f, 0.45f, 1}, kPetalFlight).setEase(eng::Ease::InQuad));
    fly.join(tw->value(1.f, 0.f, kPetalFlight, [sr](float v) { if (sr) sr->color.a = v; }, p).setEase(eng::Ease::InQuad));
    fly.appendCallback([p] { p->setActive(false); });
  }
}

// ---------------------------------------------------------------- cooldown dial

void CellItem::setAngle(float degrees) {
  // The angle is remembered so that HideDial can wind down from where the dial stands; 90 degrees
  // is a fill of 0.25.
  _angle = degrees;
  if (_rightUpMask)
    if (auto* img = _rightUpMask->getComponent<eng::Image>()) img->fillAmount = degrees / 360.f;
}

bool CellItem::DialShown() const { return _rightUpIcon && _rightUpIcon->activeSelf(); }

// Shows the remaining cooldown as a share of MaxStock * RecoverSpeed seconds. With 10 and 6 the
// full circle is 60 s; with 14,200 ms left, rounded up to 15 s, the dial starts at 15 * 360 / 60 =
// 90 degrees and runs to 0 in 15 s.
void CellItem::SetDial(int64_t now) {
  if (!_data || _data->DataType != DataType::Container) return;
  // Multiplied as double, so large catalogue values cannot overflow int32.
  const double total = static_cast<double>(_data->MaxStock) * _data->RecoverSpeed;
  const double left = std::ceil(static_cast<double>(_data->RecoverAllTimeNode - now) / 1000.0);
  _dialTween.kill();
  // Set even when there is nothing to show, otherwise Recover would call SetDial again on every
  // frame of the cooldown.
  _dialSet = true;
  if (total <= 0 || left <= 0) return;
  setShown(_rightUpIcon, true);
  float start = static_cast<float>(left * 360.0 / total);
  setAngle(start);
  if (eng::TweenManager* tw = tweens())
    _dialTween = tw->value(start, 0.f, static_cast<float>(left), [this](float a) { setAngle(a); }, _rightUpIcon)
                     .setEase(eng::Ease::Linear);
}

void CellItem::HideDial(bool animated) {
  // Cleared even if the dial is already hidden, so the next cooldown sets it up anew. It also
  // keeps Recover from restarting the animated wind-down each frame.
  _dialSet = false;
  if (!DialShown()) return;
  _dialTween.kill();
  eng::TweenManager* tw = tweens();
  if (!animated || !tw) {
    setAngle(0);
    setShown(_rightUpIcon, false);
    return;
  }
  // Starts from the current angle, so the dial closes without a jump; it is hidden only once it
  // reaches zero.
  _dialTween = tw->value(_angle, 0.f, 0.2f, [this](float a) { setAngle(a); }, _rightUpIcon)
                   .setEase(eng::Ease::Linear)
                   .onComplete([this] { setShown(_rightUpIcon, false); });
}

// ---------------------------------------------------------------- recovery

void CellItem::Recover() {
  // Called every frame, so the cheap reasons to do nothing come first: no board, no item, or a
  // view in flight.
  if (!_mgr || !_mgr->Model() || !_data || _flying) return;
  CellDataMgr& model = *_mgr->Model();
  // Decisions are made on the live cell in the model, not on this view's copy, which may lag
  // behind it.
  CellData* d = model.GetCellData(_index);
  if (!d || !d->IsFreeContainer()) return;
  const int64_t now = ClientTimer::CurTimeStamp();
  _curTimeStamp = now;
  if (d->CurStock > 0) {
    // Stock is back: a dial still up winds down.
    if (DialShown() && _dialSet) HideDial(true);
    // Below its maximum the stock refills by at most one unit per frame. The flag needs no
    // refresh, since the item had stock before the step.
    if (d->CurStock < d->MaxStock && model.RecoverStep(_index)) {
      _data = *d;
      EventDispatcher::Send(EventName::WriteCellData);
    }
    return;
  }
  if (now < d->RecoverAllTimeNode) {
    // The dial is started once per cooldown and then runs on its own tween.
    if (!_dialSet) SetDial(now);
    return;
  }
  if (model.RecoverStep(_index)) {
    // The copy must be updated before RefreshIndicator below, which reads its stock; with the old
    // zero the producer flag would stay hidden.
    _data = *d;
    HideDial(false);
    PlaySpine("animation2");
    RefreshIndicator();
    EventDispatcher::Send(EventName::WriteCellData);
    // Sent only when the step really brought stock back, not for every change of state.
    if (d->CurStock > 0) EventDispatcher::Send(EventName::Producer_Back, _index);
  }
}

void CellItem::update(float) { Recover(); }

// ---------------------------------------------------------------- taps and drags

void CellItem::OnClickStart() { _onClick = true; }

// Counts as a tap only after OnClickStart. Clearing the mark here and in DragEnd keeps one press
// from being counted twice.
void CellItem::OnClickUp() {
  if (!_onClick || !_mgr) return;
  _onClick = false;
  GamePanels::Get().PlaySoundByName("effect_Select");
  if (eng::TweenManager* tw = tweens()) {
    _clickTween.kill();
    node()->localScale = {1, 1, 1};
    eng::Sequence s = tw->sequence(node());
    // Four steps of 0.2 s, so the bounce takes 0.8 s and ends at normal size.
    for (float k : {1.2f, 0.95f, 1.05f, 1.f}) s.append(tw->scaleTo(node(), {k, k, 1}, 0.2f).setEase(eng::Ease::InOutQuad));
    _clickTween = s;
  }
  // The controller may use the item up and pool this view: only locals from here on.
  CellItemMgr* mgr = _mgr;
  Index index = _index;
  EventDispatcher::Send(EventName::OnClick_CellItem, index);
  mgr->AfterTap(index);
}

void CellItem::DragBegin() {
  // A slide still running would pull the item away from the pointer.
  _move.kill();
  SetLayer(true);
}

// Has three outcomes: another cell gets a drag event, a drop off the board is offered to the
// droppedOff hook, and anything else returns the item to its own cell.
void CellItem::DragEnd(eng::Vec2 screen) {
  _onClick = false;
  std::optional<Index> hit = _mgr ? _mgr->HitCell(screen) : std::nullopt;
  _drop = hit.value_or(Index::None());
  spdlog::info("isRange:{0}---[{1},{2}]  ", hit.has_value(), _index.X, _index.Y);
  if (hit) {
    GamePanels::Get().PlaySoundByName("effect_PutDown");
    if (*hit != _index) {
      // The item is not put back here; its final place is left to whoever handles the event.
      EventDispatcher::Send(EventName::CellItem_Drag_End, _index, *hit);
      return;
    }
  } else if (_mgr && _mgr->hooks.droppedOff) {
    // The taker may pool this view: only locals from here on.
    CellItemMgr* mgr = _mgr;
    Index index = _index;
    // True means the hook took the item, so there is no position left to reset.
    if (mgr->hooks.droppedOff(index, screen)) return;
    mgr->ResetPos(index);
    return;
  }
  if (_mgr) _mgr->ResetPos(_index);
}

bool CellItem::wantsPointer(eng::PointerEventType type) const {
  // A flying or emptied view takes no input, whatever its last item allowed.
  if (_flying || !_data) return false;
  switch (type) {
    case eng::PointerEventType::DragBegin:
    case eng::PointerEventType::Drag:
    case eng::PointerEventType::DragEnd:
      return AcceptsDrag() && CanDrag;
    default:
      return AcceptsTap();
  }
}

void CellItem::onPointerDown(const eng::PointerEvent&) { OnClickStart(); }
void CellItem::onTap(const eng::PointerEvent&) { OnClickUp(); }

void CellItem::onDragBegin(const eng::PointerEvent& e) {
  eng::Vec3 at = node()->worldPosition();
  // Keeps the distance between the item's centre and the pressed point, so the item does not jump
  // under the finger. Centre (2, 1) pressed at (2.3, 1.1) gives (-0.3, -0.1); with the pointer at
  // (3, 2) the item then stands at (2.7, 1.9).
  _grab = {at.x - e.pressPosition.x, at.y - e.pressPosition.y, 0};
  DragBegin();
  node()->setWorldPosition({e.position.x + _grab.x, e.position.y + _grab.y, at.z});
}

void CellItem::onDrag(const eng::PointerEvent& e) {
  Draging();
  eng::Vec3 at = node()->worldPosition();
  node()->setWorldPosition({e.position.x + _grab.x, e.position.y + _grab.y, at.z});
}

// HitCell works in screen coordinates, unlike the dragging above, which uses world positions.
void CellItem::onDragEnd(const eng::PointerEvent& e) { DragEnd(e.screenPosition); }

// ---------------------------------------------------------------- pool

void CellItem::killAll() {
  for (eng::Tween* t :
       {&_bounceTween, &_clickTween, &_producerTween, &_mergeTween, &_dialTween, &_spineTween, &_popTween, &_move})
    t->kill();
  // The handles above do not cover everything: the petals' flights are stored nowhere, so each
  // node of the item is visited to stop them.
  if (eng::TweenManager* tw = tweens()) node()->visit([tw](eng::Node& n) { tw->kill(&n); });
}

void CellItem::SetToPool(eng::Node* pool) {
  // Comes first, since a tween still running could write over the values reset below.
  killAll();
  SetLayer(false);
  if (pool && node()->parent() != pool) node()->setParent(pool);
  node()->setActive(false);
  node()->setName(node()->name() + "Pool");
  setSprite(_icon, nullptr);
  for (eng::Node* part : {_selectedIcon, _leftUpIcon, _leftDownIcon, _rightUpIcon, _rightDownIcon, _effectsIcon,
                          _unlockIcon, _effectSystem, _spineAni, _spineAni1, _mergeParticles})
    setShown(part, false);
  // Tweens killed midway leave scales and positions where they were, so these are put back by hand
  // for the next use.
  node()->localScale = {1, 1, 1};
  if (_icon) _icon->localScale = {1, 1, 1};
  if (_effectsIcon) _effectsIcon->localPosition = _effectsRest;
  setAngle(0);
  // With no data the view refuses all pointer events and Recover returns at once, until SetData
  // fills it again.
  _data.reset();
  _index = Index::None();
  _drop = Index::None();
  IsSelected = false;
  CanDrag = true;
  _onClick = false;
  _flying = false;
  _dialSet = false;
}
