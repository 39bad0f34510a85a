#pragma once
#include "engine/scene/Node.h"

// Switches of the play-time protection, read from "merge_fcm.json" at start-up.
struct FCMObject {
  int32_t gradeLabelSwitch = 0;
  int32_t organic = 0;
  int32_t nonOrganic = 0;
  int32_t holidaySwitch = 0;
};

// The play-time protection manager. For now it holds the switches read at start-up; the
// play-time rules themselves are built on top of them.
class AntiAddictionMgr : public eng::Component {
 public:
  static AntiAddictionMgr* instance;
  FCMObject fcmObj;

  void awake() override { instance = this; }
  void onDestroy() override {
    if (instance == this) instance = nullptr;
  }
};
