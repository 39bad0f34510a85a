/*
 * Builds the guide overlay from a JSON template and presents its opening, dialogue box, arrow and
 * hand. Create makes the node tree, and Bind finds the parts by name and attaches their
 * components. The methods that move the opening begin with InitWindow, which raises the blocker
 * and clears what the previous step left; they then store their texts and offsets in members,
 * which the callback given to the focus reads when it places the box or arrow. ShowHandAnim and
 * ShowHandeMove belong after such a call, since InitWindow hides the hand. OnScreen reads the
 * result back from the live nodes.
 */
#include "tutorial/TutorMgr.h"

#include <spdlog/spdlog.h>

#include "content/CommonUtil.h"
#include "engine/anim/SkeletonAnimation.h"
#include "engine/anim/SkeletonData.h"
#include "engine/core/Services.h"
#include "engine/platform/Resources.h"
#include "engine/tween/TweenManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "tutorial/ModifyBlockRaycast.h"
#include "tutorial/SearchLight.h"
#include "tutorial/TutorDIalogue.h"
#include "ui/LanaguageManager.h"
#include "ui/PanelTemplate.h"
#include "ui/UIPanel.h"

// Set by Bind and cleared by onDestroy; null while no overlay exists, so users check it first.
TutorMgr* TutorMgr::instance = nullptr;
// Receives the name last given to ShowAllScreenBtn.
std::function<void(const std::string&)> EventMgr::TutorAllScreenBtnCallBack;

namespace {

constexpr const char* kTemplate = "Prefebs/UI/TutorMgr";
// The hand's clips: "1" taps, "2" drags, "animation" presses long.
constexpr const char* kDragClip = "2";

// Reads an opening's shape leniently: a value that is not an object gives the default shape, and a
// missing field keeps its default. The border counts only as an array of exactly four entries.
FocusShape ShapeFrom(const nlohmann::json& j) {
  FocusShape s;
  if (!j.is_object()) return s;
  auto* res = eng::services().resources;
  if (res && j.contains("sprite") && j["sprite"].is_string()) s.picture = res->loadPicture(j["sprite"].get<std::string>());
  if (j.value("type", "Simple") == "Sliced") s.type = eng::ImageType::Sliced;
  if (auto b = j.find("border"); b != j.end() && b->is_array() && b->size() == 4)
    s.border = {(*b)[0].get<float>(), (*b)[1].get<float>(), (*b)[2].get<float>(), (*b)[3].get<float>()};
  s.borderScale = j.value("borderScale", 1.0f);
  return s;
}

// Without a language manager the key itself is shown.
std::string Localized(const std::string& key) {
  return LanaguageManager::Instance ? LanaguageManager::Instance->GetLocalizedValue(key) : key;
}

}  // namespace

// Returns null without a layer or a template. A hand that fails to load does not stop the rest of
// the overlay from being built.
TutorMgr* TutorMgr::Create(eng::Node* tipsLayer) {
  if (!tipsLayer) return nullptr;
  auto tmpl = PanelTemplate::Load(kTemplate);
  if (!tmpl) {
    spdlog::error("TutorMgr: no template at {}", kTemplate);
    return nullptr;
  }
  eng::Node* root = tipsLayer->createChild("TutorMgr");
  // The whole canvas, at scale one and position zero.
  auto& r = root->rect();
  r.anchorMin = {0, 0};
  r.anchorMax = {1, 1};
  r.sizeDelta = {0, 0};
  r.anchoredPosition = {0, 0};
  root->localScale = {1, 1, 1};
  const nlohmann::json& doc = tmpl->document();
  // Only the template's children are built; the root created above takes the place of its top
  // node.
  if (auto c = doc.find("children"); c != doc.end() && c->is_array())
    for (const auto& child : *c) PanelTemplate::BuildNode(child, root);
  auto* mgr = root->addComponent<TutorMgr>();
  const nlohmann::json data = doc.value("data", nlohmann::json::object());
  if (auto sp = data.find("focusSp"); sp != data.end() && sp->is_array())
    for (const auto& s : *sp) mgr->focusSp.push_back(ShapeFrom(s));
  // A missing entry arrives as JSON null, which ShapeFrom turns into the default shape.
  mgr->defalutHighLightSp = ShapeFrom(data.value("defalutHighLightSp", nlohmann::json()));
  mgr->Bind();
  // Comes after Bind, which is what finds LongPressHand.
  if (mgr->LongPressHand && data.contains("hand") && eng::services().resources) {
    auto* res = eng::services().resources;
    const std::string pictures = data.value("handPictures", "");
    auto text = res->loadText(data["hand"].get<std::string>());
    // The skeleton names its pictures without a folder, so the template's prefix is put in front
    // of each name.
    auto skeleton = text ? eng::SkeletonData::parse(
                               *text, [res, pictures](const std::string& name) { return res->loadPicture(pictures + name); },
                               "tutorhand")
                         : nullptr;
    if (skeleton) {
      mgr->handAnim = mgr->LongPressHand->addComponent<eng::SkeletonAnimation>(eng::SkeletonSpace::Ui);
      mgr->handAnim->setData(skeleton);
      // The hand stands over the opening: it must not take the touches meant for the target.
      mgr->LongPressHand->visit([](eng::Node& n) {
        if (auto* img = n.getComponent<eng::Image>()) img->raycastTarget = false;
      });
    } else {
      // The hand node can still be placed but plays no clip, and OnScreen then reports no hand.
      spdlog::error("TutorMgr: the hand's animation {} does not load", data["hand"].get<std::string>());
    }
  }
  return mgr;
}

// A part the template lacks stays null, and the show methods check for that. Call it once per
// instance: a second call would add the circles and the click listener again.
void TutorMgr::Bind() {
  instance = this;
  parent = node()->find("parent");
  block = node()->find("block");
  allScreenBtn = node()->find("allScreenBtn");
  focusObj = parent ? parent->find("Focus") : nullptr;
  if (focusObj) {
    focus = focusObj->getComponent<Focus>();
    // A component the template already supplied is kept; the same goes for the dialogue and the
    // arrow below.
    if (!focus) focus = focusObj->addComponent<Focus>();
    focus->tutorShowArea = focusObj->find("ShowArea");
    for (size_t i = 0; i < focusObj->childCount(); ++i)
      if (focusObj->child(i)->name() == "Circle") focus->circles.push_back(focusObj->child(i));
  }
  if (eng::Node* area = focus ? focus->tutorShowArea : nullptr) {
    // The opening's picture only shapes the dimming; it neither draws nor takes touches.
    if (auto* img = area->getComponent<eng::Image>()) img->setEnabled(false);
    // The opening's first child is the dimming layer. Its hole and its touch filter use the same
    // area node, so the place that looks open is also the place that lets touches through.
    if (eng::Node* light = area->child(0)) {
      if (!light->getComponent<SearchLight>()) {
        auto* s = light->addComponent<SearchLight>();
        s->hole = area;
        s->color = {0, 0, 0, 0.5f};
      }
      if (!light->getComponent<ModifyBlockRaycast>()) light->addComponent<ModifyBlockRaycast>()->highLightArea = area;
    }
  }
  if (eng::Node* d = parent ? parent->find("Dialogue") : nullptr) {
    tutorDialogue = d->getComponent<TutorDIalogue>();
    if (!tutorDialogue) tutorDialogue = d->addComponent<TutorDIalogue>();
    tutorDialogue->Bind();
  }
  if (eng::Node* a = parent ? parent->find("Arrow") : nullptr) {
    Arrow = a->getComponent<TutorArrow>();
    if (!Arrow) Arrow = a->addComponent<TutorArrow>();
  }
  LongPressHand = parent ? parent->find("LongPressHand") : nullptr;
  if (allScreenBtn)
    if (auto* btn = allScreenBtn->getComponent<eng::Button>()) btn->addClickListener([this] { ClickOnAllScreenBtn(); });
}

void TutorMgr::onDestroy() {
  // An overlay created later may already have taken the pointer, and it must keep it.
  if (instance == this) instance = nullptr;
  if (auto* tweens = eng::services().tweens) {
    // The drag loop's callbacks capture this object, so the hand's tween has to end with it.
    if (LongPressHand) tweens->kill(LongPressHand, false);
  }
}

// The common starting state for a new opening. The blocker goes up so that touches made while the
// opening is being set up do not reach the game.
void TutorMgr::InitWindow() {
  if (block) block->setActive(true);
  if (allScreenBtn) allScreenBtn->setActive(false);
  if (parent) parent->setActive(true);
  if (Arrow) Arrow->Hide();
  if (tutorDialogue) tutorDialogue->node()->setActive(false);
  StopHand();
  // Otherwise an offset left by ShowArrowTutor would shift the next dialogue box.
  arrowPosOffset = {0, 0};
}

// Ending the animation first also breaks a running drag loop, which would otherwise go on moving
// the hidden hand.
void TutorMgr::StopHand() {
  if (!LongPressHand) return;
  AnimationFunction::KillAnim(LongPressHand);
  LongPressHand->setActive(false);
}

// In canvas units from the centre; without an opening it gives (0, 0), the middle of the screen.
eng::Vec2 TutorMgr::OpeningPosition() const {
  return focus && focus->tutorShowArea ? focus->tutorShowArea->rect().anchoredPosition : eng::Vec2{};
}

// Shared by the variants with and without the character. The key is translated here and the offset
// multiplied by the screen ratio, so with a ratio of 1.5 an offset of 300 becomes 450.
void TutorMgr::ShowDialogue(eng::Vec2 target, eng::Vec2 size, const std::string& content, const FocusShape& sp,
                            float _dialogueOffset, bool hasRole) {
  InitWindow();
  curContent = Localized(content);
  dialogueOffset = CommonUtil::screenRation() * _dialogueOffset;
  if (!focus) return;
  // The box is placed from the opening's own position instead of the requested target, and the
  // blocker is lowered only once the box has been shown.
  focus->Show(target, size, sp, [this, hasRole] {
    eng::Vec2 at = OpeningPosition();
    if (tutorDialogue)
      tutorDialogue->Show(curContent, {at.x + arrowPosOffset.x, at.y + arrowPosOffset.y}, dialogueOffset,
                          arrowDirection, hasRole);
    if (block) block->setActive(false);
  });
}

void TutorMgr::showOnlyDialogue(eng::Vec2 target, eng::Vec2 size, const std::string& content, const FocusShape& sp,
                                float _dialogueOffset) {
  ShowDialogue(target, size, content, sp, _dialogueOffset, false);
}

void TutorMgr::showDialogueWithRole(eng::Vec2 target, eng::Vec2 size, const std::string& content,
                                    const FocusShape& sp, float _dialogueOffset) {
  ShowDialogue(target, size, content, sp, _dialogueOffset, true);
}

// faceDir is 1 or -1: it mirrors the hand and picks the side of the opening it stands on, while
// Xdis is added unmirrored. With the opening at (100, 200), faceDir -1, Xdis 50 and yDis 0, the
// hand goes to (100 - 228 + 50, 200 - 120) = (-78, 80).
void TutorMgr::ShowHandAnim(const std::string& animName, int faceDir, float Xdis, float yDis) {
  if (!LongPressHand) return;
  // Also ends a running drag loop.
  AnimationFunction::KillAnim(LongPressHand);
  LongPressHand->setActive(true);
  LongPressHand->localScale = {float(faceDir), 1, 1};
  eng::Vec2 at = OpeningPosition();
  LongPressHand->rect().anchoredPosition = {at.x + float(faceDir) * 228 + Xdis, at.y + yDis - 120};
  if (handAnim) handAnim->setAnimation(0, animName, true);
}

void TutorMgr::ShowHandeMove(eng::Vec2 startPos, eng::Vec2 endPos) {
  // Ends an earlier loop, makes the hand visible and starts the drag clip. The position it sets is
  // replaced by the path below.
  ShowHandAnim(kDragClip, 1, 0, 0);
  handStartPos = startPos;
  handEndPos = endPos;
  if (!LongPressHand) return;
  // With no tween manager the hand plays its clip standing at the start point.
  if (!eng::services().tweens) {
    LongPressHand->rect().anchoredPosition = handStartPos;
    return;
  }
  // Round and round: from the start to the end, then from the start again.
  auto loop = std::make_shared<std::function<void()>>();
  // A strong pointer stored inside the function would make it own itself and never be freed.
  // Instead, each move's completion callback holds the strong reference, so the loop lives as long
  // as that callback does.
  std::weak_ptr<std::function<void()>> weak = loop;
  *loop = [this, weak] {
    auto self = weak.lock();
    if (!self || !LongPressHand) return;
    // The ends are read from the members again on each round; one pass takes 1.5 s.
    UIAnimationData move{{handStartPos.x, handStartPos.y, 0}, {handEndPos.x, handEndPos.y, 0}, 1.5f,
                         eng::Ease::Linear, false};
    AnimationFunction::WindowMove(LongPressHand, move, [self] { (*self)(); });
  };
  (*loop)();
}

// Also drops the blocker, so a caller that wants input held until the next step calls showBlock
// afterwards, as GuideScript::tutorDone does.
void TutorMgr::HideTutor() {
  if (parent) parent->setActive(false);
  if (block) block->setActive(false);
  StopHand();
  shownStep = 0;
}

void TutorMgr::showBlock() {
  if (block) block->setActive(true);
}

// An index outside the template's list gives the default shape instead of failing.
FocusShape TutorMgr::getFocusFp(int index) const {
  if (index < 0 || index >= static_cast<int>(focusSp.size())) return {};
  return focusSp[index];
}

void TutorMgr::ShowArrowTutor(eng::Vec2 target, eng::Vec2 size, eng::Vec2 _Arrowoffset, const FocusShape* sp,
                              eng::Vec2 _ArrowPosoffset, TutorArrow::ArrowDirection _arrowDirection, bool) {
  InitWindow();
  offset = _Arrowoffset;
  if (!focus) return;
  // Set after InitWindow, which resets it to zero.
  arrowPosOffset = _ArrowPosoffset;
  arrowDirection = _arrowDirection;
  focus->Show(target, size, sp ? *sp : defalutHighLightSp, [this] {
    eng::Vec2 at = OpeningPosition();
    if (Arrow) Arrow->Show({at.x + arrowPosOffset.x, at.y + arrowPosOffset.y}, offset, arrowDirection);
  });
}

// Shows the arrow and the box with the character together, both aimed at the same point. The
// dialogue offset is used as given, without the screen ratio, and a null shape means a plain
// FocusShape rather than defalutHighLightSp.
void TutorMgr::ShowArrowWithDialogueTutor(eng::Vec2 target, eng::Vec2 size, const std::string& content,
                                          const FocusShape* sp, eng::Vec2 _Arrowoffset, float _dialogueOffset,
                                          TutorArrow::ArrowDirection _arrowDirection) {
  InitWindow();
  arrowDirection = _arrowDirection;
  curContent = Localized(content);
  offset = _Arrowoffset;
  dialogueOffset = _dialogueOffset;
  if (!focus) return;
  focus->Show(target, size, sp ? *sp : FocusShape{}, [this] {
    eng::Vec2 at = OpeningPosition();
    eng::Vec2 p{at.x + arrowPosOffset.x, at.y + arrowPosOffset.y};
    if (Arrow) Arrow->Show(p, offset, arrowDirection);
    if (tutorDialogue) tutorDialogue->Show(curContent, p, dialogueOffset, arrowDirection, true);
    if (block) block->setActive(false);
  });
}

void TutorMgr::showLongPressHand(eng::Vec2 target, eng::Vec2 size, const FocusShape* sp, const std::string& content,
                                 float _dialogueOffset) {
  InitWindow();
  // The text is shown as given, the offset unscaled.
  curContent = content;
  dialogueOffset = _dialogueOffset;
  arrowDirection = TutorArrow::ArrowDirection::FaceUp;
  if (!focus) return;
  focus->Show(target, size, sp ? *sp : defalutHighLightSp, [this] {
    eng::Vec2 at = OpeningPosition();
    // The hand is placed inside the callback, where the opening's position is read: with the
    // opening at (100, 200) it stands at (-128, 80), unmirrored.
    if (LongPressHand) {
      AnimationFunction::KillAnim(LongPressHand);
      LongPressHand->setActive(true);
      LongPressHand->localScale = {1, 1, 1};
      LongPressHand->rect().anchoredPosition = {at.x - 228, at.y - 120};
      if (handAnim) handAnim->setAnimation(0, "animation", true);
    }
    if (tutorDialogue) tutorDialogue->Show(curContent, at, dialogueOffset, arrowDirection, true);
  });
}

// Call it after the method that opens the step, because InitWindow switches this button off.
void TutorMgr::ShowAllScreenBtn(const std::string& _tutorName) {
  tutorName = _tutorName;
  if (allScreenBtn) allScreenBtn->setActive(true);
}

void TutorMgr::ClickOnAllScreenBtn() {
  // Hiding comes first so that the callback can show the next step; in the other order, that step
  // would be hidden at once.
  HideTutor();
  if (EventMgr::TutorAllScreenBtnCallBack) EventMgr::TutorAllScreenBtnCallBack(tutorName);
}

// ---------------------------------------------------------------- what is on screen

eng::Canvas* TutorMgr::CanvasOf() const { return node()->getComponentInParent<eng::Canvas>(); }

// The reverse of the conversion in GuideScript::CellPos: on a 1080 by 1920 canvas, (0, 0) becomes
// (540, 960) and (-540, 960) becomes (0, 0). That size is also assumed when there is no canvas.
eng::Vec2 TutorMgr::ToTopLeft(eng::Vec2 centred) const {
  eng::Canvas* canvas = CanvasOf();
  eng::Vec2 size = canvas ? canvas->size() : eng::Vec2{1080, 1920};
  return {centred.x + size.x * 0.5f, size.y * 0.5f - centred.y};
}

std::optional<eng::Vec2> TutorMgr::TopLeftOf(const eng::Node& n, eng::Vec2 local) const {
  eng::Canvas* canvas = CanvasOf();
  if (!canvas) return std::nullopt;
  return ToTopLeft(canvas->nodeToCanvas(n).apply(local));
}

// Built from the live nodes, so a part that is hidden or absent leaves its field unset. The
// blocker is read before the early return because it can be up while the rest of the overlay is
// hidden.
TutorMgr::Screen TutorMgr::OnScreen() const {
  Screen s;
  s.blocked = block && block->activeInHierarchy();
  if (!parent || !parent->activeInHierarchy()) return s;
  if (shownStep > 0) s.step = shownStep;
  eng::Canvas* canvas = CanvasOf();
  eng::Node* area = focus ? focus->tutorShowArea : nullptr;
  if (canvas && area && area->activeInHierarchy()) {
    eng::Rect r = eng::transformedBounds(canvas->nodeToCanvas(*area), area->localRect());
    // With y pointing up, the top edge is y + h: a rectangle at (-100, 50) sized 200 by 100 has
    // its top-left corner at (440, 810) on a 1080 by 1920 canvas.
    eng::Vec2 tl = ToTopLeft({r.x, r.y + r.h});
    s.opening = eng::Rect{tl.x, tl.y, r.w, r.h};
  }
  if (tutorDialogue && tutorDialogue->node()->activeInHierarchy() && tutorDialogue->content &&
      tutorDialogue->content->node()->activeInHierarchy())
    s.text = tutorDialogue->content->text();
  if (LongPressHand && LongPressHand->activeInHierarchy() && handAnim) {
    // Where the fingertip is, or is going: the skeleton's "tip" marker.
    eng::Node* tip = handAnim->slotNode("tip");
    auto tipAt = tip ? TopLeftOf(*tip, {0, 0}) : std::nullopt;
    auto handAt = TopLeftOf(*LongPressHand, {0, 0});
    if (tipAt && handAt) {
      Hand h;
      if (handAnim->currentClip(0) == kDragClip) {
        // The hand is somewhere along its path, so the fingertip's present distance from the
        // hand's origin is added to both ends. With the hand at (600, 900) and the tip at (450,
        // 750), an end at (700, 1000) is reported as (550, 850).
        eng::Vec2 d{tipAt->x - handAt->x, tipAt->y - handAt->y};
        eng::Vec2 a = ToTopLeft(handStartPos), b = ToTopLeft(handEndPos);
        h = {"drag", {a.x + d.x, a.y + d.y}, {b.x + d.x, b.y + d.y}};
      } else {
        // Any other clip, the long press included, counts as a tap whose two ends coincide.
        h = {"tap", *tipAt, *tipAt};
      }
      s.hand = h;
    }
  }
  return s;
}
