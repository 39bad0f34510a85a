#include "ui/FlatButton.h"

#include "common/PlayerSaving.h"
#include "engine/core/Services.h"
#include "engine/tween/TweenManager.h"
#include "engine/ui/Text.h"
#include "progression/FlatDecor.h"
#include "ui/FlatPanel.h"
#include "ui/PanelParts.h"
#include "ui/PopPanel.h"
#include "ui/UIMgr.h"

std::function<bool()> FlatButton::busy;

namespace {
constexpr float kCheckEvery = 0.25f;
constexpr float kHintSeconds = 3.f;

FlatDecor* decor() { return FlatPanel::decorSource ? FlatPanel::decorSource() : nullptr; }
int32_t stage() { return FlatPanel::stageSource ? FlatPanel::stageSource() : 1; }

// A pop-up on screen (a reward being collected, say) has the player's attention first.
bool popUpShown() {
  for (const auto& [name, panel] : UIPanelMgr::UIpanels())
    if (panel && panel->show && (panel->panelType == PanelType::PopUp || panel->panelType == PanelType::PopUpQueue))
      return true;
  return false;
}
}  // namespace

void FlatButton::start() {
  if (!bound_) {
    bound_ = true;
    panel_parts::BindClick(node(), [this] { Open(); });
  }
  Refresh();
}

void FlatButton::Open() {
  UIMgr* ui = UIMgr::Instance;
  if (!ui || !decor()) return;
  panel_parts::PlaySound("effect_Button");
  // The hint has been followed: it goes rather than linger over the flat.
  if (auto* pop = dynamic_cast<PopPanel*>(UIPanelMgr::Instance().getPanel("PopPanel"));
      pop && pop->show && pop->content && !hintText_.empty() && pop->content->text() == hintText_)
    pop->DestroyPanel();
  if (UIPanel* p = ui->getPanel("FlatPanel")) ui->ShowPanel(p);
}

void FlatButton::update(float dt) {
  sinceCheck_ += dt;
  if (sinceCheck_ < kCheckEvery) return;
  Refresh();
}

void FlatButton::Refresh() {
  sinceCheck_ = 0;
  FlatDecor* d = decor();
  int32_t s = stage();
  // Hidden while the guide has the screen: it shows once the guide is done.
  bool open = d && d->OpenRooms(s) > 0 && !(busy && busy());
  // The button itself stays active so that this check keeps running; its parts show it.
  for (const char* part : {"icon", "label"})
    if (eng::Node* n = node()->find(part)) n->setActive(open);
  if (auto* b = node()->getComponent<eng::Button>()) b->interactable = open;
  bool news = open && d->HasNews(s);
  if (eng::Node* badge = node()->find("badge")) badge->setActive(news);
  eng::Node* icon = node()->find("icon");
  auto* tw = eng::services().tweens;
  if (icon && tw && news != news_) {
    tw->kill(icon, false);
    icon->localScale = {1, 1, 1};
    if (news) tw->scaleTo(icon, {1.12f, 1.12f, 1}, 0.5f).setEase(eng::Ease::InOutQuad).setLoops(-1, eng::LoopType::Yoyo);
  }
  news_ = news;
  if (news) Hint(*d, s);
}

void FlatButton::Hint(FlatDecor& d, int32_t s) {
  int32_t open = d.OpenRooms(s);
  if (PlayerSaving::getInteger(kHintKey, 0) >= open) return;
  if ((busy && busy()) || popUpShown() || !UIMgr::Instance) return;
  if (UIPanel* fp = UIPanelMgr::Instance().getPanel("FlatPanel"); fp && fp->show) return;
  PlayerSaving::setInteger(kHintKey, open);
  // Names the room that opened last.
  std::string room;
  for (const auto& r : d.Rules().rooms)
    if (r.IsOpen(s)) room = panel_parts::Loc(r.name);
  hintText_ = panel_parts::Loc("UI_Flat_NewRoom");
  if (auto at = hintText_.find("{0}"); at != std::string::npos) hintText_.replace(at, 3, room);
  if (auto* pop = dynamic_cast<PopPanel*>(UIMgr::Instance->getPanel("PopPanel"))) {
    UIMgr::Instance->ShowPanel(pop);
    pop->SetContent(hintText_, kHintSeconds);
  }
}
