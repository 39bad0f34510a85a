#pragma once
#include <functional>
#include <string>

#include "engine/scene/Node.h"

class FlatDecor;

// The board screen's way into the flat: a house button that appears once the first room has
// opened, wears a badge while a room is open that the player has not looked at yet, and gives
// a one-time hint when a new room opens.
class FlatButton : public eng::Component {
 public:
  // Saved: how many open rooms the hint has already been given for.
  static constexpr const char* kHintKey = "flatHintRooms";
  // True while the screen is not the player's to talk to (the guide is on); set by the wiring.
  static std::function<bool()> busy;

  void start() override;
  void update(float dt) override;
  void Open();
  // Re-reads the flat's state now instead of at the next check.
  void Refresh();

 private:
  void Hint(FlatDecor& decor, int32_t stage);
  std::string hintText_;
  float sinceCheck_ = 0;
  bool news_ = false;
  bool bound_ = false;
};
