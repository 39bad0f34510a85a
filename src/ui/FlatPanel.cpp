/*
 * Shows a flat room by room and lets the player furnish its spots with styles bought for gold.
 * What is on screen follows from room_, spot_ and style_ together with FlatDecor, which holds the
 * rules and the styles chosen. Taps change those three values, then the Refresh methods redraw the
 * room, sheet, tabs and top bar from them. A selected style is only a preview until Place passes
 * it to FlatDecor::Choose. Init must run first, since it finds the nodes the other methods use and
 * subscribes to gold changes; Unsubscribe ends that when the panel goes.
 */
#include "ui/FlatPanel.h"

#include <spdlog/spdlog.h>

#include <algorithm>

#include "common/EventDispatcher.h"
#include "common/EventName.h"
#include "engine/core/Services.h"
#include "engine/platform/Resources.h"
#include "engine/tween/TweenManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "orders/TaskMgr.h"
#include "progression/FlatDecor.h"
#include "progression/PlayerData.h"
#include "ui/PanelParts.h"
#include "ui/PanelTemplate.h"
#include "ui/ShopPanel.h"
#include "ui/UIMgr.h"

using panel_parts::Loc;

// Supplied from outside. While it is empty Decor returns null and ShowRoom logs an error instead
// of drawing.
std::function<FlatDecor*()> FlatPanel::decorSource;
std::function<int32_t()> FlatPanel::stageSource;

namespace {

constexpr float kRoomW = 1080, kRoomH = 1240;
constexpr float kDesignHeight = 1920;
constexpr float kTabStep = 262, kTabsWidth = 1060;
// The visitor's line stays this long after the room is shown or something is placed.
constexpr float kTalkSeconds = 4;

// An empty path or absent resources give a null picture, which setPicture still hands to the
// image.
std::shared_ptr<eng::Picture> picture(const std::string& path) {
  auto* res = eng::services().resources;
  return res && !path.empty() ? res->loadPicture(path) : nullptr;
}

void setPicture(eng::Node* n, const std::string& path) {
  if (auto* img = n ? n->getComponent<eng::Image>() : nullptr) img->setPicture(picture(path));
}

void setText(eng::Text* t, const std::string& s) {
  if (t) t->setText(s);
}

// "{0}" in a localised text replaced by a value.
std::string fill(std::string text, const std::string& value) {
  if (auto at = text.find("{0}"); at != std::string::npos) text.replace(at, 3, value);
  return text;
}
std::string fill2(std::string text, const std::string& a, const std::string& b) {
  text = fill(std::move(text), a);
  if (auto at = text.find("{1}"); at != std::string::npos) text.replace(at, 3, b);
  return text;
}

void setAlpha(eng::Node* n, float a) {
  if (auto* img = n ? n->getComponent<eng::Image>() : nullptr) img->color.a = a;
}

}  // namespace

FlatDecor* FlatPanel::Decor() const { return decorSource ? decorSource() : nullptr; }

// The stage decides which rooms are open. It comes from stageSource if set, else from TaskMgr,
// else it is 1.
int32_t FlatPanel::Stage() const {
  if (stageSource) return stageSource();
  return TaskMgr::Instance ? TaskMgr::Instance->CurrentStage() : 1;
}

PlayerData* FlatPanel::Player() const { return panel_parts::Player(); }

// Points into FlatDecor's rules, so the caller does not own it. Null when there is no FlatDecor or
// room_ is past the end of the list.
const FlatRoom* FlatPanel::ShownRoom() const {
  FlatDecor* d = Decor();
  return d && room_ < d->Rules().rooms.size() ? &d->Rules().rooms[room_] : nullptr;
}

// Null while no spot is selected, which callers use as the test for a selection.
const FlatSpot* FlatPanel::Spot() const {
  FlatDecor* d = Decor();
  return d && !spot_.empty() ? d->Rules().Spot(spot_) : nullptr;
}

void FlatPanel::Init() {
  // Must be read before UIPanel::Init, which is relied on to set moveParent. Read afterwards, the
  // first run would look like a repeat and none of the parts below would be found or bound.
  bool firstInit = moveParent == nullptr;
  UIPanel::Init();
  if (!firstInit) return;
  roomNode_ = Require("room");
  spots_ = Require("room/spots");
  character_ = Require("room/character");
  bubble_ = Require("room/bubble");
  talk_ = Require<eng::Text>("room/bubble/talk");
  lockCover_ = Require("room/lockCover");
  lockTxt_ = Require<eng::Text>("room/lockCover/lockTxt");
  tabs_ = Require("tabs");
  cards_ = Require("sheet/cards");
  placeBtn_ = Require("sheet/placeBtn");
  placeLbl_ = Require<eng::Text>("sheet/placeBtn/label");
  notice_ = Require("sheet/notice");
  noticeTxt_ = Require<eng::Text>("sheet/notice/txt");
  shopBtn_ = Require("sheet/notice/shopBtn");
  hint_ = Require("sheet/hint");
  spotName_ = Require<eng::Text>("sheet/spotName");
  gold_ = Require<eng::Text>("topBar/gold/num");
  progress_ = Require<eng::Text>("topBar/progress");
  if (!roomNode_ || !spots_ || !tabs_ || !cards_ || !placeBtn_ || !notice_)
    spdlog::error("FlatPanel: the template lacks a part of the room, tabs or sheet");
  // Comes after the lookups above because it moves roomNode_ and tabs_.
  FitScreen();
  panel_parts::OnClick(Require("topBar/backBtn"), [this] { ClickHideBtn(); });
  panel_parts::OnClick(placeBtn_, [this] { Place(); });
  panel_parts::OnClick(shopBtn_, [this] { OpenShop(); });
  if (!subscribed_) {
    subscribed_ = true;
    EventDispatcher::Register(EventName::Monetary_Gold_Refresh, this, &FlatPanel::refreshGold);
  }
  // decorSource has to be set by now: with no FlatDecor, BuildTabs returns without making a tab.
  BuildTabs();
}

// Both DestroyPanel and onDestroy call this; the flag makes a second call do nothing.
void FlatPanel::Unsubscribe() {
  if (subscribed_) EventDispatcher::UnRegister(EventName::Monetary_Gold_Refresh, this, &FlatPanel::refreshGold);
  subscribed_ = false;
}

void FlatPanel::FitScreen() {
  const float h = UIMgr::Instance ? UIMgr::Instance->CanvasSize().y : kDesignHeight;
  if (h <= 0) return;
  if (h < kDesignHeight) {
    // Drawn for a canvas 1920 high; on a shorter one (a pad) the parts pinned to the edges would
    // run into the room, so the whole screen shrinks about its centre instead.
    const float k = h / kDesignHeight;
    // Positions are taken from the template, not from the live nodes, so running this again would
    // not shrink them twice. On a canvas 1440 high k is 0.75, and a part drawn at y 800 goes to
    // 600.
    auto tmpl = PanelTemplate::Load("Prefebs/UI/FlatPanel");
    if (!tmpl || !tmpl->document().contains("children")) return;
    for (const auto& c : tmpl->document()["children"]) {
      const std::string name = c.value("name", "");
      // The background is passed over and keeps its full size. Parts with no usable position in
      // the template are left where they are.
      if (name == "bg" || !c.contains("rect") || !c["rect"].contains("pos")) continue;
      eng::Node* n = Find(name);
      const auto& pos = c["rect"]["pos"];
      if (!n || !pos.is_array() || pos.size() != 2 || !pos[0].is_number() || !pos[1].is_number()) continue;
      n->rect().anchoredPosition = {pos[0].get<float>() * k, pos[1].get<float>() * k};
      n->localScale = {k, k, 1};
    }
    return;
  }
  // Taller: the top bar and the sheet stay at their edges; the room with its tabs below it sits
  // in the middle of the space between them.
  eng::Node* top = Find("topBar");
  eng::Node* sheet = Find("sheet");
  if (!top || !sheet || !roomNode_ || !tabs_) return;
  // Anchored positions count upwards from the centre of the canvas. topEdge turns the bar's lower
  // edge into a distance from the top of the screen, and bottomEdge turns the sheet's upper edge
  // into a distance from the bottom.
  const float topEdge = h / 2 - (top->rect().anchoredPosition.y - top->rect().sizeDelta.y / 2);
  const float bottomEdge = h / 2 + sheet->rect().anchoredPosition.y + sheet->rect().sizeDelta.y / 2;
  const float roomH = roomNode_->rect().sizeDelta.y, tabsH = tabs_->rect().sizeDelta.y, gap = 10;
  // With h 2160, topEdge 160 and bottomEdge 400, the free space runs from 160 to 1760 and its
  // middle is 960. A room of 1240, the gap of 10 and tabs of 100 make 1350, so the block starts at
  // 960 - 675 = 285. The room's centre then lands at y 1080 - 905 = 175 and the tabs' at -505.
  const float blockTop = (topEdge + (h - bottomEdge)) / 2 - (roomH + gap + tabsH) / 2;
  roomNode_->rect().anchoredPosition.y = h / 2 - (blockTop + roomH / 2);
  tabs_->rect().anchoredPosition.y = h / 2 - (blockTop + roomH + gap + tabsH / 2);
}

void FlatPanel::DestroyPanel() {
  Unsubscribe();
  UIPanel::DestroyPanel();
}

void FlatPanel::onDestroy() {
  // However the panel goes (its layer torn down too), the gold event must not reach it after.
  Unsubscribe();
  UIPanel::onDestroy();
}

void FlatPanel::refreshGold(int32_t gold) {
  setText(gold_, std::to_string(gold));
  // Gold that came in (from the shop, say) while the notice was up: the style can be placed now.
  const FlatSpot* s = Spot();
  const FlatStyle* st = s ? s->Style(style_) : nullptr;
  if (st && notice_ && notice_->activeSelf() && gold >= st->price) {
    // The notice has to go first, because RefreshSheet shows the place button only while the
    // notice is hidden.
    HideNotice();
    RefreshSheet();
  }
}

void FlatPanel::Show(bool onTop) {
  FlatDecor* d = Decor();
  if (d) {
    // Open on the newest room the player has not seen yet, else where they left off.
    int32_t stage = Stage();
    // Asked before MarkSeen below, which records the rooms as seen. The newest room is the last
    // open one in list order, or the first room when none is open.
    if (d->HasNews(stage) || room_ >= d->Rules().rooms.size()) {
      size_t newest = 0;
      for (size_t i = 0; i < d->Rules().rooms.size(); ++i)
        if (d->Rules().rooms[i].IsOpen(stage)) newest = i;
      room_ = newest;
    }
    d->MarkSeen(stage);
  }
  // ShowRoom drops the selection only when the room changes, and here it is given room_ itself, so
  // an old selection must be cleared by hand.
  spot_.clear();
  style_.clear();
  UIPanel::Show(onTop);
  ShowRoom(room_);
}

void FlatPanel::BuildTabs() {
  FlatDecor* d = Decor();
  if (!tabs_ || !d) return;
  const auto& rooms = d->Rules().rooms;
  for (size_t i = 0; i < rooms.size(); ++i) {
    // Tabs carry their room's id as name, so a repeated call adds only the ones that are not
    // there.
    if (tabs_->find(rooms[i].id)) continue;
    eng::Node* tab = panel_parts::CopyTemplateNode("FlatPanel", "tabTemplate", tabs_);
    if (!tab) return;
    tab->setName(rooms[i].id);
    tab->setActive(true);
    // More rooms than fit at full width share the row.
    const float step = std::min(kTabStep, kTabsWidth / static_cast<float>(rooms.size()));
    // Centres the row on zero. Five rooms give a step of 1060 / 5 = 212 and offsets -424, -212, 0,
    // 212 and 424; with four or fewer the step stays at 262.
    float offset = (static_cast<float>(i) - (static_cast<float>(rooms.size()) - 1) / 2) * step;
    tab->rect().anchoredPosition = {offset, 0};
    // Leaves at least 12 between neighbours: a step of 212 allows a tab no wider than 200.
    const float w = std::min(tab->rect().sizeDelta.x, step - 12);
    tab->rect().sizeDelta.x = w;
    // The label, the padlock and the badge keep to the narrower tab.
    if (eng::Node* label = tab->find("label")) label->rect().sizeDelta.x = w - 36;
    if (eng::Node* lock = tab->find("lock")) lock->rect().anchoredPosition.x = -w / 2 + 18;
    if (eng::Node* badge = tab->find("badge")) badge->rect().anchoredPosition.x = w / 2 - 18;
    setText(panel_parts::TextAt(tab->find("label")), Loc(rooms[i].name));
    // The tab remembers the room's index, not its id, so the order of rooms in the rules must not
    // change while the tabs exist.
    panel_parts::OnClick(tab, [this, i] {
      panel_parts::PlaySound("effect_Select");
      ShowRoom(i);
    });
  }
}

void FlatPanel::RefreshTabs() {
  FlatDecor* d = Decor();
  if (!tabs_ || !d) return;
  int32_t stage = Stage();
  const auto& rooms = d->Rules().rooms;
  for (size_t i = 0; i < rooms.size(); ++i) {
    eng::Node* tab = tabs_->find(rooms[i].id);
    if (!tab) continue;
    bool open = rooms[i].IsOpen(stage);
    if (eng::Node* lock = tab->find("lock")) lock->setActive(!open);
    // A room with spots still bare wears a badge.
    bool bare = open && d->ChosenCount(rooms[i]) < static_cast<int32_t>(rooms[i].spots.size());
    // The shown room gets no badge, as its bare spots are already marked in the room itself.
    if (eng::Node* badge = tab->find("badge")) badge->setActive(bare && i != room_);
    setAlpha(tab, i == room_ ? 1.f : 0.72f);
    tab->localScale = i == room_ ? eng::Vec3{1.06f, 1.06f, 1} : eng::Vec3{1, 1, 1};
  }
}

void FlatPanel::RefreshTop() {
  PlayerData* p = Player();
  setText(gold_, p ? std::to_string(p->GoldNum()) : "0");
  const FlatRoom* room = ShownRoom();
  FlatDecor* d = Decor();
  if (room && d && !room->IsOpen(Stage()))
    setText(progress_, fill(Loc("UI_Flat_Locked"), std::to_string(room->openStage)));
  else if (room && d)
    setText(progress_, fill2(Loc("UI_Flat_Progress"), std::to_string(d->ChosenCount(*room)), std::to_string(room->spots.size())));
}

void FlatPanel::ShowRoom(size_t index) {
  FlatDecor* d = Decor();
  if (!d || d->Rules().rooms.empty()) {
    spdlog::error("FlatPanel: no flat to show");
    return;
  }
  if (index >= d->Rules().rooms.size()) index = 0;
  // Showing the same room again keeps the selection. Another room drops it, because the selected
  // spot belongs to the room being left.
  if (index != room_) {
    spot_.clear();
    style_.clear();
  }
  room_ = index;
  // Set before RefreshRoom, which shows the visitor's bubble only while there is time left.
  talkLeft_ = kTalkSeconds;
  HideNotice();
  RefreshRoom();
  RefreshSheet();
  RefreshTabs();
  RefreshTop();
}

void FlatPanel::RefreshRoom() {
  const FlatRoom* room = ShownRoom();
  FlatDecor* d = Decor();
  if (!room || !d || !spots_) return;
  bool open = room->IsOpen(Stage());
  setPicture(roomNode_, room->background);
  // One node per spot, named by the spot's id; spots of other rooms go.
  for (size_t i = spots_->childCount(); i-- > 0;) {
    eng::Node* c = spots_->child(i);
    bool mine = false;
    for (const auto& s : room->spots) mine = mine || c->name() == s.id;
    if (!mine) c->destroy();
  }
  for (const auto& s : room->spots) {
    eng::Node* n = spots_->find(s.id);
    // A node waiting to be destroyed can still be found by name. Reusing it would lose the spot
    // when it goes, so it counts as missing and a new one is made.
    if (n && n->pendingDestroy()) n = nullptr;
    if (!n) {
      n = panel_parts::CopyTemplateNode("FlatPanel", "spotTemplate", spots_);
      if (!n) return;
      n->setName(s.id);
      std::string id = s.id;
      panel_parts::OnClick(n, [this, id] { SelectSpot(id); });
    }
    n->setActive(true);
    // Spot data is measured from the room's top left corner with y downwards, the node from the
    // room's centre with y upwards. A spot at (270, 310) lands at (-270, 310).
    n->rect().anchoredPosition = {s.x - kRoomW / 2, kRoomH / 2 - s.y};
    n->rect().sizeDelta = {s.size, s.size};
    if (auto* b = n->getComponent<eng::Button>()) b->interactable = open;
    RefreshSpot(s, n);
  }
  if (lockCover_) lockCover_->setActive(!open);
  setText(lockTxt_, fill(Loc("UI_Flat_Locked"), std::to_string(room->openStage)));
  // The order giver drops by once the room has something to show.
  bool visit = open && !room->character.empty() && d->ChosenCount(*room) > 0;
  if (character_) {
    character_->setActive(visit);
    if (visit) {
      setPicture(character_, "roleImage/" + room->character);
      character_->rect().anchoredPosition = {room->characterX - kRoomW / 2, kRoomH / 2 - room->characterY};
      // This method runs on every selection and the loop is endless, so a new one starts only when
      // none is running on the character.
      if (auto* tw = eng::services().tweens; tw && !tw->isTweening(character_)) {
        character_->localScale = {1, 1, 1};
        tw->scaleTo(character_, {1.04f, 0.97f, 1}, 0.9f).setEase(eng::Ease::InOutQuad).setLoops(-1, eng::LoopType::Yoyo);
      }
    }
  }
  if (bubble_) {
    bool talk = visit && !room->characterTalk.empty() && talkLeft_ > 0;
    bubble_->setActive(talk);
    if (talk) {
      // Above the visitor, its tail towards them, kept inside the room.
      const float w = bubble_->rect().sizeDelta.x;
      // With a bubble 400 wide and the visitor at x 900, the wanted centre is 900 + 200 - 70 =
      // 1030, which is held back to 1080 - 200 - 10 = 870. The bubble must be no wider than 1060,
      // or the lower bound would pass the upper one.
      float x = std::clamp(room->characterX + w / 2 - 70, w / 2 + 10, kRoomW - w / 2 - 10);
      bubble_->rect().anchoredPosition = {x - kRoomW / 2, kRoomH / 2 - room->characterY + 175};
      setText(talk_, Loc(room->characterTalk));
    }
  }
}

void FlatPanel::update(float dt) {
  UIPanel::update(dt);
  // Once the time has run out this returns early, so the bubble is hidden a single time and not on
  // every frame.
  if (talkLeft_ <= 0) return;
  talkLeft_ -= dt;
  if (talkLeft_ <= 0 && bubble_) bubble_->setActive(false);
}

void FlatPanel::RefreshSpot(const FlatSpot& s, eng::Node* n) {
  FlatDecor* d = Decor();
  const FlatStyle* chosen = d ? d->Chosen(s.id) : nullptr;
  const FlatStyle* shown = chosen;
  bool preview = false;
  // Only the selected spot can show a preview, and only of a style other than the one placed
  // there; every other spot shows what was chosen for it, or nothing.
  if (s.id == spot_ && !style_.empty()) {
    if (const FlatStyle* p = s.Style(style_); p && p != chosen) {
      shown = p;
      preview = true;
    }
  }
  eng::Node* item = n->find("item");
  eng::Node* marker = n->find("marker");
  if (item) {
    item->setActive(shown != nullptr);
    if (shown) setPicture(item, shown->icon);
    // A style not bought yet stands there faintly.
    setAlpha(item, preview ? 0.55f : 1.f);
  }
  bool room_open = ShownRoom() && ShownRoom()->IsOpen(Stage());
  if (marker) {
    // The marker invites a tap on a bare spot. A preview counts as something shown, so it hides
    // the marker too.
    bool show = !shown && room_open;
    marker->setActive(show);
    auto* tw = eng::services().tweens;
    if (show && tw && !tw->isTweening(marker)) {
      marker->localScale = {1, 1, 1};
      tw->scaleTo(marker, {1.12f, 1.12f, 1}, 0.7f).setEase(eng::Ease::InOutQuad).setLoops(-1, eng::LoopType::Yoyo);
    }
  }
  if (eng::Node* ring = n->find("ring")) {
    ring->setActive(s.id == spot_);
    ring->rect().sizeDelta = {s.size * 1.2f, s.size * 1.2f};
  }
}

void FlatPanel::SelectSpot(const std::string& spotId) {
  FlatDecor* d = Decor();
  const FlatRoom* room = ShownRoom();
  if (!d || !room || !room->IsOpen(Stage())) return;
  const FlatSpot* s = d->Rules().Spot(spotId);
  // Compares addresses, which works because both pointers lead into the same rules. A spot of
  // another room is ignored.
  if (!s || d->Rules().RoomOfSpot(spotId) != room) return;
  panel_parts::PlaySound("effect_Select");
  spot_ = spotId;
  const FlatStyle* chosen = d->Chosen(spotId);
  // A furnished spot opens on its placed style, a bare one on the first in its list, so each spot
  // in the rules needs at least one style.
  style_ = chosen ? chosen->id : s->styles.front().id;
  HideNotice();
  RefreshRoom();
  RefreshSheet();
}

void FlatPanel::SelectStyle(const std::string& styleId) {
  const FlatSpot* s = Spot();
  if (!s || !s->Style(styleId)) return;
  panel_parts::PlaySound("effect_Select");
  style_ = styleId;
  // The notice gave the shortfall for the style selected before. It is hidden ahead of
  // RefreshSheet so that the place button can return.
  HideNotice();
  RefreshRoom();
  RefreshSheet();
}

void FlatPanel::RefreshSheet() {
  FlatDecor* d = Decor();
  const FlatSpot* s = Spot();
  if (hint_) hint_->setActive(!s && ShownRoom() && ShownRoom()->IsOpen(Stage()));
  setText(spotName_, s ? Loc(s->name) : (ShownRoom() ? Loc(ShownRoom()->name) : ""));
  if (cards_) {
    // The cards are rebuilt from nothing on each refresh; a child still named cardTemplate is
    // spared.
    for (size_t i = cards_->childCount(); i-- > 0;) {
      eng::Node* c = cards_->child(i);
      if (c->name() != "cardTemplate") c->destroy();
    }
  }
  // With no spot selected the sheet has neither cards nor a place button, only the name of the
  // room and, if the room is open, the hint.
  if (!s || !d || !cards_) {
    if (placeBtn_) placeBtn_->setActive(false);
    return;
  }
  const FlatStyle* chosen = d->Chosen(s->id);
  const float step = 270;
  for (size_t i = 0; i < s->styles.size(); ++i) {
    const FlatStyle& st = s->styles[i];
    eng::Node* card = panel_parts::CopyTemplateNode("FlatPanel", "cardTemplate", cards_);
    if (!card) break;
    card->setName(st.id);
    card->setActive(true);
    // Cards are spread evenly about the centre: three styles sit at -270, 0 and 270, two at -135
    // and 135.
    card->rect().anchoredPosition = {(static_cast<float>(i) - (static_cast<float>(s->styles.size()) - 1) / 2) * step, 0};
    setPicture(card->find("icon"), st.icon);
    setText(panel_parts::TextAt(card->find("name")), Loc(st.name));
    setText(panel_parts::TextAt(card->find("price")), std::to_string(st.price));
    // An address comparison, like the one for inPlace below: it relies on Chosen returning a
    // pointer into this same list of styles.
    if (eng::Node* tick = card->find("tick")) tick->setActive(&st == chosen);
    if (eng::Node* bg = card->find("bg"))
      if (auto* img = bg->getComponent<eng::Image>())
        img->color = st.id == style_ ? eng::Color{1.f, 0.93f, 0.7f, 1} : eng::Color::white();
    card->localScale = st.id == style_ ? eng::Vec3{1.05f, 1.05f, 1} : eng::Vec3{1, 1, 1};
    std::string id = st.id;
    panel_parts::OnClick(card, [this, id] { SelectStyle(id); });
  }
  const FlatStyle* preview = s->Style(style_);
  bool inPlace = preview && preview == chosen;
  if (placeBtn_) {
    // The place button and the notice take turns. For a style already in place the button stays
    // visible but faint and cannot be pressed.
    placeBtn_->setActive(preview && (!notice_ || !notice_->activeSelf()));
    if (auto* b = placeBtn_->getComponent<eng::Button>()) b->interactable = !inPlace;
    setAlpha(placeBtn_, inPlace ? 0.6f : 1.f);
  }
  if (preview)
    setText(placeLbl_, inPlace ? Loc("UI_Flat_Placed") : Loc("UI_Flat_Place") + "  " + std::to_string(preview->price));
}

void FlatPanel::Place() {
  FlatDecor* d = Decor();
  PlayerData* p = Player();
  const FlatSpot* s = Spot();
  const FlatStyle* st = s ? s->Style(style_) : nullptr;
  if (!d || !p || !st) return;
  // Choose decides the outcome and is given the player and the stage for it. Only Placed redraws
  // the panel; a lack of gold brings up the notice, and the other outcomes leave the screen as it
  // is.
  switch (d->Choose(s->id, st->id, *p, Stage())) {
    case FlatDecor::Outcome::Placed: {
      panel_parts::PlaySound("effect_PutDown");
      // Lets the visitor speak again, and has to come before RefreshRoom, which reads it.
      talkLeft_ = kTalkSeconds;
      RefreshRoom();
      RefreshSheet();
      RefreshTabs();
      RefreshTop();
      // Runs after RefreshRoom, which makes the item visible and gives it the picture of the new
      // style.
      if (eng::Node* n = spots_ ? spots_->find(s->id) : nullptr) PopIn(n->find("item"));
      break;
    }
    case FlatDecor::Outcome::NotEnoughGold:
      ShowNotice(FlatDecor::Shortfall(*st, *p));
      break;
    case FlatDecor::Outcome::AlreadyPlaced:
    case FlatDecor::Outcome::RoomClosed:
    case FlatDecor::Outcome::Unknown:
      break;
  }
}

void FlatPanel::PopIn(eng::Node* item) {
  auto* tw = eng::services().tweens;
  if (!item || !tw) return;
  // Stops a pop that is still running, so that two tweens do not pull at the same scale. The item
  // then grows from 0.3 to 1.15 and settles at 1, in 0.3 seconds altogether.
  tw->kill(item, false);
  item->localScale = {0.3f, 0.3f, 1};
  tw->sequence(item)
      .append(tw->scaleTo(item, {1.15f, 1.15f, 1}, 0.18f).setEase(eng::Ease::OutQuad))
      .append(tw->scaleTo(item, {1, 1, 1}, 0.12f).setEase(eng::Ease::InOutQuad));
}

// HideNotice leaves the button's own flag alone, so the whole hierarchy is asked: a button inside
// a hidden notice is not on offer.
bool FlatPanel::ShopOffered() const { return shopBtn_ && shopBtn_->activeInHierarchy(); }

std::string FlatPanel::NoticeText() const {
  return notice_ && notice_->activeInHierarchy() && noticeTxt_ ? noticeTxt_->text() : std::string();
}

void FlatPanel::ShowNotice(int32_t missing) {
  panel_parts::PlaySound("effect_Closed");
  if (!notice_) return;
  notice_->setActive(true);
  if (placeBtn_) placeBtn_->setActive(false);
  setText(noticeTxt_, fill(Loc("UI_Flat_NoGold"), std::to_string(missing)));
  // The shop is offered where the game has one.
  bool shop = PanelFactory::Find(kShopPanel) && PanelTemplate::Load(std::string("Prefebs/UI/") + kShopPanel);
  if (shopBtn_) shopBtn_->setActive(shop);
  // Moves the text left to make room for the shop button, and back to the centre when there is
  // none.
  if (noticeTxt_) noticeTxt_->node()->rect().anchoredPosition.x = shop ? -170.f : 0.f;
}

// Does not bring the place button back. Callers follow it with RefreshSheet, which decides whether
// the button shows.
void FlatPanel::HideNotice() {
  if (notice_) notice_->setActive(false);
}

void FlatPanel::OpenShop() {
  // Gold comes in packs with the offers.
  ShopPanel::Open(ShopPanel::Tab::Offers, "flat");
}
