// The panel list: every shipped panel template has its class, under the template's own name,
// and every listed class has a template.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "engine/scene/Node.h"
#include "ui/Panels.h"
#include "ui/UIMgr.h"

namespace {

namespace fs = std::filesystem;

// Templates under Prefebs/UI that are not panels: the guide's presenter builds its own.
const std::set<std::string> kNotPanels = {"TutorMgr"};

TEST(PanelListTest, EveryTemplateHasItsClassAndEveryClassItsTemplate) {
  RegisterPanels();
  RegisterPanels();  // a second call binds nothing twice
  std::set<std::string> templates;
  for (const auto& e : fs::directory_iterator(fs::path(PETALUNE_SOURCE_DIR) / "assets/Prefebs/UI"))
    if (e.path().extension() == ".json" && !kNotPanels.count(e.path().stem().string()))
      templates.insert(e.path().stem().string());
  ASSERT_FALSE(templates.empty());

  for (const std::string& name : templates) {
    const PanelFactory::Maker* make = PanelFactory::Find(name);
    ASSERT_NE(make, nullptr) << name << " has a template but no line in RegisterPanels";
    // Built on an inactive node: the class is bound, nothing wakes.
    eng::Node node(name);
    node.setActive(false);
    UIPanel* panel = (*make)(node);
    ASSERT_NE(panel, nullptr) << name;
    EXPECT_EQ(panel->ClassName(), name) << "the line for " << name << " binds another class";
  }
  for (const std::string& name : PanelNames())
    EXPECT_TRUE(templates.count(name)) << name << " is listed but has no template Prefebs/UI/" << name << ".json";
}

}  // namespace
