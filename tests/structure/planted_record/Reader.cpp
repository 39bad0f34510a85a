// A reader planted by tests/CMakeLists.txt, built three ways: naming described members it
// compiles; naming a member its record does not describe, or one as another kind, it must not.
#include <string>

#include "common/RuleRecords.h"

std::string PlantedMembers() {
  using rulerecords::kItem;
  std::string out = kItem.integer("maxstock").name;
#if defined(PLANTED_UNDESCRIBED)
  out += kItem.integer("maxstok").name;
#elif defined(PLANTED_OTHER_KIND)
  out += kItem.text("maxstock").name;
#endif
  return out;
}
