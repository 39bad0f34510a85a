#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/scene/Node.h"
#include "tutorial/Focus.h"
#include "tutorial/TutorArrow.h"

namespace eng {
class SkeletonAnimation;
class Canvas;
}  // namespace eng
class TutorDIalogue;

// Draws the guide's steps over the whole screen: a dimming with an opening over the thing to
// touch (touches pass only inside it), a dialogue box, an animated hand or a bouncing arrow,
// and a blocker that swallows every touch between steps. It decides nothing: the guide script
// says what to show and hides it again when the player has acted.
//
// Positions are canvas units from the canvas centre, y up (the presenter covers the canvas).
class TutorMgr : public eng::Component {
 public:
  static TutorMgr* instance;

  // Builds the presenter from its template into the canvas's Tips layer; null (logged) when
  // the template is missing.
  static TutorMgr* Create(eng::Node* tipsLayer);

  eng::Node* parent = nullptr;
  eng::Node* block = nullptr;
  eng::Node* allScreenBtn = nullptr;
  eng::Node* focusObj = nullptr;
  Focus* focus = nullptr;
  TutorDIalogue* tutorDialogue = nullptr;
  TutorArrow* Arrow = nullptr;
  eng::Node* LongPressHand = nullptr;
  eng::SkeletonAnimation* handAnim = nullptr;
  std::vector<FocusShape> focusSp;
  FocusShape defalutHighLightSp;
  std::string curContent;
  float dialogueOffset = 0;
  TutorArrow::ArrowDirection arrowDirection = TutorArrow::ArrowDirection::FaceUp;
  eng::Vec2 arrowPosOffset{0, 0};
  eng::Vec2 offset{0, 0};
  eng::Vec2 handStartPos, handEndPos;
  std::string tutorName;
  // The guide step on screen (0: none), for the QA dump; set by the script, cleared on hiding.
  int shownStep = 0;

  // Binds the template's nodes and takes `focus`; Create calls it.
  void Bind();
  void onDestroy() override;

  // Used by the guide script.
  void showOnlyDialogue(eng::Vec2 target, eng::Vec2 size, const std::string& content, const FocusShape& sp,
                        float _dialogueOffset);
  void showDialogueWithRole(eng::Vec2 target, eng::Vec2 size, const std::string& content, const FocusShape& sp,
                            float _dialogueOffset);
  void ShowHandAnim(const std::string& animName, int faceDir, float Xdis, float yDis);
  void ShowHandeMove(eng::Vec2 startPos, eng::Vec2 endPos);
  void HideTutor();
  void showBlock();
  FocusShape getFocusFp(int index) const;

  // Offered for other guides.
  void ShowArrowTutor(eng::Vec2 target, eng::Vec2 size, eng::Vec2 _Arrowoffset, const FocusShape* sp,
                      eng::Vec2 _ArrowPosoffset, TutorArrow::ArrowDirection _arrowDirection, bool needCircleAnim);
  void ShowArrowWithDialogueTutor(eng::Vec2 target, eng::Vec2 size, const std::string& content, const FocusShape* sp,
                                  eng::Vec2 _Arrowoffset, float _dialogueOffset,
                                  TutorArrow::ArrowDirection _arrowDirection);
  void showLongPressHand(eng::Vec2 target, eng::Vec2 size, const FocusShape* sp, const std::string& content,
                         float _dialogueOffset);
  void setArrowPosOffset(eng::Vec2 _ArrowPosoffset) { arrowPosOffset = _ArrowPosoffset; }
  void ShowAllScreenBtn(const std::string& _tutorName);
  void ClickOnAllScreenBtn();

  // The opening's centre (where the zoom lands).
  eng::Vec2 OpeningPosition() const;

  // What is on screen, read from the nodes. Rects and points in canvas units from the top-left
  // corner, y down.
  struct Hand {
    std::string kind;  // "tap" or "drag"
    eng::Vec2 from, to;
  };
  struct Screen {
    std::optional<int> step;
    std::optional<eng::Rect> opening;
    std::optional<Hand> hand;
    std::optional<std::string> text;
    bool blocked = false;
  };
  Screen OnScreen() const;

 private:
  void InitWindow();
  void ShowDialogue(eng::Vec2 target, eng::Vec2 size, const std::string& content, const FocusShape& sp,
                    float _dialogueOffset, bool hasRole);
  void StopHand();
  eng::Canvas* CanvasOf() const;
  // A point of a node's frame in top-left canvas units.
  std::optional<eng::Vec2> TopLeftOf(const eng::Node& n, eng::Vec2 local) const;
  eng::Vec2 ToTopLeft(eng::Vec2 centred) const;
};

// The callback a full-screen guide button hands its name to.
struct EventMgr {
  static std::function<void(const std::string&)> TutorAllScreenBtnCallBack;
};
