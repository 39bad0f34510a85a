/*
 * Walks a new player through numbered steps, pointing an opening, a text and a hand at cells and
 * panels. A countdown leads to an attempt to show the step; success, or giving up on an absent
 * target, saves the following index at once, so while a step is on screen tutorIndex already names
 * the next one. The step's end arrives as an event, which hides it and either schedules that next
 * index or passes over a step that shows nothing. The frame update drives the countdown, the
 * retries and the re-placing after a canvas change.
 */
#include "tutorial/GuideScript.h"

#include <spdlog/spdlog.h>

#include "analytics/VantAnalytics.h"
#include "board/CellItemMgr.h"
#include "board/MergeGameManager.h"
#include "common/EventDispatcher.h"
#include "common/EventName.h"
#include "common/PlayerSaving.h"
#include "content/CommonUtil.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "tutorial/TutorMgr.h"
#include "ui/MainScenePanel.h"
#include "ui/MainSceneTipsPanel.h"
#include "ui/MiniTaskPanel.h"
#include "ui/RewardPanels.h"
#include "ui/TaskPanel.h"
#include "ui/UIMgr.h"

namespace {

constexpr const char* kTutorIndex = "TutorIndex";

// A shown UI node's centre and size on the canvas (centre origin), and its picture as drawn.
struct UiTarget {
  eng::Vec2 pos, size;
  FocusShape shape;
};

std::optional<UiTarget> UiTargetOf(const eng::Node* n) {
  if (!n || !n->activeInHierarchy()) return std::nullopt;
  auto* canvas = n->getComponentInParent<eng::Canvas>();
  if (!canvas) return std::nullopt;
  eng::Rect r = eng::transformedBounds(canvas->nodeToCanvas(*n), n->localRect());
  UiTarget t{r.center(), {r.w, r.h}, FocusShape::Of(n->getComponent<eng::Image>())};
  // A scaled target keeps its borders' look in the opening.
  float local = n->localRect().w;
  // A node 100 wide that covers 120 canvas units has its border scale multiplied by 1.2. The width
  // check avoids dividing by zero.
  if (local > 0) t.shape.borderScale *= r.w / local;
  return t;
}

template <class T>
T* Shown(const char* name) {
  auto* p = dynamic_cast<T*>(UIPanelMgr::Instance().getPanel(name));
  return p && p->show ? p : nullptr;
}

eng::Node* HudCharacter() {
  // The gift button the character steps ask for.
  auto* hud = Shown<MainScenePanel>("MainScenePanel");
  return hud ? hud->giftBtn : nullptr;
}

eng::Node* HudExpBar() {
  auto* hud = Shown<MainScenePanel>("MainScenePanel");
  return hud ? hud->Require("level/bg") : nullptr;
}

const char* TextOf(int step) {
  switch (step) {
    case 1: return "TXT_XingShouYinDao_001";
    case 2: return "TXT_XingShouYinDao_002";
    case 3: return "TXT_XingShouYinDao_003";
    case 4: return "TXT_XingShouYinDao_004";
    case 5: return "TXT_XingShouYinDao_003";
    case 6: return "TXT_XingShouYinDao_005";
    case 8: return "TXT_XingShouYinDao_006";
    case 9: return "TXT_XingShouYinDao_0017";
    case 10: return "TXT_XingShouYinDao_0018";
    case 11: return "TXT_XingShouYinDao_0011";
    case 12: return "TXT_XingShouYinDao_0012";
    case 13: return "TXT_XingShouYinDao_0014";
    case 15: return "TXT_XingShouYinDao_0015";
    case 17: return "TXT_XingShouYinDao_0019";
    case 18: return "TXT_XingShouYinDao_0016";
    case 20: return "TXT_XingShouYinDao_0020";
    default: return "";
  }
}

// These steps have no target: realShowTutor finishes them without trying to show anything, so they
// must stay out of ShowStep's cases.
bool PauseStep(int step) { return step == 7 || step == 14 || step == 16 || step == 19 || step == 21; }

// The drag hand's ends stand off the cells so that its fingertip lands on them.
eng::Vec2 HandEnd(eng::Vec2 cell) { return {cell.x + 150, cell.y - 150}; }

}  // namespace

void OpenTipsBarAndStrip() {
  UIMgr* ui = UIMgr::Instance;
  if (!ui) return;
  if (auto* tips = dynamic_cast<MainSceneTipsPanel*>(ui->getPanel("MainSceneTipsPanel"))) {
    tips->InitWindow(-1, true, false, {}, {}, {}, {});
    ui->ShowPanel(tips);
  }
  if (auto* strip = dynamic_cast<MiniTaskPanel*>(ui->getPanel("MiniTaskPanel"))) {
    ui->ShowPanel(strip);
    strip->InitData();
  }
}

GuideScript::~GuideScript() {
  if (subscribed_) EventDispatcher::UnRegister(EventName::TutorEvent, this, &GuideScript::tutorDone);
}

bool GuideScript::Begin() {
  // A missing key reads as 1, a first start. Step 1 saves 2 as soon as it is shown, so a guide
  // left midway does not resume at the next start.
  if (PlayerSaving::getInteger(kTutorIndex, 1) != 1) {
    tutorFinish = true;
    return false;
  }
  if (!subscribed_) {
    EventDispatcher::Register(EventName::TutorEvent, this, &GuideScript::tutorDone);
    subscribed_ = true;
  }
  ShowTutor(0.3f);
  return true;
}

// The index is read back from the save, so whatever moves the guide on must save it first, as
// Finish does.
void GuideScript::ShowTutor(float delay) {
  tutorIndex = PlayerSaving::getInteger(kTutorIndex, 1);
  needShowTutor = true;
  tutorDelay = delay;
  waited_ = 0;
}

void GuideScript::StateUpdate() {
  // A delay of 0.6 takes about 36 calls, however long the frames last.
  tutorDelay -= kFixedStep;
  if (tutorDelay <= 0 && needShowTutor) realShowTutor();
  const eng::Vec2 canvas = CommonUtil::canvasSize();
  if (shownStep_ > 0 && !needShowTutor && canvas != shownFor_) {
    // A frame later, once the panels have been laid out for it.
    shownFor_ = canvas;
    // Two, because the countdown just below already takes one off in this same call; the step is
    // shown again on the next frame.
    reshowIn_ = 2;
  }
  if (reshowIn_ > 0 && --reshowIn_ == 0 && shownStep_ > 0 && !needShowTutor) ShowStep(shownStep_);
}

void GuideScript::tutorDone() {
  if (tutorFinish) return;
  shownStep_ = 0;
  if (TutorMgr::instance) TutorMgr::instance->HideTutor();
  // Finish has already moved the index on, so n is the step after the one that just ended: 7 here
  // means step 6 is done.
  const int n = tutorIndex;
  if (n == 7 || n == 14 || n == 16 || n == 19) {
    // The player is free until the next event, so the step that shows nothing is passed at
    // once: the screen's next action (the new-producer panel closed, the reward taken, the
    // level panel closed) may come within a moment, and it is asked of the step after it.
    Finish(n);
    return;
  }
  // Step 20 has ended. The flag makes later events return early, while the scheduled step 21 still
  // runs once, to log itself and save 22.
  if (n == 21) {
    tutorFinish = true;
    ShowTutor(0.6f);
    return;
  }
  if (TutorMgr::instance) TutorMgr::instance->showBlock();
  // Step 11 points at the order strip, so the strip has to be opened before its countdown ends.
  if (n == 11) OpenTipsBarAndStrip();
  ShowTutor(0.6f);
}

void GuideScript::realShowTutor() {
  const int step = tutorIndex;
  shownStep_ = 0;
  if (!PauseStep(step) && ShowStep(step)) {
    shownStep_ = step;
    shownFor_ = CommonUtil::canvasSize();
  } else if (!PauseStep(step)) {
    // Each failed try adds 0.1 and sets a new countdown of 0.1, so the step is given up after
    // about twenty tries, some two seconds at 60 frames a second.
    waited_ += 0.1f;
    if (waited_ < kTargetWait) {
      // Try again shortly; the blocker stays up meanwhile.
      tutorDelay = 0.1f;
      return;
    }
    // Left to the player: nothing shown, nothing blocked; the step's own event still ends it.
    spdlog::warn("guide step {}: its target is not on screen; the step is left to the player", step);
    if (TutorMgr::instance) TutorMgr::instance->HideTutor();
  }
  Finish(step);
}

// Runs when a step is shown, passed or given up, not when the player completes it. Clearing
// needShowTutor stops the countdown from showing the next step before an event asks for it.
void GuideScript::Finish(int step) {
  LogVantData(step);
  needShowTutor = false;
  tutorIndex = step + 1;
  PlayerSaving::setInteger(kTutorIndex, step + 1);
}

void GuideScript::LogVantData(int index) {
  VantEventObject(VantEventType::Task, "gameindex", "guide_start", "content").addInt("step", index).SentEvent();
}

std::optional<eng::Vec2> GuideScript::CellPos(int x, int y) {
  if (!CellItemMgr::Instance) return std::nullopt;
  auto c = CellItemMgr::Instance->CellCanvasCenter({x, y});
  if (!c) return std::nullopt;
  eng::Vec2 size = CommonUtil::canvasSize();
  // Moves the origin from the top left to the centre and turns y upwards: on a 1080 by 1920
  // canvas, (540, 480) becomes (0, 480).
  return eng::Vec2{c->x - size.x * 0.5f, size.y * 0.5f - c->y};
}

bool GuideScript::ShowStep(int step) {
  TutorMgr* t = TutorMgr::instance;
  if (!t) return false;
  const std::string text = TextOf(step);
  // The last merge result's cell.
  auto lastMerge = []() -> std::optional<eng::Vec2> {
    // With no merge recorded there is no cell to point at, so the step fails and is retried.
    if (!MergeGameManager::Instance || MergeGameManager::Instance->Guide().empty()) return std::nullopt;
    Index i = MergeGameManager::Instance->Guide().back();
    return CellPos(i.X, i.Y);
  };
  // The opening is centred on cell (3, 4) whichever cells the hand moves between. A missing end
  // returns false before anything is drawn, so a retry starts clean.
  auto boardDrag = [&](std::optional<eng::Vec2> from, std::optional<eng::Vec2> to) {
    auto at = CellPos(3, 4);
    if (!at || !from || !to) return false;
    t->showOnlyDialogue(*at, {900, 560}, text, t->getFocusFp(1), -900);
    t->ShowHandeMove(HandEnd(*from), HandEnd(*to));
    return true;
  };
  auto uiStep = [&](const eng::Node* target, bool withRole, float offset, int faceDir, float xDis) {
    auto ui = UiTargetOf(target);
    if (!ui) return false;
    if (withRole)
      t->showDialogueWithRole(ui->pos, ui->size, text, ui->shape, offset);
    else
      t->showOnlyDialogue(ui->pos, ui->size, text, ui->shape, offset);
    t->ShowHandAnim("1", faceDir, xDis, 0);
    return true;
  };
  auto* taskPanel = Shown<TaskPanel>("TaskPanel");
  bool shown = false;
  switch (step) {
    case 1:
    case 2:
    case 4:
    case 20: {
      auto ui = UiTargetOf(HudCharacter());
      if (!ui) break;
      t->showOnlyDialogue(ui->pos, {300, 300}, text, t->getFocusFp(0), 300);
      t->ShowHandAnim("1", 1, 0, 0);
      shown = true;
      break;
    }
    case 3:
    case 5: shown = boardDrag(CellPos(3, 4), CellPos(4, 4)); break;
    case 6: shown = boardDrag(lastMerge(), CellPos(4, 5)); break;
    case 8:
    case 9: {
      auto at = lastMerge();
      if (!at) break;
      t->showOnlyDialogue(*at, {150, 150}, text, t->getFocusFp(1), -1100);
      t->ShowHandAnim("1", 1, 0, 0);
      shown = true;
      break;
    }
    case 10: shown = boardDrag(CellPos(3, 4), CellPos(3, 3)); break;
    case 11: {
      auto* strip = Shown<MiniTaskPanel>("MiniTaskPanel");
      shown = strip && uiStep(strip->OrderTrans(), false, 300 / CommonUtil::screenRation(), -1, 50);
      break;
    }
    case 12: shown = taskPanel && uiStep(taskPanel->GetChildForTutor(), true, 400, 1, -50); break;
    case 13: shown = taskPanel && uiStep(taskPanel->CloseBtn(), true, 400, -1, 50); break;
    case 15: shown = taskPanel && uiStep(taskPanel->GetCompletedBtnForTutor(), true, -200, 1, 0); break;
    case 17: {
      auto ui = UiTargetOf(HudExpBar());
      if (!ui) break;
      // The empty shape gives a plain rectangle of fixed size; the bar lends only its position.
      t->showDialogueWithRole(ui->pos, {230, 80}, text, FocusShape{}, 450);
      t->ShowHandAnim("1", 1, 0, 0);
      shown = true;
      break;
    }
    case 18: {
      auto* level = Shown<LevelRewardPanel>("LevelRewardPanel");
      shown = level && uiStep(level->LevelUpBtn, true, 400, 1, 0);
      break;
    }
    default: break;
  }
  if (shown) t->shownStep = step;
  return shown;
}
