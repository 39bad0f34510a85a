/*
 * Checks how a canvas turns a screen size in pixels into its own size and scale, how points pass
 * between the two spaces, and which canvases are listed for drawing. The list is shared by all
 * canvases, so the count of two in the last test holds only while no other active canvas is alive;
 * the root nodes here are locals and go at the end of their scope.
 */
#include <gtest/gtest.h>

#include "engine/ui/Canvas.h"

using namespace eng;

TEST(Canvas, ScalerFitsTheReferenceOrFollowsTheWidth) {
  struct Case {
    int w, h;
    bool matchWidth;
    Vec2 size;
    // Without matchWidth the smaller of w / 1080 and h / 1920 wins: 1536 × 2048 gives min(1.422,
    // 1.067), so the canvas is 1440 × 1920. With matchWidth the width ratio alone counts, and the
    // height becomes 2048 / 1.422 = 1440.
    float scale;
  } cases[] = {
      {1080, 1920, false, {1080, 1920}, 1},
      {1080, 2400, false, {1080, 2400}, 1},
      {540, 960, false, {1080, 1920}, 0.5f},
      {1536, 2048, false, {1440, 1920}, 2048.f / 1920},
      {1536, 2048, true, {1080, 1440}, 1536.f / 1080},
      {1920, 1080, false, {1920 / 0.5625f, 1920}, 0.5625f},  // landscape window on the desktop
  };
  for (auto& c : cases) {
    Node root("Canvas");
    Canvas* canvas = root.addComponent<Canvas>();
    canvas->matchWidth = c.matchWidth;
    canvas->setScreenSize(c.w, c.h);
    EXPECT_NEAR(canvas->size().x, c.size.x, 0.01) << c.w << "x" << c.h;
    EXPECT_NEAR(canvas->size().y, c.size.y, 0.01) << c.w << "x" << c.h;
    EXPECT_NEAR(canvas->scaleFactor(), c.scale, 1e-5);
    EXPECT_NEAR(root.size().x, c.size.x, 0.01) << "the canvas node is the canvas size";

    // A stretched child covers the canvas; its corners map to the screen's corners.
    Node* full = root.createChild("full");
    full->rect().anchorMin = {0, 0};
    full->rect().anchorMax = {1, 1};
    full->rect().sizeDelta = {0, 0};
    Rect b = full->worldBounds();
    // World bounds have y going up, so the top edge is b.y + b.h, while screen y grows downwards
    // from 0.
    Vec2 tl = canvas->canvasToScreen({b.x, b.y + b.h}), br = canvas->canvasToScreen({b.x + b.w, b.y});
    EXPECT_NEAR(tl.x, 0, 0.01);
    EXPECT_NEAR(tl.y, 0, 0.01);
    EXPECT_NEAR(br.x, c.w, 0.01);
    EXPECT_NEAR(br.y, c.h, 0.01);
  }
}

TEST(Canvas, ScreenAndCanvasCoordinates) {
  Node root("Canvas");
  Canvas* canvas = root.addComponent<Canvas>();
  canvas->setScreenSize(540, 1200);  // scale 0.5, canvas 1080 × 2400
  EXPECT_EQ(canvas->screenToCanvas({270, 600}), Vec2(0, 0)) << "origin at the centre";
  EXPECT_EQ(canvas->screenToCanvas({0, 0}), Vec2(-540, 1200)) << "top-left, y up";
  EXPECT_EQ(canvas->canvasToScreen({540, -1200}), Vec2(540, 1200));
  // Lands on pixel (331.75, 638.625), so the round trip fails if either conversion rounds to whole
  // pixels.
  Vec2 p{123.5f, -77.25f};
  Vec2 back = canvas->screenToCanvas(canvas->canvasToScreen(p));
  EXPECT_NEAR(back.x, p.x, 1e-3);
  EXPECT_NEAR(back.y, p.y, 1e-3);
}

TEST(Canvas, EnabledCanvasesDrawInSortingOrder) {
  Node a("A"), b("B"), c("C");
  Canvas* ca = a.addComponent<Canvas>();
  Canvas* cb = b.addComponent<Canvas>();
  Canvas* cc = c.addComponent<Canvas>();
  ca->sortingOrder = 5;
  cb->sortingOrder = -1;
  cc->sortingOrder = 20;
  c.setActive(false);
  auto all = Canvas::canvases();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0], cb);
  EXPECT_EQ(all[1], ca);
  c.setActive(true);
  EXPECT_EQ(Canvas::canvases().back(), cc);
}
