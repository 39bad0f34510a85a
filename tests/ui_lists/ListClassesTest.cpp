// The list classes over the recycling list view: lines from a template, cells per row by
// device kind, cells without data hidden, only the lines in view built.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/Services.h"
#include "engine/platform/DesktopDevice.h"
#include "engine/platform/Resources.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/ListView.h"
#include "ui/MyScrollView.h"

namespace fs = std::filesystem;

namespace {

// Carries a single number, so that a cell can show which data it was handed.
struct NumberData : ItemData {
  explicit NumberData(int v) : value(v) {}
  int value;
};

// A cell that remembers what it was given.
class NumberCell : public ListCell {
 public:
  void Init(const std::shared_ptr<ItemData>& data, MyScrollView* view) override {
    // The base class is initialised first. The cast after it is unchecked and relies on makeList
    // putting nothing but NumberData into the lines.
    ListCell::Init(data, view);
    shown = std::static_pointer_cast<NumberData>(data)->value;
  }
  // Stays -1 until Init has run; makeList gives out no negative numbers, so the two cannot be
  // confused.
  int shown = -1;
};

class ListClassesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder carries the running test's name, so tests run side by side do not delete each
    // other's template.
    dir = fs::path(PETALUNE_BINARY_DIR) / "test-tmp" /
          (std::string("lists-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir / "Prefebs/UI");
    // The stream is a temporary that closes at the end of this statement, so the template is
    // complete on disk before anything loads it. The line height is the cell height plus
    // heightOffeset: 220 + 30 = 250 on a phone and 180 + 30 = 210 on a pad.
    std::ofstream(dir / "Prefebs/UI/NumberLine.json") << R"({
      "root": {"name": "NumberLine", "children": [{"name": "cellparent", "rect": {"stretch": true}}]},
      "cell": {"name": "cell", "rect": {"size": [10, 10]}},
      "cellClass": "NumberCell",
      "phone": {"perRow": 4, "baseSize": [200, 220], "left": 12.7, "spacing": 8.9},
      "pad": {"perRow": 6, "baseSize": [160, 180], "left": 20, "spacing": 10},
      "heightOffeset": 30
    })";
    resources = std::make_unique<eng::Resources>(dir.string());
    eng::services().resources = resources.get();
    // Ties the cellClass name in the template to a factory, which has to be known before a list
    // builds its first line.
    ListCell::Register("NumberCell", [](eng::Node& n) { return n.addComponent<NumberCell>(); });
  }
  void TearDown() override {
    // The services hold plain pointers to objects that die with the fixture, so both are cleared
    // here.
    eng::services().resources = nullptr;
    eng::services().device = nullptr;
  }
  // Has to run before makeList, because cells per row and cell sizes follow the current device. A
  // headless device needs no window.
  void useScreen(int w, int h) {
    eng::DesktopDevice::Options o;
    o.headless = true;
    o.screenWidth = w;
    o.screenHeight = h;
    device = std::make_unique<eng::DesktopDevice>(o);
    eng::services().device = device.get();
  }
  // A list of `count` lines of `perLine` numbers in a 1080 x 1000 viewport.
  MyScrollView* makeList(int count, int perLine) {
    root = std::make_unique<eng::Node>("Canvas");
    root->addComponent<eng::Canvas>()->setScreenSize(1080, 1920);
    eng::Node* viewNode = root->createChild("List");
    viewNode->rect().sizeDelta = {1080, 1000};
    auto* view = viewNode->addComponent<MyScrollView>();
    for (int i = 0; i < count; ++i) {
      lineData line;
      line.lineName = "NumberLine";
      // Picks 4 or 6 cells a row for the current device, in the same way for each line.
      MyScrollView::setPerRowCount(line, 4, 6);
      for (int c = 0; c < perLine; ++c) line.datas.push_back(std::make_shared<NumberData>(i * 10 + c));
      view->lines.push_back(line);
    }
    view->InitListView(count, false, true);
    return view;
  }

  fs::path dir;
  std::unique_ptr<eng::Resources> resources;
  std::unique_ptr<eng::DesktopDevice> device;
  // Declared last and so destroyed first, while the device and the resources still exist.
  std::unique_ptr<eng::Node> root;
};

TEST_F(ListClassesTest, OnlyTheLinesInViewAreBuiltAndCellsFollowThePhoneSettings) {
  useScreen(1080, 1920);
  MyScrollView* view = makeList(40, 3);
  ASSERT_NE(view->collections, nullptr);
  // 1000 units of view over lines of 220 + 30: five lines at most, never forty.
  EXPECT_LE(view->collections->createdCount(), 6);
  // 1000 / 250 = 4 lines fill the view, so fewer would leave a gap.
  EXPECT_GE(view->collections->createdCount(), 4);
  eng::Node* first = view->collections->itemAt(0);
  ASSERT_NE(first, nullptr);
  auto* line = first->getComponent<ListLine>();
  ASSERT_NE(line, nullptr);
  ASSERT_EQ(line->cells().size(), 4u);  // the phone's four a row
  // Four cells of 200 make 800; padding and spacing are not part of this width.
  EXPECT_EQ(first->rect().sizeDelta, (eng::Vec2{800, 250}));
  // Padding and spacing are whole units.
  auto* row = first->findPath("cellparent")->getComponent<eng::RowLayout>();
  // The fraction is cut off, not rounded: 12.7 gives 12, and 8.9 below gives 8 instead of 9.
  EXPECT_EQ(row->padding.left, 12);
  EXPECT_EQ(row->spacing, 8);
  // Three numbers for four cells: the last cell is hidden, the others show their data.
  EXPECT_EQ(static_cast<NumberCell*>(line->cells()[2])->shown, 2);
  EXPECT_TRUE(line->cells()[2]->node()->activeSelf());
  EXPECT_FALSE(line->cells()[3]->node()->activeSelf());
  EXPECT_EQ(line->cells()[0]->node()->rect().sizeDelta, (eng::Vec2{200, 220}));
}

TEST_F(ListClassesTest, ScrolledLinesAreReusedAndRefilled) {
  useScreen(1080, 1920);
  MyScrollView* view = makeList(40, 4);
  int made = view->collections->createdCount();
  view->collections->scrollTo(30);
  EXPECT_LE(view->collections->createdCount(), made + 1);
  eng::Node* n = view->collections->itemAt(30);
  ASSERT_NE(n, nullptr);
  auto* line = n->getComponent<ListLine>();
  // A reused line that was not filled again would still show the number of its earlier row.
  EXPECT_EQ(static_cast<NumberCell*>(line->cells()[1])->shown, 301);
}

TEST_F(ListClassesTest, PadsTakeThePadSettings) {
  // A 3:4 screen counts as a pad, while the 1080 x 1920 of the other tests counts as a phone.
  useScreen(1536, 2048);
  lineData probe;
  MyScrollView::setPerRowCount(probe, 4, 6);
  EXPECT_EQ(probe.PerRowCount, 6);
  MyScrollView* view = makeList(3, 6);
  auto* line = view->collections->itemAt(0)->getComponent<ListLine>();
  EXPECT_EQ(line->cells().size(), 6u);
  EXPECT_FLOAT_EQ(view->LineExtent(0), 210);
}

}  // namespace
