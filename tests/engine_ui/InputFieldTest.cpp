// The text field: focus by tap, typed text through the input system, editing, limits and the
// text focus handed back when a field goes.
#include <gtest/gtest.h>

#include "engine/core/Services.h"
#include "engine/input/Input.h"
#include "engine/scene/Node.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"

namespace {

struct FieldWorld {
  eng::Input input;
  eng::Node root{"root"};
  std::vector<bool> textInputStates;
  FieldWorld() {
    eng::services() = eng::Services{};
    eng::services().input = &input;
    input.setTextInputObserver([this](bool on) { textInputStates.push_back(on); });
  }
  ~FieldWorld() { eng::services() = eng::Services{}; }
  eng::InputField* field(const std::string& name, size_t limit = 0) {
    eng::Node* n = root.createChild(name);
    n->createChild("Text")->addComponent<eng::Text>();
    n->createChild("Placeholder");
    auto* f = n->addComponent<eng::InputField>();
    f->characterLimit = limit;
    f->start();
    return f;
  }
  void type(const std::string& s) {
    input.pushText(s);
    input.update(0.016f);
  }
  void key(eng::TextKey k) {
    input.pushTextKey(k);
    input.update(0.016f);
  }
};

TEST(InputFieldTest, TypedTextReachesOnlyTheFocusedFieldAndEditsByCodePoint) {
  FieldWorld w;
  auto* name = w.field("name");
  auto* id = w.field("id");
  w.type("lost");  // nothing has the focus yet
  EXPECT_EQ(name->text(), "");

  name->onTap({});
  w.type("张");
  w.type("三丰");
  EXPECT_EQ(name->text(), "张三丰");
  w.key(eng::TextKey::Backspace);  // one character, three bytes
  EXPECT_EQ(name->text(), "张三");
  auto* shown = name->node()->find("Text")->getComponent<eng::Text>();
  EXPECT_EQ(shown->text(), "张三|");
  EXPECT_FALSE(name->node()->find("Placeholder")->activeSelf());

  id->onTap({});  // taking the focus moves it
  EXPECT_FALSE(name->focused());
  w.type("11010519491231002X");
  EXPECT_EQ(id->text(), "11010519491231002X");
  EXPECT_EQ(name->text(), "张三");
  EXPECT_EQ(shown->text(), "张三");

  id->blur();
  w.type("9");
  EXPECT_EQ(id->text(), "11010519491231002X");
  // The window's text input opened once and closed once, not on the hand-over between fields.
  EXPECT_EQ(w.textInputStates, (std::vector<bool>{true, false}));
}

TEST(InputFieldTest, LimitsControlCharactersAndBrokenUtf8AreDropped) {
  FieldWorld w;
  auto* f = w.field("f", 4);
  f->focus();
  struct Case {
    const char* typed;
    const char* expect;
  };
  for (const Case& c : {Case{"ab\n\tc", "abc"}, Case{"\xe5\xbc", "abc"} /* cut sequence */, Case{"\xc0\xaf", "abc"},
                        Case{"李四", "abc李"}, Case{"x", "abc李"}}) {
    w.type(c.typed);
    EXPECT_EQ(f->text(), c.expect) << c.typed;
  }
  f->setText("一二三四五六");
  EXPECT_EQ(f->text(), "一二三四");
  EXPECT_EQ(f->length(), 4u);
  for (int i = 0; i < 6; ++i) w.key(eng::TextKey::Backspace);
  EXPECT_EQ(f->text(), "");
}

TEST(InputFieldTest, AFieldThatGoesGivesTheTextFocusBack) {
  FieldWorld w;
  auto* f = w.field("f");
  f->focus();
  EXPECT_EQ(w.input.textFocus(), f);
  f->node()->setActive(false);
  EXPECT_EQ(w.input.textFocus(), nullptr);
  EXPECT_EQ(eng::InputField::focusedField(), nullptr);

  auto* g = w.field("g");
  g->focus();
  g->node()->destroy();
  w.root.sweepDestroyed();
  w.type("after");  // must not reach a destroyed field
  EXPECT_EQ(eng::InputField::focusedField(), nullptr);
  EXPECT_EQ(w.input.textFocus(), nullptr);
}

}  // namespace
