#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "ui/UIPanel.h"

class StorageBag;

// The open storage bag: a row of slots over the tips bar, by the board. A tapped slot sends
// its item back to the board; the "+" at the end offers the next slot for gold or diamonds.
// Items come in by being dragged onto the row or onto the HUD's bag button.
class BagPanel : public UIPanel {
 public:
  static constexpr int32_t kSlotNodes = 8;
  static constexpr float kSlotStep = 116;

  // The bag of the game in force; unset or null: no bag.
  static inline std::function<StorageBag*()> bagSource;
  // A tapped slot: brings its item back to the board (the wiring knows the board's view).
  static inline std::function<void(int32_t slot)> takeBack;

  std::string ClassName() const override { return "BagPanel"; }
  void Init() override;
  void Show(bool onTop) override;

  static BagPanel* Get();
  // The HUD's bag button: open or close the row.
  static void Toggle();
  // The last notice the bag gave ("UI_Bag_Full" ...), empty for none yet.
  static inline std::string lastNotice;
  static void Notice(const std::string& key);

  void Refresh();
  void Buy(bool withDiamonds);
  bool Offering() const { return offering_; }
  eng::Node* Window() const { return window_; }

 private:
  void ShowOffer(bool on);
  bool bound_ = false;
  bool offering_ = false;
  eng::Node* window_ = nullptr;
  eng::Node* title_ = nullptr;
  eng::Node* offer_ = nullptr;
  eng::Node* buy_ = nullptr;
};
