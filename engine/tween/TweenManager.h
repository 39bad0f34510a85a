#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/Math.h"
#include "engine/tween/Ease.h"

namespace eng {

class Node;
class TweenManager;
struct TweenData;

enum class LoopType {
  Restart,  // every cycle runs from the start value to the end value
  Yoyo,     // odd cycles run back from the end value to the start value
};

// Handle on a running tween or sequence. Cheap to copy; a handle whose tween has finished or
// been killed is simply inactive, and every setter on it does nothing.
// Configure a tween (ease, delay, loops) before putting it into a sequence.
class Tween {
 public:
  Tween() = default;

  bool active() const;
  explicit operator bool() const { return active(); }
  bool operator==(const Tween& o) const { return mgr_ == o.mgr_ && slot_ == o.slot_ && gen_ == o.gen_; }

  Tween& setEase(Ease e);
  // Seconds before the tween starts; the start value is read when the delay is over.
  Tween& setDelay(float seconds);
  // count: cycles in all (1 = once), -1 endless.
  Tween& setLoops(int count, LoopType type = LoopType::Restart);
  // Steps by the unscaled frame time (pauses of the game's time scale do not stop it).
  Tween& setUnscaled(bool unscaled = true);
  // Called once, after the last cycle has applied the end value.
  Tween& onComplete(std::function<void()> fn);
  // Called after every step that applied a value.
  Tween& onUpdate(std::function<void()> fn);
  Tween& setPaused(bool paused);

  // Stops where it stands; complete=true first jumps to the end and calls the completion.
  void kill(bool complete = false);

  // Seconds of one cycle (sequences: the whole timeline), without delay.
  float duration() const;
  // Seconds since the tween was created, delay included.
  float elapsed() const;
  Node* target() const;

 protected:
  friend class TweenManager;
  friend class Sequence;
  Tween(TweenManager* m, uint32_t slot, uint32_t gen) : mgr_(m), slot_(slot), gen_(gen) {}
  TweenData* data() const;

  TweenManager* mgr_ = nullptr;
  uint32_t slot_ = 0;
  uint32_t gen_ = 0;
};

// A timeline of tweens and callbacks. Tweens put into it are driven by it alone.
class Sequence : public Tween {
 public:
  Sequence() = default;
  // Adds after everything already in the timeline.
  Sequence& append(Tween t);
  // Starts together with the tween or interval added last.
  Sequence& join(Tween t);
  // Starts at a fixed time of the timeline.
  Sequence& insert(float atSeconds, Tween t);
  Sequence& appendInterval(float seconds);
  // Called when playback reaches the end of the timeline as it stands now.
  Sequence& appendCallback(std::function<void()> fn);
  Sequence& insertCallback(float atSeconds, std::function<void()> fn);

 private:
  friend class TweenManager;
  Sequence(TweenManager* m, uint32_t slot, uint32_t gen) : Tween(m, slot, gen) {}
};

// Steps every tween once a frame (one manager per App: eng::services().tweens).
// The default curve is OutQuad (paths and sequences: Linear); loops default to one cycle.
// A tween's start value is read on its first step after the delay. A tween whose target node
// is destroyed is dropped without completing. Tweens created during a step start stepping in
// the next frame.
class TweenManager {
 public:
  TweenManager();
  ~TweenManager();
  TweenManager(const TweenManager&) = delete;
  TweenManager& operator=(const TweenManager&) = delete;

  // --- tweens of a node's transform
  Tween moveLocal(Node* node, Vec3 to, float seconds);
  Tween moveWorld(Node* node, Vec3 to, float seconds);
  Tween moveAnchored(Node* node, Vec2 to, float seconds);
  Tween scaleTo(Node* node, Vec3 to, float seconds);
  Tween sizeTo(Node* node, Vec2 to, float seconds);
  // Local rotation about z, degrees (not wrapped: 0 -> 720 turns twice).
  Tween rotateTo(Node* node, float degrees, float seconds);
  // Any colour reached through a getter and a setter (Image, Text, ...); node is the target
  // used by kill and by destruction.
  Tween colorTo(Node* node, std::function<Color()> get, std::function<void(Color)> set, Color to,
                float seconds);
  // A plain value handed to the callback every step; target optional.
  Tween value(float from, float to, float seconds, std::function<void(float)> onValue,
              Node* target = nullptr);
  // Moves from where the node stands through the points, in straight segments, at constant
  // speed along the path; the ease applies to the whole path. World or local positions.
  Tween path(Node* node, std::vector<Vec3> points, float seconds, bool worldSpace = true);
  // An empty timeline; target is optional (kill(node) and destruction then reach it too).
  Sequence sequence(Node* target = nullptr);

  // Stops every tween whose target is the node (tweens inside sequences included).
  // complete=true jumps each to its end and calls its completion. Returns how many stopped.
  int kill(Node* node, bool complete = false);
  void kill(Tween t, bool complete = false);
  void killAll(bool complete = false);
  bool isTweening(const Node* node) const;
  // Top-level tweens and sequences alive now.
  size_t activeCount() const;

  // Advances by the frame's times (scaled for most tweens, unscaled for those that ask).
  void update(float dt, float unscaledDt);
  // update() with eng::frameTime().
  void tick();

 private:
  friend class Tween;
  friend class Sequence;
  TweenData* get(uint32_t slot, uint32_t gen) const;
  std::pair<uint32_t, TweenData*> allocate(Node* target);
  Tween make(Node* target, float seconds, int kind);
  void release(uint32_t slot);
  void finishOrKill(TweenData& t, bool complete);
  void nodeDestroyed(Node* n);
  void retarget(TweenData& t, Node* newTarget);
  void compact();

  std::vector<std::unique_ptr<TweenData>> slots_;
  std::vector<uint32_t> freeSlots_;
  std::vector<uint32_t> active_;  // top-level tweens in creation order
  std::unordered_map<const Node*, int> targetCounts_;
  int destroyListener_ = 0;
  int busy_ = 0;
  bool needsCompact_ = false;
};

}  // namespace eng
