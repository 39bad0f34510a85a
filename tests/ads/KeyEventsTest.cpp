// Key event milestones and the launch reports, on the world's settings store and clock.
#include "common/GlobalData.h"
#include "monetisation/OMCommonData.h"
#include "tests/ads/AdsWorld.h"

using namespace ads_test;

namespace {

// The manager has to pick the second package by its packageName and then, inside it, the channel
// whose key equals the saved tracker, "t1" or "t2". The first package has a "t1" too, with a
// looser reward_num rule, so a choice by tracker alone would show as package id 1 and as a
// milestone already reached by 10.
const char* kEvents = R"([
 {"id":1,"packageName":"com.other.game","t1":{"id":9,"eventHourTime":99,"events":[
   {"eventname":"reward_num","eventoperators":">=","eventnum":1,"limit_num":-1}]}},
 {"id":2,"packageName":"com.vantoro.petalune","t1":{"id":77,"eventHourTime":24,"events":[
   {"eventname":"reward_num","eventoperators":">","eventnum":10,"limit_num":-1},
   {"eventname":"reward_num2","eventoperators":"=","eventnum":1,"limit_num":-1},
   {"eventname":"inter_num","eventoperators":">=","eventnum":10,"limit_num":-1},
   {"eventname":"reward_ecpm","eventoperators":">=","eventnum":8,"limit_num":5},
   {"eventname":"ret_1","eventoperators":"<=","eventnum":1,"limit_num":-1},
   {"eventname":"odd","eventoperators":"!=","eventnum":1,"limit_num":-1}]},
  "t2":{"id":78,"eventHourTime":24,"events":[
   {"eventname":"auth_complete","eventoperators":"=","eventnum":0,"limit_num":-1}]}}
])";

class KeyEventsTest : public AdsWorld {
 protected:
  // Owned by its node in the world and replaced by Start; null until the first start.
  KeyEventMgr* mgr = nullptr;

  void SetUp() override {
    AdsWorld::SetUp();
    // The world exists once the base SetUp has run. At UTC+8 the local date and the UTC date
    // differ for eight hours of the day, which the next-day test relies on.
    world->clock().setLocalOffsetSeconds(8 * 3600);
    GlobalData::commonJson["json/brevik-ks-jolan.json"] = kEvents;
  }
  // A start of the game: a fresh manager reads the configuration.
  void Start(const std::string& tracker) {
    // The comma keeps both calls under the if. The zero-length frame after destroy() clears the
    // old manager away before the new one is added, so the static reports meet a single manager.
    if (mgr) mgr->node()->destroy(), world->frame(0);
    // The tracker has to be saved before loadKeyEvent, which chooses the channel from it.
    PlayerSaving::setString("reyunTracker", tracker);
    mgr = world->addRoot("KeyEventMgr")->addComponent<KeyEventMgr>();
    mgr->loadKeyEvent();
  }
  // Writes the start of the reporting window as local time. It lives in the settings, so it
  // survives a new Start.
  void Registered() { PlayerSaving::setString("NewUser_ReqTime", eng::formatDateTime(eng::deviceLocalNow())); }
  // The names reached so far in the order they were reached, a "|" before each, for example
  // "|reward_num|inter_num"; empty when nothing was reached.
  std::string Reached() { return PlayerSaving::getString("KeyEventsName"); }
};

}  // namespace

// The cases build on one another: what one case reaches stays in the saved list for the next, so
// their order matters.
TEST_F(KeyEventsTest, EachMilestoneIsReachedByItsComparisonOncePerInstallation) {
  Registered();
  Start("t1");
  ASSERT_TRUE(mgr->currentPackage());
  EXPECT_EQ(mgr->currentPackage()->id, 2);
  EXPECT_EQ(mgr->allEventCount(), 6);
  struct Case {
    const char* name;
    float value;
    int index;
    // The whole saved list after the report, not just the name added by it.
    const char* reachedAfter;
  } cases[] = {
      {"reward_num", 10, -1, ""},                   // ">" 10 is not reached by 10
      {"reward_num", 11, -1, "|reward_num"},        // but by 11
      {"inter_num", 9, -1, "|reward_num"},
      {"inter_num", 10, -1, "|reward_num|inter_num"},  // ">=" by 10
      {"reward_ecpm", 100, -1, "|reward_num|inter_num"},  // only the fifth impression counts
      {"reward_ecpm", 35, 5, "|reward_num|inter_num"},    // 7 on average
      {"reward_ecpm", 40, 5, "|reward_num|inter_num|reward_ecpm"},
      {"odd", 5, -1, "|reward_num|inter_num|reward_ecpm"},  // an unknown operator fails
      {"nothing", 5, -1, "|reward_num|inter_num|reward_ecpm"},
  };
  for (const auto& c : cases) {
    // The index is the number of the impression, or -1 when the report has none. For reward_ecpm
    // the value is a total: 40 over 5 impressions gives 8 and meets ">= 8", while 35 gives 7 and
    // does not.
    KeyEventMgr::Report(c.name, c.value, c.index);
    EXPECT_EQ(Reached(), c.reachedAfter) << c.name << " " << c.value;
  }
  // Three of the nine reports reach something: reward_num at 11, inter_num at 10 and reward_ecpm
  // at 40.
  EXPECT_EQ(PlayerSaving::getInteger("KeyEventsTriggerCount"), 3);
  EXPECT_EQ(Count("logThinkingDataEvent", "BaseEventTrigger"), 3);
  // Another start: reached stays reached.
  Start("t1");
  // 50 would pass the "> 10" rule again, so the unchanged counts show that the new manager honours
  // the saved list.
  KeyEventMgr::Report("reward_num", 50, -1);
  EXPECT_EQ(PlayerSaving::getInteger("KeyEventsTriggerCount"), 3);
  EXPECT_EQ(Count("logThinkingDataEvent", "BaseEventTrigger"), 3);
}

// "reward_num" is also the beginning of "reward_num2", so a plain substring search in the saved
// list would take it as reached. The longer name goes first to bring this about.
TEST_F(KeyEventsTest, ANameInsideAReachedNameIsNotReachedYet) {
  Registered();
  Start("t1");
  KeyEventMgr::Report("reward_num2", 1, -1);
  KeyEventMgr::Report("reward_num", 11, -1);
  EXPECT_EQ(Reached(), "|reward_num2|reward_num");
}

TEST_F(KeyEventsTest, CompletionIsReportedWhenTheLastMilestoneIsReached) {
  Registered();
  Start("t2");
  // Ninety minutes pass between registration and the report, which the completion event below
  // gives as a duration in minutes.
  world->clock().advance(90 * 60);
  EXPECT_EQ(Count("setTrackingEvent", "event_11"), 0);
  KeyEventMgr::Report("auth_complete", 0, -1);
  EXPECT_EQ(Count("setTrackingEvent", "event_11"), 1);
  auto all = Analytics();
  auto done = std::find_if(all.begin(), all.end(), [](const nlohmann::json& l) {
    return l["method"] == "logThinkingDataEvent" && l["args"][0] == "KeyEventTrigger";
  });
  ASSERT_NE(done, all.end());
  // The second argument is itself JSON text, so it is parsed again and compared as an object,
  // regardless of key order. The event id is that of the channel, 78, not that of the package, 2.
  EXPECT_EQ(nlohmann::json::parse(done->at("args")[1].get<std::string>()),
            (nlohmann::json{{"event_id", 78}, {"event_duration", 90}}));
}

// Each step reports reward_num with 11, a value that passes the comparison, so an empty list can
// be put down to the condition under test.
TEST_F(KeyEventsTest, ReportsCountOnlyWithAChannelAndInsideTheWindow) {
  // No registration time yet: nothing.
  Start("t1");
  KeyEventMgr::Report("reward_num", 11, -1);
  EXPECT_EQ(Reached(), "");
  // No channel for the tracker, or no package for this application.
  Registered();
  Start("t9");
  EXPECT_FALSE(mgr->currentPackage());
  KeyEventMgr::Report("reward_num", 11, -1);
  EXPECT_EQ(Reached(), "");
  // The window is 24 hours since the first start, all of them counted.
  Start("t1");
  // One minute past the 24 hours set by eventHourTime.
  world->clock().advance(24 * 3600 + 60);
  KeyEventMgr::Report("reward_num", 11, -1);
  EXPECT_EQ(Reached(), "");
}

TEST_F(KeyEventsTest, ATrackerThatArrivesLaterSelectsItsChannel) {
  Registered();
  Start("");
  EXPECT_FALSE(mgr->currentPackage());
  // Both stores the tracker and selects its channel from the configuration already loaded; no
  // second loadKeyEvent is needed.
  KeyEventMgr::ReceiveTrackerStatic("t2");
  ASSERT_TRUE(mgr->currentPackage());
  EXPECT_EQ(mgr->currentPackage()->currentChannel.id, 78);
  EXPECT_EQ(PlayerSaving::getString("reyunTracker"), "t2");
}

TEST_F(KeyEventsTest, TheFirstStartIsRecordedOnceAndTheNextDayReturnReported) {
  PlayerSaving::setString("reyunTracker", "t1");
  Set("attributionTracker=");  // the SDK's attribution would choose another channel
  auto launch = [&] {
    OMCommonData::instance()->InitOM();
    OMCommonData::instance()->Init();
    // The configuration arrives after the launch reports, as the packages load after them.
    if (mgr) mgr->node()->destroy(), world->frame(0);
    mgr = world->addRoot("KeyEventMgr")->addComponent<KeyEventMgr>();
    mgr->loadKeyEvent();
  };
  world->clock().setUtcMillis(1767250800000);  // 2026-01-01 15:00 local (UTC+8)
  // A value left from before the first start, set here so that its removal can be seen.
  PlayerSaving::setInteger("addUpLevel", 4);
  launch();
  EXPECT_EQ(Count("logTaskEventWithPage", "firststart"), 1);
  EXPECT_EQ(Count("setUserProperty", "first_open_time"), 1);
  EXPECT_EQ(PlayerSaving::getString("NewUser_ReqTime"), "2026-01-01 15:00:00");
  EXPECT_FALSE(PlayerSaving::hasKey("addUpLevel"));
  // Later the same day: nothing more.
  world->clock().setUtcMillis(1767250800000 + 8 * 3600 * 1000LL);  // 23:00
  launch();
  EXPECT_EQ(Count("logTaskEventWithPage", "firststart"), 1);
  EXPECT_EQ(Reached(), "");
  // The next calendar day, only nine hours later.
  world->clock().setUtcMillis(1767250800000 + 9 * 3600 * 1000LL);  // 2026-01-02 00:00
  // In UTC it is still 16:00 on the same day, so the return depends on the local calendar date and
  // not on elapsed hours.
  launch();
  EXPECT_EQ(Reached(), "|ret_1");
  EXPECT_EQ(Count("setUserProperty", "first_open_time"), 1);
}

TEST_F(KeyEventsTest, TwoDaysLaterIsNoNextDayReturn) {
  PlayerSaving::setString("reyunTracker", "t1");
  PlayerSaving::setInteger("HasTrackFirstOpen", 1);
  PlayerSaving::setString("NewUser_ReqTime", "2025-12-30 23:59:00");
  Start("t1");
  OMCommonData::instance()->Init();  // 2026-01-01 08:00 local
  EXPECT_EQ(Reached(), "");
  EXPECT_EQ(Count("logTaskEventWithPage", "firststart"), 0);

  // The same, with the milestone window still open (it runs from a registration an hour ago, as
  // the manager read it): only the calendar-day rule can keep the return from being reported.
  struct Case {
    const char* firstStart;
    const char* reached;
  };
  for (Case c : {Case{"2025-12-30 23:59:00", ""}, Case{"2025-12-29 09:00:00", ""}, Case{"2026-01-01 00:30:00", ""},
                 Case{"2025-12-31 23:59:00", "|ret_1"}}) {
    SCOPED_TRACE(c.firstStart);
    PlayerSaving::deleteKey("KeyEventsName");
    PlayerSaving::setString("NewUser_ReqTime", "2026-01-01 07:00:00");
    Start("t1");
    KeyEventMgr::Report("no_such_milestone", 0, -1);  // the manager takes its window's start now
    PlayerSaving::setString("NewUser_ReqTime", c.firstStart);
    OMCommonData::instance()->Init();
    EXPECT_EQ(Reached(), c.reached);
  }
}
