// The board on screen: touches through the real input gestures and hit areas, the views kept in
// step with the model, the pool, and the cooldown dial.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "board/CellItem.h"
#include "board/CellItemMgr.h"
#include "engine/input/Input.h"
#include "engine/platform/Resources.h"
#include "engine/scene/Camera.h"
#include "engine/tween/TweenManager.h"
#include "engine/ui/WorldView.h"
#include "tests/rules/RulesFixture.h"

namespace {

// The rules' catalogue plus a producer with a 600 s cooldown (10 units of 60 s, 60 s speed-up).
std::string boardCatalogue() {
  // Cuts the catalogue at its last closing bracket, so that the text appended below continues the
  // same JSON array and closes it again.
  std::string c = kCatalogue;
  c.erase(c.rfind(']'));
  return c + R"(,{"id":20501,"species":205,"level":1,"icon":"p5","iscontainer":true,"maxstock":10,
    "recoverspeed":60,"speedup":60,"skipcost":20,"production":"10401:1","mergecreatitem":-1}])";
}

// Extends the rules fixture with a camera, input, tweens and resources, so that a test can send
// pointer events in screen pixels and compare the model (cells, player) with the views on the
// board.
class BoardViewTest : public RulesTest {
 protected:
  eng::TweenManager tweens;
  eng::Input input;
  eng::Resources resources{std::string(PETALUNE_SOURCE_DIR) + "/assets"};
  eng::Camera* cam = nullptr;
  CellItemMgr* board = nullptr;

  void SetUp() override {
    RulesTest::SetUp();
    eng::services().tweens = &tweens;
    eng::services().resources = &resources;
    cam = root->createChild("Main Camera")->addComponent<eng::Camera>();
    cam->orthographicSize = 9.6f;
    eng::Camera::setMain(cam);
    auto world = [this](eng::Vec2 s) {
      eng::Vec3 w = cam->screenToWorld(s);
      return eng::Vec2{w.x, w.y};
    };
    // The tree is walked at the moment of each touch, so boards that Start adds later are found
    // without setting the tester again.
    input.setHitTester([this, world](eng::Vec2 s) {
      eng::HitResult h;
      h.world = eng::hitTestWorld(*root, *cam, s);
      h.worldPosition = world(s);
      return h;
    });
    input.setScreenToWorld(world);
  }
  void TearDown() override {
    // The nodes are destroyed while the tweens and resources are still installed. The camera dies
    // with them, so the main camera pointer is cleared right after, and the base fixture is taken
    // down last.
    root.reset();
    eng::Camera::setMain(nullptr);
    eng::services().tweens = nullptr;
    eng::services().resources = nullptr;
    RulesTest::TearDown();
  }

  // The main scene's board: controller and view on one node, started.
  void Start(const std::string& layout = "{}") {
    memStore.clear();  // a new player: the board comes from the layout
    // This frees the data of an earlier Start. A test that starts several boards therefore
    // destroys the old board before it calls Start again.
    data = std::make_unique<GlobalData>();
    // The rules come first because the cell data and the player data are both built on them. The
    // whole set is made current before the board's components are created.
    data->ItemRules = std::make_shared<ItemRules>(boardCatalogue());
    data->CellItemDatas = std::make_shared<CellDataMgr>(*data->ItemRules, layout);
    data->PlayerData = std::make_shared<PlayerData>(data->ItemRules.get(), std::string(kLevels));
    data->CellItemDatas->SetPlayerData(data->PlayerData.get());
    SetCurrentGameData(data.get());
    eng::Node* n = root->createChild("MergeBoard");
    n->localPosition = {0, 5.94f, 0};
    mgm = n->addComponent<MergeGameManager>();
    board = n->addComponent<CellItemMgr>();
    mgm->SetView(board);
    // A zero-length update lets the new components start without any time passing.
    root->updateTree(0);
  }
  // Advances everything by the same step: the clock, then the touches, then the nodes, and the
  // tweens last. A slide begun by a touch thus already moves in the same frame. Cooldowns follow
  // the clock, slides follow the tweens.
  void Frame(float dt = 1 / 60.f) {
    clock->advance(dt);
    input.update(dt);
    root->updateTree(dt);
    tweens.update(dt, dt);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  // Dereferences the result unchecked, so the cell must lie on the board.
  eng::Vec2 At(Index i) { return *board->CellScreenCenter(i); }
  // Press and release fall into separate frames, so the input sees them in two updates.
  void Tap(Index i) {
    input.pointerDown(At(i));
    Frame();
    input.pointerUp(At(i));
    Frame();
  }
  // Moves in eight equal steps with a frame after each, the last one exactly on the target: 80
  // pixels to the right become eight moves of 10. The start point is read once, before the item
  // can leave its cell.
  void Drag(Index from, eng::Vec2 to) {
    eng::Vec2 a = At(from);
    input.pointerDown(a);
    Frame();
    for (int k = 1; k <= 8; ++k) {
      input.pointerMove({a.x + (to.x - a.x) * k / 8, a.y + (to.y - a.y) * k / 8});
      Frame();
    }
    input.pointerUp(to);
    Frame();
  }
  // Counts since the last panels().Clear(), so a test that starts several boards clears before
  // each case.
  size_t Sounds(const std::string& name) {
    return std::count(panels().sounds.begin(), panels().sounds.end(), name);
  }
  // The view at a cell stands on its anchor and rests on the default layer.
  void ExpectAtRest(Index i) {
    CellItem* v = board->GetCellItem(i);
    // A failed ASSERT leaves this helper only; the calling test runs on.
    ASSERT_NE(v, nullptr) << i.X << "," << i.Y;
    eng::Vec3 p = v->node()->worldPosition(), a = board->PosMgr()->GetPos(i);
    EXPECT_NEAR(p.x, a.x, 1e-3f);
    EXPECT_NEAR(p.y, a.y, 1e-3f);
    EXPECT_EQ(v->Layer(), "Default");
  }
};

TEST_F(BoardViewTest, AnchorsAndViewsFollowTheLayoutAndTheDumpCentresHitTheirOwnAnchors) {
  Start(R"({"[0,0]":{"Id":10101,"ShowType":2},"[6,7]":{"Id":10401,"ShowType":0}})");
  CellPosMgr& pos = *board->PosMgr();
  // Relative to the board's parent: (1.46 X - 4.38, -(1.46 Y - 1.67)).
  EXPECT_NEAR(pos.LocalPos({0, 0}).x, -4.38f, 1e-4f);
  EXPECT_NEAR(pos.LocalPos({0, 0}).y, 1.67f, 1e-4f);
  // For X = 6, Y = 7: 1.46 * 6 - 4.38 = 4.38 and -(1.46 * 7 - 1.67) = -8.55.
  EXPECT_NEAR(pos.LocalPos({6, 7}).x, 4.38f, 1e-4f);
  EXPECT_NEAR(pos.LocalPos({6, 7}).y, -8.55f, 1e-4f);
  EXPECT_EQ(pos.getCellTrans({3, 4})->name(), "[3,4]");
  EXPECT_EQ(pos.getCellTrans({3, 4})->tag(), "pos");
  EXPECT_NEAR(board->BoardParent()->localPosition.y, -3.5f, 1e-5f);
  EXPECT_NE(board->GetCellItem({0, 0}), nullptr);
  EXPECT_NE(board->GetCellItem({6, 7}), nullptr);
  EXPECT_EQ(board->GetCellItem({3, 3}), nullptr);
  for (int32_t x = 0; x < 7; ++x)
    for (int32_t y = 0; y < 8; ++y) {
      // A round trip over all 56 cells: the screen centre computed for a cell must be hit as that
      // same cell.
      auto hit = board->HitCell(At({x, y}));
      ASSERT_TRUE(hit.has_value()) << x << "," << y;
      EXPECT_EQ(*hit, (Index{x, y}));
      // Canvas centres (top-left origin) are the screen centres on a 1080 x 1920 canvas.
      auto c = board->CellCanvasCenter({x, y});
      ASSERT_TRUE(c.has_value());
      EXPECT_NEAR(c->x, At({x, y}).x, 0.01f);
      EXPECT_NEAR(c->y, At({x, y}).y, 0.01f);
    }
  // Between two cells' hit areas there is no gap; off the board there is no cell.
  EXPECT_FALSE(board->HitCell({540, 1900}).has_value());
  EXPECT_FALSE(board->HitCell({540, 20}).has_value());
}

TEST_F(BoardViewTest, DropsOutsideTheBoardOrOnTheOwnCellSendTheItemBackWithoutARequest) {
  struct Case {
    const char* what;
    // 0: below the board, 1: left of it, 2: on its own cell off its centre
    int where;
    size_t putDown;  // "effect_PutDown" plays only over a cell
  };
  const Case cases[] = {
      {"below the board", 0, 0},
      {"left of the board", 1, 0},
      {"on its own cell", 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The neighbour holds an equal item, so a drop credited to the wrong cell could show up as a
    // merge.
    Start(R"({"[3,4]":{"Id":10101,"ShowType":2},"[4,4]":{"Id":10101,"ShowType":2}})");
    panels().Clear();
    // The board's saved text is compared after the drop, which catches a change in any cell and
    // not just the dragged one.
    std::string saved = cells()->BoardText();
    CellItem* v = board->GetCellItem({3, 4});
    // The third target is 30 pixels right of and 25 above the cell's centre, as screen y grows
    // downwards; that is still inside the cell.
    const eng::Vec2 to[3] = {{540, 1880}, {5, At({0, 3}).y}, At({3, 4}) + eng::Vec2{30, -25}};
    Drag({3, 4}, to[c.where]);
    EXPECT_EQ(Sounds("effect_PutDown"), c.putDown);
    EXPECT_EQ(cells()->BoardText(), saved);
    EXPECT_EQ(board->GetCellItem({3, 4}), v);
    // One second, enough for the slide home.
    Frames(60);
    ExpectAtRest({3, 4});
    // Removed and swept at once, so that the next case finds just its own MergeBoard under root
    // and no old view outlives the data that Start replaces.
    root->find("MergeBoard")->destroy();
    root->sweepDestroyed();
  }
}

TEST_F(BoardViewTest, BoxesTakeNoTouchLockedItemsTapsOnlyFreeItemsBoth) {
  struct Case {
    ShowType show;
    bool taps, drags;
  };
  for (const Case& c : {Case{ShowType::BoxUnlock, false, false}, Case{ShowType::Unlock, true, false},
                        Case{ShowType::Normal, true, true}}) {
    SCOPED_TRACE(static_cast<int>(c.show));
    // The layout stores the show type as a number, so the enum value is written straight into the
    // JSON.
    Start(R"({"[2,2]":{"Id":10102,"ShowType":)" + std::to_string(static_cast<int>(c.show)) + "}}");
    panels().Clear();
    Tap({2, 2});
    EXPECT_EQ(Sounds("effect_Select"), c.taps ? 1u : 0u);
    EXPECT_EQ(board->IsSelected({2, 2}), c.taps);
    if (c.taps) {
      EXPECT_EQ(panels().tips.itemid, 10102);
    }
    if (c.show == ShowType::Unlock) {
      EXPECT_FALSE(panels().tips.unlock);  // the bar offers the unlock
    }
    // A drag onto the empty cell beside it.
    Drag({2, 2}, At({3, 2}));
    EXPECT_EQ(IdAt({3, 2}), c.drags ? 10102 : 0);
    EXPECT_EQ(IdAt({2, 2}), c.drags ? 0 : 10102);
    if (!c.drags) {
      // Not lifted: it never left its anchor.
      ExpectAtRest({2, 2});
    } else {
      // A dropped item may still be sliding to its anchor, so it gets half a second before the
      // check.
      Frames(30);
      ExpectAtRest({3, 2});
    }
    root->find("MergeBoard")->destroy();
    root->sweepDestroyed();
  }
}

TEST_F(BoardViewTest, TheTutorialDragSwitchHoldsAFreeItem) {
  Start(R"({"[4,5]":{"Id":10101,"ShowType":2}})");
  // The same drag is made twice with nothing changed but the switch, so the switch alone explains
  // the different outcome.
  board->SetCanDrag({4, 5}, false);
  Drag({4, 5}, At({4, 4}));
  EXPECT_EQ(IdAt({4, 5}), 10101);
  board->SetCanDrag({4, 5}, true);
  Drag({4, 5}, At({4, 4}));
  EXPECT_EQ(IdAt({4, 4}), 10101);
}

TEST_F(BoardViewTest, ADraggedItemDrawsOnTheSelectedLayerUntilItLands) {
  Start(R"({"[1,1]":{"Id":10101,"ShowType":2}})");
  eng::Vec2 a = At({1, 1}), b = At({5, 6});
  CellItem* v = board->GetCellItem({1, 1});
  input.pointerDown(a);
  Frame();
  input.pointerMove({a.x + 60, a.y});
  Frame();
  input.pointerMove(b);
  Frame();
  EXPECT_EQ(v->Layer(), "selected");
  // It follows the finger.
  eng::Vec3 w = cam->screenToWorld(b);
  EXPECT_NEAR(v->node()->worldPosition().x, w.x, 1e-3f);
  input.pointerUp(b);
  Frame();
  EXPECT_EQ(IdAt({5, 6}), 10101);
  // The view travels with its item: the target cell holds the same object that was picked up, not
  // a new one.
  EXPECT_EQ(board->GetCellItem({5, 6}), v);
  EXPECT_TRUE(board->IsSelected({5, 6}));
  // One frame is enough, because the item was released on the centre of its cell and has no way
  // left to slide.
  Frame();
  ExpectAtRest({5, 6});
}

TEST_F(BoardViewTest, SlidesMoveAtTwentyFiveUnitsASecond) {
  Start(R"({"[0,0]":{"Id":10101,"ShowType":2}})");
  CellItem* v = board->GetCellItem({0, 0});
  // The model is moved by hand first and the view after it, so both agree on the cell when the
  // slide ends.
  cells()->MoveData({0, 0}, {6, 7});
  board->MoveItem({0, 0}, {6, 7});
  eng::Vec3 from = board->PosMgr()->GetPos({0, 0}), to = board->PosMgr()->GetPos({6, 7});
  float seconds = (to - from).length() / 25.f;  // about 0.46 s
  // Only the tweens are advanced here; the slide needs neither the clock nor a tree update.
  tweens.update(seconds * 0.5f, seconds * 0.5f);
  eng::Vec3 mid = v->node()->worldPosition();
  // Half the time must give half the way, as a steady speed does.
  EXPECT_NEAR((mid - from).length(), (to - from).length() * 0.5f, 0.02f);
  EXPECT_EQ(v->Layer(), "selected");
  // The extra 0.01 s carries the tween past its end in spite of float rounding.
  tweens.update(seconds * 0.5f + 0.01f, seconds * 0.5f + 0.01f);
  ExpectAtRest({6, 7});
}

TEST_F(BoardViewTest, AMergeSendsTheDraggedViewToThePoolAndTheNextProductReusesIt) {
  Start(R"({"[1,1]":{"Id":10101,"ShowType":2},"[2,1]":{"Id":10101,"ShowType":2},
            "[5,5]":{"Id":20101,"ShowType":2},"[2,2]":{"Id":10102,"ShowType":0}})");
  PlayerSaving::setInteger(MergeGameManager::numKey, 4);
  CellItem* dragged = board->GetCellItem({1, 1});
  Drag({1, 1}, At({2, 1}));
  EXPECT_EQ(IdAt({2, 1}), 10102);
  EXPECT_EQ(board->GetCellItem({1, 1}), nullptr);
  EXPECT_EQ(board->PoolSize(), 1u);
  EXPECT_FALSE(dragged->node()->activeSelf());
  // A pooled view is inactive, has "Pool" at the end of its name, and has lost its data and
  // selection, so nothing of the old item shows when it is used again.
  EXPECT_EQ(dragged->node()->name().substr(dragged->node()->name().size() - 4), "Pool");
  EXPECT_FALSE(dragged->Data().has_value());
  EXPECT_FALSE(dragged->IsSelected);
  EXPECT_TRUE(board->IsSelected({2, 1}));
  // The box below the result opened; its view shows the lock veil now.
  CellItem* opened = board->GetCellItem({2, 2});
  EXPECT_EQ(opened->Data()->ShowType, ShowType::Unlock);
  EXPECT_TRUE(opened->_unlockIcon->activeSelf());

  Frames(5);
  Tap({5, 5});
  // The first tap selects the producer, the second makes it produce.
  Tap({5, 5});
  EXPECT_EQ(player()->StrengthNum(), 99);
  // The test does not fix the cell where the product lands, so it searches the board for the view
  // that was pooled by the merge.
  Index product = Index::None();
  for (int32_t x = 0; x < 7; ++x)
    for (int32_t y = 0; y < 8; ++y)
      if (board->GetCellItem({x, y}) == dragged) product = {x, y};
  ASSERT_FALSE(product.IsNone()) << "the product did not reuse the pooled view";
  EXPECT_EQ(board->PoolSize(), 0u);
  EXPECT_TRUE(dragged->node()->activeSelf());
  EXPECT_EQ(dragged->node()->name().find("Pool"), std::string::npos);
  EXPECT_EQ(dragged->Data()->Id, IdAt(product));
  // Every occupied cell has exactly its own view.
  for (int32_t x = 0; x < 7; ++x)
    for (int32_t y = 0; y < 8; ++y) EXPECT_EQ(board->GetCellItem({x, y}) != nullptr, !cells()->IsNullData({x, y}));
  Frames(30);
  ExpectAtRest(product);
}

TEST_F(BoardViewTest, AMergePopsTheNewItemThrowsPetalsAndSoundsItsChime) {
  Start(R"({"[1,1]":{"Id":10101,"ShowType":2},"[2,1]":{"Id":10101,"ShowType":2}})");
  Drag({1, 1}, At({2, 1}));
  ASSERT_EQ(IdAt({2, 1}), 10102);
  EXPECT_EQ(Sounds("effect_Magre"), 1u);
  CellItem* v = board->GetCellItem({2, 1});
  ASSERT_NE(v, nullptr);
  eng::Node* petals = v->node()->find("mergeParticles");
  ASSERT_NE(petals, nullptr);
  ASSERT_TRUE(petals->activeSelf());
  ASSERT_EQ(petals->childCount(), static_cast<size_t>(CellItem::kMergePetals));
  Frames(3);
  // Samples the scale over twelve frames, because the overshoot is brief and its exact frame does
  // not matter.
  float peak = 0;
  for (int f = 0; f < 12; ++f) {
    peak = std::max(peak, v->node()->localScale.x);
    Frame();
  }
  EXPECT_GT(peak, 1.1f) << "the new item springs past its size";
  // Every petal has left the centre, outwards in its own direction.
  std::set<std::pair<int, int>> directions;
  for (const auto& p : petals->children()) {
    EXPECT_TRUE(p->activeSelf());
    eng::Vec3 at = p->localPosition;
    EXPECT_GT(std::hypot(at.x, at.y), 0.35f);
    EXPECT_LT(std::hypot(at.x, at.y), 0.8f) << "petals stay over the item's own square";
    // Positions are rounded to tenths of a unit, so (0.52, -0.31) becomes (5, -3). Two petals on
    // the same spot would collapse into one entry and make the set smaller than the petal count.
    directions.insert({int(std::round(at.x * 10)), int(std::round(at.y * 10))});
  }
  EXPECT_EQ(directions.size(), petals->childCount());
  Frames(40);
  for (const auto& p : petals->children()) EXPECT_FALSE(p->activeSelf());
  EXPECT_FLOAT_EQ(v->node()->localScale.x, 1.f);
}

TEST_F(BoardViewTest, ATappedConsumableIsUsedOnTheSecondTapAndFliesAway) {
  Start(R"({"[3,3]":{"Id":30101,"ShowType":2}})");
  // Read beforehand, so the test depends on the gain of 20 and not on the starting gold.
  int32_t gold = player()->GoldNum();
  Tap({3, 3});
  EXPECT_EQ(player()->GoldNum(), gold);
  Tap({3, 3});
  EXPECT_EQ(player()->GoldNum(), gold + 20);
  EXPECT_TRUE(cells()->IsNullData({3, 3}));
  EXPECT_EQ(board->GetCellItem({3, 3}), nullptr);
  EXPECT_EQ(panels().tips.itemid, -1);
  EXPECT_EQ(board->SelectedIndex(), Index::None());
  // The cell is already empty while the view still flies. Until it lands the view counts as in
  // flight, and only then does it go to the pool.
  EXPECT_EQ(board->InFlight(), 1u);
  // 25 frames are about 0.42 s, safely longer than the flight.
  Frames(25);  // 0.3 s flight
  EXPECT_EQ(board->InFlight(), 0u);
  EXPECT_EQ(board->PoolSize(), 1u);
}

TEST_F(BoardViewTest, TheDialStartsAtTheShareOfTheCooldownLeftAndRunsOutWithIt) {
  Start(R"({"[3,4]":{"Id":20501,"ShowType":2}})");
  CellItem* v = board->GetCellItem({3, 4});
  EXPECT_TRUE(v->IndicatorShown());
  while (cells()->GetCellData({3, 4})->CurStock > 0) cells()->ReduceCurStock({3, 4});
  // The loop above emptied the model's stock directly; this call makes the view catch up with it.
  board->ReduceCurStock({3, 4});
  EXPECT_FALSE(v->IndicatorShown());
  // No time passes in this update, so the dial appears at the full circle.
  root->updateTree(0);
  ASSERT_TRUE(v->DialShown());
  EXPECT_NEAR(v->DialAngle(), 360.f, 0.01f);  // 600 s of 600 s
  ASSERT_TRUE(mgm->FreeSpeedUp({3, 4}));
  // The speed-up takes 60 s off, and the angle is the share of the full cooldown: 540 / 600 * 360
  // = 324.
  EXPECT_NEAR(v->DialAngle(), 324.f, 0.01f);  // 540 s left
  for (int i = 0; i < 27; ++i) Frame(10.f);  // half of what is left
  // 27 frames of 10 s leave 270 s: 270 / 600 * 360 = 162.
  EXPECT_NEAR(v->DialAngle(), 162.f, 1.f);
  for (int i = 0; i < 26; ++i) Frame(10.f);
  EXPECT_TRUE(v->DialShown());
  // Another 260 s leave 10 s, which is 6 degrees.
  EXPECT_LT(v->DialAngle(), 8.f);
  // Without a tween update, this shows that the end of the cooldown is read from the clock.
  clock->advance(10.f);  // past the end
  root->updateTree(0);
  EXPECT_FALSE(v->DialShown());
  EXPECT_EQ(cells()->GetCellData({3, 4})->CurStock, 4);  // ceil(10 / 3)
  EXPECT_TRUE(v->IndicatorShown());
  EXPECT_TRUE(v->_spineAni->activeSelf());
}

TEST_F(BoardViewTest, TheMergeHintPulsesTheTwoEqualItemsAndStopsWhenTheyMerge) {
  // The pair sits in opposite corners, so the hint cannot depend on nearness. The third item has
  // no equal and must stay still.
  Start(R"({"[0,0]":{"Id":10101,"ShowType":2},"[6,7]":{"Id":10101,"ShowType":2},"[3,3]":{"Id":10401,"ShowType":2}})");
  EXPECT_TRUE(board->GetCellItem({0, 0})->MergeHintRunning());
  EXPECT_TRUE(board->GetCellItem({6, 7})->MergeHintRunning());
  EXPECT_FALSE(board->GetCellItem({3, 3})->MergeHintRunning());
  Drag({0, 0}, At({6, 7}));
  EXPECT_EQ(IdAt({6, 7}), 10102);
  // The merge leaves a 10102 and a 10401, which make no pair, so no view on the board may go on
  // pulsing.
  for (int32_t x = 0; x < 7; ++x)
    for (int32_t y = 0; y < 8; ++y)
      if (CellItem* v = board->GetCellItem({x, y})) {
        EXPECT_FALSE(v->MergeHintRunning()) << x << "," << y;
      }
}

}  // namespace
