#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>

#include "engine/core/Math.h"
#include "engine/scene/Node.h"
#include "engine/scene/Routine.h"

enum class FlyObjectType : int32_t { star = 1, other = 2 };
enum class FlyType : int32_t { TaskPanel = 0 };

// One flying icon: a star or a gem with its sparkle trail, moved along a curve to a counter;
// it reports its arrival and goes away.
class FlyObject : public eng::Component {
 public:
  static constexpr float kDirectFlySeconds = 0.7f;
  // Seconds between two sparkles left behind.
  static constexpr float kTrailEvery = 0.045f;

  eng::Node* coinTrail = nullptr;
  eng::Node* diamondTrail = nullptr;
  eng::Vec3 flyEndPos{0, 0, 0};
  std::function<void()> onFlyCompletedCallback;
  bool needPlayParticle = false;

  void awake() override;
  void update(float dt) override;

  // Straight to the target over a curve bowing to the left, 0.7 s, linear.
  void createDirectFly(eng::Vec3 StartPos, eng::Vec3 endPos, FlyObjectType type, FlyType flyType,
                       std::function<void()> _onFlyCompletedCallback);
  // Out to midPos (5 s, ease-out), then on to endPos (0.5 s, linear).
  void CreateFlyWithMidPos(eng::Vec3 StartPos, eng::Vec3 midPos, eng::Vec3 endPos, FlyObjectType type,
                           FlyType flyType, std::function<void()> _onFlyCompletedCallback);
  // Arrived: the callback, then the object goes.
  void flyComplete();
  // Taken away before arriving (the order panel closed): no callback.
  void DestroySelf();
  // A removal that is safe to call after the object has gone.
  std::function<void()> Remover();
  void onDestroy() override;

  // Objects in the air now.
  static int InFlight();

 private:
  void SetTrails(FlyObjectType type);
  void DropSparkle();
  void setFlying(bool flying);
  float trailClock_ = 0;
  bool flying_ = false;
};

// Makes flying icons on request (one per game).
class AnimMgr : public eng::Component {
 public:
  static AnimMgr* Instance;
  static constexpr const char* kTemplatePath = "Prefebs/Effect/FlyObject";

  // The flying object's template (a node tree as panel templates write them).
  nlohmann::json flyObjectTemplate;

  void awake() override;
  void onDestroy() override;

  // count direct flights from start to end, one frame apart. The direct flight always counts
  // as an order-panel flight. A flight that cannot be made (no canvas) lands at once.
  void CreateFlyObject(eng::Vec3 start, eng::Vec3 end, FlyObjectType type, int count, FlyType flyType,
                       std::function<void()> _onFlyCompletedCallback);
  // count two-leg flights fanned out below the start, 0.02 s apart.
  void CreateFlyObjectWithMidPos(eng::Vec3 start, eng::Vec3 end, FlyObjectType type, int count, FlyType flyType,
                                 std::function<void()> _onFlyCompletedCallback);
  // A new flying object under the canvas root, at scale one; nullptr without a canvas.
  FlyObject* NewFlyObject();

  // The manager of the running game, made on first use under a persistent node.
  static AnimMgr* Ensure();

 private:
  eng::Routine DirectFlights(eng::Vec3 start, eng::Vec3 end, FlyObjectType type, int count,
                             std::function<void()> cb);
  eng::Routine FannedFlights(eng::Vec3 start, eng::Vec3 end, FlyObjectType type, int count, FlyType flyType,
                             std::function<void()> cb);
};
