#pragma once
#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

class GlobalData;

// The features that span layers, one row each: what the boot connects (a wiring file of shell/)
// and the QA dump section the feature answers for.
struct Feature {
  // The dump section's key, or the feature's name when it has no section.
  const char* name;
  // Joins the feature's hooks; runs at every boot. Null when there is nothing to join.
  void (*connect)();
  // The section, or nothing while its data does not exist (the section is then absent). Null
  // when the feature has no section.
  std::optional<nlohmann::ordered_json> (*dump)(const GlobalData* data);
};

namespace Features {

// In dump order.
const std::vector<Feature>& All();
// Every row's connect.
void ConnectAll();
// Every row's section that exists, in table order; `data` is the game data in force.
nlohmann::ordered_json DumpSections(const GlobalData* data);

}  // namespace Features
