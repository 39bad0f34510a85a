/*
 * Gives panels short ways to the language, sound, catalogue and player services, and builds icons,
 * template copies, notices, reward videos and time text on them. The game data is looked up again
 * at each call, so its pointers should not be kept across a change of game. ConfirmTap is the
 * piece with state: its owner passes the same clock to Press and Tick, and Disarm puts the label
 * back.
 */
#include "ui/PanelParts.h"

#include <cstdio>

#include <spdlog/spdlog.h>

#include <nlohmann/json.hpp>

#include "catalogue/ItemRules.h"
#include "common/GameData.h"
#include "common/GlobalData.h"
#include "monetisation/ADSStateManager.h"
#include "engine/core/Services.h"
#include "engine/platform/Resources.h"
#include "engine/scene/NodeHandle.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "progression/PlayerData.h"
#include "ui/AudioMgr.h"
#include "ui/LanaguageManager.h"
#include "ui/PanelTemplate.h"
#include "ui/PopPanel.h"
#include "ui/UIMgr.h"

namespace panel_parts {

std::string Loc(const std::string& key) {
  return LanaguageManager::Instance ? LanaguageManager::Instance->GetLocalizedValue(key) : std::string();
}

void PlaySound(const std::string& name) {
  if (AudioMgr::Instance) AudioMgr::Instance->PlaySoundByName(name);
}

ItemRules* Rules() {
  GlobalData* g = CurrentGameData();
  return g ? g->ItemRules.get() : nullptr;
}

PlayerData* Player() {
  GlobalData* g = CurrentGameData();
  return g ? g->PlayerData.get() : nullptr;
}

const ItemRule* Rule(int32_t id) {
  ItemRules* r = Rules();
  return r ? r->GetItemRule(id) : nullptr;
}

eng::Text* TextAt(eng::Node* n) { return n ? n->getComponent<eng::Text>() : nullptr; }
eng::Image* ImageAt(eng::Node* n) { return n ? n->getComponent<eng::Image>() : nullptr; }

namespace {
// Tests a child, then that child's subtree, before the next sibling, so the first match in
// document order wins. The node passed in is not tested itself. The result points into the
// document.
const nlohmann::json* findDesc(const nlohmann::json& node, const std::string& name) {
  if (!node.is_object() || !node.contains("children") || !node["children"].is_array()) return nullptr;
  for (const auto& c : node["children"]) {
    if (c.is_object() && c.value("name", "") == name) return &c;
    if (const nlohmann::json* d = findDesc(c, name)) return d;
  }
  return nullptr;
}
}  // namespace

eng::Node* CopyTemplateNode(const std::string& panelName, const std::string& nodeName, eng::Node* parent) {
  // desc points into this template's json, so tmpl must stay held until BuildNode returns, even if
  // the cache is cleared meanwhile.
  auto tmpl = PanelTemplate::Load("Prefebs/UI/" + panelName);
  const nlohmann::json* desc = tmpl ? findDesc(tmpl->document(), nodeName) : nullptr;
  if (!desc || !parent) {
    spdlog::error("{}: the template has no node {}", panelName, nodeName);
    return nullptr;
  }
  return PanelTemplate::BuildNode(*desc, parent);
}

bool SetItemIcon(eng::Image* img, int32_t itemId) {
  const ItemRule* rule = Rule(itemId);
  if (!img || !rule) return false;
  if (auto* res = eng::services().resources) img->setPicture(res->loadPicture("Icons/" + rule->icon));
  return true;
}

void ShowAdNotReadyNotice() {
  if (!UIMgr::Instance) return;
  auto* pop = dynamic_cast<PopPanel*>(UIMgr::Instance->getPanel("PopPanel"));
  if (!pop) return;
  UIMgr::Instance->ShowPanel(pop);
  pop->SetContent(Loc("UI_CMLost_tips_0001"), 1.5f);
}

void WatchRewardVideo(const std::string& placement, const eng::Component* owner, std::function<void()> onWatched) {
  eng::WeakRef<const eng::Component> self(owner);
  // A null owner and an owner that has gone both leave the WeakRef empty, so owned records whether
  // there was one to begin with.
  ADSStateManager::Instance()->ShowRewardAd(placement, [self, owned = owner != nullptr, onWatched = std::move(onWatched)](bool watched) {
    if (!watched) {
      ShowAdNotReadyNotice();
      return;
    }
    if (owned && !self) return;
    if (onWatched) onWatched();
  });
}

void ShowNotice(const std::string& key, float seconds) {
  if (!UIMgr::Instance) return;
  auto* pop = dynamic_cast<PopPanel*>(UIMgr::Instance->getPanel("PopPanel"));
  if (!pop) return;
  UIMgr::Instance->ShowPanel(pop);
  pop->SetContent(Loc(key), seconds);
}

std::string Fill(const std::string& pattern, const std::string& value) {
  std::string out = pattern;
  auto at = out.find("{0}");
  // An empty pattern, as Loc gives without a language manager, yields the value alone. With value
  // 5, "Cost" becomes "Cost 5" and "x{0}" becomes "x5"; only the first {0} is replaced.
  if (at == std::string::npos) return out.empty() ? value : out + " " + value;
  return out.replace(at, 3, value);
}

std::string ClockText(int64_t seconds) {
  if (seconds < 0) seconds = 0;
  char buf[32];
  // 3725 s gives 3725 / 3600 = 1, 62 % 60 = 2 and 3725 % 60 = 5, so "1:02:05"; 65 s gives "01:05".
  if (seconds >= 3600)
    std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
  else
    std::snprintf(buf, sizeof buf, "%02lld:%02lld", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
  return buf;
}

bool ConfirmTap::Press(float now, const std::string& ask) {
  if (Armed(now)) {
    Disarm();
    return true;
  }
  if (label_) {
    // Saved only when nothing is armed. If the window has passed but no Tick has run yet, the
    // label still shows the question, and saving it would make that the normal text.
    if (armedUntil_ < 0) {
      normal_ = label_->text();
      labelWasShown_ = label_->node()->activeSelf();
    }
    label_->node()->setActive(true);
    // The label's own key must not put its text back while the question stands.
    if (auto* lt = label_->node()->getComponent<LocalizedText>()) lt->setEnabled(false);
    label_->setText(ask);
  }
  for (eng::Node* n : room_)
    if (n) n->setActive(false);
  // Armed at 10 s, the button goes through up to and including 13 s; a press at 13.5 s asks again
  // and arms it until 16.5 s.
  armedUntil_ = now + kWindow;
  return false;
}

void ConfirmTap::Disarm() {
  // Tested first because Disarm may come without a Press before it, when normal_ is still empty
  // and would blank the label.
  if (armedUntil_ >= 0 && label_) {
    label_->setText(normal_);
    label_->node()->setActive(labelWasShown_);
    if (auto* lt = label_->node()->getComponent<LocalizedText>()) lt->setEnabled(true);
  }
  if (armedUntil_ >= 0)
    for (eng::Node* n : room_)
      if (n) n->setActive(true);
  armedUntil_ = -1;
}

void ConfirmTap::Tick(float now) {
  if (armedUntil_ >= 0 && now > armedUntil_) Disarm();
}

}  // namespace panel_parts

void panel_parts::BindClick(eng::Node* n, std::function<void()> fn) {
  if (!n) return;
  if (!n->getComponent<eng::Button>()) n->addComponent<eng::Button>();
  OnClick(n, std::move(fn));
}
