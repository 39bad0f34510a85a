/*
 * Sends icons flying over the main canvas and reports their landings through a callback. AnimMgr
 * starts a routine on its own node that builds one FlyObject per icon, staggers the launches and
 * hands each a copy of the callback. While flying, a FlyObject drops sparkles from update; it ends
 * in flyComplete, which runs the callback, or in DestroySelf, which does not. The in-flight
 * counter follows the flying flag, so that flag must change through setFlying alone.
 */
#include "ui/AnimMgr.h"

#include <spdlog/spdlog.h>

#include <cmath>
#include <random>
#include <sstream>

#include "content/CommonUtil.h"
#include "engine/core/Services.h"
#include "engine/scene/Camera.h"
#include "engine/scene/NodeHandle.h"
#include "engine/scene/SceneManager.h"
#include "engine/tween/TweenManager.h"
#include "engine/ui/Image.h"
#include "orders/TaskMgr.h"
#include "ui/PanelTemplate.h"
#include "ui/UIMgr.h"

AnimMgr* AnimMgr::Instance = nullptr;

namespace {

constexpr float kPi = 3.14159265f;

std::string text(eng::Vec3 v) {
  std::ostringstream s;
  s << "(" << v.x << ", " << v.y << ", " << v.z << ")";
  return s.str();
}

// Canvas units per world unit of the board camera: the curve's sideways bow is measured in
// the board's units, whatever the screen.
float canvasUnitsPerWorldUnit() {
  const eng::Camera* cam = eng::Camera::main();
  float h = CommonUtil::canvasSize().y;
  // An orthographic size is half the height the camera sees, so the whole view is twice that: a
  // canvas 1920 high over a size of 9.6 gives 1920 / 19.2 = 100. The same 100 is the fallback
  // without a camera or a usable height.
  if (cam && cam->orthographicSize > 0 && h > 0) return h / (2 * cam->orthographicSize);
  return 100;
}

}  // namespace

// ---------------------------------------------------------------- FlyObject

void FlyObject::awake() {
  if (!coinTrail) coinTrail = node()->find("coinTrail");
  if (!diamondTrail) diamondTrail = node()->find("diamondTrail");
}

// DropSparkle picks its trail by which one is active, so this choice also decides the look of the
// sparkles. Types other than star get the diamond trail.
void FlyObject::SetTrails(FlyObjectType type) {
  bool star = type == FlyObjectType::star;
  if (coinTrail) coinTrail->setActive(star);
  if (diamondTrail) diamondTrail->setActive(!star);
}

namespace {
int g_inFlight = 0;
}

int FlyObject::InFlight() { return g_inFlight; }

// Counts changes of the flag, not calls: landing, removal and onDestroy may each clear it and the
// count still drops once.
void FlyObject::setFlying(bool flying) {
  if (flying != flying_) g_inFlight += flying ? 1 : -1;
  flying_ = flying;
}

void FlyObject::onDestroy() { setFlying(false); }

std::function<void()> FlyObject::Remover() {
  return [self = eng::WeakRef<FlyObject>(this)] {
    if (FlyObject* f = self.get()) f->DestroySelf();
  };
}

void FlyObject::createDirectFly(eng::Vec3 StartPos, eng::Vec3 endPos, FlyObjectType type, FlyType flyType,
                                std::function<void()> cb) {
  SetTrails(type);
  if (flyType == FlyType::TaskPanel && TaskMgr::Instance) TaskMgr::Instance->OnTaskDestroyCallbackEvent = Remover();
  onFlyCompletedCallback = std::move(cb);
  flyEndPos = endPos;
  eng::Vec3 d = endPos - StartPos;
  float L = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  eng::Vec3 dir = L > 0 ? d * (1.f / L) : eng::Vec3{0, 0, 0};
  // Control point of the curve: 30% along the line, then three board units to the left. From (0,
  // 0) to (0, 1000) at 100 canvas units per board unit it is (-300, 300).
  eng::Vec3 p1 = StartPos + dir * (0.3f * L) - eng::Vec3{3 * canvasUnitsPerWorldUnit(), 0, 0};
  spdlog::info("StartPos: {} midPos: {} endPos {}", text(StartPos), text(p1), text(endPos));
  setFlying(true);
  CommonUtil::FlyBezierMove(node(), StartPos, p1, endPos, kDirectFlySeconds, [self = eng::WeakRef<FlyObject>(this)] {
    if (FlyObject* f = self.get()) f->flyComplete();
  });
}

void FlyObject::CreateFlyWithMidPos(eng::Vec3 StartPos, eng::Vec3 midPos, eng::Vec3 endPos, FlyObjectType type,
                                    FlyType, std::function<void()> cb) {
  SetTrails(type);
  needPlayParticle = true;
  onFlyCompletedCallback = std::move(cb);
  flyEndPos = endPos;
  node()->setWorldPosition(StartPos);
  auto* tweens = eng::services().tweens;
  // Without a tween service the flight lands at once; it was not yet marked as flying, so the
  // counter is untouched.
  if (!tweens) {
    flyComplete();
    return;
  }
  setFlying(true);
  eng::Sequence seq = tweens->sequence(node());
  seq.append(tweens->moveWorld(node(), midPos, 5.f).setEase(eng::Ease::OutQuad));
  seq.append(tweens->moveWorld(node(), endPos, 0.5f).setEase(eng::Ease::Linear));
  seq.appendCallback([self = eng::WeakRef<FlyObject>(this)] {
    if (FlyObject* f = self.get()) f->flyComplete();
  });
}

void FlyObject::update(float dt) {
  if (!flying_) return;
  trailClock_ += dt;
  // A long frame owes several sparkles: 0.1 s from a clock at 0 drops two and carries 0.01 s over.
  while (trailClock_ >= kTrailEvery) {
    trailClock_ -= kTrailEvery;
    DropSparkle();
  }
}

void FlyObject::DropSparkle() {
  // A sparkle left where the object is now, shrinking away: the trail behind it.
  eng::Node* trail = coinTrail && coinTrail->activeSelf() ? coinTrail : diamondTrail;
  eng::Node* parent = node()->parent();
  auto* tweens = eng::services().tweens;
  if (!trail || !parent || !tweens) return;
  auto* src = trail->getComponent<eng::Image>();
  if (!src) return;
  // Created beside the icon, not under it, so it stays where it was dropped while the icon moves
  // on.
  eng::Node* s = parent->createChild("sparkle", node()->siblingIndex());
  auto& r = s->rect();
  r.sizeDelta = trail->rect().sizeDelta;
  auto* img = s->addComponent<eng::Image>(src->picture());
  img->color = src->color;
  img->raycastTarget = false;
  s->setWorldPosition(node()->worldPosition());
  // Living 0.35 s and dropped every 0.045 s, about eight sparkles trail an icon at a time.
  tweens->scaleTo(s, {0.1f, 0.1f, 1}, 0.35f).setEase(eng::Ease::InQuad).onComplete([s] { s->destroy(); });
}

void FlyObject::flyComplete() {
  if (node()->pendingDestroy()) return;
  // The order matters: the flag is cleared first so that the callback sees InFlight without this
  // icon, and the callback is moved out before the call so that a nested flyComplete cannot run it
  // twice.
  setFlying(false);
  auto cb = std::move(onFlyCompletedCallback);
  onFlyCompletedCallback = nullptr;
  if (cb) cb();
  node()->destroy();
}

void FlyObject::DestroySelf() {
  if (node()->pendingDestroy()) return;
  setFlying(false);
  // The movement is stopped before the node goes; a completion that still came would end at the
  // pendingDestroy check in flyComplete.
  if (auto* tweens = eng::services().tweens) tweens->kill(node(), false);
  node()->destroy();
}

// ---------------------------------------------------------------- AnimMgr

void AnimMgr::awake() {
  if (!Instance) Instance = this;
  if (flyObjectTemplate.is_null())
    if (auto t = PanelTemplate::Load(kTemplatePath)) flyObjectTemplate = t->document();
}

void AnimMgr::onDestroy() {
  if (Instance == this) Instance = nullptr;
}

AnimMgr* AnimMgr::Ensure() {
  if (Instance) return Instance;
  auto* scenes = eng::services().scenes;
  if (!scenes) return nullptr;
  auto n = std::make_unique<eng::Node>("AnimMgr");
  n->setPersistent(true);
  return scenes->addRoot(std::move(n))->addComponent<AnimMgr>();
}

FlyObject* AnimMgr::NewFlyObject() {
  eng::Node* root = UIMgr::Instance ? UIMgr::Instance->MainCanvasRect : nullptr;
  if (!root) {
    spdlog::error("AnimMgr: no canvas for a flying object");
    return nullptr;
  }
  eng::Node* n = nullptr;
  if (flyObjectTemplate.is_object()) {
    n = PanelTemplate::BuildNode(flyObjectTemplate, root);
  } else {
    spdlog::error("AnimMgr: no flying object template at {}", kTemplatePath);
    // A bare node without trails still flies and lands, so the callback is not lost with the
    // template; DropSparkle finds no trail and leaves nothing.
    n = root->createChild("FlyObject");
    n->rect();
  }
  n->localScale = {1, 1, 1};
  return n->addComponent<FlyObject>();
}

void AnimMgr::CreateFlyObject(eng::Vec3 start, eng::Vec3 end, FlyObjectType type, int count, FlyType,
                              std::function<void()> cb) {
  // Nothing flies for a count of zero or less, and cb is not called.
  if (count <= 0) return;
  if (auto* routines = eng::services().routines) routines->start(DirectFlights(start, end, type, count, std::move(cb)), node());
}

// cb runs once per flight, so three stars give three calls. The parameters are taken by value
// because the coroutine goes on after the caller's own have gone.
eng::Routine AnimMgr::DirectFlights(eng::Vec3 start, eng::Vec3 end, FlyObjectType type, int count,
                                    std::function<void()> cb) {
  for (int i = 0; i < count; ++i) {
    if (i > 0) co_await eng::WaitFrame{};
    if (FlyObject* f = NewFlyObject()) f->createDirectFly(start, end, type, FlyType::TaskPanel, cb);
    else if (cb) cb();
  }
}

void AnimMgr::CreateFlyObjectWithMidPos(eng::Vec3 start, eng::Vec3 end, FlyObjectType type, int count,
                                        FlyType flyType, std::function<void()> cb) {
  if (count <= 0) return;
  if (auto* routines = eng::services().routines)
    routines->start(FannedFlights(start, end, type, count, flyType, std::move(cb)), node());
}

eng::Routine AnimMgr::FannedFlights(eng::Vec3 start, eng::Vec3 end, FlyObjectType type, int count, FlyType flyType,
                                    std::function<void()> cb) {
  static std::mt19937 rng{std::random_device{}()};
  std::uniform_real_distribution<float> dist(100.f, 300.f);
  for (int i = 0; i < count; ++i) {
    if (i > 0) co_await eng::WaitSeconds{0.02f};
    // Fanned over 90 degrees below the start; a single object goes straight down.
    float deg = count > 1 ? i * 90.f / static_cast<float>(count - 1) - 45.f : 0.f;
    float a = deg * kPi / 180.f;
    eng::Vec3 down{0, -1, 0};
    // Turning straight down by a gives (sin a, -cos a). Five objects get -45, -22.5, 0, 22.5 and
    // 45 degrees: the first leaves down-left along (-0.71, -0.71), the last down-right. Each then
    // draws its own distance of 100 to 300 units.
    eng::Vec3 turned{down.x * std::cos(a) - down.y * std::sin(a), down.x * std::sin(a) + down.y * std::cos(a), 0};
    eng::Vec3 mid = start + turned * dist(rng);
    if (FlyObject* f = NewFlyObject()) f->CreateFlyWithMidPos(start, mid, end, type, flyType, cb);
  }
}
