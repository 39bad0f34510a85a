// The shipped loading-curtain template with the real curtain animation: it sits above every
// other panel, its animation node covers the screen, and the curtain closes, waits to be told
// and then opens and takes itself away.
#include <gtest/gtest.h>

#include "shell/GameBoot.h"
#include "tests/shell_boot/ShellWorld.h"
#include "ui/LoadingPanel.h"

namespace {

using shell_test::fs::path;

TEST(LoadingPanelTemplate, CoversEveryLayerClosesAndOpensOnlyWhenDismissed) {
  GameBoot::RegisterTypes();
  shell_test::ShellWorld world("loadingtemplate");
  const path assets = path(PETALUNE_SOURCE_DIR) / "assets";
  shell_test::fs::copy_file(assets / "Prefebs/UI/LoadingPanel.json", world.resDir() / "Prefebs/UI/LoadingPanel.json");
  shell_test::fs::create_directories(world.resDir() / "SpineAnim");
  shell_test::fs::copy(assets / "SpineAnim/zhuanchang", world.resDir() / "SpineAnim/zhuanchang",
                       shell_test::fs::copy_options::recursive);
  // A tip on screen (the guide's overlay lives in this layer): the curtain must cover it too.
  world.addTemplate("TipProbe", nlohmann::json::parse(R"({"panelType": "Tips", "children": []})"));
  UIMgr* mgr = world.makeUIMgr();
  mgr->ShowPanel(mgr->getPanel("TipProbe"));

  auto* panel = dynamic_cast<LoadingPanel*>(mgr->getPanel("LoadingPanel"));
  ASSERT_NE(panel, nullptr);
  mgr->ShowPanel(panel);
  world.frame(1 / 60.f);

  eng::Node* layer = panel->node()->parent();
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->name(), "splash");
  eng::Node* canvas = layer->parent();
  EXPECT_EQ(canvas->child(canvas->childCount() - 1), layer) << "the curtain's layer is not drawn last";
  ASSERT_NE(panel->loadingAnimObj, nullptr);
  eng::Vec2 size = mgr->CanvasSize();
  EXPECT_FLOAT_EQ(panel->loadingAnimObj->localRect().w, size.x);
  EXPECT_FLOAT_EQ(panel->loadingAnimObj->localRect().h, size.y);

  // The show takes no time, so the curtain loads at once and closes (0.6 s).
  int frames = 0;
  while (!panel->showAnimComplete && frames < 120) {
    world.frame(1 / 60.f);
    ++frames;
  }
  ASSERT_TRUE(panel->showAnimComplete);
  ASSERT_NE(panel->loadingAnim, nullptr) << "the curtain animation did not load";
  EXPECT_LE(frames, 40);

  // Closed, it waits however long the scene takes.
  world.frames(60, 1 / 60.f);
  EXPECT_TRUE(UIPanelMgr::Instance().HasPanel("LoadingPanel"));

  panel->PlayDismiss();
  frames = 0;
  while (UIPanelMgr::Instance().HasPanel("LoadingPanel") && frames < 120) {
    world.frame(1 / 60.f);
    ++frames;
  }
  EXPECT_FALSE(UIPanelMgr::Instance().HasPanel("LoadingPanel"));
  EXPECT_GE(frames, 30) << "the curtain went away without playing its opening";

  // Told to open while it is still closing: it closes fully first, then opens.
  panel = dynamic_cast<LoadingPanel*>(mgr->getPanel("LoadingPanel"));
  ASSERT_NE(panel, nullptr);
  mgr->ShowPanel(panel);
  world.frames(5, 1 / 60.f);
  ASSERT_FALSE(panel->showAnimComplete) << "the curtain should still be closing";
  panel->PlayDismiss();
  int closedAt = -1, goneAt = -1;
  for (int f = 0; f < 240 && goneAt < 0; ++f) {
    world.frame(1 / 60.f);
    if (!UIPanelMgr::Instance().HasPanel("LoadingPanel")) goneAt = f;
    else if (closedAt < 0 && panel->showAnimComplete) closedAt = f;
  }
  ASSERT_GE(closedAt, 0) << "the curtain went away before it had closed";
  ASSERT_GE(goneAt, 0);
  EXPECT_GE(goneAt - closedAt, 30) << "the opening did not play after the close";
}

}  // namespace
