/*
 * Animates node properties, colours and plain numbers over time, singly or along the timeline of a
 * sequence. Records sit in reusable slots, and a handle pairs a slot with a generation so that it
 * goes stale when the slot is released. update() advances the elapsed time of each running
 * top-level record and lets Stepper work out the state for that moment; a sequence does the same
 * for its children. Callbacks may create or kill tweens in the middle of a step, so busy_ delays
 * compact() until the outermost call has ended.
 */
#include "engine/tween/TweenManager.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/FrameTime.h"
#include "engine/scene/Node.h"

namespace eng {

namespace {
// Selects the property that readPosition() reads and applyValue() writes. A new node property
// needs a case in both, or it starts from zero or writes nothing.
enum Kind : int { LocalMove, WorldMove, Anchored, Scale, Size, Rotation, ColorKind, Value, Path, Seq };
constexpr double kInfinite = std::numeric_limits<double>::infinity();
// Sums of float frame times fall a hair short of decimal durations (6 × 0.1 < 0.6).
constexpr double kTimeSlack = 1e-5;
}  // namespace

// The child is named by slot alone, without a generation. That holds because release() frees a
// child's slot together with its sequence. Entries stay in the order they were added, not sorted
// by start.
struct SeqEntry {
  double start = 0;
  uint32_t child = UINT32_MAX;  // slot of a tween, or none for a callback
  std::function<void()> callback;
};

// A dead record is not yet a free one: alive turns false as soon as the tween ends, while released
// turns true when compact() gives the slot back. In between, callers further up the stack may
// still hold a reference to it.
struct TweenData {
  uint32_t gen = 1;
  bool alive = false;
  bool released = false;  // back in the free list
  bool nested = false;   // driven by a sequence
  bool started = false;  // start value read
  bool paused = false;
  bool unscaled = false;
  int kind = Value;
  Node* target = nullptr;
  Ease ease = Ease::OutQuad;
  double duration = 0;
  double delay = 0;
  int loops = 1;
  LoopType loopType = LoopType::Restart;
  double elapsed = 0;
  std::function<void()> onComplete;
  std::function<void()> onUpdate;

  Vec3 from, to;
  Color cfrom, cto;
  std::function<Color()> getColor;
  std::function<void(Color)> setColor;
  std::function<void(float)> onValue;
  bool worldSpace = true;
  std::vector<Vec3> points;    // path: start point first once started
  std::vector<float> lengths;  // cumulative length at each point

  std::vector<SeqEntry> entries;
  double seqEnd = 0;       // timeline length
  double lastStart = 0;    // start of the entry added last (for join)
  double seqLocal = -1;    // playhead inside the current cycle; -1 before the first step
  int seqCycle = 0;

  // One cycle, or the whole timeline of a sequence.
  double cycle() const { return kind == Seq ? seqEnd : duration; }
  // The delay counts once, not per loop: delay 1, duration 2 and 3 loops give 7 seconds.
  double total() const { return loops < 0 ? kInfinite : delay + cycle() * loops; }

  // Leaves gen and released to release(), and kind to the function that next takes the slot.
  void reset() {
    alive = nested = started = paused = unscaled = false;
    target = nullptr;
    ease = Ease::OutQuad;
    duration = delay = elapsed = 0;
    loops = 1;
    loopType = LoopType::Restart;
    onComplete = nullptr;
    onUpdate = nullptr;
    getColor = nullptr;
    setColor = nullptr;
    onValue = nullptr;
    points.clear();
    lengths.clear();
    entries.clear();
    seqEnd = lastStart = 0;
    seqLocal = -1;
    seqCycle = 0;
  }
};

namespace {

Vec3 lerp3(Vec3 a, Vec3 b, float k) { return {lerp(a.x, b.x, k), lerp(a.y, b.y, k), lerp(a.z, b.z, k)}; }

// Values with fewer parts are packed into a Vec3, two-dimensional ones in x and y and the rotation
// in x, so that one interpolation serves them. applyValue() unpacks them the same way. The target
// must not be null.
Vec3 readPosition(const TweenData& t) {
  Node* n = t.target;
  switch (t.kind) {
    case LocalMove: return n->localPosition;
    case WorldMove: return n->worldPosition();
    case Anchored: return {n->rect().anchoredPosition.x, n->rect().anchoredPosition.y, 0};
    case Scale: return n->localScale;
    case Size: return {n->rect().sizeDelta.x, n->rect().sizeDelta.y, 0};
    case Rotation: return {n->localRotation, 0, 0};
    case Path: return t.worldSpace ? n->worldPosition() : n->localPosition;
    default: return {};
  }
}

// Runs at the first step past the delay, not at creation, so a tween appended to a sequence starts
// from where the earlier ones left the node. Value tweens were given their start by value().
void begin(TweenData& t) {
  t.started = true;
  if (t.kind == Seq || t.kind == Value) return;
  if (t.kind == ColorKind) {
    if (t.getColor) t.cfrom = t.getColor();
    return;
  }
  if (!t.target) return;
  t.from = readPosition(t);
  if (t.kind == Path) {
    // The node's own position becomes the first point. For points (0,0,0), (3,0,0), (3,4,0) the
    // cumulative lengths are 0, 3, 7. The insertion must happen once per tween, which the started
    // flag ensures.
    t.points.insert(t.points.begin(), t.from);
    t.lengths.assign(t.points.size(), 0.f);
    for (size_t i = 1; i < t.points.size(); ++i)
      t.lengths[i] = t.lengths[i - 1] + (t.points[i] - t.points[i - 1]).length();
  }
}

// Maps the fraction to distance along the path, so speed doesn't depend on how the points are
// spaced. With lengths 0, 3, 7 and k = 0.5, d is 3.5; that is 0.125 into the second segment, which
// gives (3, 0.5, 0) for the points (0,0,0), (3,0,0), (3,4,0).
Vec3 pathPoint(const TweenData& t, float k) {
  if (t.points.empty()) return {};
  float totalLen = t.lengths.back();
  // Without any length there is no direction to move or overshoot in, so the result switches to
  // the last point when k reaches 1.
  if (t.points.size() == 1 || totalLen <= 0) return k >= 1 ? t.points.back() : t.points.front();
  float d = k * totalLen;
  if (d <= 0) {
    // Overshooting curves run back along the first segment.
    Vec3 dir = (t.points[1] - t.points[0]) * (1.f / std::max(t.lengths[1], 1e-6f));
    return t.points[0] + dir * d;
  }
  if (d >= totalLen) {
    size_t n = t.points.size();
    float segLen = std::max(t.lengths[n - 1] - t.lengths[n - 2], 1e-6f);
    Vec3 dir = (t.points[n - 1] - t.points[n - 2]) * (1.f / segLen);
    return t.points[n - 1] + dir * (d - totalLen);
  }
  // d lies strictly between 0 and the total here, so the search finds an element after the first.
  // Looking for a length greater than d also skips repeated points, whose segments have no length.
  auto it = std::upper_bound(t.lengths.begin(), t.lengths.end(), d);
  size_t i = static_cast<size_t>(it - t.lengths.begin());  // first point beyond d, >= 1
  float segLen = t.lengths[i] - t.lengths[i - 1];
  float f = segLen > 0 ? (d - t.lengths[i - 1]) / segLen : 1.f;
  return lerp3(t.points[i - 1], t.points[i], f);
}

// Applies the eased fraction k (0 start, 1 end) to the target.
void applyValue(TweenData& t, float k) {
  // A Value tween without a callback does nothing. kill() and nodeDestroyed() use this to silence
  // one part of a sequence.
  if (t.kind == Value) {
    if (t.onValue) t.onValue(lerp(t.from.x, t.to.x, k));
    return;
  }
  if (t.kind == ColorKind) {
    if (t.setColor)
      t.setColor({lerp(t.cfrom.r, t.cto.r, k), lerp(t.cfrom.g, t.cto.g, k), lerp(t.cfrom.b, t.cto.b, k),
                  lerp(t.cfrom.a, t.cto.a, k)});
    return;
  }
  Node* n = t.target;
  if (!n) return;
  Vec3 v = lerp3(t.from, t.to, k);
  switch (t.kind) {
    case LocalMove: n->localPosition = v; break;
    case WorldMove: n->setWorldPosition(v); break;
    case Anchored: n->rect().anchoredPosition = {v.x, v.y}; break;
    case Scale: n->localScale = v; break;
    case Size: n->rect().sizeDelta = {v.x, v.y}; break;
    case Rotation: n->localRotation = v.x; break;
    case Path: {
      Vec3 p = pathPoint(t, k);
      if (t.worldSpace)
        n->setWorldPosition(p);
      else
        n->localPosition = p;
      break;
    }
    default: break;
  }
}

}  // namespace

// ---------------------------------------------------------------- Tween handle

TweenData* Tween::data() const { return mgr_ ? mgr_->get(slot_, gen_) : nullptr; }
bool Tween::active() const { return data() != nullptr; }

Tween& Tween::setEase(Ease e) {
  if (auto* d = data()) d->ease = e;
  return *this;
}
Tween& Tween::setDelay(float s) {
  if (auto* d = data()) d->delay = std::max(0.f, s);
  return *this;
}
Tween& Tween::setLoops(int count, LoopType type) {
  if (auto* d = data()) {
    // Any negative count means endless and is stored as -1; 0 is raised to one cycle.
    d->loops = count < 0 ? -1 : std::max(count, 1);
    d->loopType = type;
  }
  return *this;
}
Tween& Tween::setUnscaled(bool u) {
  if (auto* d = data()) d->unscaled = u;
  return *this;
}
Tween& Tween::onComplete(std::function<void()> fn) {
  if (auto* d = data()) d->onComplete = std::move(fn);
  return *this;
}
Tween& Tween::onUpdate(std::function<void()> fn) {
  if (auto* d = data()) d->onUpdate = std::move(fn);
  return *this;
}
Tween& Tween::setPaused(bool p) {
  if (auto* d = data()) d->paused = p;
  return *this;
}
void Tween::kill(bool complete) {
  if (mgr_) mgr_->kill(*this, complete);
}
float Tween::duration() const {
  auto* d = data();
  return d ? static_cast<float>(d->cycle()) : 0.f;
}
float Tween::elapsed() const {
  auto* d = data();
  return d ? static_cast<float>(d->elapsed) : 0.f;
}
Node* Tween::target() const {
  auto* d = data();
  return d ? d->target : nullptr;
}

// ---------------------------------------------------------------- Sequence handle

namespace {
// An endless child counts as one cycle, which keeps the timeline finite even if its loops were set
// after it joined.
double childTotal(const TweenData& c) {
  return c.delay + c.cycle() * std::max(c.loops, 1);
}
}  // namespace

// Takes over a tween that has not advanced yet and places it on the timeline. The child's length
// is measured now, so a delay or loop count changed later does not lengthen the timeline.
// Appending 1 s and then 0.5 s gives starts 0 and 1 and an end of 1.5; a join after that starts at
// 1.
Sequence& Sequence::insert(float at, Tween t) {
  TweenData* s = data();
  TweenData* c = t.data();
  if (!s || !c || c == s) return *this;
  if (c->kind == Seq) {
    spdlog::error("tween: sequences do not nest; append the tweens instead");
    return *this;
  }
  if (c->nested || c->elapsed > 0) {
    spdlog::error("tween: only a fresh tween can join a sequence");
    return *this;
  }
  if (c->loops < 0) {
    spdlog::error("tween: an endless tween inside a sequence plays one cycle");
    c->loops = 1;
  }
  c->nested = true;
  // The child is still in active_. The next compact() takes it out, and until then update() skips
  // it by its nested flag.
  mgr_->needsCompact_ = true;
  double start = std::max(0.0, static_cast<double>(at));
  s->entries.push_back({start, t.slot_, nullptr});
  s->lastStart = start;
  s->seqEnd = std::max(s->seqEnd, start + childTotal(*c));
  return *this;
}
Sequence& Sequence::append(Tween t) {
  auto* s = data();
  return s ? insert(static_cast<float>(s->seqEnd), t) : *this;
}
Sequence& Sequence::join(Tween t) {
  auto* s = data();
  return s ? insert(static_cast<float>(s->lastStart), t) : *this;
}
Sequence& Sequence::appendInterval(float seconds) {
  if (auto* s = data()) {
    // Set before the end moves, so a following join starts together with the gap: at end 2, an
    // interval of 1 gives lastStart 2 and end 3.
    s->lastStart = s->seqEnd;
    s->seqEnd += std::max(0.f, seconds);
  }
  return *this;
}
Sequence& Sequence::appendCallback(std::function<void()> fn) {
  auto* s = data();
  return s ? insertCallback(static_cast<float>(s->seqEnd), std::move(fn)) : *this;
}
// Leaves lastStart alone, so a join after a callback still lines up with the last tween or
// interval. A callback placed beyond the end lengthens the timeline.
Sequence& Sequence::insertCallback(float at, std::function<void()> fn) {
  if (auto* s = data()) {
    double start = std::max(0.0, static_cast<double>(at));
    s->entries.push_back({start, UINT32_MAX, std::move(fn)});
    s->seqEnd = std::max(s->seqEnd, start);
  }
  return *this;
}

// ---------------------------------------------------------------- evaluation

namespace {

// Computes state from an absolute time instead of adding steps, so the same code serves playing,
// rewinding and completing. A TweenData reference survives a callback that creates tweens: slots
// may reallocate, but the records it points to do not move.
struct Stepper {
  TweenManager* mgr;
  std::vector<std::unique_ptr<TweenData>>& slots;

  // Puts a plain tween at `e` seconds after its creation. Returns true once its end is reached.
  bool seekPlain(TweenData& t, double e) {
    if (e < t.delay) {
      if (t.started) applyValue(t, applyEase(t.ease, 0));  // rewound by a sequence
      return false;
    }
    if (!t.started) begin(t);
    double local = e - t.delay;
    // With duration 0.6 and one loop, a local time of 0.599999 already counts as the end. An
    // endless tween is never done.
    bool done = t.loops >= 0 && local + kTimeSlack >= t.duration * t.loops;
    float frac;
    int cycle;
    // Handled apart to avoid dividing by zero. The tween jumps to the end of its last cycle, so
    // with 2 Yoyo loops that is cycle 1, which ends back at the start value.
    if (t.duration <= 0) {
      cycle = std::max(t.loops, 1) - 1;
      frac = 1;
      done = t.loops >= 0;
    } else if (done) {
      // The end is the last cycle at fraction 1, not the next cycle at fraction 0, which would put
      // a Restart tween back at its start value.
      cycle = t.loops - 1;
      frac = 1;
    } else {
      // With duration 2 and local time 3.5, the cycle is 1 and the fraction 0.75. Yoyo turns that
      // into 0.25 below, before easing, so the way back follows the same curve in reverse.
      cycle = static_cast<int>(std::floor(local / t.duration));
      frac = static_cast<float>((local - cycle * t.duration) / t.duration);
    }
    if (t.loopType == LoopType::Yoyo && (cycle % 2) == 1) frac = 1 - frac;
    applyValue(t, applyEase(t.ease, frac));
    if (t.onUpdate) t.onUpdate();
    return done;
  }

  // Moves a sequence's playhead inside one cycle, from `a` to `b` (either direction).
  void seekSeqCycle(TweenData& s, double a, double b) {
    bool forward = b >= a;
    // Fixed before the loop, so entries that a callback adds are first visited by a later call.
    size_t n = s.entries.size();
    for (size_t k = 0; k < n; ++k) {
      // Going backward visits later entries first. Where several children write the same property,
      // the earliest one then writes last and its value stands.
      size_t idx = forward ? k : n - 1 - k;
      if (!s.alive) return;  // a callback killed the sequence
      SeqEntry& en = s.entries[idx];
      // The window excludes a and includes b: a step from 0.5 to 1.0 fires a callback at 1.0, and
      // the next step from 1.0 does not fire it again.
      if (en.child == UINT32_MAX) {
        // Callbacks fire when playback passes them going forward (a callback at 0 on the first step).
        if (forward && en.callback && en.start <= b + kTimeSlack && en.start > a + kTimeSlack) {
          // Moved out while it runs: the callback may add to this very timeline.
          auto fn = std::move(en.callback);
          fn();
          // Found again by index, because fn() may have added entries and moved the vector's
          // contents. Putting the function back lets a later loop fire it again.
          if (idx < s.entries.size() && !s.entries[idx].callback) s.entries[idx].callback = std::move(fn);
        }
        continue;
      }
      TweenData& c = *slots[en.child];
      if (!c.alive) continue;
      double ce = b - en.start + kTimeSlack;
      double end = childTotal(c);
      // Starting a child early would read its start value before the preceding tweens have moved
      // the target. A child that did start and now lies ahead of the playhead is held at its
      // beginning instead.
      if (ce < 0 && !c.started) continue;
      if (ce < 0) ce = 0;
      // Lets onComplete run just in the step that crosses the child's end. For a child from 1 to
      // 3, a step from 2.9 to 3.1 has 1.9 < 2 and qualifies; the next step has 2.1 and does not.
      bool wasBefore = a - en.start + kTimeSlack < end;
      // A child past its end is still sought each step and writes its final value again, so where
      // two children share a property, the one added later wins when playing forward.
      if (ce > end) ce = end;
      bool reached = seekPlain(c, ce);
      if (forward && reached && wasBefore && c.onComplete) {
        auto fn = std::move(c.onComplete);
        fn();
        if (c.alive && !c.onComplete) c.onComplete = std::move(fn);
      }
    }
  }

  // Puts a sequence at `e` seconds after its creation. Returns true at its end.
  bool seekSeq(TweenData& s, double e) {
    if (e < s.delay) return false;
    if (!s.started) begin(s);
    double local = e - s.delay;
    double cyc = s.seqEnd;
    if (cyc <= 0) {
      // A timeline without length plays its entries at 0 in a single pass, whatever the loop
      // count. Later steps start from 0, so its callbacks do not fire again.
      seekSeqCycle(s, s.seqLocal, 0);
      s.seqLocal = 0;
      return s.loops >= 0;
    }
    int targetCycle;
    double targetPos;
    bool done = s.loops >= 0 && local + kTimeSlack >= cyc * s.loops;
    if (done) {
      targetCycle = s.loops - 1;
      targetPos = cyc;
    } else {
      // For a timeline of 2 s moving from local time 1.5 to 4.5, the target is cycle 2 at 0.5. The
      // loop below plays the rest of cycle 0, the whole of cycle 1 and then the first 0.5 s of
      // cycle 2.
      targetCycle = static_cast<int>(std::floor(local / cyc));
      targetPos = local - targetCycle * cyc;
    }
    // Walk cycle by cycle so callbacks and child completions of skipped cycles still happen.
    while (s.alive) {
      // seqCycle just counts up, so the target cycle must not lie behind it. On odd Yoyo cycles
      // positions are mirrored: 0.5 s into a 2 s cycle is 1.5 on the timeline. Callbacks stay
      // silent there, because the playhead moves backward.
      bool yoyoBack = s.loopType == LoopType::Yoyo && (s.seqCycle % 2) == 1;
      auto toTimeline = [&](double p) { return yoyoBack ? cyc - p : p; };
      if (s.seqCycle == targetCycle) {
        // The -1 is passed on unmirrored, so it stays below 0 and lets entries at 0 count as newly
        // reached.
        double from = s.seqLocal < 0 ? -1 : toTimeline(s.seqLocal);
        seekSeqCycle(s, from, toTimeline(targetPos));
        s.seqLocal = targetPos;
        break;
      }
      double from = s.seqLocal < 0 ? -1 : toTimeline(s.seqLocal);
      seekSeqCycle(s, from, toTimeline(cyc));
      ++s.seqCycle;
      s.seqLocal = 0;
      // The order matters when children share a property: the earliest child's start value is
      // written last and is what the next cycle begins from.
      if (s.loopType == LoopType::Restart && s.alive) {
        // Rewind the children to their start values, latest first.
        for (size_t k = s.entries.size(); k-- > 0;) {
          SeqEntry& en = s.entries[k];
          if (en.child == UINT32_MAX) continue;
          TweenData& c = *slots[en.child];
          if (c.alive && c.started) seekPlain(c, 0);
        }
        s.seqLocal = -1;  // callbacks at 0 fire again
      }
    }
    if (s.onUpdate && s.alive) s.onUpdate();
    return done;
  }

  bool seek(TweenData& t, double e) { return t.kind == Seq ? seekSeq(t, e) : seekPlain(t, e); }
};

}  // namespace

// ---------------------------------------------------------------- manager

TweenManager::TweenManager() {
  slots_.reserve(64);
  active_.reserve(64);
  freeSlots_.reserve(64);
  destroyListener_ = Node::addDestroyListener([this](Node* n) { nodeDestroyed(n); });
}

TweenManager::~TweenManager() { Node::removeDestroyListener(destroyListener_); }

// Gives null for a tween that has ended even before its slot is released, so a handle is already
// inactive when its own onComplete runs.
TweenData* TweenManager::get(uint32_t slot, uint32_t gen) const {
  if (slot >= slots_.size()) return nullptr;
  TweenData* d = slots_[slot].get();
  return d->alive && d->gen == gen ? d : nullptr;
}

// The caller must set kind, since a reused slot keeps the old one. The count added for the target
// is taken back by retarget() when the tween is released or let go of its node.
std::pair<uint32_t, TweenData*> TweenManager::allocate(Node* target) {
  uint32_t slot;
  if (!freeSlots_.empty()) {
    slot = freeSlots_.back();
    freeSlots_.pop_back();
  } else {
    slot = static_cast<uint32_t>(slots_.size());
    slots_.push_back(std::make_unique<TweenData>());
  }
  TweenData* d = slots_[slot].get();
  d->alive = true;
  d->released = false;
  d->target = target;
  if (target) ++targetCounts_[target];
  active_.push_back(slot);
  return {slot, d};
}

Tween TweenManager::make(Node* target, float seconds, int kind) {
  auto [slot, d] = allocate(target);
  d->kind = kind;
  d->duration = std::max(0.f, seconds);
  return Tween(this, slot, d->gen);
}

// Once a tween exists, its target must change through here, or targetCounts_ goes wrong. An entry
// that reaches zero is erased because isTweening() tests for presence, not for the number.
void TweenManager::retarget(TweenData& t, Node* newTarget) {
  if (t.target) {
    auto it = targetCounts_.find(t.target);
    if (it != targetCounts_.end() && --it->second <= 0) targetCounts_.erase(it);
  }
  t.target = newTarget;
  if (newTarget) ++targetCounts_[newTarget];
}

void TweenManager::release(uint32_t slot) {
  TweenData& d = *slots_[slot];
  // A child inserted since the last compact() may still be in active_ and so be met twice, once
  // through its sequence and once by itself. Without this test its slot would enter the free list
  // twice.
  if (d.released) return;
  for (auto& en : d.entries)
    if (en.child != UINT32_MAX) release(en.child);
  retarget(d, nullptr);
  d.reset();
  d.released = true;
  // Makes existing handles to this slot stale before it can be handed out again.
  ++d.gen;
  freeSlots_.push_back(slot);
}

Tween TweenManager::moveLocal(Node* node, Vec3 to, float seconds) {
  Tween t = make(node, seconds, LocalMove);
  t.data()->to = to;
  return t;
}
Tween TweenManager::moveWorld(Node* node, Vec3 to, float seconds) {
  Tween t = make(node, seconds, WorldMove);
  t.data()->to = to;
  return t;
}
Tween TweenManager::moveAnchored(Node* node, Vec2 to, float seconds) {
  Tween t = make(node, seconds, Anchored);
  t.data()->to = {to.x, to.y, 0};
  return t;
}
Tween TweenManager::scaleTo(Node* node, Vec3 to, float seconds) {
  Tween t = make(node, seconds, Scale);
  t.data()->to = to;
  return t;
}
Tween TweenManager::sizeTo(Node* node, Vec2 to, float seconds) {
  Tween t = make(node, seconds, Size);
  t.data()->to = {to.x, to.y, 0};
  return t;
}
Tween TweenManager::rotateTo(Node* node, float degrees, float seconds) {
  Tween t = make(node, seconds, Rotation);
  t.data()->to = {degrees, 0, 0};
  return t;
}
// The colour travels through get and set alone; the node serves for finding the tween in kill()
// and dropping it when the node is destroyed.
Tween TweenManager::colorTo(Node* node, std::function<Color()> get, std::function<void(Color)> set,
                            Color to, float seconds) {
  Tween t = make(node, seconds, ColorKind);
  TweenData* d = t.data();
  d->getColor = std::move(get);
  d->setColor = std::move(set);
  d->cto = to;
  return t;
}
Tween TweenManager::value(float from, float to, float seconds, std::function<void(float)> onValue,
                          Node* target) {
  Tween t = make(target, seconds, Value);
  TweenData* d = t.data();
  d->from = {from, 0, 0};
  d->to = {to, 0, 0};
  d->onValue = std::move(onValue);
  return t;
}
Tween TweenManager::path(Node* node, std::vector<Vec3> points, float seconds, bool worldSpace) {
  Tween t = make(node, seconds, Path);
  TweenData* d = t.data();
  d->points = std::move(points);
  d->worldSpace = worldSpace;
  // Replaces the default OutQuad, so the node keeps an even speed along the path unless the caller
  // sets another curve.
  d->ease = Ease::Linear;
  return t;
}
Sequence TweenManager::sequence(Node* target) {
  auto [slot, d] = allocate(target);
  d->kind = Seq;
  d->ease = Ease::Linear;
  return Sequence(this, slot, d->gen);
}

// Ends a top-level tween, first moving it to its final state if complete is set. Calls can nest
// through callbacks, so the slot is released by the outermost one.
void TweenManager::finishOrKill(TweenData& t, bool complete) {
  if (!t.alive) return;
  ++busy_;
  if (complete) {
    int loops = t.loops;
    if (loops < 0) {
      // Endless: finish the cycle in progress.
      double cyc = t.cycle(), into = std::max(0.0, t.elapsed - t.delay);
      // For a cycle of 2, delay 1 and elapsed 6, the time into the loops is 5, which gives 3 loops
      // and a total of 7. The seek then lands exactly on the end of the third cycle.
      t.loops = cyc > 0 ? static_cast<int>(std::floor(into / cyc)) + 1 : 1;
    }
    t.elapsed = t.total();
    Stepper st{this, slots_};
    st.seek(t, t.elapsed);
    t.loops = loops;
    // A callback during the seek may have killed this tween already; then its completion must not
    // run here. Clearing alive before fn() makes a kill from inside the callback do nothing.
    if (t.alive) {
      t.alive = false;
      if (t.onComplete) {
        auto fn = std::move(t.onComplete);
        t.onComplete = nullptr;
        fn();
      }
    }
  }
  t.alive = false;
  needsCompact_ = true;
  --busy_;
  compact();
}

int TweenManager::kill(Node* node, bool complete) {
  // The count lookup spares a walk over the slots for a node without tweens.
  if (!node || !isTweening(node)) return 0;
  int count = 0;
  ++busy_;
  // Indexes: completions may start new tweens.
  for (size_t i = 0; i < slots_.size(); ++i) {
    TweenData& t = *slots_[i];
    if (!t.alive || t.target != node) continue;
    ++count;
    if (t.nested) {
      // A part of a sequence goes quiet; the rest of the timeline plays on.
      if (complete) {
        Stepper st{this, slots_};
        st.seekPlain(t, childTotal(t));
      }
      retarget(t, nullptr);
      // As a Value without a callback, the part has no effect but keeps its place and length, so
      // the timing of the other entries does not shift.
      t.kind = t.kind == Seq ? Seq : Value;
      t.onValue = nullptr;
      t.setColor = nullptr;
      t.onComplete = nullptr;
      t.onUpdate = nullptr;
      continue;
    }
    finishOrKill(t, complete);
  }
  --busy_;
  compact();
  return count;
}

void TweenManager::kill(Tween t, bool complete) {
  TweenData* d = get(t.slot_, t.gen_);
  if (!d) return;
  if (d->nested) {
    spdlog::warn("tween: kill the sequence rather than a tween inside it");
    return;
  }
  finishOrKill(*d, complete);
}

void TweenManager::killAll(bool complete) {
  ++busy_;
  // Tweens started by completion callbacks land beyond n and survive. The raised busy_ keeps
  // active_ from being compacted while it is indexed.
  size_t n = active_.size();
  for (size_t i = 0; i < n; ++i) {
    TweenData& t = *slots_[active_[i]];
    if (t.alive && !t.nested) finishOrKill(t, complete);
  }
  --busy_;
  compact();
}

// A tween that has just ended counts until its slot is released, so inside its onComplete the node
// can still read as tweening.
bool TweenManager::isTweening(const Node* node) const { return targetCounts_.count(node) > 0; }

// A sequence counts as one, whatever it contains.
size_t TweenManager::activeCount() const {
  size_t n = 0;
  for (uint32_t s : active_)
    if (slots_[s]->alive && !slots_[s]->nested) ++n;
  return n;
}

// Top-level tweens end here without a final value or onComplete, since the node they would write
// to is going away.
void TweenManager::nodeDestroyed(Node* n) {
  if (!isTweening(n)) return;
  for (size_t i = 0; i < slots_.size(); ++i) {
    TweenData& t = *slots_[i];
    if (!t.alive || t.target != n) continue;
    if (t.nested) {
      // The sequence plays on; this part no longer touches anything.
      retarget(t, nullptr);
      t.kind = t.kind == Seq ? Seq : Value;
      t.onValue = nullptr;
      t.setColor = nullptr;
      t.onComplete = nullptr;
      t.onUpdate = nullptr;
      continue;
    }
    retarget(t, nullptr);
    t.alive = false;
    needsCompact_ = true;
  }
  compact();
}

void TweenManager::compact() {
  // Only from the outermost call: a slot released under a running callback could be handed
  // to a new tween while the caller still holds the old one.
  if (!needsCompact_ || busy_ > 0) return;
  needsCompact_ = false;
  // Release dead top-level tweens (which releases their children), then drop nested ones
  // from the top-level list.
  for (uint32_t s : active_) {
    TweenData& t = *slots_[s];
    if (!t.alive && !t.nested) release(s);
  }
  // Released slots must leave the list, because allocate() appends a slot each time it hands one
  // out and a leftover would be stepped twice per frame.
  std::erase_if(active_, [this](uint32_t s) {
    TweenData& t = *slots_[s];
    return !t.alive || t.nested;
  });
}

void TweenManager::update(float dt, float unscaledDt) {
  ++busy_;
  Stepper st{this, slots_};
  size_t n = active_.size();  // tweens made during this step start next frame
  for (size_t i = 0; i < n; ++i) {
    TweenData& t = *slots_[active_[i]];
    // Nested tweens get their time from their sequence. A paused one gains no elapsed time, so it
    // continues from the same point.
    if (!t.alive || t.nested || t.paused) continue;
    t.elapsed += t.unscaled ? unscaledDt : dt;
    bool done = st.seek(t, t.elapsed);
    if (done && t.alive) {
      // Cleared before the callback, so the handle is inactive there. The slot itself cannot be
      // reused until busy_ falls back to zero, which keeps t valid.
      t.alive = false;
      needsCompact_ = true;
      if (t.onComplete) {
        auto fn = std::move(t.onComplete);
        fn();
      }
    }
  }
  --busy_;
  compact();
}

void TweenManager::tick() {
  const FrameTime& ft = frameTime();
  update(ft.deltaTime, ft.unscaledDeltaTime);
}

}  // namespace eng
