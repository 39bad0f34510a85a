/*
 * Builds a small tree on a half-scale canvas, dumps it to JSON and checks the values, then takes a
 * button's centre to screen pixels and back. Dumped rects are measured from the canvas's top-left
 * corner with y going down, unlike the nodes' own positions, where y goes up.
 */
#include <gtest/gtest.h>

#include "engine/render/Picture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/NodeDump.h"
#include "engine/ui/Text.h"

using namespace eng;

TEST(NodeDumpTest, TreeWithTopLeftRectsTextsAndPictures) {
  Node root("Canvas");
  Canvas* canvas = root.addComponent<Canvas>();
  canvas->setScreenSize(540, 1200);  // canvas 1080 × 2400 at scale 0.5
  Node* layer = root.createChild("PopUp");
  layer->rect().anchorMin = {0, 0};
  layer->rect().anchorMax = {1, 1};
  layer->rect().sizeDelta = {0, 0};
  Node* btn = layer->createChild("CloseBtn");
  btn->setSize({100, 60});
  btn->rect().anchorMin = btn->rect().anchorMax = {1, 1};  // top-right corner
  // The pivot is in the middle, so the centre lies at x 1080 - 100 = 980, 80 below the top. Taking
  // off half of 100 × 60 gives the dumped corner (930, 50).
  btn->rect().anchoredPosition = {-100, -80};
  btn->addComponent<Image>(Picture::solid(2, 2, 0xffffffff, "Icons/close"));
  btn->addComponent<Button>()->interactable = false;
  Node* label = btn->createChild("Label");
  label->addComponent<Text>("关闭 Close");
  // A node switched off stays in the dump, text included, and is told apart by its active flags.
  label->setActive(false);
  Node* plain = layer->createChild("Blocker");
  plain->addComponent<Image>();

  auto j = dumpNodes(root, *canvas);
  EXPECT_EQ(j["name"], "Canvas");
  EXPECT_EQ(j["rect"], nlohmann::ordered_json({{"x", 0.0}, {"y", 0.0}, {"w", 1080.0}, {"h", 2400.0}}));
  auto& b = j["children"][0]["children"][0];
  EXPECT_EQ(b["name"], "CloseBtn");
  EXPECT_DOUBLE_EQ(b["rect"]["x"].get<double>(), 1080 - 100 - 50);
  EXPECT_DOUBLE_EQ(b["rect"]["y"].get<double>(), 80 - 30);
  EXPECT_DOUBLE_EQ(b["rect"]["w"].get<double>(), 100);
  EXPECT_EQ(b["image"], "Icons/close");
  EXPECT_EQ(b["button"]["interactable"], false);
  auto& l = b["children"][0];
  EXPECT_EQ(l["text"], "关闭 Close");
  EXPECT_EQ(l["active"], false);
  EXPECT_EQ(l["activeInHierarchy"], false);
  EXPECT_TRUE(j["children"][0]["children"][1]["image"].is_null());

  Vec2 c = nodeCenterTopLeft(*btn, *canvas);
  EXPECT_EQ(c, Vec2(1080 - 100, 80));
  // Canvas units times the scale of 0.5: (980, 80) becomes pixel (490, 40).
  EXPECT_EQ(topLeftToScreen(c, *canvas), Vec2(490, 40));
  EXPECT_EQ(screenToTopLeft({490, 40}, *canvas), c);
}
