/*
 * Loads skeletal animations from built-in resources or a downloaded archive and plays their clips
 * on a node. SpineObject::Create adds a controller whose InitAnim starts the load: a local one
 * ends within that call, while an archive job is polled by update until it leaves the idle and
 * downloading states. Success on either path ends in loadComplete, failure in archiveFailed. The
 * controller shares ownership of the handle, while the handle keeps only a raw pointer back, which
 * onDestroy clears.
 */
#include "ui/SpineLoader.h"

#include <spdlog/spdlog.h>

#include "content/AssetArchive.h"
#include "content/DataDownLoader.h"
#include "content/DownloadObj.h"
#include "engine/anim/SkeletonAnimation.h"
#include "engine/anim/SkeletonData.h"
#include "engine/core/Services.h"
#include "engine/platform/Resources.h"
#include "engine/render/Picture.h"

namespace {

const char* stateName(DownloadState s) {
  switch (s) {
    case DownloadState::idle: return "idle";
    case DownloadState::downloading: return "downloading";
    case DownloadState::fail: return "fail";
    case DownloadState::finish: return "finish";
    case DownloadState::NotDownLoadAnymore: return "NotDownLoadAnymore";
  }
  return "unknown";
}

// An archive entry by its bare name or with one of the extensions.
const std::string* findEntry(const AssetArchive& a, const std::string& name, std::initializer_list<const char*> exts) {
  // The bare name wins, then the extensions in the order given: "hero", "hero.json", "hero.txt". A
  // name that already carries its extension is therefore found at the first try.
  if (auto* e = a.find(name)) return e;
  for (const char* ext : exts)
    if (auto* e = a.find(name + ext)) return e;
  return nullptr;
}

}  // namespace

// ---------------------------------------------------------------- SpineObject

std::shared_ptr<SpineObject> SpineObject::Create(eng::Node* go, SpineAnimType type, const std::string& folderName,
                                                 const std::string& fileName, SpineLoadType loadType,
                                                 CreateComplete createComplete) {
  spdlog::info("SpineObject");
  // The constructor is private, which rules out std::make_shared.
  std::shared_ptr<SpineObject> obj(new SpineObject());
  obj->animType = type;
  obj->animLoadType = loadType;
  obj->folderName = folderName;
  obj->fileName = fileName;
  // All fields must be set before InitAnim, because a local load can call this action before
  // Create returns. The creator should use the handle passed to it, not the one it is still
  // waiting for.
  obj->loadCompleteAction = std::move(createComplete);
  // Without a node the handle has no controller: createComplete isn't called, and DoAnim and
  // ChangeSkin do nothing.
  if (!go) {
    spdlog::error("SpineObject: no node to animate for {}/{}", folderName, fileName);
    return obj;
  }
  SkeletonAnimController* loader = nullptr;
  if (type == SpineAnimType::UI) {
    obj->UIObjAnimator = go->addComponent<SkeletonUIAnimController>();
    loader = obj->UIObjAnimator;
  } else if (type == SpineAnimType::Sprite) {
    obj->SpriteObjAnimator = go->addComponent<SkeletonSpriteAnimController>();
    loader = obj->SpriteObjAnimator;
  }
  if (loader) loader->InitAnim(obj);
  return obj;
}

SkeletonAnimController* SpineObject::animator() const {
  if (UIObjAnimator) return UIObjAnimator;
  return SpriteObjAnimator;
}

void SpineObject::DoAnim(const std::string& AnimName, bool loop, float delay,
                         std::function<void(SpineAnimData&)> complete) {
  if (auto* a = animator()) a->DoAnimation(0, AnimName, loop, delay, std::move(complete));
}

void SpineObject::ChangeSkin(const std::string& SlotName, std::shared_ptr<eng::Picture> showSp) {
  if (auto* a = animator()) a->ChangeSkin(SlotName, std::move(showSp));
}

// ---------------------------------------------------------------- loaders

void SkeletonAnimController::ensureRuntime() {
  if (mySkg) return;
  // A SkeletonAnimation already on the node is reused as it is; the drawing space is chosen only
  // when one is added.
  mySkg = node()->getComponent<eng::SkeletonAnimation>();
  if (!mySkg)
    mySkg = node()->addComponent<eng::SkeletonAnimation>(drawsInCanvas() ? eng::SkeletonSpace::Ui
                                                                           : eng::SkeletonSpace::World);
}

void SkeletonAnimController::InitAnim(std::shared_ptr<SpineObject> _spineObj) {
  spineObj = std::move(_spineObj);
  // Points into the handle, which stays alive because spineObj holds a share of it.
  data = &spineObj->animaData;
  ensureRuntime();
  if (spineObj->animLoadType == SpineLoadType::localFolder) {
    auto* res = eng::services().resources;
    const std::string path = "SpineAnim/" + spineObj->folderName + "/" + spineObj->fileName;
    std::shared_ptr<eng::SkeletonData> skeleton = res ? eng::SkeletonData::loadResource(*res, path) : nullptr;
    if (!skeleton) {
      spdlog::error("SpineObject: no skeleton data at {}", path);
      // Told like a failed archive, so a waiting screen (the curtain) can go on without it.
      archiveFailed();
      return;
    }
    loadComplete(std::move(skeleton));
    return;
  }
  auto* loader = DataDownLoader::instance;
  if (!loader) {
    spdlog::error("SpineObject: no download manager for the archive {}", spineObj->folderName);
    archiveFailed();
    return;
  }
  // The outcome isn't known here; update watches the job from now on.
  job_ = loader->DownloadArchive(spineObj->folderName, 1, false);
}

void SkeletonAnimController::update(float) {
  if (!job_) return;
  switch (job_->state) {
    case DownloadState::idle:
    case DownloadState::downloading:
      if (logsProgress()) spdlog::debug("SpineObject {}: {:.0f}%", spineObj->folderName, job_->getProgress() * 100);
      return;
    // Failure and NotDownLoadAnymore end the wait just as finish does; finishArchive tells them
    // apart.
    default:
      finishArchive();
  }
}

void SkeletonAnimController::finishArchive() {
  // Emptying job_ first means the creator's callback no longer sees a pending archive and update
  // won't handle the job twice. The local copy keeps the job, and the archive it holds, available
  // while the skeleton is parsed.
  auto job = std::move(job_);
  job_.reset();
  std::shared_ptr<eng::SkeletonData> skeleton;
  if (job->state == DownloadState::finish && job->asset) {
    const AssetArchive& archive = *job->asset;
    if (const std::string* text = findEntry(archive, spineObj->fileName, {".json", ".txt"})) {
      // The parser asks for pictures by name through this callback, which looks in the same
      // archive and returns null for one that isn't there.
      skeleton = eng::SkeletonData::parse(
          *text,
          [&archive](const std::string& pic) -> std::shared_ptr<eng::Picture> {
            const std::string* bytes = findEntry(archive, pic, {".png", ".jpg"});
            return bytes ? eng::Picture::fromMemory(bytes->data(), bytes->size(), pic) : nullptr;
          },
          spineObj->fileName);
    } else {
      spdlog::error("SpineObject: archive {} has no skeleton data {}", archive.name(), spineObj->fileName);
    }
  }
  if (skeleton) {
    loadComplete(std::move(skeleton));
  } else {
    archiveFailed();
  }
  spdlog::info("{}", stateName(job->state));
}

void SkeletonAnimController::loadComplete(std::shared_ptr<eng::SkeletonData> skeleton) {
  ensureRuntime();
  mySkg->setData(std::move(skeleton));
  // The data and this handler are in place before the creator is told, so it can start a clip from
  // its callback and still hear of its completion.
  mySkg->setOnComplete([this](int track, const std::string& clip) { AnimComplete(track, clip); });
  if (spineObj && spineObj->loadCompleteAction) spineObj->loadCompleteAction(spineObj);
}

void SkeletonAnimController::AnimComplete(int, const std::string& clip) {
  if (!data) return;
  // Written before the callback runs, so the callback can read which clip has just ended.
  data->animName = clip;
  if (animComplete) animComplete(*data);
}

void SkeletonAnimController::DoAnimation(int trackIndex, const std::string& animName, bool loop, float delay,
                                         std::function<void(SpineAnimData&)> complete) {
  // Replaces the callback of the previous clip, which is no longer told. The trackIndex argument
  // isn't used: clips play on track 0.
  animComplete = std::move(complete);
  if (mySkg) mySkg->setAnimation(0, animName, loop);
}

void SkeletonAnimController::ChangeSkin(const std::string& SlotName, std::shared_ptr<eng::Picture> showSp) {
  // Slots come with the skeleton, so a change requested before loadComplete is logged and dropped,
  // not kept for later.
  if (!mySkg || !mySkg->data()) {
    spdlog::error("SpineObject: no skeleton yet to change the slot {}", SlotName);
    return;
  }
  customSkin = true;
  if (!mySkg->setSlotPicture(SlotName, std::move(showSp))) spdlog::error("SpineObject: no slot {}", SlotName);
  mySkg->applyPose();
}

void SkeletonAnimController::onDestroy() {
  // Letting go of the job ends the polling, so a download that finishes later no longer reaches
  // the creator through this controller.
  job_.reset();
  if (!spineObj) return;
  // The handle can outlive the node. Clearing its pointer makes animator() return null, and later
  // DoAnim calls then do nothing.
  if (spineObj->UIObjAnimator == this) spineObj->UIObjAnimator = nullptr;
  if (spineObj->SpriteObjAnimator == this) spineObj->SpriteObjAnimator = nullptr;
}

void SkeletonUIAnimController::archiveFailed() {
  // Null stands for failure, so a creator's callback must test the pointer before using it.
  if (spineObj && spineObj->loadCompleteAction) spineObj->loadCompleteAction(nullptr);
}
