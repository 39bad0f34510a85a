#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/scene/Node.h"

namespace eng {
class Picture;
class SkeletonAnimation;
class SkeletonData;
}  // namespace eng
class DownloadArchiveObj;
class SkeletonAnimController;
class SkeletonUIAnimController;
class SkeletonSpriteAnimController;

enum class SpineAnimType : int32_t { UI = 0, Sprite = 1 };
// Where the animation's data comes from.
enum class SpineLoadType : int32_t { localFolder = 0, assetBundle = 1 };

struct SpineAnimData {
  std::string animName;  // the clip that completed last
};

// The game's handle on one skeletal animation: attaches the loader of its kind to a node,
// loads the data (built-in resources or a downloaded archive) and plays clips by name.
class SpineObject : public std::enable_shared_from_this<SpineObject> {
 public:
  using CreateComplete = std::function<void(std::shared_ptr<SpineObject>)>;

  // Builds the handle, attaches the loader to `go` and starts loading; `createComplete` gets the
  // handle once the animation is ready (the canvas loader passes null when an archive failed).
  static std::shared_ptr<SpineObject> Create(eng::Node* go, SpineAnimType type, const std::string& folderName,
                                             const std::string& fileName, SpineLoadType loadType,
                                             CreateComplete createComplete);

  // Plays the clip on track 0; `complete` is told at each completion. `delay` has no effect.
  void DoAnim(const std::string& AnimName, bool loop, float delay, std::function<void(SpineAnimData&)> complete);
  // Shows the picture in the slot.
  void ChangeSkin(const std::string& SlotName, std::shared_ptr<eng::Picture> showSp);

  SpineAnimType animType = SpineAnimType::UI;
  SpineLoadType animLoadType = SpineLoadType::localFolder;
  std::string folderName;
  std::string fileName;
  SpineAnimData animaData;
  CreateComplete loadCompleteAction;
  SkeletonUIAnimController* UIObjAnimator = nullptr;
  SkeletonSpriteAnimController* SpriteObjAnimator = nullptr;

  // The loader in use (null once its node is gone).
  SkeletonAnimController* animator() const;

 private:
  SpineObject() = default;
};

// Shared work of the two loaders; they differ in where they draw and how they treat failures.
class SkeletonAnimController : public eng::Component {
 public:
  std::shared_ptr<SpineObject> spineObj;
  SpineAnimData* data = nullptr;
  eng::SkeletonAnimation* mySkg = nullptr;
  std::function<void(SpineAnimData&)> animComplete;
  bool customSkin = false;  // the slot overrides have been set up

  virtual void InitAnim(std::shared_ptr<SpineObject> _spineObj);
  virtual void AnimComplete(int track, const std::string& clip);

  void DoAnimation(int trackIndex, const std::string& animName, bool loop, float delay,
                   std::function<void(SpineAnimData&)> complete);
  void ChangeSkin(const std::string& SlotName, std::shared_ptr<eng::Picture> showSp);

  // An archive job still being polled.
  bool waitingForArchive() const { return static_cast<bool>(job_); }

  void update(float dt) override;
  void onDestroy() override;

 protected:
  virtual bool drawsInCanvas() const = 0;
  // What a failed archive means for the creator.
  virtual void archiveFailed() = 0;
  virtual bool logsProgress() const = 0;

  void loadComplete(std::shared_ptr<eng::SkeletonData> skeleton);
  void ensureRuntime();

 private:
  void finishArchive();
  std::shared_ptr<DownloadArchiveObj> job_;
};

// Animations drawn inside the UI canvas.
class SkeletonUIAnimController : public SkeletonAnimController {
 protected:
  bool drawsInCanvas() const override { return true; }
  void archiveFailed() override;
  bool logsProgress() const override { return true; }
};

// Animations drawn in the scene.
class SkeletonSpriteAnimController : public SkeletonAnimController {
 protected:
  bool drawsInCanvas() const override { return false; }
  void archiveFailed() override {}
  bool logsProgress() const override { return false; }
};
