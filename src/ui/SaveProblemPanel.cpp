#include "ui/SaveProblemPanel.h"

#include "engine/core/Services.h"
#include "engine/platform/Device.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "ui/LanaguageManager.h"
#include "ui/PanelParts.h"
#include "ui/UIMgr.h"

using eng::StoreProblem;

SaveProblemNotice* SaveProblemNotice::instance = nullptr;

const char* SaveProblemNotice::Name(StoreProblem p) {
  switch (p) {
    case StoreProblem::None: return "none";
    case StoreProblem::CannotWrite: return "cannotWrite";
    case StoreProblem::NewerLayout: return "newerLayout";
    case StoreProblem::CannotRead: return "cannotRead";
  }
  return "none";
}

const char* SaveProblemNotice::TitleKey(StoreProblem p) {
  return p == StoreProblem::CannotRead ? "UI_SaveProblem_CannotRead_Title" : "UI_SaveProblem_Title";
}

const char* SaveProblemNotice::BodyKey(StoreProblem p) {
  switch (p) {
    case StoreProblem::NewerLayout: return "UI_SaveProblem_NewerLayout";
    case StoreProblem::CannotRead: return "UI_SaveProblem_CannotRead";
    default: return "UI_SaveProblem_CannotWrite";
  }
}

void SaveProblemNotice::update(float) {
  const eng::SettingsStore* store = eng::services().settings;
  const StoreProblem now = store ? store->problem() : StoreProblem::None;
  if (now == StoreProblem::None || now == shown) return;
  // A store that cannot be read cannot be written either: that notice stays the one shown.
  if (shown == StoreProblem::CannotRead) return;
  // Wait for the interface and its texts (the language files load with the rules).
  if (!UIMgr::Instance || panel_parts::Loc(TitleKey(now)).empty()) return;
  auto* panel = dynamic_cast<SaveProblemPanel*>(UIMgr::Instance->getPanel("SaveProblemPanel"));
  if (!panel) return;
  shown = now;
  panel->SetProblem(now);
  UIMgr::Instance->ShowPanel(panel);
}

void SaveProblemPanel::Init() {
  const bool first = moveParent == nullptr;
  UIPanel::Init();
  if (!first) return;
  panel_parts::BindClick(Require("window/okBtn"), [this] { OnClickOk(); });
}

void SaveProblemPanel::SetProblem(StoreProblem p) {
  problem = p;
  const bool blocking = p == StoreProblem::CannotRead;
  // The template's texts follow their keys (again whenever shown): the keys change with the problem.
  auto say = [this](const char* path, const char* key) {
    eng::Node* n = Require(path);
    if (!n) return;
    if (auto* lt = n->getComponent<LocalizedText>()) lt->key = key;
    if (auto* t = panel_parts::TextAt(n)) t->setText(panel_parts::Loc(key));
  };
  say("window/title", SaveProblemNotice::TitleKey(p));
  say("window/body", SaveProblemNotice::BodyKey(p));
  say("window/okBtn/label", blocking ? "UI_SaveProblem_Quit" : "UI_SaveProblem_OK");
  // Nothing of a new game shows over a save that is there but cannot be opened.
  if (auto* dim = Require<eng::Image>("dim"); dim && blocking) {
    dim->setPicture(nullptr);
    dim->color = eng::Color::fromHex("#f3e2d6ff");
  }
}

void SaveProblemPanel::OnClickOk() {
  if (problem == StoreProblem::CannotRead) {
    if (auto* d = eng::services().device) d->quit();
    return;
  }
  ClickHideBtn();
}

void SaveProblemPanel::HideComplete() { DestroyPanel(); }
