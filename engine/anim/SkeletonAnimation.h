#pragma once
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/SkeletonData.h"
#include "engine/scene/Node.h"

namespace eng {

class Picture;

enum class SkeletonSpace {
  Ui,     // slot children carry a rect and an Image (drawn by the canvas)
  World,  // slot children carry a SpriteRenderer; skeleton units are pixels (pixelsPerUnit)
};

// Plays the clips of a SkeletonData on tracks. One child node per slot, in slot order (draw
// order), named after the slot. Higher tracks override lower ones where they key a slot.
// update() advances every track by dt × timeScale and poses the slots.
class SkeletonAnimation : public Component {
 public:
  // Told once per completion: a clip played once, when it reaches its end; a looping clip,
  // at the end of every cycle.
  using CompleteFn = std::function<void(int track, const std::string& clip)>;

  explicit SkeletonAnimation(SkeletonSpace space = SkeletonSpace::Ui) : space_(space) {}

  // Builds the slot children (replacing those of earlier data) and shows the setup pose.
  void setData(std::shared_ptr<const SkeletonData> data);
  const std::shared_ptr<const SkeletonData>& data() const { return data_; }

  // Plays the clip on the track now, replacing what played there and what was queued.
  // An unknown clip is logged and changes nothing; false then.
  bool setAnimation(int track, const std::string& clip, bool loop);
  // Queues the clip after the track's current one (after its end, or its current cycle when it
  // loops), `delay` seconds later; on an empty track it plays at once.
  bool addAnimation(int track, const std::string& clip, bool loop, float delay = 0);
  void clearTrack(int track);
  void clearTracks();
  // Name of the clip playing on the track, empty for none.
  std::string currentClip(int track) const;
  float trackTime(int track) const;
  // Seconds of the clip, 0 (logged) for an unknown one.
  float clipDuration(const std::string& clip) const;

  void setOnComplete(CompleteFn fn) { onComplete_ = std::move(fn); }
  float timeScale = 1;
  float pixelsPerUnit = 100;  // world skeletons

  // Shows the picture in the slot in place of whatever the clips attach there; null undoes it.
  bool setSlotPicture(const std::string& slot, std::shared_ptr<Picture> picture);
  Node* slotNode(const std::string& slot) const;
  // The picture the slot shows now.
  std::shared_ptr<Picture> slotPicture(const std::string& slot) const;

  void awake() override;
  void update(float dt) override;
  // Poses the slots for the tracks' current times (done by update; exposed for tools).
  void applyPose();

 private:
  struct Entry {
    const SkeletonClip* clip = nullptr;
    bool loop = false;
    float delay = 0;
    double time = 0;
    bool completed = false;  // a once-clip that has reported its end
  };
  struct Track {
    bool active = false;
    uint64_t serial = 0;  // bumped whenever the track is set anew (callbacks may do it)
    Entry current;
    std::deque<Entry> queue;
  };
  struct SlotState {
    Node* node = nullptr;
    std::shared_ptr<Picture> overridePicture;
    std::shared_ptr<Picture> shown;
  };

  void buildSlots();
  Track& track(int index);
  void advance(size_t index, double dt);
  void report(int track, const SkeletonClip* clip);

  SkeletonSpace space_;
  std::shared_ptr<const SkeletonData> data_;
  std::vector<Track> tracks_;
  std::vector<SlotState> slots_;
  CompleteFn onComplete_;
  bool built_ = false;
};

}  // namespace eng
