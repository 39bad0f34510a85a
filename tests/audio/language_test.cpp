/*
 * Tests which text file LanaguageManager loads for a device language, how its lookups treat odd
 * entries, and how LocalizedText fills labels. The fixture puts small JSON files into
 * GlobalData::commonJson and a fake device into eng::services(), and startWith then builds a node
 * with the manager, updates it once and loads the texts. Both places are global, so a test sets
 * them before the load, and TearDown empties them for the next one.
 */
#include <gtest/gtest.h>

#include "common/GlobalData.h"
#include "engine/core/Log.h"
#include "engine/core/Services.h"
#include "engine/platform/Device.h"
#include "engine/scene/Node.h"
#include "engine/ui/Text.h"
#include "ui/LanaguageManager.h"

namespace {

class LanguageDevice : public eng::Device {
 public:
  explicit LanguageDevice(std::string lang) : lang_(std::move(lang)) {}
  std::string systemLanguage() const override { return lang_; }
  int systemMemoryMB() const override { return 4096; }
  int graphicsMemoryMB() const override { return 512; }
  int screenWidth() const override { return 1080; }
  int screenHeight() const override { return 1920; }
  bool openUrl(const std::string&) override { return true; }
  void vibrate(int) override {}
  void quit() override {}
  bool quitRequested() const override { return false; }

 private:
  std::string lang_;
};

class LanguageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The English entries each set up one lookup case: a repeated id, an entry without content, a
    // number as content and an entry without id.
    GlobalData::commonJson = {
        {"json/English.json",
         R"([{"id":"UI_Hello","content":"Hello"},{"id":"UI_Twice","content":"first"},
             {"id":"UI_Twice","content":"second"},{"id":"UI_NoContent"},{"id":"UI_Num","content":42},
             {"content":"orphan"}])"},
        {"json/ChineseSimplified.json", R"([{"id":"UI_Hello","content":"你好"}])"},
    };
  }
  void TearDown() override {
    // The nodes go first, while the device that their components may ask is still installed.
    root.reset();
    eng::services().device = nullptr;
    GlobalData::commonJson.clear();
  }
  // The returned manager belongs to root, so it is valid until the next startWith or TearDown. The
  // service holds a plain pointer; the fixture's device member keeps the object alive.
  LanaguageManager* startWith(const std::string& language) {
    device = std::make_unique<LanguageDevice>(language);
    eng::services().device = device.get();
    root = std::make_unique<eng::Node>("Managers");
    auto* m = root->addComponent<LanaguageManager>();
    root->updateTree(0.016f);
    m->InitLanaguageSystem();
    return m;
  }
  std::unique_ptr<LanguageDevice> device;
  std::unique_ptr<eng::Node> root;
};

TEST_F(LanguageTest, DeviceLanguagePicksItsFileAndOthersFallBackToEnglish) {
  struct Case {
    const char* device;
    const char* hello;
  };
  // The last two have no file of their own in commonJson. They get the English text, yet
  // systemLanguage still holds the device's own string.
  const Case cases[] = {{"ChineseSimplified", "你好"}, {"English", "Hello"}, {"ChineseTraditional", "Hello"}, {"", "Hello"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.device);
    // The capture must exist before startWith, because the load message is logged inside it.
    eng::LogCapture cap;
    auto* m = startWith(c.device);
    EXPECT_EQ(m->systemLanguage, c.device);
    EXPECT_TRUE(m->GetIsReady());
    EXPECT_EQ(m->GetLocalizedValue("UI_Hello"), c.hello);
    EXPECT_TRUE(cap.contains("LanaguageManager :  localizedText load finished !"));
  }
}

TEST_F(LanguageTest, LookupRules) {
  auto* m = startWith("English");
  // Counts array entries, not keys: the six entries give five distinct keys, as UI_Twice occurs
  // twice.
  EXPECT_EQ(m->listCount, 6);
  EXPECT_EQ(m->GetLocalizedValue("UI_Twice"), "second");  // the later entry wins
  EXPECT_EQ(m->GetLocalizedValue("UI_NoContent"), "");
  EXPECT_EQ(m->GetLocalizedValue("UI_Num"), "42");
  EXPECT_EQ(m->GetLocalizedValue("UI_Missing"), "");  // not the key
  EXPECT_EQ(m->GetLocalizedValue("ui_hello"), "");    // keys are case-sensitive
  EXPECT_EQ(m->GetLocalizedValue(""), "orphan");      // an entry without id has the empty key
  // Texts that come after a lookup are found too, a later copy of a key still winning; a table
  // emptied and filled again answers from its new entries.
  m->ParsingContent(R"([{"id":"UI_Late","content":"late"},{"id":"UI_Twice","content":"third"}])");
  EXPECT_EQ(m->GetLocalizedValue("UI_Late"), "late");
  EXPECT_EQ(m->GetLocalizedValue("UI_Twice"), "third");
  // An answer remembered from before the clear would show here as "42" for UI_Num or "late" for
  // UI_Late.
  m->localizedText.clear();
  m->ParsingContent(R"([{"id":"UI_Num","content":"7"}])");
  EXPECT_EQ(m->GetLocalizedValue("UI_Num"), "7");
  EXPECT_EQ(m->GetLocalizedValue("UI_Late"), "");
}

TEST_F(LanguageTest, MissingOrBrokenFileLeavesAnEmptyTable) {
  // English is also the fallback, so without it there is nothing left to load.
  GlobalData::commonJson.erase("json/English.json");
  auto* m = startWith("English");
  EXPECT_FALSE(m->GetIsReady());
  EXPECT_EQ(m->GetLocalizedValue("UI_Hello"), "");
  eng::LogCapture cap;
  // Valid JSON, but an object instead of an array: it is logged as an error and the manager stays
  // unready.
  m->ParsingContent("{\"id\":\"x\"}");
  EXPECT_FALSE(m->GetIsReady());
  EXPECT_TRUE(cap.contains(spdlog::level::err, "not a JSON array"));
}

// Builds the tree by hand, because startWith would load the texts before the labels exist.
TEST_F(LanguageTest, LabelsFillWhenShownOnceTextsAreIn) {
  device = std::make_unique<LanguageDevice>("English");
  eng::services().device = device.get();
  root = std::make_unique<eng::Node>("Managers");
  auto* m = root->addComponent<LanaguageManager>();
  auto* panel = root->createChild("Panel");
  auto makeLabel = [&](const char* name, const char* key) {
    auto* n = panel->createChild(name);
    auto* t = n->addComponent<eng::Text>();
    t->setText("template");
    n->addComponent<LocalizedText>()->key = key;
    return t;
  };
  eng::Text* hello = makeLabel("Hello", "UI_Hello");
  eng::Text* blank = makeLabel("Blank", "");
  root->updateTree(0.016f);
  EXPECT_EQ(hello->text(), "template");  // the language file is not in yet
  m->InitLanaguageSystem();
  root->updateTree(0.016f);
  EXPECT_EQ(hello->text(), "Hello");
  // The table does hold "orphan" under the empty key, so the unchanged text shows that a label
  // without a key is left alone.
  EXPECT_EQ(blank->text(), "template");
  // Shown again: filled again.
  hello->setText("changed");
  // Toggling the parent is enough: the label itself is not touched, and the next update fills it
  // again.
  panel->setActive(false);
  panel->setActive(true);
  root->updateTree(0.016f);
  EXPECT_EQ(hello->text(), "Hello");
}

}  // namespace
