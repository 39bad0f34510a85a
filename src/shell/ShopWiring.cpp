/*
 * Turns what happens in play into gift-bag triggers and offers the daily-gift and welcome-back
 * panels. Hooks and event handlers go through one reporting helper, which drops a trigger while no
 * bags object exists, so start-up builds the bags before it subscribes and checks the day. The
 * away summary taken at start-up waits in file-level state until the board screen offers it, and
 * the frame tick repeats the day check about once a second. The dump reads the same bags and the
 * panels' current state.
 */
#include "shell/ShopWiring.h"

#include <spdlog/spdlog.h>

#include "board/CellDataMgr.h"
#include "board/MergeGameManager.h"
#include "common/ClientTimer.h"
#include "common/EventDispatcher.h"
#include "common/EventName.h"
#include "common/Fun.h"
#include "common/GameData.h"
#include "common/GlobalData.h"
#include "common/PlayerSaving.h"
#include "engine/ui/Text.h"
#include "monetisation/ShopContent.h"
#include "monetisation/StoreRule.h"
#include "monetisation/TimeGiftBagData.h"
#include "progression/PlayerData.h"
#include "ui/DailyGiftPanels.h"
#include "ui/MainScenePanel.h"
#include "ui/ShopPanel.h"
#include "ui/UIMgr.h"

namespace ShopWiring {

namespace {

// Date of the last day reported to the gift bags as played.
constexpr const char* kDayReportedKey = "GiftBag_LastDayPlayed";
constexpr float kTickSeconds = 1.f;

int owner = 0;  // the event bus key of these handlers
int32_t lastEnergy = -1;
int32_t lastLevel = -1;
float sinceTick = 0;
AwaySummary away;
bool awayOffered = false;

void report(GiftBagCondition c) {
  if (TimeGiftBagData::inst) TimeGiftBagData::inst->CheckTrigger(c);
}

// The first start of a game-clock day after the day of installing counts as a day played.
void reportDayPlayed() {
  const eng::DateTime today = eng::dateOnly(Fun::Now());
  const std::string text = eng::formatDateTime(today);
  // The day of installing is only remembered, which gives later days something to compare with.
  if (!PlayerSaving::hasKey(kDayReportedKey)) {
    PlayerSaving::setString(kDayReportedKey, text);
    return;
  }
  auto last = eng::parseDateTime(PlayerSaving::getString(kDayReportedKey, ""));
  // With day 5 stored, day 5 reports nothing, nor does day 4 if the clock goes back; day 6 does.
  // Text that cannot be parsed falls through, so it counts as a day played and is overwritten.
  if (last && eng::dateOnly(*last) >= today) return;
  PlayerSaving::setString(kDayReportedKey, text);
  report(GiftBagCondition::DayPlayed);
}

// Starting values come from the profile before the handlers exist, so the first refresh is
// compared with real numbers and not with -1. Removing the old handlers first keeps a second
// start-up from reporting a change twice.
void subscribe(PlayerData& p) {
  lastEnergy = p.StrengthNum();
  lastLevel = p.CurLevle();
  EventDispatcher::UnRegisterCallback<int32_t>(EventName::PlayerStrength_Refresh, &owner);
  EventDispatcher::UnRegisterCallback<int32_t, int32_t>(EventName::PlayerLvExp_Refresh, &owner);
  EventDispatcher::RegisterCallback<int32_t>(EventName::PlayerStrength_Refresh, &owner, [](const int32_t& e) {
    // Reports the crossing, not the state: 3 to 0 triggers once, 0 to 0 does not, and energy must
    // rise above zero before it can trigger again.
    if (lastEnergy > 0 && e <= 0) report(GiftBagCondition::EnergyRanOut);
    lastEnergy = e;
  });
  EventDispatcher::RegisterCallback<int32_t, int32_t>(EventName::PlayerLvExp_Refresh, &owner,
                                                      [](const int32_t& level, const int32_t&) {
                                                        // A jump from level 4 to 6 in one refresh gives one
                                                        // trigger, not two.
                                                        if (lastLevel > 0 && level > lastLevel)
                                                          report(GiftBagCondition::LevelReached);
                                                        lastLevel = level;
                                                      });
}

AwaySummary summarise(const GlobalData& data) {
  AwaySummary s;
  const int64_t now = ClientTimer::CurTimeStamp();
  // A clock set behind the last entry would give a negative time, so it is held at zero.
  if (auto* t = ClientTimer::Instance()) s.awayMs = std::max<int64_t>(0, now - t->LastEnterGameStampTime());
  if (data.PlayerData) {
    s.energyRecovered = data.PlayerData->_playerStrengthData.recoveredAtStart;
    s.energyNow = data.PlayerData->StrengthNum();
  }
  if (data.CellItemDatas)
    for (const auto& d : data.CellItemDatas->Datas()) {
      if (!d || !d->IsFreeContainer()) continue;
      // Rested to the end, or units due back: the board's first frames hand them over.
      const bool woke = d->CurStock == 0 && d->RecoverAllTimeNode > 0 && d->RecoverAllTimeNode <= now;
      // A partly stocked container counts once its front recovery time has come; 2 of 5 units with
      // that time still ahead does not.
      const bool restocked = d->CurStock > 0 && d->CurStock < d->MaxStock && d->RecoverTimeNode &&
                             !d->RecoverTimeNode->empty() && d->RecoverTimeNode->front() <= now;
      if (!woke && !restocked) continue;
      ++s.producersRefilled;
      if (!s.producerId) s.producerId = d->Id;
    }
  return s;
}

}  // namespace

void Connect() {
  CellDataMgr::onProducerEmptied = [](Index) { report(GiftBagCondition::ProducerEmptied); };
  // A purchase the store confirms on its own (a deferred one approved) shows in an open shop.
  StoreData::onPurchased = [] { ShopPanel::RefreshIfShown(); };
}

void StartUp() {
  GlobalData* data = CurrentGameData();
  if (!data || !data->PlayerData) return;
  DailyGift::NoteFirstDay(Fun::Now());
  // Taken before the board runs, because once its first frames hand the units over these checks
  // would no longer find them.
  away = summarise(*data);
  awayOffered = false;
  TimeGiftBagData::inst = std::make_unique<TimeGiftBagData>();
  subscribe(*data->PlayerData);
  reportDayPlayed();
}

void OnBoardScreen() {
  sinceTick = 0;
  DailyGiftPanel::OfferIfDue();
  // Tried on each board screen until Offer returns true, then left alone until the next start-up.
  if (!awayOffered) awayOffered = WelcomeBackPanel::Offer(away);
}

void Tick(float dt) {
  sinceTick += dt;
  if (sinceTick < kTickSeconds) return;
  // The remainder is dropped, so a single frame of 2.5 s still gives one check.
  sinceTick = 0;
  if (!CurrentGameData()) return;
  reportDayPlayed();
  // A day that begins while playing, or the guide just over.
  DailyGiftPanel::OfferIfDue();
}

nlohmann::ordered_json Dump() {
  if (!CurrentGameData() || !saving_detail::store()) return nullptr;
  using J = nlohmann::ordered_json;
  J out = J::object();
  auto* shop = dynamic_cast<ShopPanel*>(UIPanelMgr::Instance().getPanel("ShopPanel"));
  // Tab, offers and busy state count only for an open shop; the reason and last notice are still
  // dumped for a closed panel that exists.
  const bool open = shop && shop->show;
  out["open"] = open;
  out["tab"] = open ? J(shop->tab() == ShopPanel::Tab::Offers ? "offers" : "gold") : J(nullptr);
  out["busy"] = open && shop->busy();
  out["reason"] = shop ? J(shop->reason()) : J(nullptr);
  out["notice"] = shop && !shop->lastNotice().empty() ? J(shop->lastNotice()) : J(nullptr);
  out["featured"] = open && !shop->featured().empty() ? J(shop->featured()) : J(nullptr);
  out["offers"] = open ? J(shop->offerIds()) : J::array();
  out["gold"] = open ? J(shop->goldIds()) : J::array();
  J bag = nullptr;
  if (auto* bags = TimeGiftBagData::inst.get(); bags && bags->OfferedBag()) {
    const GiftBagData& b = *bags->OfferedBag();
    bag = {{"id", b.Id}, {"title", b.Title}, {"cost", b.CostNum}, {"secondsLeft", bags->OfferedMillisLeft() / 1000}};
  }
  out["giftBag"] = bag;
  J bought = J::array();
  if (auto* bags = TimeGiftBagData::inst.get())
    for (const auto& b : bags->bags)
      if (b->IsBuy()) bought.push_back(b->Id);
  out["giftBagsBought"] = bought;
  // The HUD's gift-bag button as the player reads it.
  J hudBag = nullptr;
  // The text counts only while its node is active in the hierarchy, so a hidden button dumps null
  // and not stale text.
  if (auto* hud = dynamic_cast<MainScenePanel*>(UIPanelMgr::Instance().getPanel("MainScenePanel"));
      hud && hud->giftBagTimer() && hud->giftBagTimer()->node()->activeInHierarchy())
    hudBag = hud->giftBagTimer()->text();
  out["hudGiftBag"] = hudBag;
  out["dailyGift"] = {{"due", DailyGift::IsDue(Fun::Now())}, {"collected", DailyGift::Collected()}};
  auto* welcome = dynamic_cast<WelcomeBackPanel*>(UIPanelMgr::Instance().getPanel("WelcomeBackPanel"));
  out["welcome"] = welcome && welcome->show ? J{{"awaySeconds", welcome->summary().awayMs / 1000},
                                                {"energy", welcome->summary().energyRecovered},
                                                {"producers", welcome->summary().producersRefilled}}
                                            : J(nullptr);
  return out;
}

}  // namespace ShopWiring
