/*
 * Checks which node a point lands on, from images and buttons to colliders seen through a
 * WorldView, and how a button answers presses and clicks. hitTest takes canvas coordinates and
 * prefers what is drawn later; a WorldView has its place in that same order and offers the
 * colliders of its world there. hitTestWorld and inputHitTest take screen pixels instead, and the
 * latter reports the UI node and the world node separately. Nodes are changed between checks, so
 * each check depends on the steps before it.
 */
#include <gtest/gtest.h>

#include "engine/input/Input.h"
#include "engine/scene/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/HitTest.h"
#include "engine/ui/Image.h"
#include "engine/ui/Mask.h"
#include "engine/ui/Text.h"
#include "engine/ui/WorldView.h"

using namespace eng;

namespace {

// A 1080 × 1920 canvas; rects given by centre and size in canvas space.
struct HitFixture : ::testing::Test {
  Node root{"Canvas"};
  Canvas* canvas = root.addComponent<Canvas>();
  // This screen size gives scale 1, so canvas units and pixels are equally long; only the origin
  // and the direction of y differ.
  HitFixture() { canvas->setScreenSize(1080, 1920); }

  // Anchors and pivot keep their defaults in the middle, so centre is measured from the parent's
  // centre, with y up.
  Node* box(Node& parent, const char* name, Vec2 centre, Vec2 size) {
    Node* n = parent.createChild(name);
    n->setSize(size);
    n->rect().anchoredPosition = centre;
    return n;
  }
  // A miss converts to false and gives an empty string. Paths leave out the canvas node's own
  // name.
  std::string hitPath(Vec2 p) {
    UiHit h = hitTest(*canvas, p);
    return h ? h.path : "";
  }
};

}  // namespace

TEST_F(HitFixture, TopmostRaycastTargetInDrawOrder) {
  Node* layer = box(root, "PopUp", {0, 0}, {1080, 1920});
  Node* back = box(*layer, "Back", {0, 0}, {800, 800});
  back->addComponent<Image>();
  Node* btn = box(*back, "Btn", {100, 0}, {200, 200});
  btn->addComponent<Image>();
  btn->addComponent<Button>();
  Node* deco = box(*layer, "Deco", {100, 0}, {300, 300});  // later sibling, above the button
  deco->addComponent<Image>()->raycastTarget = false;
  Node* label = box(*btn, "Label", {0, 0}, {200, 50});
  label->addComponent<Text>("OK");  // labels do not take hits by default
  Node* hidden = box(*layer, "Hidden", {-300, 0}, {100, 100});
  hidden->addComponent<Image>();
  hidden->setActive(false);
  Node* rotated = box(*back, "Turned", {-200, 300}, {200, 20});
  rotated->addComponent<Image>();
  // The turned box spans x -210 to -190 and y 200 to 400. So (-200, 390) hits it only because of
  // the rotation, and (-150, 300), inside the unturned box, falls through to Back.
  rotated->localRotation = 90;  // now 20 wide, 200 tall

  struct Case {
    Vec2 p;
    const char* path;
  } cases[] = {
      {{100, 0}, "PopUp/Back/Btn"},       // under a non-target image and a label
      {{250, 0}, "PopUp/Back"},           // off the button, on the backdrop
      {{-300, 0}, "PopUp/Back"},          // inactive image passed over
      {{500, 0}, ""},                     // nothing
      {{-200, 390}, "PopUp/Back/Turned"},  // follows the rotation
      {{-150, 300}, "PopUp/Back"},
  };
  for (auto& c : cases) EXPECT_EQ(hitPath(c.p), c.path) << c.p.x << "," << c.p.y;

  UiHit h = hitTest(*canvas, {100, 0});
  EXPECT_EQ(h.kind, HitKind::Ui);
  EXPECT_EQ(h.node, btn);
  EXPECT_TRUE(isRaycastTarget(*btn));
  EXPECT_FALSE(isRaycastTarget(*deco));
}

TEST_F(HitFixture, MasksHideWhatTheyClip) {
  Node* view = box(root, "View", {0, 0}, {400, 400});
  view->addComponent<Mask>();
  // Spans y 100 to 500 while the mask spans -200 to 200: 150 lies in both, 350 only in the item.
  // Its Button takes hits without an Image beside it.
  Node* item = box(*view, "Item", {0, 300}, {200, 400});  // half outside the mask
  item->addComponent<Button>();
  EXPECT_EQ(hitPath({0, 150}), "View/Item");
  EXPECT_EQ(hitPath({0, 350}), "") << "the part clipped away takes no taps";
  view->getComponent<Mask>()->setEnabled(false);
  EXPECT_EQ(hitPath({0, 350}), "View/Item");
}

TEST_F(HitFixture, WorldViewSitsBetweenTheUiLayers) {
  // Camera: 1 world unit = 100 pixels = 100 canvas units here.
  Node camNode("Camera");
  Camera* cam = camNode.addComponent<Camera>();
  // Half the view's height in world units: 1920 pixels over 19.2 units makes 100 pixels a unit.
  cam->orthographicSize = 9.6f;
  cam->setViewportSize(1080, 1920);
  Node world("Board");
  Node* cell = world.createChild("cell");
  cell->setTag("CellItem");
  cell->localPosition = {1, 0, 0};
  // One unit wide around x = 1, so canvas x 50 to 150. PopUp covers 75 to 125: the point at 130
  // meets the cell alone, the one at 100 meets both.
  cell->addComponent<BoxCollider2D>()->size = {1, 1};
  Node* other = world.createChild("other");
  other->localPosition = {-3, 0, 0};
  other->addComponent<BoxCollider2D>();

  Node* below = box(root, "MainScene", {0, 0}, {1080, 1920});
  below->addComponent<Image>();  // a full-screen backdrop under the board
  Node* boardLayer = box(root, "Board", {0, 0}, {1080, 1920});
  WorldView* wv = boardLayer->addComponent<WorldView>();
  wv->setWorldRoot(&world);
  wv->setCamera(cam);
  Node* above = box(root, "PopUp", {100, 0}, {50, 50});
  above->addComponent<Button>();

  UiHit h = hitTest(*canvas, {130, 0});
  EXPECT_EQ(h.kind, HitKind::World) << "board beats the backdrop under it";
  EXPECT_EQ(h.node, cell);
  EXPECT_EQ(h.worldView, wv);
  EXPECT_EQ(hitTest(*canvas, {100, 0}).path, "PopUp") << "UI above the board wins";
  EXPECT_EQ(hitTest(*canvas, {400, 0}).path, "MainScene") << "no world hit: UI below";
  // The collider at x = -3 is there, but its node was given no tag, so the filter skips it and the
  // search goes on to the backdrop.
  EXPECT_EQ(hitTest(*canvas, {-300, 0}, "CellItem").path, "MainScene") << "tag filter";
  EXPECT_EQ(hitTest(*canvas, {-300, 0}).node, other);

  // What the input layer gets: no UI over the board there; UI over it, with the cell beneath.
  HitResult r = inputHitTest(canvas->canvasToScreen({130, 0}));
  // MainScene covers this point too, but it lies beneath the board and so does not count as ui.
  EXPECT_EQ(r.ui, nullptr);
  EXPECT_EQ(r.world, cell);
  EXPECT_NEAR(r.worldPosition.x, 1.3f, 1e-4);
  EXPECT_NEAR(r.uiPosition.x, 130, 1e-3);
  HitResult r2 = inputHitTest(canvas->canvasToScreen({100, 0}));
  EXPECT_EQ(r2.ui, above);
  EXPECT_EQ(r2.world, cell);

  // Screen pixels: 100 to the right of the middle of the viewport is world (1, 0), the cell's
  // centre.
  EXPECT_EQ(wv->hitTestWorld({540 + 100, 960}, "CellItem"), cell);
  cell->setActive(false);
  EXPECT_EQ(wv->hitTestWorld({540 + 100, 960}), nullptr);
  // A destroyed world root is dropped, not dereferenced.
  Node* tmp = root.createChild("tmpWorld");
  wv->setWorldRoot(tmp);
  tmp->destroy();
  EXPECT_EQ(wv->worldRoot(), nullptr);
}

TEST(WorldHitTest, HigherSortingOrderIsOnTop) {
  Camera cam;
  cam.orthographicSize = 5;
  // Pixel (50, 50) is the middle of the viewport and so the world origin, where the boxes of a, b
  // and slot all start out overlapping.
  cam.setViewportSize(100, 100);
  Node world("World");
  Node* a = world.createChild("a");
  a->addComponent<SpriteRenderer>()->sortingOrder = 2;
  a->addComponent<BoxCollider2D>()->size = {2, 2};
  Node* b = world.createChild("b");  // later in the tree, lower order
  b->addComponent<SpriteRenderer>()->sortingOrder = 1;
  b->addComponent<BoxCollider2D>()->size = {2, 2};
  EXPECT_EQ(hitTestWorld(world, cam, {50, 50}), a);
  a->getComponent<SpriteRenderer>()->sortingOrder = 0;
  EXPECT_EQ(hitTestWorld(world, cam, {50, 50}), b);
  a->getComponent<SpriteRenderer>()->sortingOrder = 1;
  EXPECT_EQ(hitTestWorld(world, cam, {50, 50}), b) << "equal orders: later in the tree is on top";
  // The box now spans x 4 to 6, away from the origin, which leaves only a under the point.
  b->getComponent<BoxCollider2D>()->offset = {5, 0};
  EXPECT_EQ(hitTestWorld(world, cam, {50, 50}), a);

  // A sorting group lifts its whole subtree, whatever orders its sprites carry.
  Node* lifted = world.createChild("lifted");
  lifted->addComponent<SortingGroup>()->sortingOrder = -5;
  Node* slot = lifted->createChild("slot");
  // An order of 100 would beat a's 1 on its own; inside the group it does not count against nodes
  // outside, where -5 and later 10 decide.
  slot->addComponent<SpriteRenderer>()->sortingOrder = 100;
  slot->addComponent<BoxCollider2D>()->size = {2, 2};
  EXPECT_EQ(hitTestWorld(world, cam, {50, 50}), a) << "group order -5 is below a";
  lifted->getComponent<SortingGroup>()->sortingOrder = 10;
  EXPECT_EQ(hitTestWorld(world, cam, {50, 50}), slot);
}

TEST(ButtonTest, ClicksOnlyWhenInteractableAndGivesPressFeedback) {
  Node n("Btn");
  n.setSize({100, 100});
  Button* b = n.addComponent<Button>();
  int clicks = 0;
  // The id names this listener alone, so removing it later leaves the one that adds 10.
  int id = b->addClickListener([&] { ++clicks; });
  b->addClickListener([&] { clicks += 10; });

  PointerEvent e;
  b->onPointerDown(e);
  EXPECT_TRUE(b->pressed());
  EXPECT_FLOAT_EQ(n.localScale.x, b->pressedScale);
  // The tap itself ends the press feedback; no pointer-up event is sent before the scale is
  // checked.
  b->onTap(e);
  EXPECT_EQ(clicks, 11);
  EXPECT_FLOAT_EQ(n.localScale.x, 1) << "scale restored";

  b->interactable = false;
  EXPECT_FALSE(b->click());
  b->interactable = true;
  b->removeClickListener(id);
  EXPECT_TRUE(b->click());
  // The refused click added nothing to the 11, and only the second listener is left: 11 + 10 = 21.
  EXPECT_EQ(clicks, 21);
  n.setActive(false);
  EXPECT_FALSE(b->click());

  EXPECT_FALSE(b->wantsPointer(PointerEventType::Drag)) << "drags go to the list view behind";
}
