// The splash panel: its loading bar and percentage, the age-rating label, the localised title.
#include <gtest/gtest.h>

#include "engine/platform/Resources.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "shell/GameBoot.h"
#include "tests/shell_boot/ShellWorld.h"
#include "ui/SplashPanel.h"

namespace {

using shell_test::ShellWorld;

// Builds the splash panel in the given world, which must outlive it. The result is null if the
// template gave another type, so callers check it before use.
SplashPanel* makeSplash(ShellWorld& world) {
  GameBoot::RegisterTypes();
  // Two title pictures: the template's own, and the Chinese one in titleSp[1].
  shell_test::fs::create_directories(world.resDir() / "UI");
  // Both files are copies of one picture. The title test still tells them apart, because it
  // compares the loaded picture objects and not their pixels.
  for (const char* name : {"title_en", "title_cn"})
    shell_test::fs::copy_file(shell_test::fs::path(PETALUNE_SOURCE_DIR) / "assets/Icons/10101.png",
                              world.resDir() / "UI" / (std::string(name) + ".png"));
  auto t = shell_test::splashTemplate();
  // Relies on the title being the first child in the shared splash template.
  t["children"][0]["image"]["sprite"] = "UI/title_en";
  t["data"] = {{"titleSp", {"UI/title_en", "UI/title_cn"}}};
  world.addTemplate("SplashPanel", t);
  UIMgr* ui = world.makeUIMgr();
  return dynamic_cast<SplashPanel*>(ui->getPanel("SplashPanel"));
}

TEST(SplashPanelTest, TheBarAndThePercentageFollowTheProgressUpToFull) {
  ShellWorld world("splashpanel");
  SplashPanel* p = makeSplash(world);
  ASSERT_NE(p, nullptr);
  ASSERT_TRUE(p->loadingImg && p->progressTxt);
  struct Case {
    float fill, width;
    const char* text;
  };
  // The full bar is 834 wide. Progress above 1 is held at 1, so 1.4 still gives 834 and 100%. The
  // percentage is cut, not rounded: 0.456 gives 45%, and 0.999 stays at 99% so that 100% means
  // finished.
  for (const Case& c : {Case{1.4f, 834, "100%"}, Case{0.456f, 834 * 0.456f, "45%"}, Case{1.f, 834, "100%"},
                        Case{0.f, 0, "0%"}, Case{0.999f, 834 * 0.999f, "99%"}}) {
    p->SetLoading(c.fill);
    eng::Vec2 size = p->loadingImg->node()->rect().sizeDelta;
    EXPECT_NEAR(size.x, c.width, 0.01f) << c.fill;
    EXPECT_EQ(size.y, 41.f) << c.fill;
    EXPECT_EQ(p->progressTxt->text(), c.text) << c.fill;
  }
}

TEST(SplashPanelTest, TheAgeRatingLabelIsHiddenUntilShown) {
  ShellWorld world("splashfcm");
  SplashPanel* p = makeSplash(world);
  ASSERT_NE(p->fcmParent, nullptr);
  EXPECT_FALSE(p->fcmParent->activeSelf());
  p->SetFCMShow(true);
  EXPECT_TRUE(p->fcmParent->activeSelf());
  p->SetFCMShow(false);
  EXPECT_FALSE(p->fcmParent->activeSelf());
  EXPECT_EQ(p->panelType, PanelType::splash);
  EXPECT_EQ(p->node()->parent(), UIMgr::Instance->panelLayers["splash"].layer);
}

TEST(SplashPanelTest, TheTitleIsTheChineseOneOnAChineseDevice) {
  // The language is an option of the world, so each pass builds a fresh world and panel instead of
  // switching an existing one.
  for (const char* language : {"ChineseSimplified", "English"}) {
    shell_test::WorldOptions opt;
    opt.language = language;
    ShellWorld world("splashtitle", opt);
    SplashPanel* p = makeSplash(world);
    ASSERT_TRUE(p && p->title);
    ASSERT_EQ(p->titleSp.size(), 2u);
    auto expected = std::string(language) == "English" ? p->titleSp[0] : p->titleSp[1];
    ASSERT_NE(expected, nullptr);
    EXPECT_EQ(p->title->picture(), expected) << language;
  }
}

}  // namespace
