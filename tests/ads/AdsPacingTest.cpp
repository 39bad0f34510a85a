// The ads bridge, the rewarded-video flow through the desktop SDK and the interstitial pacing.
#include "monetisation/OMCommonData.h"
#include "tests/ads/AdsWorld.h"

using namespace ads_test;

namespace {

// Records what the bridge asks of the native side, and answers the availability queries.
class RecordingNative : public NuvaSDK::INativeAdsObject {
 public:
  std::vector<std::pair<std::string, nlohmann::json>> calls;
  bool ready = true;
  nlohmann::json call(const std::string& method, const nlohmann::json& args) override {
    // Queries are recorded as well as commands, so the order of calls shows that availability was
    // asked before a video was shown.
    calls.emplace_back(method, args);
    if (method == "hasRewardVideo" || method == "hasInterstitial") return ready;
    return nullptr;
  }
};

// The Default entry has two variants weighted 30 and 70, so a draw of 30 takes the second one,
// with start level 5. The xiaomi entry has a single variant and its values differ from both, which
// shows which entry was used.
const char* kConfig = R"([
 {"channelname":"Default","rate":"30_70","config":[
   {"interstitial_start_level":2,"interstitial_interval":1,"interstitial_CD":10},
   {"interstitial_start_level":5,"interstitial_interval":3,"interstitial_CD":90}]},
 {"channelname":"xiaomi","rate":"100","config":[
   {"interstitial_start_level":7,"interstitial_interval":4,"interstitial_CD":45}]}
])";

}  // namespace

TEST_F(AdsWorld, BridgeCallsTheNativeObjectByNameAndDeliversItsMessagesBetweenFrames) {
  auto native = std::make_shared<RecordingNative>();
  ads->setNative(native);
  ads->Init();
  EXPECT_TRUE(ads->IsAvailableRewardVideo());
  ads->ShowRewardVideo("energyPage");
  native->ready = false;
  EXPECT_FALSE(ads->IsAvailableInterstitial());
  ads->ShowInterstitial("");
  std::vector<std::string> methods;
  for (auto& [m, args] : native->calls) {
    methods.push_back(m);
    EXPECT_EQ(args.at(0), NuvaSDK::AdsManager::kActivity) << m;
  }
  EXPECT_EQ(methods, (std::vector<std::string>{"initAds", "hasRewardVideo", "showRewardVideo", "hasInterstitial",
                                               "showInterstitial"}));
  // Index 2 is the showRewardVideo call. The literal "activity" also pins the value of kActivity,
  // which the loop above compares only with itself.
  EXPECT_EQ(native->calls[2].second, nlohmann::json::array({"activity", "energyPage"}));

  std::vector<std::string> seen;
  // Two listeners on one event show that both run, in the order they were added.
  ads->onRewardInterrupt.add([&] { seen.push_back("interrupt"); });
  ads->onRewardInterrupt.add([&] { seen.push_back("interrupt2"); });
  ads->onInitAdsFailed.add([&] { seen.push_back("initFail"); });
  ads->onReyunAttributionCallback.add([&](const std::string& t) { seen.push_back("attr " + t); });
  // Set by hand, so that the last check can see INIT_FAIL clear it.
  ads->isInitAdsSucceed = true;
  ads->Post("REWARD_CLOSE");
  // No listener is attached for this message, so it must leave no entry between "interrupt2" and
  // "initFail".
  ads->Post("NEED_SHOW_GDPR");
  ads->Post("INIT_FAIL");
  // This form names the callback and gives its text, which arrives as "attr x".
  ads->Post("", "ReyunAttributionCallback", "x");
  EXPECT_TRUE(seen.empty()) << "delivered inside the frame that sent it";
  world->frame(1.f / 60);
  EXPECT_EQ(seen, (std::vector<std::string>{"interrupt", "interrupt2", "initFail", "attr x"}));
  EXPECT_FALSE(ads->isInitAdsSucceed);
}

TEST_F(AdsWorld, AWatchedVideoGrantsOnceWithTheMusicPausedMeanwhile) {
  Set("adsLength=2");
  std::vector<bool> outcomes;
  pacing->ShowRewardAd("energyPage", [&](bool w) { outcomes.push_back(w); });
  EXPECT_EQ(pacing->position, "energyPage");
  // The pause is expected before any frame has run, so it must happen inside the request itself.
  EXPECT_EQ(musicPauses, 1);
  ASSERT_TRUE(NuvaSDK::DesktopAds::current()->playing());
  EXPECT_FALSE(ads->IsAvailableRewardVideo()) << "a second video while one plays";
  // The video lasts 2 s: after 1.5 s nothing may be granted yet, and one more second takes it past
  // the end.
  Seconds(1.5f);
  EXPECT_TRUE(outcomes.empty());
  Seconds(1.f);
  EXPECT_EQ(outcomes, std::vector<bool>{true});
  EXPECT_EQ(musicResumes, 1);
  // A repeated completion message finds nothing more to grant.
  ads->Callback("REWARD_COMPLETE");
  EXPECT_EQ(outcomes.size(), 1u);
  EXPECT_EQ(Count("logClickEventWithPage", "reward_request"), 1);
  EXPECT_EQ(Count("logTaskEventWithPage", "reward_show"), 2);
  EXPECT_EQ(PlayerSaving::getInteger("firstReward"), 1);
  EXPECT_EQ(Count("addUserProperty", "reward_frequency"), 2);
}

// A bridge that answers from inside the request, as a native SDK may: closed early, failed to
// play or watched before showRewardVideo returns.
class AnsweringNative : public NuvaSDK::INativeAdsObject {
 public:
  NuvaSDK::AdsManager* ads = nullptr;
  std::string answer;
  nlohmann::json call(const std::string& method, const nlohmann::json&) override {
    if (method == "hasRewardVideo") return true;
    // Callback delivers at once, where Post would wait for the next frame. The answer therefore
    // arrives while ShowRewardAd is still running.
    if (method == "showRewardVideo") ads->Callback(answer);
    return nullptr;
  }
};

// By the time the request returns, the video must be over, the music paused once and resumed once,
// and the stored action cleared. State that ShowRewardAd sets after calling the bridge would come
// too late for such an answer.
TEST_F(AdsWorld, ABridgeAnsweringAtOnceEndsTheRequestWithTheMusicBack) {
  auto native = std::make_shared<AnsweringNative>();
  native->ads = ads;
  ads->setNative(native);
  struct Case {
    const char* answer;
    std::vector<bool> outcomes;
  };
  // A closed or failed video leaves outcomes empty: the action is not run with false, it is not
  // run at all. False is the answer when no video was available.
  for (const Case& c : {Case{"REWARD_COMPLETE", {true}}, Case{"REWARD_CLOSE", {}}, Case{"REWARD_PLAY_ERROR", {}}}) {
    native->answer = c.answer;
    // The music counters run on through the cases, so each case compares differences.
    int pausesBefore = musicPauses, resumesBefore = musicResumes;
    std::vector<bool> outcomes;
    pacing->ShowRewardAd("energyPage", [&](bool w) { outcomes.push_back(w); });
    EXPECT_EQ(outcomes, c.outcomes) << c.answer;
    EXPECT_FALSE(pacing->showing()) << c.answer << ": the video is over";
    EXPECT_EQ(musicPauses - pausesBefore, 1) << c.answer;
    EXPECT_EQ(musicResumes - resumesBefore, 1) << c.answer << ": the music comes back after its pause";
    EXPECT_FALSE(ADSStateManager::RewardedCompletedCallBack) << c.answer << ": nothing left to grant later";
    ads->Callback("REWARD_COMPLETE");  // a stray completion afterwards
    EXPECT_EQ(outcomes, c.outcomes) << c.answer;
  }
}

TEST_F(AdsWorld, WithoutAVideoNothingChangesAndTheScreenIsTold) {
  // Only interstitials are filled, which leaves no rewarded video to show.
  Set("adsFill=interstitial");
  // A clock away from zero makes the lastTime check below meaningful: a request that noted its
  // time would leave 50 there.
  eng::frameTime().time = 50;
  std::vector<bool> outcomes;
  pacing->ShowRewardAd("itemCDPage", [&](bool w) { outcomes.push_back(w); });
  EXPECT_EQ(outcomes, std::vector<bool>{false});
  EXPECT_EQ(pacing->position, "");
  EXPECT_EQ(pacing->lastTime, 0);
  EXPECT_FALSE(PlayerSaving::hasKey("firstReward"));
  EXPECT_EQ(musicPauses, 0);
  EXPECT_EQ(Count("logClickEventWithPage", "reward_request"), 0);
}

TEST_F(AdsWorld, ClosedOrFailedVideosGrantNothingAndGiveTheMusicBack) {
  for (const char* outcome : {"close", "error"}) {
    Set(std::string("adsOutcome=") + outcome);
    Set("adsLength=1");
    int granted = 0;
    int before = musicResumes;
    // Adding w counts only grants; an action run with false would not show up here.
    pacing->ShowRewardAd("DoubleReward", [&](bool w) { granted += w; });
    Seconds(1.5f);
    EXPECT_EQ(granted, 0) << outcome;
    EXPECT_EQ(musicResumes, before + 1) << outcome;
    // The action of a video that ended without a reward must be gone, or this late message would
    // grant it.
    ads->Callback("REWARD_COMPLETE");  // a stray completion afterwards
    EXPECT_EQ(granted, 0) << outcome;
  }
  // The close control of the test page.
  Set("adsOutcome=complete");
  // The video is closed after 1 s of its 30. The further 31 s pass the point where it would have
  // completed, so a completion that survived the close would be caught.
  Set("adsLength=30");
  int granted = 0;
  pacing->ShowRewardAd("DoubleReward", [&](bool w) { granted += w; });
  Seconds(1);
  NuvaSDK::DesktopAds::current()->closeVideo();
  Seconds(31);
  EXPECT_EQ(granted, 0);
}

TEST_F(AdsWorld, TheLatestRequestsActionIsTheOneThatRuns) {
  Set("adsLength=1");
  std::vector<std::string> ran;
  pacing->ShowRewardAd("energyPage", [&](bool w) { ran.push_back(w ? "first" : "first-not-ready"); });
  NuvaSDK::DesktopAds::current()->closeVideo();
  // Messages from the ads side are delivered between frames, so this frame lets the close arrive
  // before the second request begins.
  world->frame(1.f / 60);
  pacing->ShowRewardAd("itemCDPage", [&](bool w) { ran.push_back(w ? "second" : "second-not-ready"); });
  Seconds(1.5f);
  EXPECT_EQ(ran, std::vector<std::string>{"second"});
  // This counts videos requested while one was available, not rewards: it is 2 although only the
  // second was watched.
  EXPECT_EQ(PlayerSaving::getInteger("firstReward"), 2);
}

// The draw is compared with the running sum of the weights. With "30_70", 29 is below 30 and gives
// variant 0, while 30 already gives variant 1. With "0_100" a draw of 0 is not below 0, so variant
// 1 is taken. With "20_30" the sum is 50: a draw of 49 gives variant 1, and 50 lies beyond all
// weights and falls back to variant 0.
TEST_F(AdsWorld, TheVariantIsDrawnOnceByItsWeights) {
  struct Case {
    std::string rate;
    int draw;
    int variant;
  } cases[] = {{"30_70", 29, 0}, {"30_70", 30, 1}, {"30_70", 99, 1}, {"0_100", 0, 1},
               {"20_30", 49, 1}, {"20_30", 50, 0}, {"50_50_0", 99, 1}};
  for (const auto& c : cases) {
    // A stored index would be kept and the draw not used, so it is removed before each case.
    world->settings().deleteKey("interAB");
    ADSStateManager::drawPercent = [&] { return c.draw; };
    std::string config = std::string(R"([{"channelname":"Default","rate":")") + c.rate +
                         R"(","config":[{"interstitial_start_level":2,"interstitial_interval":1,"interstitial_CD":10},
                         {"interstitial_start_level":5,"interstitial_interval":3,"interstitial_CD":90},
                         {"interstitial_start_level":8,"interstitial_interval":8,"interstitial_CD":80}]}])";
    pacing->SetVariable(config, "desktop");
    EXPECT_EQ(PlayerSaving::getInteger("interAB", -1), c.variant) << c.rate << " r=" << c.draw;
  }
  // The lambda set in the loop refers to this test's local cases, so it is replaced before they go
  // out of scope.
  ADSStateManager::drawPercent = [] { return 0; };
}

TEST_F(AdsWorld, TheVariantStaysForTheInstallationAndMalformedFilesKeepThePacingInForce) {
  ADSStateManager::drawPercent = [] { return 30; };
  // The file has no entry for "desktop", so Default is used, and the draw of 30 picks its second
  // variant.
  pacing->SetVariable(kConfig, "desktop");
  EXPECT_EQ(PlayerSaving::getInteger("interAB"), 1);
  EXPECT_EQ(pacing->info.start_level, 5);
  EXPECT_EQ(pacing->info.CD, 90);
  // The report counts from one: index 1 is sent as 2.
  EXPECT_EQ(Count("user_set", R"(ads_abtest\":2)"), 1);
  // Next start: the same index, whatever the draw, and no second report.
  ADSStateManager::drawPercent = [] { return 0; };
  // A draw of 0 would pick index 0, so an index still at 1 proves that the stored one was used.
  pacing->SetVariable(kConfig, "desktop");
  EXPECT_EQ(PlayerSaving::getInteger("interAB"), 1);
  EXPECT_EQ(Count("user_set", "ads_abtest"), 1);
  // A channel of its own.
  world->settings().deleteKey("interAB");
  pacing->SetVariable(kConfig, "xiaomi");
  EXPECT_EQ(pacing->info.start_level, 7);
  EXPECT_EQ(pacing->info.interval, 4);

  // Four ways to be unusable: text that is no JSON, no entry for the channel or for Default, a
  // weight that is no number, and a variant without all its fields. Each must leave the xiaomi
  // values loaded just before in force.
  for (const char* bad : {"not json", R"([{"channelname":"Other","rate":"100","config":[]}])",
                          R"([{"channelname":"Default","rate":"fifty_50","config":[
                               {"interstitial_start_level":1,"interstitial_interval":1,"interstitial_CD":1}]}])",
                          R"([{"channelname":"Default","rate":"100","config":[{"interstitial_start_level":1}]}])"}) {
    pacing->SetVariable(bad, "xiaomi");
    EXPECT_EQ(pacing->info.start_level, 7) << bad;
    EXPECT_EQ(PlayerSaving::getInteger("interstitial_CD"), 45) << bad;
  }
  // A stored index beyond the entry's variants.
  PlayerSaving::setInteger("interAB", 5);
  pacing->SetVariable(kConfig, "desktop");
  EXPECT_EQ(PlayerSaving::getInteger("interAB"), 5);
  EXPECT_EQ(pacing->info.start_level, 7);
}

TEST_F(AdsWorld, InterstitialPacingGate) {
  // start level 3, interval 2, cool-down 30 s.
  struct Case {
    const char* what;
    int level, progress;
    double rewardAt;  // game time of the last rewarded request; < 0 none
    double now;
    bool fill;
    bool shown;
  } cases[] = {
      {"all pass", 3, 2, -1, 30, true, true},
      {"below the start level", 2, 2, -1, 30, true, false},
      {"too little progress", 5, 1, -1, 30, true, false},
      {"inside the cool-down of the start", 5, 5, -1, 29.5, true, false},
      {"a rewarded request 10 s ago", 5, 5, 100, 110, true, false},
      {"a rewarded request 30 s ago", 5, 5, 100, 130, true, true},
      {"no interstitial ready", 5, 5, -1, 60, false, false},
  };
  // The first case meets each limit exactly, with level 3, progress 2 and 30 s on the clock, so
  // all three limits are inclusive; at 29.5 s the cool-down still holds. The refused cases each
  // miss a single condition.
  for (const auto& c : cases) {
    pacing->ResetForTest();
    PlayerSaving::setInteger("interstitial_start_level", 3);
    PlayerSaving::setInteger("interstitial_interval", 2);
    PlayerSaving::setInteger("interstitial_CD", 30);
    PlayerSaving::setInteger("zidEdoreLevel", c.level);
    PlayerSaving::setInteger("addUpLevel", c.progress);
    Set(c.fill ? "adsFill=all" : "adsFill=reward");
    // Videos without length are over within the two frames run after each request, so none is
    // still playing when the next one is asked for.
    Set("adsLength=0");
    if (c.rewardAt >= 0) {
      eng::frameTime().time = c.rewardAt;
      // A rewarded request restarts the cool-down too: asked for at 100, it holds interstitials
      // back at 110 and lets them through at 130. The empty action must be accepted when the video
      // completes.
      pacing->ShowRewardAd("energyPage", {});
      world->frames(2, 0);
    }
    eng::frameTime().time = c.now;
    int before = PlayerSaving::getInteger("firstInter");
    EXPECT_EQ(pacing->ShowInterisitalAd("RewardPanel"), c.shown) << c.what;
    EXPECT_EQ(PlayerSaving::getInteger("firstInter"), before + (c.shown ? 1 : 0)) << c.what;
    // Showing an interstitial uses up the progress; a refusal leaves it as it was.
    EXPECT_EQ(PlayerSaving::getInteger("addUpLevel"), c.shown ? 0 : c.progress) << c.what;
    world->frames(2, 0);
  }
  // Two of the seven cases show one, the first and the one 30 s after a rewarded request. Refused
  // attempts must not be logged as requests.
  EXPECT_EQ(Count("track", "interstitial_request"), 2);
  EXPECT_EQ(Count("track", "interstitial_show"), 2);
}

TEST_F(AdsWorld, NaturalBreaksCountProgressOnlyAfterTheGuide) {
  PlayerSaving::setInteger("interstitial_start_level", 2);
  PlayerSaving::setInteger("interstitial_interval", 2);
  PlayerSaving::setInteger("interstitial_CD", 0);
  Set("adsLength=1");
  PlayerSaving::setInteger("TutorIndex", 18);
  // With the guide at 18 the level is saved but the progress stays at 0.
  EXPECT_FALSE(pacing->NaturalBreak("RewardPanel", 4));
  EXPECT_EQ(PlayerSaving::getInteger("addUpLevel"), 0);
  EXPECT_EQ(PlayerSaving::getInteger("zidEdoreLevel"), 4);
  PlayerSaving::setInteger("TutorIndex", 22);
  // With the guide at 22 this break raises the progress to 1, below the interval of 2. The next
  // one reaches 2 and shows the interstitial.
  EXPECT_FALSE(pacing->NaturalBreak("RewardPanel", 4));
  EXPECT_TRUE(pacing->NaturalBreak("RewardPanel", 4));
  EXPECT_EQ(musicPauses, 1);
  Seconds(1.5f);
  EXPECT_EQ(musicResumes, 1);
  EXPECT_FALSE(pacing->NaturalBreak("RewardPanel", 4)) << "the progress starts again";
}

TEST_F(AdsWorld, OnlyAGuideOnScreenInThisRunHoldsBackInterstitials) {
  // These limits are low enough for level 4 and a single break to pass them, so only the guide can
  // hold the interstitial back.
  PlayerSaving::setInteger("interstitial_start_level", 2);
  PlayerSaving::setInteger("interstitial_interval", 1);
  PlayerSaving::setInteger("interstitial_CD", 0);
  Set("adsLength=1");
  struct Case {
    const char* what;
    // atStart is the guide index when the run begins and now the index at the break. It moves from
    // 1 to 17 in the first case, while the second finds 9 both times: a guide unfinished but not
    // advanced in this run.
    int atStart, now;
    bool shown;
  } cases[] = {
      {"the guide runs in this run", 1, 17, false},
      {"a guide left by quitting an earlier run", 9, 9, true},
      {"a guide finished", 22, 22, true},
  };
  for (const auto& c : cases) {
    pacing->ResetForTest();
    PlayerSaving::setInteger("TutorIndex", c.atStart);
    OMCommonData::instance()->Init();  // the launch, once the saved data is loaded
    PlayerSaving::setInteger("TutorIndex", c.now);
    EXPECT_EQ(pacing->NaturalBreak("RewardPanel", 4), c.shown) << c.what;
    // Lets a video of 1 s end before the next case begins.
    Seconds(1.5f);
  }
}

// The ecpm may come as a number or as text, so the rewarded total is 4.5 + 1.5 = 6. Interstitials
// have a count and total of their own. Another ad type, or text that cannot be parsed, must change
// neither.
TEST_F(AdsWorld, ImpressionsBookTheirRevenue) {
  pacing->impressionCallBack(R"({"adtype":"reward","ecpm":4.5})");
  pacing->impressionCallBack(R"({"adtype":"reward","ecpm":"1.5"})");
  pacing->impressionCallBack(R"({"adtype":"inter","ecpm":3})");
  pacing->impressionCallBack(R"({"adtype":"banner","ecpm":3})");
  pacing->impressionCallBack("garbage");
  EXPECT_EQ(PlayerSaving::getInteger("rewardIndex"), 2);
  EXPECT_FLOAT_EQ(PlayerSaving::getFLoat("rewardtotalEcpm"), 6.f);
  EXPECT_EQ(PlayerSaving::getInteger("interIndex"), 1);
  EXPECT_FLOAT_EQ(PlayerSaving::getFLoat("totalEcpm"), 3.f);
}

// The network is fixed by the first result, while the tracker follows the latest usable one. An
// empty or broken result changes neither.
TEST_F(AdsWorld, TheAttributionResultSetsTheNetworkOnceAndTheTracker) {
  std::vector<std::string> fcm;
  ADSStateManager::checkFCM = [&](const std::string& n) { fcm.push_back(n); };
  ads->ReyunAttributionCallback(R"({"info":{"result":"bytedance","spreadname":"xiaomi_feed"}})");
  ads->ReyunAttributionCallback(R"({"info":{"result":"organic","spreadname":"other"}})");
  ads->ReyunAttributionCallback("");
  ads->ReyunAttributionCallback("{broken");
  // The hook is static and refers to the local fcm, so it is cleared before the test ends.
  ADSStateManager::checkFCM = nullptr;
  EXPECT_EQ(fcm, std::vector<std::string>{"bytedance"});
  EXPECT_EQ(PlayerSaving::getString("fcmNetWork"), "bytedance");
  EXPECT_EQ(PlayerSaving::getString("reyunTracker"), "other");
  EXPECT_EQ(Count("setUserProperty", "{\\\"network\\\":\\\"xiaomi_feed\\\"}"), 1);
}
