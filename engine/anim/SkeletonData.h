#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/Math.h"

namespace eng {

class Picture;
class Resources;

// A slot: one picture of the skeleton with its setup pose. Positions and sizes are in the
// skeleton's own units (canvas units for UI skeletons, pixels for world ones).
struct SkeletonSlot {
  std::string name;
  std::string picture;  // default attachment; empty: nothing shown
  Vec2 position{0, 0};
  Vec2 scale{1, 1};
  float rotation = 0;  // degrees
  float alpha = 1;
  Vec2 size{0, 0};     // zero: the picture's pixel size
};

template <class T>
struct SkeletonKey {
  float time = 0;
  T value{};
};

// Keyframes of one slot in one clip. Numbers interpolate linearly; pictures switch at their key.
struct SkeletonSlotTrack {
  int slot = -1;
  std::vector<SkeletonKey<Vec2>> position, scale;
  std::vector<SkeletonKey<float>> rotation, alpha;
  std::vector<SkeletonKey<std::string>> picture;
};

struct SkeletonClip {
  std::string name;
  float duration = 0;
  std::vector<SkeletonSlotTrack> tracks;
};

// A skeletal animation described in JSON:
//   { "size": [w, h],
//     "slots": [ {"name": "left", "picture": "curtain_left", "position": [x, y], "scale": [1, 1],
//                 "rotation": 0, "alpha": 1, "size": [w, h]}, ... ],            (draw order)
//     "animations": { "guanbi": { "duration": 0.6,
//         "slots": { "left": { "position": [ {"time": 0, "value": [-800, 0]}, ... ],
//                              "scale": [...], "rotation": [ {"time": 0, "value": 90} ],
//                              "alpha": [...], "picture": [ {"time": 0.3, "value": "x"} ] } } } } }
// Every picture named is loaded once, when the data loads.
class SkeletonData {
 public:
  using PictureLoader = std::function<std::shared_ptr<Picture>(const std::string& name)>;

  // Null (and a logged error) for text that is not a skeleton. Missing pictures are logged;
  // their slots show nothing.
  static std::shared_ptr<SkeletonData> parse(std::string_view json, const PictureLoader& loadPicture,
                                             std::string name = "");
  // A file on disk; pictures are files beside it (name + ".png").
  static std::shared_ptr<SkeletonData> loadFile(const std::string& path);
  // From the built-in resources: `path` without extension ("SpineAnim/zhuanchang/zhuanchangdonghua_SkeletonData");
  // pictures are resources in the same folder.
  static std::shared_ptr<SkeletonData> loadResource(Resources& res, const std::string& path);

  const std::string& name() const { return name_; }
  Vec2 size() const { return size_; }
  const std::vector<SkeletonSlot>& slots() const { return slots_; }
  int slotIndex(std::string_view slot) const;
  const SkeletonClip* clip(std::string_view clipName) const;
  std::vector<std::string> clipNames() const;
  std::shared_ptr<Picture> picture(const std::string& pictureName) const;

 private:
  std::string name_;
  Vec2 size_{0, 0};
  std::vector<SkeletonSlot> slots_;
  std::vector<SkeletonClip> clips_;
  std::unordered_map<std::string, std::shared_ptr<Picture>> pictures_;
};

}  // namespace eng
