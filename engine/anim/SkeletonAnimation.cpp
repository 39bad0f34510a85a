/*
 * Plays keyframe clips on a skeleton whose slots are child nodes, drawn as UI images or world
 * sprites. Setting the data builds the children; after that each update moves every track's time
 * on, reports finished clips, starts queued ones and then writes one combined pose to the nodes.
 * The pose is rebuilt from the setup values every time, with tracks laid over it in index order,
 * so a higher track wins where both have keys. Track entries point at clips inside the current
 * data, so the tracks are dropped when the data changes.
 */
#include "engine/anim/SkeletonAnimation.h"

#include <spdlog/spdlog.h>

#include <algorithm>

#include "engine/render/Picture.h"
#include "engine/ui/Image.h"
#include "engine/ui/WorldView.h"

namespace eng {

namespace {

// Sums of float frame times fall a hair short of decimal durations (6 × 0.1 < 0.6).
constexpr double kTimeSlack = 1e-5;

Vec2 lerp2(Vec2 a, Vec2 b, float k) { return {lerp(a.x, b.x, k), lerp(a.y, b.y, k)}; }
// The two overloads let sample() blend float and Vec2 keys with one body.
float mix(float a, float b, float k) { return lerp(a, b, k); }
Vec2 mix(Vec2 a, Vec2 b, float k) { return lerp2(a, b, k); }

// Linear between the keys around t; held before the first and after the last.
template <class T>
bool sample(const std::vector<SkeletonKey<T>>& keys, float t, T& out) {
  // Without keys, out is left untouched, so the caller keeps the setup value or that of a lower
  // track.
  if (keys.empty()) return false;
  if (t <= keys.front().time) {
    out = keys.front().value;
    return true;
  }
  if (t >= keys.back().time) {
    out = keys.back().value;
    return true;
  }
  // Keys must be sorted by time. The early returns above ensure that a later key exists and that
  // it is not the first, so it - 1 is valid. With keys at 0, 0.5 and 1 and t = 0.6, a is at 0.5, b
  // at 1 and the blend is 0.2.
  auto it = std::upper_bound(keys.begin(), keys.end(), t, [](float v, const auto& k) { return v < k.time; });
  const auto& b = *it;
  const auto& a = *(it - 1);
  float span = b.time - a.time;
  out = mix(a.value, b.value, span > 0 ? (t - a.time) / span : 1.f);
  return true;
}

// Pictures switch at their key and stay until the next.
bool samplePicture(const std::vector<SkeletonKey<std::string>>& keys, float t, std::string& out) {
  const std::string* found = nullptr;
  for (const auto& k : keys) {
    if (k.time > t) break;
    found = &k.value;
  }
  // Unlike sample(), nothing is held before the first key: the picture from the setup or a lower
  // track stays.
  if (!found) return false;
  out = *found;
  return true;
}

}  // namespace

void SkeletonAnimation::setData(std::shared_ptr<const SkeletonData> data) {
  data_ = std::move(data);
  tracks_.clear();
  if (node()) buildSlots();
}

// Covers data set before the component had a node, when setData() could not build the slots.
void SkeletonAnimation::awake() {
  if (data_ && !built_) buildSlots();
}

void SkeletonAnimation::buildSlots() {
  for (auto& s : slots_)
    if (s.node) {
      s.node->setName(s.node->name() + " (replaced)");  // lookups by name find the new slot
      s.node->destroy();
    }
  slots_.clear();
  built_ = true;
  if (!data_ || !node()) return;
  // A node that already has a rect keeps its own size.
  if (space_ == SkeletonSpace::Ui && data_->size().x > 0 && !node()->hasRect()) node()->setSize(data_->size());
  for (const SkeletonSlot& slot : data_->slots()) {
    Node* n = node()->createChild(slot.name);
    if (space_ == SkeletonSpace::Ui) {
      n->rect();
      auto* img = n->addComponent<Image>();
      img->raycastTarget = false;  // an animation never swallows a touch
      img->drawWithoutPicture = false;
    } else {
      n->addComponent<SpriteRenderer>();
    }
    // slots_ must stay in the order of the data's slots, since poses, overrides and lookups share
    // one index.
    slots_.push_back({n, nullptr, nullptr});
  }
  applyPose();
}

// Negative indexes mean track 0. Growing the vector can move the tracks, so a Track reference must
// not be kept across a call that may come here.
SkeletonAnimation::Track& SkeletonAnimation::track(int index) {
  if (index < 0) index = 0;
  if (static_cast<size_t>(index) >= tracks_.size()) tracks_.resize(static_cast<size_t>(index) + 1);
  return tracks_[static_cast<size_t>(index)];
}

bool SkeletonAnimation::setAnimation(int index, const std::string& clipName, bool loop) {
  const SkeletonClip* clip = data_ ? data_->clip(clipName) : nullptr;
  if (!clip) {
    spdlog::error("skeleton \"{}\": no clip \"{}\"", data_ ? data_->name() : std::string("(no data)"), clipName);
    return false;
  }
  Track& t = track(index);
  t.active = true;
  t.current = Entry{clip, loop, 0, 0, false};
  t.queue.clear();
  // The changed serial tells advance() that a callback has replaced what it was working on.
  ++t.serial;
  applyPose();
  return true;
}

bool SkeletonAnimation::addAnimation(int index, const std::string& clipName, bool loop, float delay) {
  const SkeletonClip* clip = data_ ? data_->clip(clipName) : nullptr;
  if (!clip) {
    spdlog::error("skeleton \"{}\": no clip \"{}\"", data_ ? data_->name() : std::string("(no data)"), clipName);
    return false;
  }
  Track& t = track(index);
  if (!t.active) {
    setAnimation(index, clipName, loop);
    // A delay on an idle track is stored as negative time: 0.5 s starts at -0.5. applyPose()
    // clamps that to 0, so the clip's first pose shows during the wait.
    tracks_[static_cast<size_t>(std::max(index, 0))].current.time = -std::max(0.f, delay);
    return true;
  }
  // A finished clip that holds its last pose still counts as active, so a clip added then goes
  // through the queue and starts on the next advance.
  t.queue.push_back(Entry{clip, loop, std::max(0.f, delay), 0, false});
  return true;
}

// No completion is reported. The vector keeps its length, so the other tracks keep their indexes.
void SkeletonAnimation::clearTrack(int index) {
  if (index < 0 || static_cast<size_t>(index) >= tracks_.size()) return;
  Track& t = tracks_[static_cast<size_t>(index)];
  t.active = false;
  t.queue.clear();
  t.current = {};
  ++t.serial;
  applyPose();
}

void SkeletonAnimation::clearTracks() {
  for (size_t i = 0; i < tracks_.size(); ++i) clearTrack(static_cast<int>(i));
}

std::string SkeletonAnimation::currentClip(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= tracks_.size()) return {};
  const Track& t = tracks_[static_cast<size_t>(index)];
  return t.active && t.current.clip ? t.current.clip->name : std::string();
}

float SkeletonAnimation::trackTime(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= tracks_.size()) return 0;
  const Track& t = tracks_[static_cast<size_t>(index)];
  return t.active ? static_cast<float>(std::max(0.0, t.current.time)) : 0.f;
}

float SkeletonAnimation::clipDuration(const std::string& clipName) const {
  const SkeletonClip* clip = data_ ? data_->clip(clipName) : nullptr;
  if (!clip) {
    spdlog::error("skeleton \"{}\": no clip \"{}\"", data_ ? data_->name() : std::string("(no data)"), clipName);
    return 0;
  }
  return clip->duration;
}

void SkeletonAnimation::report(int index, const SkeletonClip* clip) {
  if (onComplete_ && clip) {
    CompleteFn fn = onComplete_;  // the callback may replace itself
    fn(index, clip->name);
  }
}

// Adds the step, then uses up clip ends one per round. A looping 1 s clip at 0.9 with a step of
// 2.3 reaches 3.2, reports three times and stops at 0.2. The guard bounds the rounds when clips
// are extremely short.
void SkeletonAnimation::advance(size_t index, double dt) {
  if (!tracks_[index].active) return;
  tracks_[index].current.time += dt;
  // Callbacks may set this track (or add tracks): re-read it after each report.
  for (int guard = 0; guard < 10000; ++guard) {
    Track& t = tracks_[index];
    if (!t.active || !t.current.clip) return;
    Entry& e = t.current;
    double dur = e.clip->duration;
    if (e.time + kTimeSlack < dur) return;
    // Remembered so that, after a report, a track the callback has set or cleared is left as the
    // callback made it.
    uint64_t serial = t.serial;
    const SkeletonClip* clip = e.clip;
    if (e.loop) {
      e.time = dur > 0 ? std::max(0.0, e.time - dur) : 0;
    } else {
      if (e.completed) {
        if (t.queue.empty()) {
          e.time = dur;  // hold the last pose
          return;
        }
      } else {
        // Marked before the report so that the end is reported once. If the callback queues a
        // clip, the next round starts it in this same frame.
        e.completed = true;
        report(static_cast<int>(index), clip);
        if (tracks_[index].serial != serial) return;
        continue;  // look again: a queued clip may follow
      }
    }
    if (e.loop) {
      report(static_cast<int>(index), clip);
      if (tracks_[index].serial != serial) return;
    }
    Track& t2 = tracks_[index];
    if (!t2.queue.empty()) {
      // Time past the end carries into the next clip; a loop has already had its duration taken
      // off. A 1 s clip at 1.1 followed by one with a 0.25 s delay starts that one at -0.15.
      double overflow = std::max(0.0, t2.current.loop ? t2.current.time : t2.current.time - dur);
      Entry next = t2.queue.front();
      t2.queue.pop_front();
      next.time = overflow - next.delay;
      t2.current = next;
      ++t2.serial;
      continue;
    }
    if (dur <= 0) return;  // an empty looping clip reports once a frame
  }
}

void SkeletonAnimation::update(float dt) {
  if (!data_) return;
  double step = static_cast<double>(dt) * timeScale;
  // The size is read again each round, so a higher track added by a callback also moves by this
  // frame's step.
  for (size_t i = 0; i < tracks_.size(); ++i) advance(i, step);
  applyPose();
}

void SkeletonAnimation::applyPose() {
  if (!data_ || slots_.size() != data_->slots().size()) return;
  const auto& setup = data_->slots();
  struct Pose {
    Vec2 position, scale;
    float rotation, alpha;
    std::string picture;
  };
  std::vector<Pose> pose;
  pose.reserve(setup.size());
  for (const auto& s : setup) pose.push_back({s.position, s.scale, s.rotation, s.alpha, s.picture});
  for (const Track& t : tracks_) {
    if (!t.active || !t.current.clip) continue;
    float time = static_cast<float>(std::max(0.0, t.current.time));
    for (const SkeletonSlotTrack& st : t.current.clip->tracks) {
      // Tracks whose slot index lies outside the skeleton are skipped.
      if (st.slot < 0 || static_cast<size_t>(st.slot) >= pose.size()) continue;
      Pose& p = pose[static_cast<size_t>(st.slot)];
      sample(st.position, time, p.position);
      sample(st.scale, time, p.scale);
      sample(st.rotation, time, p.rotation);
      sample(st.alpha, time, p.alpha);
      samplePicture(st.picture, time, p.picture);
    }
  }
  for (size_t i = 0; i < slots_.size(); ++i) {
    SlotState& s = slots_[i];
    if (!s.node || s.node->pendingDestroy()) continue;
    const Pose& p = pose[i];
    // An override beats the clip's picture until it is set back to null.
    s.shown = s.overridePicture ? s.overridePicture : (p.picture.empty() ? nullptr : data_->picture(p.picture));
    Vec2 size = setup[i].size;
    // A slot lacking a positive width or height takes the pixel size of the picture it shows.
    if ((size.x <= 0 || size.y <= 0) && s.shown) size = {float(s.shown->width()), float(s.shown->height())};
    s.node->localScale = {p.scale.x, p.scale.y, 1};
    s.node->localRotation = p.rotation;
    if (space_ == SkeletonSpace::Ui) {
      s.node->rect().anchoredPosition = p.position;
      s.node->rect().sizeDelta = size;
      if (auto* img = s.node->getComponent<Image>()) {
        if (img->picture() != s.shown) img->setPicture(s.shown);
        img->color.a = p.alpha;
      }
    } else {
      // World slots turn pixels into units: 200 px at 100 per unit is 2. Zero or negative settings
      // fall back to 100, which also avoids dividing by zero.
      float ppu = pixelsPerUnit > 0 ? pixelsPerUnit : 100;
      s.node->localPosition = {p.position.x / ppu, p.position.y / ppu, s.node->localPosition.z};
      if (auto* sr = s.node->getComponent<SpriteRenderer>()) {
        sr->picture = s.shown;
        sr->pixelsPerUnit = ppu;
        sr->size = {size.x / ppu, size.y / ppu};
        // Hides a sprite without a picture; the UI images do this through drawWithoutPicture.
        sr->color.a = s.shown ? p.alpha : 0;
      }
    }
  }
}

// A null picture hands the slot back to the clips. Overrides belong to the built slots, so setting
// new data loses them.
bool SkeletonAnimation::setSlotPicture(const std::string& slot, std::shared_ptr<Picture> picture) {
  int idx = data_ ? data_->slotIndex(slot) : -1;
  if (idx < 0 || static_cast<size_t>(idx) >= slots_.size()) {
    spdlog::error("skeleton \"{}\": no slot \"{}\"", data_ ? data_->name() : std::string("(no data)"), slot);
    return false;
  }
  slots_[static_cast<size_t>(idx)].overridePicture = std::move(picture);
  applyPose();
  return true;
}

Node* SkeletonAnimation::slotNode(const std::string& slot) const {
  int idx = data_ ? data_->slotIndex(slot) : -1;
  return idx >= 0 && static_cast<size_t>(idx) < slots_.size() ? slots_[static_cast<size_t>(idx)].node : nullptr;
}

std::shared_ptr<Picture> SkeletonAnimation::slotPicture(const std::string& slot) const {
  int idx = data_ ? data_->slotIndex(slot) : -1;
  return idx >= 0 && static_cast<size_t>(idx) < slots_.size() ? slots_[static_cast<size_t>(idx)].shown : nullptr;
}

}  // namespace eng
