/*
 * Fills and opens two panels: the gift of the day, and the summary of what came back while the
 * player was away. OfferIfDue and Offer are the ways in; each returns false unless the guide step
 * saved as TutorIndex has reached kGuideDone, and each fills its panel before handing it to UIMgr
 * to show. The gift's content comes from the shared rule that Rule() loads, and Collect grants it
 * and closes the panel.
 */
#include "ui/DailyGiftPanels.h"

#include <spdlog/spdlog.h>

#include <initializer_list>

#include "common/Fun.h"
#include "common/PlayerSaving.h"
#include "engine/core/Services.h"
#include "engine/platform/Resources.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "progression/PlayerData.h"
#include "ui/PanelParts.h"
#include "ui/ShopPanel.h"
#include "ui/UIMgr.h"

using namespace panel_parts;

namespace {

constexpr int32_t kGuideDone = 22;

void setText(eng::Node* n, const std::string& s) {
  if (auto* t = n ? TextAt(n) : nullptr) t->setText(s);
}

// "{0}", "{1}" ... of a localised pattern replaced by the values.
std::string fill(const std::string& pattern, std::initializer_list<std::string> values) {
  std::string out = pattern;
  int i = 0;
  for (const auto& v : values) {
    const std::string mark = "{" + std::to_string(i++) + "}";
    // Only the first occurrence of a mark is replaced, and a pattern that lacks the mark stays as
    // it is, so a translation may leave a value out.
    if (auto at = out.find(mark); at != std::string::npos) out.replace(at, mark.size(), v);
  }
  return out;
}

}  // namespace

// ---------------------------------------------------------------- daily gift

const DailyGiftRule& DailyGiftPanel::Rule() {
  static DailyGiftRule rule;
  static bool loaded = false;
  // A load that reports failure leaves the flag false, so the next call tries again; until then
  // callers get the rule as it stands.
  if (!loaded) loaded = rule.Load();
  return rule;
}

void DailyGiftPanel::Init() {
  UIPanel::Init();
  if (bound_) return;
  bound_ = true;
  OnClick(Require("window/collectBtn"), [this] { Collect(); });
  Require("window/items");
  Require<eng::Text>("window/dayLbl");
}

void DailyGiftPanel::Fill() {
  // Names the gift about to be given, not those already taken: with 4 collected the label shows
  // day 5.
  setText(Find("window/dayLbl"), fill(Loc("UI_Daily_Day"), {std::to_string(DailyGift::Collected() + 1)}));
  eng::Node* row = Find("window/items");
  if (!row) return;
  for (const auto& c : row->children()) c->destroy();
  auto* res = eng::services().resources;
  for (const auto& g : DailyGift::Next(Rule())) {
    eng::Node* cell = CopyTemplateNode("DailyGiftPanel", "itemCell", row);
    if (!cell) return;
    cell->setActive(true);
    cell->localScale = {1.2f, 1.2f, 1};
    auto* img = ImageAt(cell->find("icon"));
    if (img && res) {
      // Gold, diamonds and energy have fixed pictures; anything else is taken as an item and drawn
      // by its id.
      if (g.IsGold()) img->setPicture(res->loadPicture("UI/Common/icon_coin"));
      else if (g.IsDiamonds()) img->setPicture(res->loadPicture("UI/Common/icon_diamond"));
      else if (g.IsEnergy()) img->setPicture(res->loadPicture("UI/Common/icon_energy"));
      else SetItemIcon(img, g.ItemId());
    }
    setText(cell->find("count"), "x" + std::to_string(g.count));
  }
}

void DailyGiftPanel::Collect() {
  PlayerData* p = Player();
  // Read before DailyGift::Collect runs, so the rewards that fly to the HUD are the ones the panel
  // was offering.
  const std::vector<ShopGrantItem> items = DailyGift::Next(Rule());
  if (p && DailyGift::Collect(*p, Rule(), Fun::Now())) {
    PlaySound("effect_Reward");
    ShopPanel::FlyToHud(items, Find("window/collectBtn"));
  }
  // Closes whether or not the gift was granted, so a failed collect does not leave the player
  // stuck here.
  ClickHideBtn();
}

bool DailyGiftPanel::OfferIfDue() {
  if (!UIMgr::Instance || !Player() || Rule().days.empty()) return false;
  // A save without the key reads as step 1, below kGuideDone, so a new player is not offered the
  // gift yet.
  if (PlayerSaving::getInteger("TutorIndex", 1) < kGuideDone) return false;
  if (!DailyGift::IsDue(Fun::Now())) return false;
  auto* p = dynamic_cast<DailyGiftPanel*>(UIMgr::Instance->getPanel("DailyGiftPanel"));
  if (!p || p->show) return false;
  p->Fill();
  UIMgr::Instance->ShowPanel(p);
  return true;
}

// ---------------------------------------------------------------- welcome back

bool AwaySummary::Worth() const { return awayMs >= kMinAwayMs && (energyRecovered > 0 || producersRefilled > 0); }

std::string AwayText(int64_t ms) {
  // A negative span counts as zero, which the last line then shows as 1 minute.
  const int64_t minutes = std::max<int64_t>(0, ms) / 60000;
  // 4560 minutes give d = 3, h = 76 % 24 = 4 and m = 0, shown as 3 days 4 hours. Once there are
  // days the minutes are dropped, and a zero second unit is left out.
  const int64_t d = minutes / 1440, h = minutes / 60 % 24, m = minutes % 60;
  auto part = [](int64_t n, const char* key) { return std::to_string(n) + Loc(key); };
  if (d > 0) return part(d, "UI_Time_Days") + (h > 0 ? " " + part(h, "UI_Time_Hours") : "");
  if (h > 0) return part(h, "UI_Time_Hours") + (m > 0 ? " " + part(m, "UI_Time_Minutes") : "");
  return part(std::max<int64_t>(m, 1), "UI_Time_Minutes");
}

void WelcomeBackPanel::Init() {
  UIPanel::Init();
  if (bound_) return;
  bound_ = true;
  OnClick(Require("window/okBtn"), [this] { ClickHideBtn(); });
  for (const char* part : {"window/away", "window/energy/text", "window/producers/text"}) Require<eng::Text>(part);
  Require<eng::Image>("window/producers/icon");
}

void WelcomeBackPanel::Fill(const AwaySummary& s) {
  summary_ = s;
  setText(Find("window/away"), fill(Loc("UI_Welcome_Away"), {AwayText(s.awayMs)}));
  eng::Node* energy = Find("window/energy");
  if (energy) energy->setActive(s.energyRecovered > 0);
  setText(Find("window/energy/text"),
          fill(Loc("UI_Welcome_Energy"), {std::to_string(s.energyRecovered), std::to_string(s.energyNow)}));
  eng::Node* producers = Find("window/producers");
  if (producers) producers->setActive(s.producersRefilled > 0);
  setText(Find("window/producers/text"), fill(Loc("UI_Welcome_Producers"), {std::to_string(s.producersRefilled)}));
  // Without a producer id the icon keeps the picture it already has.
  if (s.producerId > 0) SetItemIcon(ImageAt(Find("window/producers/icon")), s.producerId);
  // With one line only, it sits in the middle.
  if (energy && producers) {
    // Both heights are written on every fill, so a panel reused after a one-line summary gets its
    // two-line layout back.
    const bool both = s.energyRecovered > 0 && s.producersRefilled > 0;
    energy->rect().anchoredPosition.y = both ? 85.f : 30.f;
    producers->rect().anchoredPosition.y = both ? -40.f : 30.f;
  }
}

bool WelcomeBackPanel::Offer(const AwaySummary& s) {
  if (!s.Worth() || !UIMgr::Instance) return false;
  if (PlayerSaving::getInteger("TutorIndex", 1) < kGuideDone) return false;
  auto* p = dynamic_cast<WelcomeBackPanel*>(UIMgr::Instance->getPanel("WelcomeBackPanel"));
  if (!p) return false;
  p->Fill(s);
  UIMgr::Instance->ShowPanel(p);
  spdlog::info("welcome back: away {} ms, energy +{}, producers {}", s.awayMs, s.energyRecovered, s.producersRefilled);
  return true;
}
