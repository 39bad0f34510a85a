/*
 * Checks the camera's conversions between world, screen, viewport and canvas against points worked
 * out by hand, then converts back to show that each pair is inverse. Screen y runs down from the
 * top, while viewport and canvas y run up.
 */
#include <gtest/gtest.h>

#include "engine/scene/Camera.h"
#include "engine/ui/Canvas.h"

using namespace eng;

TEST(CameraTest, KnownPointsAndRoundTrips) {
  Node n("Main Camera");
  n.localPosition = {2, 1, -10};
  Camera* cam = n.addComponent<Camera>();
  cam->orthographicSize = 9.6f;
  cam->setViewportSize(1080, 1920);
  // The orthographic size is half the visible height: 1920 / (2 × 9.6) = 100 pixels per unit.
  EXPECT_FLOAT_EQ(cam->pixelsPerUnit(), 100);
  EXPECT_FLOAT_EQ(cam->aspect(), 0.5625f);

  struct Case {
    Vec3 world;
    Vec2 screen, viewport;
  } cases[] = {
      {{2, 1, 0}, {540, 960}, {0.5f, 0.5f}},
      {{2, 10.6f, 0}, {540, 0}, {0.5f, 1}},
      {{-3.4f, -8.6f, 0}, {0, 1920}, {0, 0}},
      {{3, 2, 0}, {640, 860}, {640 / 1080.f, 1060 / 1920.f}},
  };
  // The last case, traced: (3, 2) is one unit right of and above the camera, so the screen gives
  // 540 + 100 = 640 and 960 - 100 = 860, and the viewport height is (1920 - 860) / 1920.
  for (auto& c : cases) {
    Vec2 s = cam->worldToScreen(c.world);
    EXPECT_NEAR(s.x, c.screen.x, 1e-3);
    EXPECT_NEAR(s.y, c.screen.y, 1e-3);
    Vec2 v = cam->worldToViewport(c.world);
    EXPECT_NEAR(v.x, c.viewport.x, 1e-5);
    EXPECT_NEAR(v.y, c.viewport.y, 1e-5);
    Vec3 w = cam->screenToWorld(s), w2 = cam->viewportToWorld(v);
    EXPECT_NEAR(w.x, c.world.x, 1e-4);
    EXPECT_NEAR(w.y, c.world.y, 1e-4);
    EXPECT_NEAR(w2.x, c.world.x, 1e-4);
    EXPECT_NEAR(w2.y, c.world.y, 1e-4);
  }

  // Moving the camera node moves the view.
  cam->setPosition({0, 0, -10});
  // With the camera still at x = 2 this would be 340.
  EXPECT_NEAR(cam->worldToScreen({0, 0, 0}).x, 540, 1e-3);
}

TEST(CameraTest, WorldAndCanvasOnAWideScreen) {
  Camera cam;
  cam.orthographicSize = 12;  // 9.6 × screenRation on a 1080 × 2400 phone
  cam.setViewportSize(1080, 2400);
  Node root("Canvas");
  Canvas* canvas = root.addComponent<Canvas>();
  canvas->setScreenSize(1080, 2400);
  // 2400 / (2 × 12) is again 100 pixels per unit, and canvas coordinates start at the centre,
  // hence (100, -200).
  Vec2 c = canvas->worldToCanvas({1, -2, 0}, cam);
  EXPECT_NEAR(c.x, 100, 1e-3);
  EXPECT_NEAR(c.y, -200, 1e-3);
  Vec3 w = canvas->canvasToWorld(c, cam);
  EXPECT_NEAR(w.x, 1, 1e-4);
  EXPECT_NEAR(w.y, -2, 1e-4);
}

TEST(CameraTest, MainCameraIsClearedWhenItGoesAway) {
  {
    Node n("cam");
    Camera* cam = n.addComponent<Camera>();
    Camera::setMain(cam);
    EXPECT_EQ(Camera::main(), cam);
  }
  // The node took its camera with it, so main must not keep a dangling pointer.
  EXPECT_EQ(Camera::main(), nullptr);
}
