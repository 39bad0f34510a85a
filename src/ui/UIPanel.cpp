/*
 * Runs the life of a panel from its template to its end. OnCreate attaches the animation and
 * registers the panel, then Init moves the template's children under one MoveParent node and lays
 * them out for the canvas. Show and Hide flip the show flag at once and animate MoveParent; the
 * panel's node is deactivated only when the hide animation completes. A show or hide asked for
 * before MoveParent exists is kept as pending, and update starts it later. update also repeats the
 * layout when the canvas size changes.
 */
#include "ui/UIPanel.h"

#include <cxxabi.h>
#include <spdlog/spdlog.h>

#include <cstdlib>
#include <unordered_set>

#include "content/CommonUtil.h"
#include "engine/core/Services.h"
#include "engine/input/Input.h"
#include "engine/tween/TweenManager.h"
#include "engine/ui/RowLayout.h"
#include "ui/AudioMgr.h"
#include "ui/UIMgr.h"

namespace {
const char* kLayerNames[] = {"", "", "MainScene", "GameScene", "PopUp", "PopUpQueue", "Tips", "splash"};
}

std::string PanelTypeName(PanelType t) {
  int v = static_cast<int>(t);
  return v >= 0 && v < 8 ? kLayerNames[v] : "";
}

PanelType PanelTypeFromName(const std::string& name) {
  for (int v = 2; v < 8; ++v)
    if (name == kLayerNames[v]) return static_cast<PanelType>(v);
  // The whole text must be a number: "4" gives PopUp, but for "4x" stoi uses one character of two
  // and the result is refused. Text that stoi cannot convert makes it throw, and the catch lets
  // that fall through to 0.
  try {
    size_t used = 0;
    int v = std::stoi(name, &used);
    if (used == name.size()) return static_cast<PanelType>(v);
  } catch (...) {
  }
  return static_cast<PanelType>(0);
}

// ---------------------------------------------------------------- AnimationFunction

void AnimationFunction::WindowScale(eng::Node* node, const UIAnimationData& data, std::function<void()> complete) {
  // Without a node, complete is not called either. UIPanel therefore checks its moveParent before
  // it starts an animation.
  if (!node) return;
  auto* tweens = eng::services().tweens;
  // A tween still running on the node is ended first, or a hide begun during a show would leave
  // two tweens writing the same scale.
  if (tweens) tweens->kill(node, false);
  node->localScale = data.start;
  // Without a tween service or a duration the end value is set directly and complete runs inside
  // this call, so a caller must have its state ready before calling.
  if (!tweens || data.timer <= 0) {
    node->localScale = data.end;
    if (complete) complete();
    return;
  }
  tweens->scaleTo(node, data.end, data.timer).setEase(data.EaseType).onComplete(std::move(complete));
}

// Takes the same course as WindowScale on the anchored position; the z of start and end is not
// used.
void AnimationFunction::WindowMove(eng::Node* node, const UIAnimationData& data, std::function<void()> complete) {
  if (!node) return;
  auto* tweens = eng::services().tweens;
  if (tweens) tweens->kill(node, false);
  node->rect().anchoredPosition = {data.start.x, data.start.y};
  if (!tweens || data.timer <= 0) {
    node->rect().anchoredPosition = {data.end.x, data.end.y};
    if (complete) complete();
    return;
  }
  tweens->moveAnchored(node, {data.end.x, data.end.y}, data.timer).setEase(data.EaseType).onComplete(std::move(complete));
}

void AnimationFunction::KillAnim(eng::Node* node) {
  if (node && eng::services().tweens) eng::services().tweens->kill(node, false);
}

// ---------------------------------------------------------------- UIAnimation

void UIAnimation::Show(std::function<void()> showComplete) {
  switch (animType) {
    case UIAnimationType::Scale:
      if (showScaleAnim.needPlaySound && AudioMgr::Instance) AudioMgr::Instance->PlaySoundByName("effect_PageTurn");
      AnimationFunction::WindowScale(moveParent, showScaleAnim, std::move(showComplete));
      break;
    case UIAnimationType::Move:
      if (showMoveAnim.needPlaySound && AudioMgr::Instance) AudioMgr::Instance->PlaySoundByName("effect_PageTurn");
      AnimationFunction::WindowMove(moveParent, showMoveAnim, std::move(showComplete));
      break;
  }
}

void UIAnimation::Hide(std::function<void()> hideComplete) {
  switch (animType) {
    case UIAnimationType::Scale:
      AnimationFunction::WindowScale(moveParent, hideScaleAnim, std::move(hideComplete));
      break;
    case UIAnimationType::Move:
      AnimationFunction::WindowMove(moveParent, hideMoveAnim, std::move(hideComplete));
      break;
  }
}

// ---------------------------------------------------------------- UIPanel

void UIPanel::OnCreate() {
  // An animation component already on the node is kept with its own timings; a default one is
  // added only when there is none.
  animation = node()->getComponent<UIAnimation>();
  if (!animation) animation = node()->addComponent<UIAnimation>();
  registerPanel();
}

void UIPanel::registerPanel() {
  TypeName = ClassName();
  node()->setName(TypeName);
  node()->setActive(false);
  UIPanelMgr::Instance().registerPanel(this);
}

void UIPanel::Init() {
  eng::Node* self = node();
  self->localScale = {1, 1, 1};
  self->rect().anchoredPosition = {0, 0};
  eng::Vec2 canvas = UIMgr::Instance ? UIMgr::Instance->CanvasSize() : eng::Vec2{1080, 1920};
  float W = canvas.x, H = canvas.y;
  // moveParent also marks that the children have been wrapped. A later Init only resets the panel,
  // and lays it out again if the canvas has changed.
  const bool first = !moveParent;
  if (first) {
    eng::Node* mp = self->createChild("MoveParent");
    auto& r = mp->rect();
    r.anchorMin = r.anchorMax = {0.5f, 0.5f};
    r.pivot = {0.5f, 0.5f};
    r.anchoredPosition = {0, 0};
    mp->localScale = {1, 1, 1};
    moveParent = mp;
    if (animation) animation->moveParent = mp;

    size_t n = self->childCount();
    for (size_t i = 0; i < n; ++i) {
      // setParent takes each child out of self, so index 0 holds the next one. With three template
      // children n is 4: three turns move a child and the last finds MoveParent itself.
      eng::Node* c = self->child(0);
      if (c->name() == "MoveParent") continue;
      // Children of a node with "parent" in its name are recorded as well, so that they are
      // adapted one by one along with the node that holds them. The positions are read before any
      // layout changes them.
      if (c->name().find("parent") != std::string::npos)
        for (size_t g = 0; g < c->childCount(); ++g) placed_.push_back({c->child(g), c->child(g)->rect().anchoredPosition});
      placed_.push_back({c, c->rect().anchoredPosition});
      c->setParent(mp);
    }
  }
  if (first || canvas != laidOutFor_) layOut(canvas, first);
  auto& r = self->rect();
  r.anchorMin = r.anchorMax = {0.5f, 0.5f};
  r.sizeDelta = {W, H};
  self->setActive(false);
  show = false;
}

void UIPanel::layOut(eng::Vec2 canvas, bool first) {
  const float W = canvas.x, H = canvas.y;
  const bool vertical = W <= H || CommonUtil::isPad();
  moveParent->rect().sizeDelta = {W, H};
  // Only what is still in the panel: a part the panel has since removed is left alone.
  std::unordered_set<const eng::Node*> live;
  for (auto& c : moveParent->children()) {
    live.insert(c.get());
    for (auto& g : c->children()) live.insert(g.get());
  }
  for (const Placed& p : placed_) {
    // The pointer is looked up in the live set before it is dereferenced, because a removed node
    // may already have been freed.
    if (!live.count(p.node) || p.node->pendingDestroy()) continue;
    auto& r = p.node->rect();
    // Each layout starts from the template's position, so repeated changes of the canvas do not
    // add up.
    r.anchoredPosition = p.authored;
    if (vertical) {
      r.anchoredPosition.y = getCurrentScreenPos(p.authored.y, H, 0.4f);
      if (first && p.node->parent() != moveParent) spdlog::info("name: {} , {}hightRatio", p.node->name(), p.authored.y);
    } else {
      r.anchoredPosition.x = getCurrentScreenPos(p.authored.x, W, 0.45f);
    }
  }
  // On the first layout Init sets this size itself, after the call.
  if (!first) node()->rect().sizeDelta = {W, H};
  laidOutFor_ = canvas;
}

// Near an edge the distance to that edge is kept; in the middle the position is scaled. With R
// 1920, S 2400 and t 0.4, pos 800 gives b 1760 and r about 0.92, so the result is 1200 - 160 =
// 1040, still 160 from the edge. Pos 100 gives r about 0.55, inside 0.4 to 0.6, and becomes 125.
float UIPanel::getCurrentScreenPos(float pos, float S, float t) const {
  float R = CommonUtil::isPad() ? 1080.f : 1920.f;
  float b = R * 0.5f + pos;
  float r = b / R;
  if (r < t || r > 1 - t) {
    if (pos < 0) return b - S * 0.5f;
    return S * 0.5f - (R - b);
  }
  return r * S - S * 0.5f;
}

void UIPanel::Show(bool onTop) {
  if (show) return;
  show = true;
  node()->setActive(true);
  if (onTop) {
    node()->setAsLastSibling();
  } else {
    node()->setAsFirstSibling();
    // Going to the back has put this panel beneath the backdrop, so the backdrop is sent behind it
    // again. The loop must stop there, since the move reorders the very children it is walking.
    if (!IsBackdrop() && node()->parent())
      for (auto& sibling : node()->parent()->children())
        if (auto* p = sibling->getComponent<UIPanel>(); p && p != this && p->IsBackdrop()) {
          sibling->setAsFirstSibling();
          break;
        }
  }
  StartShowSequence();
}

void UIPanel::StartShowSequence() {
  // Zero scale keeps the active node out of sight while it waits for MoveParent; update calls this
  // again once that exists.
  node()->localScale = {0, 0, 0};
  pendingHide_ = false;
  if (!moveParent) {
    pendingShow_ = true;
    return;
  }
  pendingShow_ = false;
  node()->localScale = {1, 1, 1};
  if (animation) animation->Show([this] { ShowComplete(); });
}

void UIPanel::Hide() {
  if (!show) return;
  // The flag drops before the animation runs, so a Show during the hide is accepted instead of
  // being taken for a repeat.
  show = false;
  StartHideSequence();
}

void UIPanel::StartHideSequence() {
  pendingShow_ = false;
  if (!moveParent) {
    pendingHide_ = true;
    return;
  }
  pendingHide_ = false;
  if (animation) animation->Hide([this] { HideComplete(); });
}

void UIPanel::update(float) {
  // The screen changed shape (a browser's page turned): the panel is laid out for it again.
  if (moveParent && UIMgr::Instance && UIMgr::Instance->CanvasSize() != laidOutFor_)
    layOut(UIMgr::Instance->CanvasSize(), false);
  if (pendingShow_ && moveParent) StartShowSequence();
  if (pendingHide_ && moveParent) StartHideSequence();
}

void UIPanel::HideComplete() { node()->setActive(false); }

void UIPanel::HidePanel() {
  if (UIMgr::Instance) UIMgr::Instance->hidePanel(this);
}

void UIPanel::ClickHideBtn() {
  PlayBtnSound();
  if (UIMgr::Instance) UIMgr::Instance->hidePanel(this);
}

void UIPanel::onDestroy() {
  // However the node goes, no raw pointer to this panel may outlive it.
  UIPanelMgr::Instance().unRegisterPanel(this);
  // After DestroyPanel both calls run a second time for the same panel, so they must accept one
  // that is already gone from the registry and the queue.
  if (UIMgr::Instance) UIMgr::Instance->forgetPanel(this);
}

void UIPanel::DestroyPanel() {
  UIPanelMgr::Instance().unRegisterPanel(this);
  // The pop-up on screen going away must let the next one in, or every later pop-up only waits.
  if (UIMgr::Instance) UIMgr::Instance->forgetPanel(this, true);
  // The completion callback of a running show or hide holds this panel's pointer, so the tween is
  // ended before the node is destroyed.
  AnimationFunction::KillAnim(moveParent);
  node()->destroy();
}

void UIPanel::PlayBtnSound() {
  if (AudioMgr::Instance) AudioMgr::Instance->PlaySoundByName("effect_Closed");
}

eng::Node* UIPanel::Find(const std::string& path) const {
  if (moveParent)
    if (eng::Node* n = moveParent->findPath(path)) return n;
  if (eng::Node* n = node()->findPath(path)) return n;
  // A part may sit inside a band that pins it to an edge: its path's first name is found deeper.
  if (!moveParent) return nullptr;
  // For "Bar/Icon", "Bar" is searched at any depth and "Icon" is then looked up by path below it.
  // Without a slash, substr takes the whole path.
  const auto slash = path.find('/');
  eng::Node* first = moveParent->findDeep(path.substr(0, slash));
  if (!first || slash == std::string::npos) return first;
  return first->findPath(path.substr(slash + 1));
}

void UIPanel::MissingPart(const std::string& path, const char* component) const {
  if (!*component) {
    spdlog::error("template {} has no node {}", ClassName(), path);
    return;
  }
  int status = 0;
  // The demangled name is allocated with malloc, hence the free below, which also accepts the null
  // left by a failure. In that case the mangled name is logged.
  char* readable = abi::__cxa_demangle(component, nullptr, nullptr, &status);
  spdlog::error("template {}: node {} has no {}", ClassName(), path, status == 0 && readable ? readable : component);
  std::free(readable);
}

// ---------------------------------------------------------------- layout helpers

void ScaleSize::start() {
  // On a canvas 1280 wide a rect of 400 becomes 200. The width is multiplied in place, so this
  // must run once per rect.
  float w = UIMgr::Instance ? UIMgr::Instance->CanvasSize().x : 1080.f;
  auto& r = node()->rect();
  r.sizeDelta.x = r.sizeDelta.x * (w / 2560.f);
}

namespace {
// Gives the largest single height in the subtree, the node's own included, and not a sum: a node
// of 100 with children of 300 and 200 gives 300, which PrefectHeight turns into 360.
float deepestHeight(eng::Node* n) {
  float h = n->hasRect() ? n->localRect().h : 0.f;
  for (auto& c : n->children()) h = std::max(h, deepestHeight(c.get()));
  return h;
}
}  // namespace

void PrefectHeight::start() {
  if (LayoutRoot) {
    LayoutRoot->visit([](eng::Node& n) {
      if (auto* layout = n.getComponent<eng::RowLayout>()) layout->layoutNow();
    });
  }
  float h = deepestHeight(node());
  node()->rect().sizeDelta.y = h + 60;
}

void UICompatibility::SetCompatibility(bool value) {
  if (auto* input = eng::services().input) input->setGesturesOverUi(value);
}
