#pragma once
#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/core/Math.h"
#include "engine/scene/Node.h"
#include "engine/tween/Ease.h"

// Layer a panel lives in; later layers draw above earlier ones.
enum class PanelType : int32_t { MainScene = 2, GameScene = 3, PopUp = 4, PopUpQueue = 5, Tips = 6, splash = 7 };
// Name of a layer value; empty for values that have none.
std::string PanelTypeName(PanelType t);
// From a template's text ("PopUp") or number (4); PanelType(0) when unknown.
PanelType PanelTypeFromName(const std::string& name);

enum class UIAnimationType : int32_t { Scale = 1, Move = 2 };

// One timed move or scale with easing.
struct UIAnimationData {
  eng::Vec3 start{0, 0, 0};
  eng::Vec3 end{1, 1, 1};
  float timer = 0.25f;
  eng::Ease EaseType = eng::Ease::Linear;
  bool needPlaySound = false;
};

// Stateless tween operations shared by panels, effects and the guide.
class AnimationFunction {
 public:
  static void WindowScale(eng::Node* moveAbleDialogue, const UIAnimationData& data, std::function<void()> complete);
  static void WindowMove(eng::Node* moveAbleDialogue, const UIAnimationData& data, std::function<void()> complete);
  static void KillAnim(eng::Node* moveAbleDialogue);
};

// Show and hide animation of a panel, data from its template.
class UIAnimation : public eng::Component {
 public:
  UIAnimationType animType = UIAnimationType::Scale;
  UIAnimationData showScaleAnim{{0.6f, 0.6f, 1}, {1, 1, 1}, 0.2f, eng::Ease::OutBack, false};
  UIAnimationData showMoveAnim{{0, -400, 0}, {0, 0, 0}, 0.25f, eng::Ease::OutCubic, false};
  UIAnimationData hideScaleAnim{{1, 1, 1}, {0.6f, 0.6f, 1}, 0.12f, eng::Ease::InCubic, false};
  UIAnimationData hideMoveAnim{{0, 0, 0}, {0, -400, 0}, 0.2f, eng::Ease::InCubic, false};
  eng::Node* moveParent = nullptr;

  void Show(std::function<void()> showComplete);
  void Hide(std::function<void()> hideComplete);
};

// Base of every window of the game, built from the template of the same name.
class UIPanel : public eng::Component {
 public:
  bool show = false;
  PanelType panelType = PanelType::PopUp;
  eng::Node* moveParent = nullptr;
  std::string TypeName;
  UIAnimation* animation = nullptr;
  // The template's free "data" object: pictures and values a panel class reads in Init.
  nlohmann::json templateData;

  // Class name of the concrete panel (the registry key and the template name).
  virtual std::string ClassName() const { return TypeName; }

  // Creation hook: runs once when the panel is built from its template, before it is
  // activated: takes the animation component and registers the panel.
  virtual void OnCreate();
  void update(float dt) override;
  void onDestroy() override;

  virtual void registerPanel();
  virtual void Init();
  virtual void Show(bool onTop);
  // A backdrop stays beneath every panel of its layer, even those shown beneath their siblings.
  virtual bool IsBackdrop() const { return false; }
  virtual void ShowComplete() {}
  virtual void Hide();
  virtual void HideComplete();
  virtual void HidePanel();
  virtual void ClickHideBtn();
  virtual void DestroyPanel();
  virtual void PlayBtnSound();

  std::string getTypeName() const { return TypeName; }
  // Layout adaptation of one coordinate authored for the reference canvas.
  float getCurrentScreenPos(float _pos, float currentScreenHeight, float checkRation) const;

  // Finds a node below the panel's content by path (through "MoveParent" when built).
  eng::Node* Find(const std::string& path) const;
  // A part the panel's template must have: the node at `path` (as Find), or its component T.
  // Missing: nullptr, and an error naming the template and the path, so a renamed node is seen.
  template <class T = eng::Node>
  T* Require(const std::string& path) const {
    eng::Node* n = Find(path);
    if constexpr (std::is_same_v<T, eng::Node>) {
      if (!n) MissingPart(path, "");
      return n;
    } else {
      T* c = n ? n->getComponent<T>() : nullptr;
      if (!c) MissingPart(path, n ? typeid(T).name() : "");
      return c;
    }
  }

 private:
  // component: the mangled type name of the missing component, "" when the node is missing.
  void MissingPart(const std::string& path, const char* component) const;
  void StartShowSequence();
  void StartHideSequence();
  // Sizes the panel to the canvas and places what Init took from the template for it.
  void layOut(eng::Vec2 canvas, bool first);
  // The template's positions of what Init placed, so that a canvas of another shape (a page
  // turned in a browser) places them again.
  struct Placed {
    eng::Node* node;
    eng::Vec2 authored;
  };
  std::vector<Placed> placed_;
  eng::Vec2 laidOutFor_;
  bool pendingShow_ = false;
  bool pendingHide_ = false;
};

// Makes a rect wider in proportion to the canvas width (authored for 2560).
class ScaleSize : public eng::Component {
 public:
  void start() override;
};

// Grows its own height to fit everything below it, after the layout under LayoutRoot ran.
class PrefectHeight : public eng::Component {
 public:
  eng::Node* LayoutRoot = nullptr;
  // Path of LayoutRoot from the panel root, as a template names it.
  std::string layoutRootPath;
  void start() override;
};

// Forwards to the gesture layer's switch for gestures that start over UI widgets.
class UICompatibility : public eng::Component {
 public:
  static void SetCompatibility(bool value);
};
