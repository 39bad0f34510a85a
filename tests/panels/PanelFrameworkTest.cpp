// The panel framework: layers, creation from templates, the pop-up queue, layout adaptation and
// the show and hide animations, over a temporary folder of templates.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "tests/shell_boot/ShellWorld.h"
#include "ui/UIMgr.h"
#include "ui/UIPanel.h"

namespace {

using nlohmann::json;
using shell_test::ShellWorld;
using shell_test::WorldOptions;

// Counts what the framework calls on it.
class CountedPanel : public UIPanel {
 public:
  // Static so that the count outlives a panel: the rebuild test destroys one CountedPanel and
  // expects 2 once the second is built. SetUp puts it back to 0, or builds from earlier tests in
  // the same process would add up.
  static inline int inits = 0;
  int showCompletes = 0;
  int hideCompletes = 0;
  std::string ClassName() const override { return "CountedPanel"; }
  void Init() override {
    UIPanel::Init();
    ++inits;
  }
  // Replaces the base version without calling it, whereas HideComplete below runs the base first
  // and then counts.
  void ShowComplete() override { ++showCompletes; }
  void HideComplete() override {
    UIPanel::HideComplete();
    ++hideCompletes;
  }
};

// Both scale animations go from 1 to 1 with a timer of 0. The queue tests step no frame between
// hidePanel and the check that the next pop-up shows, so their templates carry no animation time.
json instant(const std::string& type) {
  return {{"panelType", type},
          {"UIAnimation",
           {{"showScaleAnim", {{"start", {1, 1, 1}}, {"end", {1, 1, 1}}, {"timer", 0}}},
            {"hideScaleAnim", {{"start", {1, 1, 1}}, {"end", {1, 1, 1}}, {"timer", 0}}}}}};
}

// children must itself be a JSON array; the default is an empty one, so a leaf still carries the
// key.
json node(const std::string& name, float x, float y, json children = json::array()) {
  return {{"name", name}, {"rect", {{"size", {100, 100}}, {"pos", {x, y}}}}, {"children", children}};
}

class PanelTest : public ::testing::Test {
 protected:
  // A fixture for another screen only has to derive and pass its size here. The default argument
  // also gives googletest the constructor without arguments that TEST_F needs.
  explicit PanelTest(WorldOptions opt = {}) : world("panels", opt) {}

  void SetUp() override {
    PanelFactory::Register<CountedPanel>("CountedPanel");
    CountedPanel::inits = 0;
    for (const char* n : {"QueueA", "QueueB", "QueueC"}) world.addTemplate(n, instant("PopUpQueue"));
    for (const char* n : {"OtherX", "OtherY"}) world.addTemplate(n, instant("PopUp"));
    ui = world.makeUIMgr();
  }

  // Reads TypeName through each queued pointer, so all of them must still be alive. The pop-up on
  // screen is included: it keeps its entry until it is hidden or destroyed.
  std::vector<std::string> queue() const {
    std::vector<std::string> names;
    for (UIPanel* p : ui->PopUpPanelQueue) names.push_back(p->TypeName);
    return names;
  }
  // Keeps the order of the arguments, not the order of showing, so it tells which panels have show
  // set and nothing about their place among siblings.
  std::vector<std::string> shown(std::initializer_list<UIPanel*> panels) const {
    std::vector<std::string> names;
    for (UIPanel* p : panels)
      if (p->show) names.push_back(p->TypeName);
    return names;
  }

  ShellWorld world;
  UIMgr* ui = nullptr;
};

using Names = std::vector<std::string>;

TEST_F(PanelTest, QueuedPopUpsShowOneAtATimeInTheOrderAsked) {
  UIPanel* a = ui->getPanel("QueueA");
  UIPanel* b = ui->getPanel("QueueB");
  UIPanel* c = ui->getPanel("QueueC");
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(a->node()->parent(), ui->panelLayers["PopUpQueue"].layer);

  // Three requests in a row show only QueueA, yet the queue holds all three, because the visible
  // pop-up stays at index 0.
  for (UIPanel* p : {a, b, c}) ui->ShowPanel(p);
  EXPECT_EQ(shown({a, b, c}), Names{"QueueA"});
  EXPECT_EQ(queue(), (Names{"QueueA", "QueueB", "QueueC"}));

  ui->ShowPanel(b);  // already waiting
  EXPECT_EQ(queue(), (Names{"QueueA", "QueueB", "QueueC"}));
  EXPECT_EQ(shown({a, b, c}), Names{"QueueA"});

  // Hiding the front entry removes it and shows the next one within the same call; no frame is
  // stepped in between.
  ui->hidePanel(a);
  EXPECT_EQ(shown({a, b, c}), Names{"QueueB"});
  ui->hidePanel(b);
  EXPECT_EQ(shown({a, b, c}), Names{"QueueC"});
  ui->hidePanel(c);
  EXPECT_TRUE(queue().empty());
  EXPECT_TRUE(shown({a, b, c}).empty());
}

TEST_F(PanelTest, HidingAWaitingPopUpTakesItOutAndLeavesTheOneOnScreen) {
  UIPanel* a = ui->getPanel("QueueA");
  UIPanel* b = ui->getPanel("QueueB");
  UIPanel* c = ui->getPanel("QueueC");
  for (UIPanel* p : {a, b, c}) ui->ShowPanel(p);
  // b was waiting and never shown. Its entry goes from the middle and nothing advances, since a
  // still holds the screen; hiding a then goes straight to c.
  ui->hidePanel(b);
  EXPECT_EQ(queue(), (Names{"QueueA", "QueueC"}));
  EXPECT_EQ(shown({a, b, c}), Names{"QueueA"});
  ui->hidePanel(a);
  EXPECT_EQ(shown({a, b, c}), Names{"QueueC"});
}

TEST_F(PanelTest, APopUpDestroyedWithoutBeingHiddenLeavesTheQueue) {
  UIPanel* a = ui->getPanel("QueueA");
  UIPanel* b = ui->getPanel("QueueB");
  UIPanel* c = ui->getPanel("QueueC");
  for (UIPanel* p : {a, b, c}) ui->ShowPanel(p);
  b->DestroyPanel();
  world.frame(0.1f);  // b's memory is gone now; the queue must not point at it
  // Compares the pointers themselves instead of calling queue(), which would read TypeName through
  // b if a stale entry were left.
  EXPECT_EQ(ui->PopUpPanelQueue, (std::vector<UIPanel*>{a, c}));
  ui->hidePanel(a);
  EXPECT_TRUE(c->show);

  // Any other way a panel's node goes also takes it out of the registry.
  UIPanel* x = ui->getPanel("OtherX");
  // Destroys the whole PopUp layer, so x goes with its parent without a DestroyPanel of its own.
  // HasPanel is asked before any frame, so the registry entry has to go at once, and x must not be
  // used after this.
  x->node()->parent()->destroy();
  EXPECT_FALSE(UIPanelMgr::Instance().HasPanel("OtherX"));
}

TEST_F(PanelTest, DestroyingThePopUpOnScreenShowsTheNextOne) {
  UIPanel* a = ui->getPanel("QueueA");
  UIPanel* b = ui->getPanel("QueueB");
  for (UIPanel* p : {a, b}) ui->ShowPanel(p);
  // No hidePanel follows for a, so DestroyPanel itself has to move the queue on. The two checks
  // below come before the frame: this happens in the call, not when the memory is freed.
  a->DestroyPanel();
  EXPECT_EQ(queue(), Names{"QueueB"});
  EXPECT_TRUE(b->show);
  world.frame(0.1f);
  EXPECT_TRUE(b->node()->activeInHierarchy());

  // The queue still moves: a pop-up asked for now waits for b, and shows once b is hidden.
  UIPanel* again = ui->getPanel("QueueA");
  ASSERT_NE(again, nullptr);
  ui->ShowPanel(again);
  EXPECT_FALSE(again->show);
  ui->hidePanel(b);
  EXPECT_TRUE(again->show);
  EXPECT_EQ(queue(), Names{"QueueA"});
}

TEST_F(PanelTest, OtherPanelsShowAtOnceAboveTheirSiblingsWhilePopUpsWait) {
  UIPanel* a = ui->getPanel("QueueA");
  UIPanel* b = ui->getPanel("QueueB");
  ui->ShowPanel(a);
  ui->ShowPanel(b);
  UIPanel* x = ui->getPanel("OtherX");
  UIPanel* y = ui->getPanel("OtherY");
  eng::Node* layer = ui->panelLayers["PopUp"].layer;
  ASSERT_EQ(x->node()->parent(), layer);

  ui->ShowPanel(y);
  ui->ShowPanel(x);
  EXPECT_TRUE(x->show && y->show);
  // x was shown after y, so it is the last child, which lies on top. The assertion above proves
  // that the layer has a child, so childCount() - 1 cannot wrap around.
  EXPECT_EQ(layer->child(layer->childCount() - 1), x->node());
  EXPECT_EQ(queue(), (Names{"QueueA", "QueueB"}));
  EXPECT_FALSE(b->show);

  // Not on top: beneath its siblings.
  ui->hidePanel(y);
  world.frame(0.1f);
  // The argument picks the end of the sibling list: false puts y at index 0, opposite to the last
  // place x got through ShowPanel.
  y->Show(false);
  EXPECT_EQ(layer->child(0), y->node());
}

TEST_F(PanelTest, LayersAreCanvasChildrenInAscendingOrderSizedToTheCanvas) {
  eng::Node* canvas = ui->node();
  const Names expected{"MainScene", "GameScene", "PopUp", "PopUpQueue", "Tips", "splash"};
  // The canvas may hold other children, so only layer names are collected, in child order.
  // Comparing whole lists catches a wrong order, a missing layer and also a duplicate, which would
  // make the list longer than six.
  Names order;
  for (auto& c : canvas->children())
    if (std::find(expected.begin(), expected.end(), c->name()) != expected.end()) order.push_back(c->name());
  EXPECT_EQ(order, expected);
  // Counted before the lookups below, because operator[] on a standard map adds a missing name and
  // would spoil the count.
  EXPECT_EQ(ui->panelLayers.size(), 6u);
  eng::Vec2 size = ui->CanvasSize();
  for (const auto& name : expected) {
    eng::Node* layer = ui->panelLayers[name].layer;
    ASSERT_NE(layer, nullptr) << name;
    EXPECT_EQ(layer->name(), name);
    EXPECT_EQ(layer->localRect().w, size.x) << name;
    EXPECT_EQ(layer->localRect().h, size.y) << name;
    EXPECT_EQ(layer->rect().anchoredPosition.y, 0.f);
    EXPECT_EQ(layer->localScale.x, 1.f);
  }
}

TEST_F(PanelTest, AMissingTemplateIsLoggedAndGivesNoPanel) {
  // Has to exist before getPanel runs, so that the line logged inside that call is caught.
  eng::LogCapture log;
  EXPECT_EQ(ui->getPanel("NoSuchPanel"), nullptr);
  EXPECT_TRUE(log.contains(spdlog::level::err,
                           "NoSuchPanel 这个prefeb没有再Resources/Prefebs/UI/这个目录下，请将你的prefeb移至到此目录下创建"));
  EXPECT_FALSE(UIPanelMgr::Instance().HasPanel("NoSuchPanel"));
}

TEST_F(PanelTest, APanelTypeWithoutALayerIsLoggedAndTheCreationGoesOn) {
  world.addTemplate("Stray", {{"panelType", 0}});
  eng::LogCapture log;
  UIPanel* p = ui->getPanel("Stray");
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(log.contains("没有这个layer:      ，请设置该Panel的layerType"));
  EXPECT_EQ(p->node()->parent(), ui->node());  // left where it was built
  // A moveParent shows that building went on after the failed layer lookup; the next check shows
  // that the panel was registered too.
  EXPECT_NE(p->moveParent, nullptr);
  EXPECT_EQ(UIPanelMgr::Instance().getPanel("Stray"), p);
}

TEST_F(PanelTest, ADestroyedPanelIsBuiltAnewAndInitialisedAgain) {
  world.addTemplate("CountedPanel", instant("PopUp"));
  UIPanel* first = ui->getPanel("CountedPanel");
  // The template has the name registered in SetUp, so the factory must build a CountedPanel; for a
  // plain UIPanel the cast gives null.
  ASSERT_NE(dynamic_cast<CountedPanel*>(first), nullptr);
  EXPECT_EQ(first->node()->name(), "CountedPanel");
  EXPECT_FALSE(first->node()->activeSelf());  // created: registered, inactive
  EXPECT_EQ(ui->getPanel("CountedPanel"), first);
  EXPECT_EQ(CountedPanel::inits, 1);

  // Taken now because first is not to be used after DestroyPanel. The registry forgets the name at
  // once, while the node is only marked and can be read until the next frame, so pendingDestroy()
  // is asked before world.frame.
  eng::Node* oldNode = first->node();
  first->DestroyPanel();
  EXPECT_FALSE(UIPanelMgr::Instance().HasPanel("CountedPanel"));
  EXPECT_TRUE(oldNode->pendingDestroy());
  world.frame(0.1f);

  UIPanel* second = ui->getPanel("CountedPanel");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(CountedPanel::inits, 2);
  EXPECT_EQ(UIPanelMgr::Instance().getPanel("CountedPanel"), second);
  // One child, not two: the old node has left the layer as well as the registry.
  EXPECT_EQ(ui->panelLayers["PopUp"].layer->childCount(), 1u);
}

TEST_F(PanelTest, ScaleAnimationsRunThroughTheTweensAndCallTheCompletions) {
  // Linear easing over 0.5 s makes the halfway values easy to work out: showing from 0.5 to 1
  // gives 0.75 after 0.25 s, and hiding from 1 to 0.2 gives 0.6.
  json t = {{"panelType", "PopUp"},
            {"UIAnimation",
             {{"animType", "Scale"},
              {"showScaleAnim", {{"start", {0.5, 0.5, 1}}, {"end", {1, 1, 1}}, {"timer", 0.5}, {"EaseType", "Linear"}}},
              {"hideScaleAnim", {{"start", {1, 1, 1}}, {"end", {0.2, 0.2, 1}}, {"timer", 0.5}, {"EaseType", "Linear"}}}}}};
  world.addTemplate("CountedPanel", t);
  auto* p = dynamic_cast<CountedPanel*>(ui->getPanel("CountedPanel"));
  ASSERT_NE(p, nullptr);
  eng::Node* mp = p->moveParent;

  ui->ShowPanel(p);
  EXPECT_TRUE(p->node()->activeSelf());
  // The panel's own node stays at scale 1; the animation works on moveParent, which has its start
  // value before any frame has run.
  EXPECT_FLOAT_EQ(p->node()->localScale.x, 1.f);
  EXPECT_FLOAT_EQ(mp->localScale.x, 0.5f);
  world.frame(0.25f);
  EXPECT_NEAR(mp->localScale.x, 0.75f, 1e-4);
  EXPECT_EQ(p->showCompletes, 0);
  world.frame(0.25f);
  EXPECT_NEAR(mp->localScale.y, 1.f, 1e-4);
  EXPECT_EQ(p->showCompletes, 1);

  p->Show(true);  // shown already: no second animation
  // Three frames make 0.75 s, longer than the 0.5 s animation, so a second run would have
  // completed and raised the count to 2.
  world.frames(3, 0.25f);
  EXPECT_EQ(p->showCompletes, 1);

  ui->hidePanel(p);
  // show drops at once, but the node stays active until the animation ends, so the two disagree
  // for the whole of a hide.
  EXPECT_FALSE(p->show);
  world.frame(0.25f);
  EXPECT_NEAR(mp->localScale.x, 0.6f, 1e-4);
  EXPECT_TRUE(p->node()->activeSelf());  // still animating
  world.frame(0.25f);
  EXPECT_NEAR(mp->localScale.x, 0.2f, 1e-4);
  EXPECT_EQ(p->hideCompletes, 1);
  EXPECT_FALSE(p->node()->activeSelf());

  p->Hide();  // hidden already
  world.frames(3, 0.25f);
  EXPECT_EQ(p->hideCompletes, 1);
}

TEST_F(PanelTest, MoveAnimationsMoveTheContentContainer) {
  // Showing runs on y from -400 to 0 and hiding on x from 0 to 300, so the halfway values are -200
  // and 150.
  json t = {{"panelType", "PopUp"},
            {"UIAnimation",
             {{"animType", "Move"},
              {"showMoveAnim", {{"start", {0, -400, 0}}, {"end", {0, 0, 0}}, {"timer", 0.5}, {"EaseType", "Linear"}}},
              {"hideMoveAnim", {{"start", {0, 0, 0}}, {"end", {300, 0, 0}}, {"timer", 0.5}, {"EaseType", "Linear"}}}}}};
  world.addTemplate("CountedPanel", t);
  auto* p = dynamic_cast<CountedPanel*>(ui->getPanel("CountedPanel"));
  ASSERT_NE(p, nullptr);
  // A reference into the live rect, so each read below sees the current position. It holds only
  // while the panel exists; hiding deactivates the node and does not destroy it.
  auto& pos = p->moveParent->rect().anchoredPosition;

  ui->ShowPanel(p);
  EXPECT_FLOAT_EQ(pos.y, -400.f);
  world.frame(0.25f);
  EXPECT_NEAR(pos.y, -200.f, 1e-3);  // not snapped to whole units
  world.frame(0.25f);
  EXPECT_NEAR(pos.y, 0.f, 1e-3);
  EXPECT_EQ(p->showCompletes, 1);

  ui->hidePanel(p);
  world.frame(0.25f);
  EXPECT_NEAR(pos.x, 150.f, 1e-3);
  world.frame(0.25f);
  EXPECT_EQ(p->hideCompletes, 1);
  EXPECT_FALSE(p->node()->activeSelf());
}

// ---------------------------------------------------------------- layout adaptation

class TallPhoneTest : public PanelTest {
 protected:
  TallPhoneTest() : PanelTest(WorldOptions{1080, 2400}) {}
};

TEST_F(TallPhoneTest, CoordinatesKeepTheirEdgeDistanceOrTheirProportion) {
  ASSERT_EQ(ui->CanvasSize().y, 2400.f);
  world.addTemplate("Layout", {{"panelType", "PopUp"},
                               {"children", {node("top", 10, 800), node("middle", 20, 100), node("bottom", 30, -900)}}});
  UIPanel* p = ui->getPanel("Layout");
  ASSERT_NE(p, nullptr);
  struct Case {
    const char* name;
    float authored, adapted, x;
  };
  // The expected numbers fit a layout 1920 high, reaching 960 from the centre, on a canvas
  // reaching 1200. 800 is 160 below the top edge, so 1200 - 160 = 1040; -900 is 60 above the
  // bottom, so -1200 + 60 = -1140; 100 scales by 2400 / 1920 to 125.
  for (const Case& c : {Case{"top", 800, 1040, 10}, Case{"middle", 100, 125, 20}, Case{"bottom", -900, -1140, 30}}) {
    EXPECT_NEAR(p->getCurrentScreenPos(c.authored, 2400, 0.4f), c.adapted, 0.01f) << c.name;
    eng::Node* n = p->moveParent->find(c.name);
    ASSERT_NE(n, nullptr) << c.name;
    EXPECT_NEAR(n->rect().anchoredPosition.y, c.adapted, 0.01f) << c.name;
    EXPECT_EQ(n->rect().anchoredPosition.x, c.x) << c.name;  // only the vertical axis moves
  }
}

TEST_F(TallPhoneTest, ChildrenOfAParentNodeAreAdaptedFirstAndTheNameIsCaseSensitive) {
  // Three parents at 800 each hold a child at 800. All the parents move to 1040, but only the
  // child of "itemparent" is adapted as well; g2 and g3 keep 800 relative to their parent.
  world.addTemplate("Nested", {{"panelType", "PopUp"},
                               {"children",
                                {node("itemparent", 0, 800, json::array({node("g1", 5, 800)})),
                                 node("ItemParent", 0, 800, json::array({node("g2", 5, 800)})),
                                 node("plain", 0, 800, json::array({node("g3", 5, 800)}))}}});
  eng::LogCapture log;
  UIPanel* p = ui->getPanel("Nested");
  ASSERT_NE(p, nullptr);

  // The template's children no longer sit directly under the panel node: MoveParent, as tall as
  // the canvas, stands between, so the paths below start from mp.
  ASSERT_EQ(p->node()->childCount(), 1u);
  eng::Node* mp = p->node()->child(0);
  EXPECT_EQ(mp, p->moveParent);
  EXPECT_EQ(mp->name(), "MoveParent");
  EXPECT_EQ(mp->rect().sizeDelta.y, 2400.f);
  ASSERT_EQ(mp->childCount(), 3u);
  EXPECT_EQ(mp->child(0)->name(), "itemparent");  // order kept
  EXPECT_EQ(mp->child(1)->name(), "ItemParent");
  EXPECT_EQ(mp->child(2)->name(), "plain");
  for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(mp->child(i)->rect().anchoredPosition.y, 1040.f, 0.01f);
  EXPECT_NEAR(mp->findPath("itemparent/g1")->rect().anchoredPosition.y, 1040.f, 0.01f);
  EXPECT_EQ(mp->findPath("ItemParent/g2")->rect().anchoredPosition.y, 800.f);
  EXPECT_EQ(mp->findPath("plain/g3")->rect().anchoredPosition.y, 800.f);
  EXPECT_TRUE(log.contains("name: g1 , 800hightRatio"));
  EXPECT_FALSE(log.contains("name: g2"));

  // A second Init only resets the panel: nothing is adapted twice.
  p->Init();
  // By the edge rule a second pass would take 1040 to 1200 + 80 = 1280. The child count below
  // rules out a second MoveParent.
  EXPECT_NEAR(mp->findPath("itemparent/g1")->rect().anchoredPosition.y, 1040.f, 0.01f);
  EXPECT_EQ(p->node()->childCount(), 1u);
}

class PadTest : public PanelTest {
 protected:
  PadTest() : PanelTest(WorldOptions{1536, 2048}) {}
};

TEST_F(PadTest, PadsAdaptFromThePadReferenceAndFollowTheWidth) {
  // Width-matched canvas: 1080 wide, 2048 × 1080 / 1536 = 1440 high; reference 1080.
  ASSERT_NEAR(ui->CanvasSize().y, 1440.f, 0.01f);
  UIPanel* p = ui->getPanel("OtherX");
  // A reference of 1080 reaches 540 from the centre and the canvas 720. 400 is 140 below the top,
  // giving 720 - 140 = 580; -500 is 40 above the bottom, giving -680; 54 lies at 594 / 1080 = 0.55
  // of the height, giving 72.
  EXPECT_NEAR(p->getCurrentScreenPos(400, 1440, 0.4f), 720 - (1080 - 940), 0.01f);
  EXPECT_NEAR(p->getCurrentScreenPos(-500, 1440, 0.4f), 40 - 720, 0.01f);
  EXPECT_NEAR(p->getCurrentScreenPos(54, 1440, 0.4f), 0.55f * 1440 - 720, 0.01f);
}

}  // namespace

namespace {

// A panel that asks to go beneath its siblings, and a backdrop that does too.
class BeneathPanel : public UIPanel {
 public:
  std::string ClassName() const override { return "BeneathPanel"; }
  // Ignores the argument, so the panel goes beneath its siblings whatever place the caller asks
  // for.
  void Show(bool) override { UIPanel::Show(false); }
};
class BackdropPanel : public BeneathPanel {
 public:
  std::string ClassName() const override { return "BackdropPanel"; }
  bool IsBackdrop() const override { return true; }
};

}  // namespace

TEST_F(PanelTest, ABackdropStaysBeneathPanelsShownBeneathTheirSiblingsAfterIt) {
  PanelFactory::Register<BeneathPanel>("BeneathPanel");
  PanelFactory::Register<BackdropPanel>("BackdropPanel");
  world.addTemplate("BackdropPanel", instant("PopUp"));
  world.addTemplate("BeneathPanel", instant("PopUp"));
  UIPanel* other = ui->getPanel("OtherX");
  UIPanel* backdrop = ui->getPanel("BackdropPanel");
  UIPanel* bar = ui->getPanel("BeneathPanel");
  ASSERT_TRUE(other && backdrop && bar);
  ASSERT_TRUE(backdrop->IsBackdrop());
  // bar is shown last and beneath its siblings, which by itself would put it at index 0, under the
  // backdrop. The backdrop must keep index 0 and bar take index 1.
  for (UIPanel* p : {other, backdrop, bar}) ui->ShowPanel(p);
  Names order;
  for (auto& n : backdrop->node()->parent()->children())
    if (auto* p = n->getComponent<UIPanel>()) order.push_back(p->TypeName);
  EXPECT_EQ(order, (Names{"BackdropPanel", "BeneathPanel", "OtherX"}));
}

namespace {

// A panel whose template has a text, a plain node, and lacks what the code was renamed to.
class PartsPanel : public UIPanel {
 public:
  std::string ClassName() const override { return "PartsPanel"; }
};

TEST_F(PanelTest, RequiredPartsAreFoundOrNamedLoudly) {
  PanelFactory::Register<PartsPanel>("PartsPanel");
  json t = instant("PopUp");
  json label = node("label", 0, 0);
  label["text"] = {{"text", "hi"}};
  // json::array is spelled out because a braced list holding a single json value may be taken as a
  // copy of that value instead of an array.
  t["children"] = json::array({node("window", 0, 0, json::array({label, node("plain", 0, 0)}))});
  world.addTemplate("PartsPanel", t);
  auto* p = dynamic_cast<PartsPanel*>(ui->getPanel("PartsPanel"));
  ASSERT_NE(p, nullptr);

  // Starts after getPanel, so lines logged while the panel was built cannot upset the check that
  // its name is not mentioned.
  eng::LogCapture log;
  EXPECT_EQ(p->Require("window/plain"), p->Find("window/plain"));
  ASSERT_NE(p->Require<eng::Text>("window/label"), nullptr);
  EXPECT_EQ(p->Require<eng::Text>("window/label")->text(), "hi");
  EXPECT_FALSE(log.contains("PartsPanel")) << "nothing to say about parts that are there";

  EXPECT_EQ(p->Require("window/Text"), nullptr);
  EXPECT_TRUE(log.contains(spdlog::level::err, "template PartsPanel has no node window/Text"));
  // The node exists but lacks the component, which gets its own message. The result is null as for
  // a missing node, so only the log tells the two cases apart.
  EXPECT_EQ(p->Require<eng::Text>("window/plain"), nullptr);
  EXPECT_TRUE(log.contains("template PartsPanel: node window/plain has no eng::Text"));
  EXPECT_EQ(p->Require<eng::Image>("window/gone"), nullptr);
  EXPECT_TRUE(log.contains("template PartsPanel has no node window/gone"));
}

}  // namespace
