#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "monetisation/ShopContent.h"
#include "ui/UIPanel.h"

// The gift of the day: shown on the first start of a game-clock day once the guide is over;
// collecting is the only way out, so the gift is never lost by closing the panel.
class DailyGiftPanel : public UIPanel {
 public:
  std::string ClassName() const override { return "DailyGiftPanel"; }
  void Init() override;
  void Collect();

  // The content of "dailyGift.json", loaded on first use.
  static const DailyGiftRule& Rule();
  // Opens the panel when today's gift is due and not on screen already. True when it opened.
  static bool OfferIfDue();

 private:
  void Fill();
  bool bound_ = false;
};

// What came back while the player was away.
struct AwaySummary {
  int64_t awayMs = 0;
  int32_t energyRecovered = 0;
  int32_t energyNow = 0;
  int32_t producersRefilled = 0;
  int32_t producerId = 0;  // one of them, for the picture
  // Worth a panel: away a while and something came back.
  bool Worth() const;
  static constexpr int64_t kMinAwayMs = 5 * 60 * 1000;
};

class WelcomeBackPanel : public UIPanel {
 public:
  std::string ClassName() const override { return "WelcomeBackPanel"; }
  void Init() override;
  void Fill(const AwaySummary& s);
  const AwaySummary& summary() const { return summary_; }

  // Shows the summary when it is worth it; queued behind the daily gift.
  static bool Offer(const AwaySummary& s);

 private:
  AwaySummary summary_;
  bool bound_ = false;
};

// "2 h 5 min", "12 min", "3 d 4 h" in the device's language.
std::string AwayText(int64_t ms);
