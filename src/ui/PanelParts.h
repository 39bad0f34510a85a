#pragma once
#include <functional>
// Small pieces shared by the tips bar and the reward and prompt panels.
#include <cstdint>
#include <string>
#include <vector>

namespace eng {
class Component;
class Node;
class Text;
class Image;
class Button;
}  // namespace eng
struct ItemRule;
class ItemRules;
class PlayerData;

namespace panel_parts {

// Text by key in the device's language; the empty text without a language manager.
std::string Loc(const std::string& key);
void PlaySound(const std::string& name);

// The catalogue and the player data of the game in force; null before the data exists.
ItemRules* Rules();
PlayerData* Player();
const ItemRule* Rule(int32_t id);

eng::Text* TextAt(eng::Node* n);
eng::Image* ImageAt(eng::Node* n);
// Binds the node's button to fn (earlier listeners go). False when the node has no button.
template <class F>
bool OnClick(eng::Node* n, F fn);
// As OnClick, giving the node a button first where it has none.
void BindClick(eng::Node* n, std::function<void()> fn);

// A fresh copy of a node of the panel's template (the first node of that name, searched
// depth first), built under parent. Null when the template has no such node.
eng::Node* CopyTemplateNode(const std::string& panelName, const std::string& nodeName, eng::Node* parent);

// The picture "Icons/<icon>" of an item; false (picture left alone) for an unknown item.
bool SetItemIcon(eng::Image* img, int32_t itemId);

// The rewarded-video notice: "PopPanel" with "UI_CMLost_tips_0001" for 1.5 s.
void ShowAdNotReadyNotice();
// A short notice in "PopPanel": the localised text of key, for seconds.
void ShowNotice(const std::string& key, float seconds);

// "{0}" in a localised pattern replaced by value (appended when the pattern has none).
std::string Fill(const std::string& pattern, const std::string& value);
// Minutes and seconds ("04:09"), with hours in front from an hour on ("1:04:09").
std::string ClockText(int64_t seconds);

// A button that spends or gives something up: the first press arms it and its label asks;
// a second press while armed goes through. Armed presses expire after kWindow seconds, so a
// stray tap much later asks again.
class ConfirmTap {
 public:
  static constexpr float kWindow = 3.f;
  void SetLabel(eng::Text* label) { label_ = label; }
  // Nodes that make room for the question while it stands (hidden while armed).
  void SetMakesRoom(std::vector<eng::Node*> nodes) { room_ = std::move(nodes); }
  // True when the press should act now; otherwise the button is armed with `ask` shown.
  bool Press(float now, const std::string& ask);
  bool Armed(float now) const { return armedUntil_ >= 0 && now <= armedUntil_; }
  // Back to the label's own text; also when the window has passed.
  void Disarm();
  void Tick(float now);

 private:
  eng::Text* label_ = nullptr;
  std::vector<eng::Node*> room_;
  std::string normal_;
  bool labelWasShown_ = true;
  float armedUntil_ = -1;
};

// A rewarded video for the placement; none ready: the notice above. Watched to the end:
// onWatched, only while `owner` (the panel that asked) is still there when the video ends, so a
// panel closed meanwhile is never written through. Without an owner onWatched always runs.
void WatchRewardVideo(const std::string& placement, const eng::Component* owner, std::function<void()> onWatched);

}  // namespace panel_parts

#include "engine/scene/Node.h"
#include "engine/ui/Button.h"

template <class F>
bool panel_parts::OnClick(eng::Node* n, F fn) {
  if (!n) return false;
  auto* b = n->getComponent<eng::Button>();
  if (!b) return false;
  b->removeAllClickListeners();
  b->addClickListener(std::move(fn));
  return true;
}
