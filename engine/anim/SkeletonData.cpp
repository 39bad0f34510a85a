/*
 * Turns a JSON skeleton description into slots, clips and the pictures they name. Both loaders
 * fetch the text and pass parse a callback that finds pictures beside the description. Slots are
 * read before clips, because a clip's tracks refer to slots by index. Picture names from slots and
 * keys gather in one map, which is filled last so that a name used many times is loaded once. Only
 * an unusable document or unreadable source gives null; a bad slot, clip or key is dropped by
 * itself.
 */
#include "engine/anim/SkeletonData.h"

#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/platform/Resources.h"
#include "engine/render/Picture.h"
#include "engine/core/JsonDepth.h"

namespace eng {

namespace {

using json = nlohmann::json;

// Writes out only on success, so parse can ignore the result and a malformed field keeps its
// default. A single number sets both components: 2 gives {2, 2}.
bool readVec2(const json& j, Vec2& out) {
  if (j.is_array() && j.size() == 2 && j[0].is_number() && j[1].is_number()) {
    out = {j[0].get<float>(), j[1].get<float>()};
    return true;
  }
  if (j.is_number()) {  // a uniform scale
    out = {j.get<float>(), j.get<float>()};
    return true;
  }
  return false;
}

bool readValue(const json& j, Vec2& out) { return readVec2(j, out); }
bool readValue(const json& j, float& out) {
  if (!j.is_number()) return false;
  out = j.get<float>();
  return true;
}
bool readValue(const json& j, std::string& out) {
  if (j.is_null()) {
    out.clear();  // hides the slot from this key on
    return true;
  }
  if (!j.is_string()) return false;
  out = j.get<std::string>();
  return true;
}

// Appends the valid keys of one property to out. A missing property is no error: out stays empty,
// and a bad key is skipped without losing its neighbours.
template <class T>
void readKeys(const json& track, const char* prop, const std::string& where, std::vector<SkeletonKey<T>>& out) {
  auto it = track.find(prop);
  if (it == track.end()) return;
  if (!it->is_array()) {
    spdlog::error("skeleton {}: \"{}\" is not a list of keys", where, prop);
    return;
  }
  for (const json& k : *it) {
    SkeletonKey<T> key;
    if (!k.is_object() || !k.contains("time") || !k["time"].is_number() || !k.contains("value") ||
        !readValue(k["value"], key.value)) {
      spdlog::error("skeleton {}: bad \"{}\" key skipped", where, prop);
      continue;
    }
    // A negative time counts as 0, so no key lies before the clip's start.
    key.time = std::max(0.f, k["time"].get<float>());
    out.push_back(std::move(key));
  }
  // Keys may stand in any order in the file. Sorting makes back() the latest one, which parse
  // needs to find a clip's last key; the stable sort keeps keys of equal time in file order.
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.time < b.time; });
}

// Gives nullopt only when the file cannot be opened. An empty file gives an empty text, which
// parse then refuses.
std::optional<std::string> readFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return std::nullopt;
  std::ostringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

}  // namespace

std::shared_ptr<SkeletonData> SkeletonData::parse(std::string_view text, const PictureLoader& loadPicture,
                                                  std::string name) {
  json doc = parseOutsideJson<json>(text, "skeleton \"" + name + "\"");
  if (doc.is_discarded() || !doc.is_object() || !doc.contains("slots") || !doc["slots"].is_array()) {
    spdlog::error("skeleton \"{}\": not a skeleton description", name);
    return nullptr;
  }
  auto data = std::make_shared<SkeletonData>();
  // The name is moved away here, so the messages below must use data->name_.
  data->name_ = std::move(name);
  if (doc.contains("size")) readVec2(doc["size"], data->size_);

  for (const json& s : doc["slots"]) {
    if (!s.is_object() || !s.contains("name") || !s["name"].is_string()) {
      spdlog::error("skeleton \"{}\": slot without a name skipped", data->name_);
      continue;
    }
    SkeletonSlot slot;
    slot.name = s["name"].get<std::string>();
    // Skipped slots leave no gap in the indexes: when the second of three slots is dropped, the
    // third gets index 1.
    if (data->slotIndex(slot.name) >= 0) {
      spdlog::error("skeleton \"{}\": slot \"{}\" given twice; the first counts", data->name_, slot.name);
      continue;
    }
    if (s.contains("picture") && s["picture"].is_string()) slot.picture = s["picture"].get<std::string>();
    if (s.contains("position")) readVec2(s["position"], slot.position);
    if (s.contains("scale")) readVec2(s["scale"], slot.scale);
    if (s.contains("size")) readVec2(s["size"], slot.size);
    if (s.contains("rotation") && s["rotation"].is_number()) slot.rotation = s["rotation"].get<float>();
    if (s.contains("alpha") && s["alpha"].is_number()) slot.alpha = s["alpha"].get<float>();
    data->slots_.push_back(std::move(slot));
  }

  if (doc.contains("animations") && doc["animations"].is_object()) {
    // The json type keeps object members sorted by key, so clips are stored in name order, not
    // file order.
    for (auto& [clipName, c] : doc["animations"].items()) {
      SkeletonClip clip;
      clip.name = clipName;
      if (!c.is_object()) {
        spdlog::error("skeleton \"{}\": clip \"{}\" is not an object", data->name_, clipName);
        continue;
      }
      // The latest key time over all tracks and properties: position keys up to 0.4 and alpha keys
      // up to 0.6 give 0.6. It becomes the duration only when the clip states no numeric one.
      float lastKey = 0;
      if (c.contains("slots") && c["slots"].is_object()) {
        for (auto& [slotName, t] : c["slots"].items()) {
          int idx = data->slotIndex(slotName);
          if (idx < 0 || !t.is_object()) {
            spdlog::error("skeleton \"{}\": clip \"{}\" keys unknown slot \"{}\"", data->name_, clipName, slotName);
            continue;
          }
          SkeletonSlotTrack track;
          track.slot = idx;
          std::string where = "\"" + data->name_ + "\" " + clipName + "/" + slotName;
          readKeys(t, "position", where, track.position);
          readKeys(t, "scale", where, track.scale);
          readKeys(t, "rotation", where, track.rotation);
          readKeys(t, "alpha", where, track.alpha);
          readKeys(t, "picture", where, track.picture);
          // Vec2 keys and float keys are different vector types and cannot share one list, hence
          // the two loops.
          for (auto* keys : {&track.position, &track.scale})
            if (!keys->empty()) lastKey = std::max(lastKey, keys->back().time);
          for (auto* keys : {&track.rotation, &track.alpha})
            if (!keys->empty()) lastKey = std::max(lastKey, keys->back().time);
          if (!track.picture.empty()) lastKey = std::max(lastKey, track.picture.back().time);
          // Only reserves the name with a null picture; emplace leaves an existing entry alone.
          // Empty values hide the slot and need no picture.
          for (auto& k : track.picture)
            if (!k.value.empty()) data->pictures_.emplace(k.value, nullptr);
          clip.tracks.push_back(std::move(track));
        }
      }
      // Without a duration a clip lasts until its last key.
      clip.duration = c.contains("duration") && c["duration"].is_number() ? std::max(0.f, c["duration"].get<float>())
                                                                           : lastKey;
      data->clips_.push_back(std::move(clip));
    }
  }

  for (auto& s : data->slots_)
    if (!s.picture.empty()) data->pictures_.emplace(s.picture, nullptr);
  // A failed load stays in the map as null, so the skeleton remains usable without that picture.
  for (auto& [picName, pic] : data->pictures_) {
    pic = loadPicture ? loadPicture(picName) : nullptr;
    if (!pic) spdlog::error("skeleton \"{}\": picture \"{}\" is missing", data->name_, picName);
  }
  return data;
}

std::shared_ptr<SkeletonData> SkeletonData::loadFile(const std::string& path) {
  auto text = readFile(path);
  if (!text) {
    spdlog::error("skeleton file \"{}\" cannot be read", path);
    return nullptr;
  }
  // For "a/intro.json" the pictures are looked for in "a" and the skeleton is named "intro".
  std::filesystem::path dir = std::filesystem::path(path).parent_path();
  std::string stem = std::filesystem::path(path).stem().string();
  return parse(
      *text,
      [dir](const std::string& pic) -> std::shared_ptr<Picture> {
        // Joining an absolute path would replace dir, and ".." could climb out of it. The test is
        // on the text, so "a..b" is refused too; parse logs a refused picture as missing.
        if (pic.find("..") != std::string::npos || std::filesystem::path(pic).is_absolute()) return nullptr;
        auto p = dir / (pic + ".png");
        return std::filesystem::exists(p) ? Picture::fromFile(p.string()) : nullptr;
      },
      stem);
}

std::shared_ptr<SkeletonData> SkeletonData::loadResource(Resources& res, const std::string& path) {
  auto text = res.loadText(path);
  if (!text) {
    spdlog::error("skeleton resource \"{}\" is missing", path);
    return nullptr;
  }
  size_t slash = path.rfind('/');
  // The folder keeps its slash so that a picture name can simply be appended: "a/b" splits into
  // "a/" and "b".
  std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  return parse(
      *text, [&res, folder](const std::string& pic) { return res.loadPicture(folder + pic); }, name);
}

// The index is the position in slots_, the same number that SkeletonSlotTrack::slot holds; -1
// means no such slot.
int SkeletonData::slotIndex(std::string_view slot) const {
  for (size_t i = 0; i < slots_.size(); ++i)
    if (slots_[i].name == slot) return static_cast<int>(i);
  return -1;
}

// The pointer leads into clips_, so it is valid only while this SkeletonData lives.
const SkeletonClip* SkeletonData::clip(std::string_view clipName) const {
  for (auto& c : clips_)
    if (c.name == clipName) return &c;
  return nullptr;
}

std::vector<std::string> SkeletonData::clipNames() const {
  std::vector<std::string> out;
  for (auto& c : clips_) out.push_back(c.name);
  return out;
}

// Null stands both for a name the skeleton never uses and for a picture that failed to load.
std::shared_ptr<Picture> SkeletonData::picture(const std::string& pictureName) const {
  auto it = pictures_.find(pictureName);
  return it == pictures_.end() ? nullptr : it->second;
}

}  // namespace eng
