#pragma once
#include <string>

#include "engine/platform/SettingsStore.h"
#include "engine/scene/Node.h"
#include "ui/UIPanel.h"

// Tells the player that what they do now will not be kept (the storage is full or read-only, or
// the save belongs to a newer version of the game), or that the saved game cannot be opened at
// all; then the game behind stays covered and the only way on is to leave.
class SaveProblemPanel : public UIPanel {
 public:
  std::string ClassName() const override { return "SaveProblemPanel"; }
  void Init() override;
  void SetProblem(eng::StoreProblem p);
  void HideComplete() override;

  eng::StoreProblem problem = eng::StoreProblem::None;

 private:
  void OnClickOk();
};

// Watches the settings store and opens SaveProblemPanel when a problem begins (each kind once a
// run), as soon as the interface and its texts are there.
class SaveProblemNotice : public eng::Component {
 public:
  static SaveProblemNotice* instance;
  void awake() override { instance = this; }
  void onDestroy() override {
    if (instance == this) instance = nullptr;
  }
  void update(float dt) override;

  // The problem the player was last told of (None: none yet).
  eng::StoreProblem shown = eng::StoreProblem::None;

  // The text keys of a problem's title and body.
  static const char* TitleKey(eng::StoreProblem p);
  static const char* BodyKey(eng::StoreProblem p);
  static const char* Name(eng::StoreProblem p);
};
