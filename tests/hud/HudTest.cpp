// The board screen's HUD, settings and backdrop panels, built from the shipped templates, and
// the fly-to-counter effects: texts follow the player values, switches save, every HUD element
// stays inside the frame on phones and pads.
#include <gtest/gtest.h>

#include <fstream>

#include "BuildConfig.h"

#include "board/CellDataMgr.h"
#include "board/MergeGameManager.h"
#include "catalogue/ItemRules.h"
#include "common/ClientTimer.h"
#include "common/EventDispatcher.h"
#include "common/PlayerSaving.h"
#include "common/PrefsKey.h"
#include "engine/core/Log.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "orders/TaskMgr.h"
#include "progression/PlayerData.h"
#include "shell/GameDump.h"
#include "tests/rules/RulesFixture.h"
#include "tests/shell_boot/ShellWorld.h"
#include "ui/Panels.h"
#include "ui/AnimMgr.h"
#include "ui/AudioMgr.h"
#include "ui/MainScenePanel.h"
#include "ui/SettingPanel.h"

namespace {

using nlohmann::json;
using shell_test::ShellWorld;
using shell_test::WorldOptions;
namespace fs = std::filesystem;

// Reads from the source tree, not from a copy. A missing or broken file makes json::parse throw,
// which fails the test that asked for it.
json shipped(const std::string& relative) {
  std::ifstream in(fs::path(PETALUNE_SOURCE_DIR) / "assets" / relative);
  return json::parse(in);
}

// The shipped templates over a small game: catalogue and level table of the rules tests, an
// empty board, the countdown timers and the board's rules.
class HudTest : public ::testing::Test {
 protected:
  explicit HudTest(WorldOptions opt = {}) : world("hud", opt) {}

  // Builds the world and the UI manager but no game data: that waits for MakeData, so a test can
  // still write saved values first.
  void SetUp() override {
    RegisterPanels();
    for (const char* name : {"MainScenePanel", "SettingPanel", "BGPanel"})
      world.addTemplate(name, shipped(std::string("Prefebs/UI/") + name + ".json"));
    shell_test::writeFile(world.resDir() / "Prefebs" / "Effect" / "FlyObject.json",
                          shipped("Prefebs/Effect/FlyObject.json").dump());
    ui = world.makeUIMgr();
    world.addRoot("ClientTimer")->addComponent<ClientTimer>();
  }

  // Runs while the fixture's members are still alive, so the shared game data pointer is cleared
  // before `data`, which it points to, is destroyed.
  void TearDown() override {
    SetCurrentGameData(nullptr);
    EventDispatcher::CleanUp();
  }

  // The order matters: the board and the player data are both built from the item rules, the board
  // learns of the player data once that exists, and the game data becomes current before the board
  // component is added and gets its first frame.
  void MakeData() {
    data = std::make_unique<GlobalData>();
    data->ItemRules = std::make_shared<ItemRules>(kCatalogue);
    data->CellItemDatas = std::make_shared<CellDataMgr>(*data->ItemRules, "{}");
    data->PlayerData = std::make_shared<PlayerData>(data->ItemRules.get(), std::string(kLevels));
    data->CellItemDatas->SetPlayerData(data->PlayerData.get());
    SetCurrentGameData(data.get());
    board = world.addRoot("board")->addComponent<MergeGameManager>();
    world.frame(0.016f);
  }

  // Makes the game data unless the test has done so already. The result is null when the panel
  // cannot be made or has another type, so callers assert on it before use.
  MainScenePanel* OpenHud() {
    if (!data) MakeData();
    auto* hud = dynamic_cast<MainScenePanel*>(ui->getPanel("MainScenePanel"));
    if (hud) ui->ShowPanel(hud);
    world.frame(0.016f);
    return hud;
  }

  // Reads the HUD through the game's own dump. A text that is not on show comes out as null, which
  // is how the tests tell the energy count from the countdown.
  json Hud() { return GameDump::Sections()["hud"]; }
  PlayerData& player() { return *data->PlayerData; }

  ShellWorld world;
  UIMgr* ui = nullptr;
  // Declared after `world` and so destroyed before it: the world's nodes outlive the data they
  // worked with.
  std::unique_ptr<GlobalData> data;
  MergeGameManager* board = nullptr;
};

TEST_F(HudTest, TheTextsFollowEnergySpentGoldAddedAndALevelUp) {
  MainScenePanel* hud = OpenHud();
  ASSERT_NE(hud, nullptr);
  // A fresh start has full energy, so there is no countdown, and three gifts are waiting.
  EXPECT_EQ(Hud(), json::parse(R"({"level":"1","exp":"0/10","energy":"100","countdown":null,
                                   "gold":"0","diamonds":"100","gifts":"X3"})"));

  player().ReduceStrength(1);
  player().AddMonetart(MoneyType::goldCoinsMoney, 25, 0, true);
  player().ReduceMonetart(MoneyType::diamondsMoney, 0, 40);
  // 12 points pass the 10 that level 1 needs, but the level does not rise by itself. The text goes
  // on to "12/10" and the level-up sign shows until LvUP is called.
  player().AddExp(12);
  json h = Hud();
  EXPECT_EQ(h["energy"], "99");
  EXPECT_EQ(h["gold"], "25");
  EXPECT_EQ(h["diamonds"], "60");
  EXPECT_EQ(h["exp"], "12/10");
  EXPECT_TRUE(hud->levelUpAnim->activeSelf());

  // LvUP takes off the 10 points of level 1 and carries the other 2 over, so level 2 begins at
  // "2/20" and the sign goes away.
  ASSERT_TRUE(player().LvUP());
  h = Hud();
  EXPECT_EQ(h["level"], "2");
  EXPECT_EQ(h["exp"], "2/20");
  EXPECT_FALSE(hud->levelUpAnim->activeSelf());
  // The full bar is 186 wide, so 2 of 20 points give 18.6.
  EXPECT_NEAR(hud->playerExp_image->node()->rect().sizeDelta.x, 2.f / 20 * 186, 0.01f);

  // A hidden HUD shows nothing; its handlers stay and it is right again when shown.
  ui->hidePanel(hud);
  world.frames(3, 0.016f);
  // Energy goes from 99 back to 100 while the panel is hidden. The dump has no count to show now,
  // and the new value must be there on the next show.
  player().AddStrength(1);
  EXPECT_EQ(Hud()["energy"], nullptr);
  ui->ShowPanel(hud);
  world.frame(0.016f);
  EXPECT_EQ(Hud()["energy"], "100");

  // Destroyed, it no longer listens.
  hud->DestroyPanel();
  world.frame(0.016f);
  player().AddStrength(1);
  EXPECT_FALSE(GameDump::Sections().contains("hud"));
}

TEST_F(HudTest, TheExperienceBarFillsToTheRequirementAndNoFurther) {
  MainScenePanel* hud = OpenHud();
  ASSERT_NE(hud, nullptr);
  // The width is the share of the requirement times 186, held at 186: 5 of 10 gives 93, 19 of 20
  // gives 176.7, and 25 of 10 stays at 186 while the text keeps the real 25. With no requirement
  // the bar is full, the text is the bare number and nothing can be claimed.
  struct Case {
    int level, exp;
    float width;
    bool claimable;
    const char* text;
  };
  // Level 1 needs 10; the table's "03" row never matches, so level 3 has nothing to reach.
  for (const Case& c : {Case{1, 0, 0, false, "0/10"}, Case{1, 5, 93, false, "5/10"}, Case{1, 10, 186, true, "10/10"},
                        Case{1, 25, 186, true, "25/10"}, Case{2, 19, 176.7f, false, "19/20"},
                        Case{3, 7, 186, false, "7"}}) {
    // The values go straight to the panel and the player's own level stays as it was, so no row
    // depends on the one before.
    hud->refreshLevel(c.level, c.exp);
    eng::Vec2 size = hud->playerExp_image->node()->rect().sizeDelta;
    EXPECT_NEAR(size.x, c.width, 0.01f) << c.level << " " << c.exp;
    EXPECT_EQ(size.y, 54.f);
    EXPECT_EQ(hud->levelUpAnim->activeSelf(), c.claimable) << c.level << " " << c.exp;
    EXPECT_EQ(hud->playerExp_Lbl->text(), c.text);
    EXPECT_EQ(hud->playerLevel_Lbl->text(), std::to_string(c.level));
  }
}

TEST_F(HudTest, ExperienceAboveTheRequirementAtStartFillsTheBarOnce) {
  // The list holds the level and then the experience. It has to be saved before OpenHud, which
  // builds the player data from it. Unlimited, 25 of 10 points would draw a bar 465 wide.
  PlayerSaving::setList<int32_t>("_playerLevelInfo", {1, 25});
  MainScenePanel* hud = OpenHud();
  ASSERT_NE(hud, nullptr);
  EXPECT_EQ(hud->playerExp_image->node()->rect().sizeDelta.x, 186.f);
  EXPECT_TRUE(hud->levelUpAnim->activeSelf());
}

TEST_F(HudTest, AtZeroEnergyTheCountdownReplacesTheCount) {
  MainScenePanel* hud = OpenHud();
  ASSERT_NE(hud, nullptr);
  player().ReduceStrength(100);  // one spend of everything: one point comes back in a minute
  // Two frames are 0.1 s, which leaves 59.9 s. The text drops the fraction and so reads 00:59, and
  // after 30 s more it reads 00:29.
  world.frames(2, 0.05f);
  json h = Hud();
  EXPECT_EQ(h["energy"], nullptr);
  EXPECT_EQ(h["countdown"], "00:59");
  world.frames(60, 0.5f);  // 30 s more
  EXPECT_EQ(Hud()["countdown"], "00:29");

  // A single point is enough to bring the count back, though the energy is still far below full.
  player().AddStrength(1);
  h = Hud();
  EXPECT_EQ(h["energy"], "1");
  EXPECT_EQ(h["countdown"], nullptr);
}

TEST_F(HudTest, TheGiftButtonHandsOutTheNewestGiftAndHidesWhenNoneIsLeft) {
  MainScenePanel* hud = OpenHud();
  ASSERT_NE(hud, nullptr);
  // The new gift joins the three from the start and is the first to be handed out, so its id must
  // be the one on the board.
  player().AddGift({10401});
  EXPECT_EQ(Hud()["gifts"], "X4");
  hud->ClickGiftBtn();
  EXPECT_EQ(Hud()["gifts"], "X3");
  int found = 0;
  // Looks through all 7 by 8 cells, because the test does not fix where the gift lands. The board
  // began empty, so exactly one cell may be filled.
  for (int x = 0; x < 7; ++x)
    for (int y = 0; y < 8; ++y)
      if (const CellData* d = data->CellItemDatas->GetCellData({x, y})) {
        EXPECT_EQ(d->Id, 10401);
        ++found;
      }
  EXPECT_EQ(found, 1);
  // Hands out the three gifts that are left. At zero the count disappears together with the
  // button.
  for (int i = 0; i < 3; ++i) hud->ClickGiftBtn();
  EXPECT_EQ(Hud()["gifts"], nullptr);
  EXPECT_FALSE(hud->giftBtn->activeSelf());
  hud->ClickGiftBtn();  // nothing pending: nothing happens
  EXPECT_EQ(player().getGiftCount(), 0);
}

TEST_F(HudTest, AFullBoardKeepsTheGiftAndTheGuideStillHearsTheTap) {
  MainScenePanel* hud = OpenHud();
  ASSERT_NE(hud, nullptr);
  // Fills all 56 cells so that a gift has nowhere to go. Each AddData must succeed, or a free cell
  // could let the gift through.
  for (int x = 0; x < 7; ++x)
    for (int y = 0; y < 8; ++y) ASSERT_TRUE(data->CellItemDatas->AddData(10701, {x, y}));
  int tutorEvents = 0;
  // The handler holds a reference to a local, so it is removed again at the end of the test. No
  // ASSERT follows this line, so that removal is always reached.
  EventDispatcher::Register(EventName::TutorEvent, this, [&] { ++tutorEvents; });
  struct Case {
    int tutorIndex;
    bool heard;
  };
  // The rows sit on the edges of the steps that listen: 5 is heard and 6 is not, and 21 is heard
  // between a silent 20 and 22. On every row the gift count stays at 3.
  for (const Case& c : {Case{1, true}, Case{5, true}, Case{6, false}, Case{20, false}, Case{21, true}, Case{22, false}}) {
    PlayerSaving::setInteger("TutorIndex", c.tutorIndex);
    tutorEvents = 0;
    hud->ClickGiftBtn();
    EXPECT_EQ(tutorEvents, c.heard ? 1 : 0) << c.tutorIndex;
    EXPECT_EQ(player().getGiftCount(), 3) << c.tutorIndex;
    EXPECT_EQ(Hud()["gifts"], "X3");
  }
  EventDispatcher::UnRegisterCallback<>(EventName::TutorEvent, this);
}

// ---------------------------------------------------------------- settings

class SettingTest : public HudTest {
 protected:
  // Makes the audio manager before the panel. It does not call MakeData, so the settings tests run
  // without player data or a board.
  SettingPanel* Open() {
    world.addRoot("AudioMgr")->addComponent<AudioMgr>();
    auto* p = dynamic_cast<SettingPanel*>(ui->getPanel("SettingPanel"));
    if (p) ui->ShowPanel(p);
    world.frames(20, 0.016f);
    return p;
  }
  // A missing picture counts as not shown, so a check for "not shown" would also pass without one.
  // The switch test therefore first asserts that all three pictures exist.
  static bool markShown(eng::Image* mark) { return mark && mark->node()->activeSelf(); }
};

TEST_F(SettingTest, TheSwitchesSaveTheirSettingsAndShowTheOffMarks) {
  SettingPanel* p = Open();
  ASSERT_NE(p, nullptr);
  ASSERT_TRUE(p->musicSetCloseImg && p->voiceSetCloseImg && p->vibrateSetCloseImg);
  EXPECT_TRUE(p->musicBtnToggle && p->soundBtnToggle && p->vibrateBtnToggle);
  EXPECT_FALSE(markShown(p->musicSetCloseImg) || markShown(p->voiceSetCloseImg) || markShown(p->vibrateSetCloseImg));

  eng::LogCapture log;
  p->OnClickBtnMusicCallback();
  // Music is saved as a number with a fraction, 0 for off and 0.5 for on, while sound and
  // vibration are saved as the integers 0 and 1. The fallback of -1 matches none of these, so a
  // setting that was not written fails the check.
  EXPECT_EQ(PlayerSaving::getFLoat(PrefsKey::Music_on, -1), 0.f);
  EXPECT_TRUE(markShown(p->musicSetCloseImg));
  p->OnClickBtnMusicCallback();
  EXPECT_EQ(PlayerSaving::getFLoat(PrefsKey::Music_on, -1), 0.5f);
  EXPECT_FALSE(markShown(p->musicSetCloseImg));

  p->OnClickBtnVoiceCallback();
  EXPECT_EQ(PlayerSaving::getInteger(PrefsKey::Sound_on, -1), 0);
  EXPECT_TRUE(markShown(p->voiceSetCloseImg));
  p->OnClickBtnVoiceCallback();
  EXPECT_EQ(PlayerSaving::getInteger(PrefsKey::Sound_on, -1), 1);

  p->OnClickBtnVibrateCallback();  // off: no sample
  EXPECT_EQ(PlayerSaving::getInteger(PrefsKey::Vibrate_on, -1), 0);
  EXPECT_TRUE(markShown(p->vibrateSetCloseImg));
  EXPECT_EQ(log.count("vibrate 1 ms"), 0u);
  p->OnClickBtnVibrateCallback();  // on again: one sample
  EXPECT_EQ(PlayerSaving::getInteger(PrefsKey::Vibrate_on, -1), 1);
  EXPECT_FALSE(markShown(p->vibrateSetCloseImg));
  // Keeps the count as it stands after switching on; the next tap, which switches off, must leave
  // it unchanged.
  size_t sample = log.count("vibrate 1 ms");
  EXPECT_GT(sample, 0u);
  p->OnClickBtnVibrateCallback();  // off again: nothing more
  EXPECT_EQ(log.count("vibrate 1 ms"), sample);
}

TEST_F(SettingTest, ANewPanelReadsTheSavedSwitches) {
  // Saved before the panel is made, since it takes its switches from the store. Sound stays on
  // between two that are off, so reading the wrong key would show.
  PlayerSaving::setFloat(PrefsKey::Music_on, 0);
  PlayerSaving::setInteger(PrefsKey::Sound_on, 1);
  PlayerSaving::setInteger(PrefsKey::Vibrate_on, 0);
  SettingPanel* p = Open();
  ASSERT_NE(p, nullptr);
  EXPECT_FALSE(p->musicBtnToggle);
  EXPECT_TRUE(p->soundBtnToggle);
  EXPECT_FALSE(p->vibrateBtnToggle);
  EXPECT_TRUE(markShown(p->musicSetCloseImg));
  EXPECT_FALSE(markShown(p->voiceSetCloseImg));
  EXPECT_TRUE(markShown(p->vibrateSetCloseImg));
}

TEST_F(SettingTest, TheLinksOpenThePagesAndTheMailAndCloseHidesThePanel) {
  SettingPanel* p = Open();
  ASSERT_NE(p, nullptr);
  p->OnClickBtnTermOfUseCallback();
  p->OnClickBtnPravicyCallback();
  p->OnClickBtnContactUsCallback();
  // The desktop device keeps the addresses it was asked to open, in order, so the index in the
  // list follows the order of the taps above.
  auto* device = dynamic_cast<eng::DesktopDevice*>(eng::services().device);
  ASSERT_NE(device, nullptr);
  const auto& urls = device->openedUrls();
  ASSERT_EQ(urls.size(), 3u);
  EXPECT_EQ(urls[0], std::string(build_config::kPolicyHost) + "/resource/file/service_policy/merge/cn/service_policy.html");
  EXPECT_EQ(urls[1], std::string(build_config::kPolicyHost) + "/resource/file/service_policy/merge/cn/privacy_policy.html");
  EXPECT_EQ(urls[2].rfind("mailto:", 0), 0u);
  EXPECT_NE(urls[2].find("Petalune"), std::string::npos);

  p->OnClickBtnCloseCallback();
  // Closing only hides the panel: the object is still there to be asked, with its node inactive.
  world.frames(20, 0.016f);
  EXPECT_FALSE(p->show);
  EXPECT_FALSE(p->node()->activeSelf());
}

// ---------------------------------------------------------------- fly effects

TEST_F(HudTest, AStarFliesAtOnceAndReportsItsArrivalAfterSevenTenths) {
  OpenHud();
  AnimMgr* anim = world.addRoot("AnimMgr")->addComponent<AnimMgr>();
  int arrived = 0;
  anim->CreateFlyObject({-300, -400, 0}, {200, 700, 0}, FlyObjectType::star, 1, FlyType::TaskPanel, [&] { ++arrived; });
  eng::Node* canvas = ui->MainCanvasRect;
  eng::Node* star = canvas->find("FlyObject");
  ASSERT_NE(star, nullptr);
  // A star flies with the coin trail, and the diamond trail stays off.
  EXPECT_TRUE(star->find("coinTrail")->activeSelf());
  EXPECT_FALSE(star->find("diamondTrail")->activeSelf());
  // 36 frames stop short of 0.7 s and the next 9 go past it, so the two checks hold the arrival
  // between 0.6 s and 0.75 s.
  world.frames(36, 1.f / 60);  // 0.6 s
  EXPECT_EQ(arrived, 0);
  world.frames(9, 1.f / 60);  // 0.75 s
  EXPECT_EQ(arrived, 1);
  // The node may outlast its arrival by a frame, so the canvas is searched one frame later.
  world.frame(1.f / 60);
  EXPECT_EQ(canvas->find("FlyObject"), nullptr);
}

TEST_F(HudTest, ClosingTheOrderPanelTakesAwayOnlyTheLatestStar) {
  OpenHud();
  AnimMgr* anim = world.addRoot("AnimMgr")->addComponent<AnimMgr>();
  TaskMgr* tasks = world.addRoot("TaskMgr")->addComponent<TaskMgr>();
  int arrived = 0;
  anim->CreateFlyObject({0, 0, 0}, {0, 600, 0}, FlyObjectType::star, 1, FlyType::TaskPanel, [&] { ++arrived; });
  world.frames(6, 1.f / 60);
  // The second star adds 10 instead of 1, so the total tells who arrived: 1 is the first alone, 10
  // the second alone and 11 both.
  anim->CreateFlyObject({0, 0, 0}, {0, 600, 0}, FlyObjectType::star, 1, FlyType::TaskPanel, [&] { arrived += 10; });
  // Calling an empty std::function throws, so the test stops here if no removal was set.
  ASSERT_TRUE(tasks->OnTaskDestroyCallbackEvent);
  tasks->OnTaskDestroyCallbackEvent();
  // A full second, longer than the 0.7 s flight, so the first star has landed and a second one
  // left in place would have too.
  world.frames(60, 1.f / 60);
  EXPECT_EQ(arrived, 1);
  // Called again after its star has gone, the removal does nothing.
  tasks->OnTaskDestroyCallbackEvent();
  world.frame(1.f / 60);
}

TEST_F(HudTest, SeveralStarsLeaveOneFrameApartAndAllArrive) {
  OpenHud();
  AnimMgr* anim = world.addRoot("AnimMgr")->addComponent<AnimMgr>();
  int arrived = 0;
  anim->CreateFlyObject({0, 0, 0}, {300, 600, 0}, FlyObjectType::other, 3, FlyType::TaskPanel, [&] { ++arrived; });
  // A destroyed node can stay among the children until it is cleared away, so nodes already marked
  // for destruction are left out of the count.
  auto flying = [&] {
    int n = 0;
    for (const auto& c : ui->MainCanvasRect->children()) n += c->name() == "FlyObject" && !c->pendingDestroy();
    return n;
  };
  // The first object leaves within the call itself and each of the others one frame after the
  // last. The callback runs once for each object, so three arrivals are expected in the end.
  EXPECT_EQ(flying(), 1);
  world.frame(1.f / 60);
  EXPECT_EQ(flying(), 2);
  world.frame(1.f / 60);
  EXPECT_EQ(flying(), 3);
  world.frames(60, 1.f / 60);
  EXPECT_EQ(arrived, 3);
}

// ---------------------------------------------------------------- screen shapes

struct Shape {
  int w, h;
};

class HudLayoutTest : public HudTest, public ::testing::WithParamInterface<Shape> {
 protected:
  // The screen size is needed while the base class is being built, before the parameter interface
  // is constructed. This works because GetParam is static and googletest sets the parameter before
  // it creates the test.
  HudLayoutTest() : HudTest(WorldOptions{GetParam().w, GetParam().h, "English"}) {}
};

// Every picture and label of the HUD lies inside the canvas, and the backdrop covers it.
TEST_P(HudLayoutTest, EveryHudElementIsInsideTheFrameAndTheBackdropCoversIt) {
  MainScenePanel* hud = OpenHud();
  ASSERT_NE(hud, nullptr);
  auto* bg = ui->getPanel("BGPanel");
  ASSERT_NE(bg, nullptr);
  ui->ShowPanel(bg);
  world.frame(0.016f);
  eng::Canvas* canvas = ui->canvas();
  eng::Vec2 size = canvas->size();
  // Maps two opposite corners into the canvas and sorts them, so a mirrored node still gives a
  // rectangle with a positive size.
  auto bounds = [&](eng::Node& n) {
    eng::Rect r = n.localRect();
    eng::Affine m = canvas->nodeToCanvas(n);
    eng::Vec2 a = m.apply({r.x, r.y}), b = m.apply({r.x + r.w, r.y + r.h});
    return eng::Rect{std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
  };
  int checked = 0;
  hud->moveParent->visit([&](eng::Node& n) {
    // Nodes without a picture or text draw nothing themselves, so their rectangles may be of any
    // size.
    if (!n.getComponent<eng::Image>() && !n.getComponent<eng::Text>()) return;
    eng::Rect r = bounds(n);
    // The origin is the middle of the canvas, so the edges lie at plus and minus half its size: a
    // width of 1080 runs from -540 to 540.
    EXPECT_GE(r.x, -size.x / 2) << n.path();
    EXPECT_LE(r.x + r.w, size.x / 2) << n.path();
    EXPECT_GE(r.y, -size.y / 2) << n.path();
    EXPECT_LE(r.y + r.h, size.y / 2) << n.path();
    ++checked;
  });
  // Without this the test would also pass if the walk found nothing to check.
  EXPECT_GT(checked, 20);
  eng::Rect home = bounds(*bg->Find("home"));
  // The test is turned round for the backdrop: each edge has to reach the canvas edge or go past
  // it, with half a unit allowed for rounding.
  EXPECT_LE(home.x, -size.x / 2 + 0.5f);
  EXPECT_GE(home.x + home.w, size.x / 2 - 0.5f);
  EXPECT_LE(home.y, -size.y / 2 + 0.5f);
  EXPECT_GE(home.y + home.h, size.y / 2 - 0.5f);
  // The board's counters are where the consumables fly to.
  for (const char* path : {"MoveParent/level/bg", "MoveParent/strength/bg", "MoveParent/coin/bg", "MoveParent/diamond/bg"})
    EXPECT_NE(hud->node()->findPath(path), nullptr) << path;
}

// The shapes are 16:9, a taller 19.5:9 and a 4:3 pad. The suffix, such as 1080x1920, uses only
// letters and digits because googletest does not accept other signs there apart from the
// underscore.
INSTANTIATE_TEST_SUITE_P(Screens, HudLayoutTest,
                         ::testing::Values(Shape{1080, 1920}, Shape{1080, 2340}, Shape{1536, 2048}),
                         [](const auto& info) { return std::to_string(info.param.w) + "x" + std::to_string(info.param.h); });

}  // namespace
